/*
 * Runs the document tab and its file-type helpers. The list is fetched in the background over a
 * cloned connection on a non-spontaneous show of the tab. It is loaded into m_dosyatable and
 * widened with the TUR and ILERI columns, which the grid draws as a picture and a progress bar. A
 * download asks for confirmation and fetches one document on a worker while progress is queued
 * back to its row, then saves it on the desktop and opens it. m_yukleniyor and
 * m_indirmeyapiliyormu keep loads and downloads from overlapping. QPointer guards drop results
 * that arrive after the page is gone.
 */
#include "extras/dosyalar.h"

#include "catalogue/stoklistesi.h"
#include "platform/platform.h"
#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "session/anapencerebaglami.h"
#include "session/arkaplan.h"
#include "session/utils.h"
#include "widgets/grid.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Maps an upper-case extension, dot included, to a file-type code. The code is also the index of
// its picture in kSimgeler.
struct Tur
{
    const char16_t *uzanti;
    int kod;
};
// clang-format off
const Tur kTurler[] = {
    {u".PDF", 4}, {u".XLSX", 6}, {u".XLS", 6}, {u".BMP", 2}, {u".PNG", 2}, {u".JPG", 2},
    {u".DOC", 3}, {u".DOCX", 3}, {u".PPT", 5}, {u".PPTX", 5}, {u".MDB", 1},
};
// Picture per code: colour and the letters on the page.
const std::pair<QRgb, const char16_t *> kSimgeler[] = {
    {0xff8a8a8a, u"?"}, {0xffa4373a, u"MDB"}, {0xff2e8b57, u"IMG"}, {0xff2b579a, u"DOC"},
    {0xffd93025, u"PDF"}, {0xffd24726, u"PPT"}, {0xff217346, u"XLS"},
};
// clang-format on

// A transfer's outcome as the worker hands it over.
struct Indirme
{
    QByteArray veri;
    qint64 boy = 0;
    QString adi;
    QString hata; // "Hata: <kind>: <message>"
    // Set when the clone could not be opened; the other fields are then not read.
    bool baglanamadi = false;
};

} // namespace

int dosyaTuru(const QString &dosyaYolu)
{
    const QString ad = QFileInfo(dosyaYolu).fileName();
    // Only the file name is searched, so a dot in a folder name is ignored. "rapor.tar.pdf" gives
    // ".PDF" and code 4, and a name without a dot gives 0.
    const qsizetype nokta = ad.lastIndexOf(u'.');
    if (nokta < 0)
        return 0;
    const QString uzanti = ad.mid(nokta).toUpper();
    for (const Tur &t : kTurler)
        if (uzanti == QStringView(t.uzanti))
            return t.kod;
    return 0;
}

QList<QPixmap> dosyaSimgeleri()
{
    QList<QPixmap> l;
    for (const auto &[renk, yazi] : kSimgeler) {
        // Each picture is a white page with a coloured band across it that carries the type's
        // letters. The list follows the code order, so index 0 is the unknown type.
        QPixmap p(32, 32);
        p.fill(Qt::transparent);
        QPainter r(&p);
        r.setRenderHint(QPainter::Antialiasing);
        r.setPen(QPen(QColor(120, 120, 120), 1));
        r.setBrush(Qt::white);
        r.drawRoundedRect(QRectF(5.5, 1.5, 22, 29), 2, 2);
        r.setPen(Qt::NoPen);
        r.setBrush(QColor::fromRgba(renk));
        r.drawRect(QRectF(2, 14, 28, 12));
        QFont f(u"Arial"_s);
        f.setPixelSize(9);
        f.setBold(true);
        r.setFont(f);
        r.setPen(Qt::white);
        r.drawText(QRectF(2, 14, 28, 12), Qt::AlignCenter, QString::fromUtf16(yazi));
        r.end();
        l.append(p);
    }
    return l;
}

QString kayitAdi(const QString &adi)
{
    // Cuts at the last slash or backslash so that no folder part of the service's name reaches the
    // desktop path. For example, "..\a\rapor.pdf " gives "rapor.pdf", and a bare ".." gives an
    // empty name.
    QString ad = adi.section(QRegularExpression(u"[/\\\\]"_s), -1).trimmed();
    if (ad == u"."_s || ad == u".."_s)
        return {};
    return ad;
}

DosyalarSayfasi::DosyalarSayfasi(AnaPencereBaglami &ana, QWidget *sekme)
    : QWidget(sekme), m_ana(ana), m_sekme(sekme), m_dosyatable(std::make_shared<DataSet>())
{
    setObjectName(u"dosyalarsayfasi"_s);
    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    m_grid = new Grid(this);
    m_grid->setObjectName(u"cxGridDosyalar"_s);

    // Key and path travel with the rows but are never shown nor offered in the column chooser.
    auto gizli = [](const QString &alan) {
        ColumnDef c;
        c.field = alan;
        c.shown = false;
        c.locked = true;
        return c;
    };
    const ColumnDef id = gizli(u"SIRANO"_s);
    ColumnDef tur;
    tur.field = u"TUR"_s;
    tur.caption = u"Tür"_s;
    tur.kind = ColumnKind::Picture;
    tur.imageList = dosyaSimgeleri();
    // Codes 0 to 6 map one-to-one onto the seven pictures; the default picture is 0, the unknown
    // type.
    for (int i = 0; i <= 6; ++i)
        tur.images.append(ImageItem{i, i, QString()});
    tur.defaultImage = 0;
    tur.alignment = Qt::AlignCenter;
    tur.width = 79;
    tur.tag = 79;
    ColumnDef aciklama;
    aciklama.field = u"ACIKLAMA"_s;
    aciklama.caption = u"Dosya Açıklama"_s;
    aciklama.width = 522;
    aciklama.tag = 522;
    ColumnDef dugme;
    dugme.name = u"BUTTON"_s;
    dugme.caption = u"İndir"_s;
    dugme.kind = ColumnKind::Button;
    dugme.buttonText = u"İndir"_s;
    dugme.width = 113;
    dugme.tag = 113;
    dugme.filterable = false;
    dugme.sortable = false;
    const ColumnDef yol = gizli(u"DOSYAYOL"_s);
    ColumnDef ileri;
    ileri.field = u"ILERI"_s;
    ileri.caption = u"İleri"_s;
    ileri.kind = ColumnKind::Progress;
    ileri.width = 250;
    ileri.tag = 250;
    m_grid->setColumns({id, tur, aciklama, dugme, yol, ileri});
    GridStyle stil;
    stil.rowHeight = 58;
    stil.headerHeight = 40;
    stil.headerBackground = QColor(251, 129, 2);
    stil.headerFont = QFont(u"Arial"_s, -1, QFont::Bold);
    m_grid->setGridStyle(stil);
    m_grid->setDataSet(m_dosyatable.get());
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_grid, &Grid::buttonClicked, this,
            [this](int satir, const QString &) { IndirTiklandi(satir); });
    duzen->addWidget(m_grid);
    sekmeyeYerlestir(sekme, this);
    // Filtering the tab widget's events lets its Show event trigger the first load.
    if (sekme)
        sekme->installEventFilter(this);
}

DosyalarSayfasi::~DosyalarSayfasi()
{
    // The grid holds a raw pointer to the dataset, so it is deleted here. Child widgets are
    // otherwise destroyed only by the QWidget base destructor, which runs after m_dosyatable has
    // been released.
    delete m_grid;
}

bool DosyalarSayfasi::eventFilter(QObject *watched, QEvent *event)
{
    // Spontaneous shows, such as those from the window system, are ignored. Only shows raised by
    // the program itself load the list.
    if (watched == m_sekme && event->type() == QEvent::Show && !event->spontaneous())
        tabdosyaShow();
    return QWidget::eventFilter(watched, event);
}

void DosyalarSayfasi::tabdosyaShow()
{
    // An open dataset is never reloaded, so after a successful load this returns at once. A failed
    // load leaves the dataset unopened, and the next show tries again.
    if (m_indirmeyapiliyormu || m_yukleniyor || m_dosyatable->isOpen())
        return;
    m_yukleniyor = true;
    QWidget *gosterge = m_ana.gosterge(Gosterge::Dosyalar);
    if (gosterge)
        gosterge->setVisible(true);
    m_grid->setEnabled(false);
    // While rows are replaced and edited, the grid is detached with repaints off. The completion
    // handler reattaches it, also on failure.
    m_grid->detach();
    m_grid->view()->setUpdatesEnabled(false);

    auto klon = std::make_shared<Baglanti>(m_ana.bagc().clone());
    auto tablo = std::make_shared<wire::Table>();
    // hata starts true so that a clone that cannot be opened, which returns before the call is
    // made, counts as a failure.
    auto hata = std::make_shared<bool>(true);
    QPointer<DosyalarSayfasi> self(this);
    ArkaPlan([klon, tablo, hata] {
        if (!BaglantiAc(*klon, 0))
            return;
        try {
            TServerMethods1Client proxy(*klon);
            *tablo = proxy.DosyaListesi2();
            *hata = false;
        } catch (...) {
            *hata = true;
        }
        klon->close();
    }).Await([self, tablo, hata, gosterge = QPointer<QWidget>(gosterge)] {
        if (!self)
            return;
        if (!*hata) {
            self->m_dosyatable->loadFromTable(*tablo);
            // When the service's table lacks TUR or ILERI, a widened copy is built with each
            // missing one as an Int32 column and every row padded with 0. That copy is then loaded
            // instead.
            if (!self->m_dosyatable->hasColumn(u"TUR") ||
                !self->m_dosyatable->hasColumn(u"ILERI")) {
                QList<wire::Column> sutunlar = tablo->columns;
                for (const char16_t *ad : {u"TUR", u"ILERI"})
                    if (!self->m_dosyatable->hasColumn(QStringView(ad)))
                        sutunlar.append({QString::fromUtf16(ad), wire::ColumnType::Int32});
                wire::Table genis;
                genis.columns = sutunlar;
                for (const wire::Row &r : tablo->rows) {
                    wire::Row y = r;
                    while (y.size() < sutunlar.size())
                        y.append(0);
                    genis.rows.append(y);
                }
                self->m_dosyatable->loadFromTable(genis);
            }
            DataSet &d = *self->m_dosyatable;
            // Each row's TUR is derived from the extension in its DOSYAYOL, and its progress is
            // reset to 0. The tab caption then shows the record count.
            for (d.first(); !d.eof(); d.next()) {
                d.edit();
                d.setField(u"TUR", dosyaTuru(d.asString(u"DOSYAYOL")));
                d.setField(u"ILERI", 0);
                d.post();
            }
            d.first();
            self->m_ana.sekmeBasligiYaz(Sekme::Dosyalar, d.recordCount());
        }
        self->m_grid->attach();
        self->m_grid->view()->setUpdatesEnabled(true);
        self->m_grid->setEnabled(true);
        if (gosterge)
            gosterge->setVisible(false);
        self->m_yukleniyor = false;
        // The error message appears only after the grid is enabled again and m_yukleniyor is
        // cleared. listeYuklendi reports the outcome in either case.
        if (*hata)
            MesajGoster(kBaglantiKurulamiyor, MesajTuru::Error, {Dugme::Ok});
        Q_EMIT self->listeYuklendi(*hata);
    });
}

void DosyalarSayfasi::IndirTiklandi(int satir)
{
    if (m_indirmeyapiliyormu)
        return;
    // A negative row stands for the focused grid row. A row that is still out of range afterwards
    // does nothing.
    if (satir < 0)
        satir = m_grid->currentRow();
    if (satir < 0 || satir >= m_dosyatable->recordCount())
        return;
    const int sirano = m_dosyatable->value(satir, u"SIRANO").toInt();
    const QString aciklama = m_dosyatable->value(satir, u"ACIKLAMA").toString();
    const int cevap =
        MesajGoster(u"Belge: "_s + aciklama + u"\r\n"_s + u"İndirmek İstiyor musunuz ?"_s,
                    MesajTuru::Confirmation, {Dugme::Yes, Dugme::No}, 0, Dugme::Yes);
    // The busy flag is read again after the answer, so no second download starts if one began
    // while the question was showing.
    if (cevap == mrYes && !m_indirmeyapiliyormu)
        BelgeyiIndir(sirano);
}

void DosyalarSayfasi::ilerlemeYaz(int sirano, int yuzde)
{
    // The row is found by SIRANO rather than by position. The cell is written only when the stored
    // percent differs.
    const int satir = m_dosyatable->find(u"SIRANO", sirano);
    if (satir < 0)
        return;
    const int sutun = m_dosyatable->columnIndex(u"ILERI");
    if (m_dosyatable->value(satir, sutun).toInt() != yuzde)
        m_dosyatable->setValue(satir, sutun, yuzde);
}

void DosyalarSayfasi::BelgeyiIndir(int sirano)
{
    // The flag is set before the worker starts and cleared only in the completion handler. It
    // allows one download at a time and blocks list loads meanwhile.
    m_indirmeyapiliyormu = true;
    ilerlemeYaz(sirano, 0);
    auto klon = std::make_shared<Baglanti>(m_ana.bagc().clone());
    auto sonuc = std::make_shared<Indirme>();
    QPointer<DosyalarSayfasi> self(this);
    ArkaPlan([klon, sonuc, sirano, self] {
        try {
            klon->open();
        } catch (const TransportError &) {
            sonuc->baglanamadi = true;
            return;
        }
        try {
            TServerMethods1Client proxy(*klon);
            // son starts at -1 so that the first percent, 0 included, is always posted.
            auto son = std::make_shared<int>(-1);
            // Progress arrives on the worker thread. Each new whole percent is queued to the
            // application object's thread, and the row is updated there only while the page still
            // exists. Example: 300 of 1200 bytes gives 25, and further callbacks that still give
            // 25 post nothing.
            proxy.setProgress([self, sirano, son](qint64 alinan, qint64 toplam) {
                if (toplam <= 0)
                    return;
                const int yuzde = int(alinan * 100 / toplam);
                if (yuzde == *son)
                    return;
                *son = yuzde;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, sirano, yuzde] {
                        if (self)
                            self->ilerlemeYaz(sirano, yuzde);
                    },
                    Qt::QueuedConnection);
            });
            sonuc->veri = proxy.BelgeIndir(sirano, sonuc->boy, sonuc->adi);
        } catch (const RemoteError &e) {
            sonuc->hata = u"Hata: RemoteError: "_s + e.message();
        } catch (const std::exception &) {
            // The transfer broke off: said below as a file not received.
            sonuc->veri.clear();
            sonuc->boy = -1;
        }
        klon->close();
    }).Await([self, sonuc, sirano] {
        if (!self)
            return;
        bool kaydedildi = false;
        QString hata = sonuc->hata;
        // Outcomes are checked in order. No connection comes first. A size mismatch comes next; it
        // covers a broken transfer (boy -1) and a short body. Last, a positive size is saved. With
        // boy 0 and no error, nothing is saved and no message is shown.
        if (sonuc->baglanamadi)
            hata = kBaglantiKurulamiyor;
        else if (hata.isEmpty() && sonuc->boy != 0 && sonuc->veri.size() != sonuc->boy)
            // Broken off or short: nothing is written, a file of that name stays as it was.
            hata = kDosyaAlinamadi;
        else if (hata.isEmpty() && sonuc->boy > 0) {
            self->ilerlemeYaz(sirano, 100);
            const QString ad = kayitAdi(sonuc->adi);
            const QString klasor = platform::folders().desktop();
            if (ad.isEmpty()) {
                hata = u"Hata: DosyaAdi: Belgenin dosya adı geçersiz"_s;
            } else if (klasor.isEmpty() || !QDir().mkpath(klasor)) {
                hata = u"Hata: Masaustu: Masaüstü klasörü bulunamadı"_s;
            } else {
                const QString yol = QDir(klasor).filePath(ad);
                // An existing file of the same name is replaced only when commit succeeds.
                QSaveFile f(yol);
                if (f.open(QIODevice::WriteOnly) && f.write(sonuc->veri) == sonuc->veri.size() &&
                    f.commit()) {
                    kaydedildi = true;
                    self->m_sonKaydedilen = yol;
                    platform::sounds().play(platform::Sound::Asterisk);
                    platform::shell().openFile(yol);
                } else {
                    hata = u"Hata: DosyaYazma: "_s + f.errorString();
                }
            }
        }
        self->m_indirmeyapiliyormu = false;
        // An unsaved download puts the row's bar back to 0; a saved one stays at 100.
        if (!kaydedildi)
            self->ilerlemeYaz(sirano, 0);
        if (!hata.isEmpty())
            MesajGoster(hata, MesajTuru::Error, {Dugme::Ok});
        Q_EMIT self->indirmeBitti(kaydedildi);
    });
}

} // namespace korvan::client
