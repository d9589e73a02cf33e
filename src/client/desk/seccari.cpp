/*
 * Tseccari is the customer-selection dialog: counter buttons and a search box on top, a customer
 * grid with a details panel beside it, Seç and Vazgeç below, and a context menu of reports. Every
 * service call goes through cagir on the opener's connection (bag) with the session info (bilgim).
 * Search and counter results replace m_cariler, which the grid shows. A focus change fills the
 * panel from the row, and fields the slim list lacks are fetched after a short pause and cached
 * per CARINO. CariSecimiAc wires the dialog, fills the counters and runs it modally; accepting
 * writes the chosen customer into the session info.
 */
#include "desk/seccari.h"

#include "desk/carimasasi.h"
#include "desk/tarihsec.h"
#include "platform/platform.h"
#include "platform/sonlandir.h"
#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "remote/waitcursor.h"
#include "session/utils.h"
#include "widgets/buyukharf.h"
#include "widgets/grid.h"

#include <QAction>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Guards the installed date picker and report folder, which are set through static setters and
// read by any dialog.
QMutex g_mutex;
Tseccari::TarihSecici g_tarihSecici;
QString g_raporKlasoru;

// One top button: object name, tooltip and icon resource. Its index in kSayaclar is the button's
// index.
struct SayacTanimi
{
    const char16_t *ad;
    const char16_t *ipucu;
    const char16_t *resim;
};

// clang-format off
const SayacTanimi kSayaclar[] = {
    {u"sBitBtn2", u"Tüm Carileri Listeler", u":/ikon/ara.svg"},
    {u"sepettus", u"Sipariş sepetinde \r\nstok olan carileri listeler.", u":/ikon/sekme_sepet.svg"},
    {u"alinditus", u"Yeni Alınan \r\nSiparişleri Listeler", u":/ikon/onceki.svg"},
    {u"onaylanditus", u"Onaylanan Siparişler", u":/ikon/durum_mevcut.svg"},
    {u"goruldutus", u"Görülen Siparişler", u":/ikon/durum_telefon.svg"},
    {u"parcalihazirlandi", u"Eksik Hazırlanan siparişler", u":/ikon/durum_tedarik.svg"},
    {u"hazirlanditus", u"Hazırlanan Siparişler", u":/ikon/durum_ozel.svg"},
    {u"sevktus", u"Sevk Edilen Siparişler", u":/ikon/durum_yolda.svg"},
};

// The information panel: caption, labels (one per line) and the value of each.
struct BilgiSatiri
{
    const char16_t *baslik;
    QList<const char16_t *> etiketler;
};
// Each label gets a grid row of its own, so "Adres:" spans three rows with its caption on the
// first one.
const BilgiSatiri kBilgiSatirlari[] = {
    {u"CariKod:", {u"carikod"}},
    {u"Cari Adı:", {u"cariadi"}},
    {u"Yetkili:", {u"yetkili"}},
    {u"Özel Kod:", {u"ozelkod"}},
    {u"Ana Grup:", {u"anagrup"}},
    {u"Alt Grup:", {u"altgrup"}},
    {u"Adres:", {u"adres1", u"adres2", u"ilce"}},
    {u"Vergi D.:", {u"vergi"}},
    {u"Telefon:", {u"telefon1", u"telefon2"}},
    {u"Fax:", {u"fax1", u"fax2"}},
    {u"Gsm:", {u"gsm"}},
    {u"E-mail:", {u"email"}},
    {u"İndirim %:", {u"indirim"}},
    {u"Vade (Gün):", {u"vade"}},
    {u"Bakiye:", {u"bakiye"}},
};
// clang-format on

QList<ColumnDef> cariSutunlari()
{
    // The first eleven columns are shown at start; the other 26 stay hidden but can be turned on
    // from the column chooser.
    QList<ColumnDef> s;
    for (const char *ad : {"CARIKOD", "CARIADI", "SATICISI", "TLBAKIYE", "DURUM", "SEPET", "ALINDI",
                           "ONAYLANDI", "GORULDU", "HAZIRLANDI", "PARCALIHAZIRLANDI"}) {
        ColumnDef c;
        c.field = QString::fromLatin1(ad);
        s.append(c);
    }
    for (const char *ad : {"CARINO",        "OZELKOD",      "KOD1",    "KOD2",
                           "KOD3",          "KOD4",         "KOD5",    "TEL1",
                           "TEL2",          "ILCE",         "IL",      "GSM",
                           "YETKILI",       "INDIRIM",      "VADE",    "VADEKONTROLGUN",
                           "VADEKONTROLAY", "VERGIDAIRESI", "VERGINO", "ADRES1",
                           "ADRES2",        "ANAGRUP",      "ALTGRUP", "FAX1",
                           "FAX2",          "EMAIL"}) {
        ColumnDef c;
        c.field = QString::fromLatin1(ad);
        c.shown = false;
        s.append(c);
    }
    return s;
}

// The columns the slim list (CariListesi) carries: those shown at start, and the key.
bool listedeVar(QStringView sutun)
{
    // A visible column outside this set, such as EMAIL once shown from the chooser, makes
    // tamListeGerekir ask for full rows.
    static const QStringList sutunlar{u"CARINO"_s,    u"CARIKOD"_s,    u"CARIADI"_s,
                                      u"SATICISI"_s,  u"TLBAKIYE"_s,   u"DURUM"_s,
                                      u"SEPET"_s,     u"ALINDI"_s,     u"ONAYLANDI"_s,
                                      u"GORULDU"_s,   u"HAZIRLANDI"_s, u"PARCALIHAZIRLANDI"_s,
                                      u"SEVKEDILDI"_s};
    return sutunlar.contains(sutun);
}

QFont tahoma(int piksel, bool kalin)
{
    QFont f(u"Tahoma"_s);
    f.setPixelSize(piksel);
    f.setBold(kalin);
    return f;
}

} // namespace

void Tseccari::setTarihSecici(TarihSecici secici)
{
    QMutexLocker lock(&g_mutex);
    // Read by tarihSec under the same lock, and called outside it.
    g_tarihSecici = std::move(secici);
}

void Tseccari::setRaporKlasoru(const QString &klasor)
{
    QMutexLocker lock(&g_mutex);
    // An empty folder here means BelgelerKlasoru() is used.
    g_raporKlasoru = klasor;
}

Tseccari::Tseccari(QWidget *owner) : QDialog(owner)
{
    kur();
}

Tseccari::~Tseccari()
{
    // The grid's model watches the dataset: let it go first.
    delete m_grid;
}

void Tseccari::kur()
{
    setObjectName(u"seccari"_s);
    setWindowTitle(u"Cari Seçimi"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setFont(tahoma(13, false));
    resize(1350, 775);

    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);
    duzen->addWidget(dugmeleriKur());

    auto *bolucu = new QSplitter(Qt::Horizontal, this);
    bolucu->setObjectName(u"Splitter1"_s);
    m_grid = new Grid(bolucu);
    m_grid->setObjectName(u"cxGrid1"_s);
    m_grid->setColumns(cariSutunlari());
    m_grid->setDataSet(&m_cariler);
    m_grid->setIncrementalSearch(true);
    m_grid->setColumnChooserEnabled(true);
    m_grid->setSummaries({Summary{u"CARIKOD"_s, SummaryKind::Count}});
    m_grid->setFooterVisible(true);
    GridStyle stil;
    stil.rowHeight = 26;
    m_grid->setGridStyle(stil);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the click point, mapped from the viewport to global coordinates.
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        m_popup->popup(m_grid->view()->viewport()->mapToGlobal(p));
    });
    connect(m_grid, &Grid::currentRowChanged, this, &Tseccari::OdakDegisti);
    // The panel's details come once the focus rests: moving through the list with the keys
    // does not make a call per row.
    m_ayrintiZamani = new QTimer(this);
    // A restart of the single-shot timer pushes the fetch back, so only a row left focused for 120
    // ms is fetched.
    m_ayrintiZamani->setSingleShot(true);
    m_ayrintiZamani->setInterval(120);
    connect(m_ayrintiZamani, &QTimer::timeout, this, &Tseccari::AyrintiAl);
    connect(m_grid, &Grid::rowDoubleClicked, this, &Tseccari::CariSec);
    bolucu->addWidget(m_grid);
    bolucu->addWidget(bilgiPaneliniKur());
    bolucu->setStretchFactor(0, 1);
    bolucu->setStretchFactor(1, 0);
    duzen->addWidget(bolucu, 1);

    auto *panel2 = new QFrame(this);
    panel2->setObjectName(u"Panel2"_s);
    panel2->setFixedHeight(52);
    auto *alt = new QHBoxLayout(panel2);
    alt->setContentsMargins(10, 6, 10, 6);
    m_button1 = new QPushButton(u"Seç"_s, panel2);
    m_button1->setObjectName(u"Button1"_s);
    m_button2 = new QPushButton(u"Vazgeç"_s, panel2);
    m_button2->setObjectName(u"Button2"_s);
    for (QPushButton *b : {m_button1, m_button2}) {
        b->setFixedSize(130, 38);
        b->setFont(tahoma(15, true));
        // autoDefault is off so Enter does not press a focused button as the dialog's default.
        b->setAutoDefault(false);
    }
    alt->addWidget(m_button1);
    alt->addStretch(1);
    alt->addWidget(m_button2);
    connect(m_button1, &QPushButton::clicked, this, &Tseccari::CariSec);
    connect(m_button2, &QPushButton::clicked, this, &Tseccari::Button2Click);
    duzen->addWidget(panel2);

    m_popup = new QMenu(this);
    m_popup->setObjectName(u"PopupMenu1"_s);
    auto ekle = [this](const QString &ad, const QString &yazi, void (Tseccari::*isleyici)()) {
        QAction *a = m_popup->addAction(yazi, this, isleyici);
        a->setObjectName(ad);
        // Kept by object name so menuOgesi can look the action up.
        m_menu.insert(ad, a);
    };
    ekle(u"C1"_s, u"Cari Özeti Göster"_s, &Tseccari::C1Click);
    m_popup->addSeparator();
    ekle(u"B1"_s, u"Bakiyelerini Göster"_s, &Tseccari::B1Click);
    m_popup->addSeparator();
    ekle(u"CariAlSatTablosuSatcl1"_s, u"Cari Alış Satış Tablosu (Satıcılı)"_s,
         &Tseccari::CariAlSatTablosuSatcl1Click);
    ekle(u"CariTopluAlacakVadeleri1"_s, u"Cari Toplu Alacak Vadeleri"_s,
         &Tseccari::CariTopluAlacakVadeleri1Click);

    // The search box was created by dugmeleriKur above, so it exists here.
    m_nedit1->setFocus();
}

QWidget *Tseccari::dugmeleriKur()
{
    auto *panel1 = new QFrame(this);
    panel1->setObjectName(u"Panel1"_s);
    panel1->setFixedHeight(105);
    auto *dikey = new QVBoxLayout(panel1);
    dikey->setContentsMargins(8, 4, 8, 4);
    dikey->setSpacing(4);
    auto *satir = new QHBoxLayout;
    satir->setSpacing(6);
    // Exactly the eight entries of kSayaclar. Button 0 lists every customer. Buttons 1 to 7 pass
    // their own index to DurumaGoreListele as the status to list.
    for (int i = 0; i < 8; ++i) {
        const SayacTanimi &t = kSayaclar[i];
        auto *b = new QPushButton(panel1);
        b->setObjectName(QString::fromUtf16(t.ad));
        b->setToolTip(QString::fromUtf16(t.ipucu));
        b->setIcon(QIcon(QString::fromUtf16(t.resim)));
        b->setIconSize(QSize(32, 32));
        // 155 wide where the screen allows; narrower on a small screen, so the desk fits
        // 1024 pixels less its margins.
        b->setMinimumSize(96, 60);
        b->setMaximumSize(155, 60);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setFont(tahoma(20, true));
        b->setAutoDefault(false);
        // The counters start at "0" until SepetSayisiYaz and TusSonuclari fill them; the search
        // button has no text.
        b->setText(i == 0 ? QString() : u"0"_s);
        if (i == 0)
            connect(b, &QPushButton::clicked, this, &Tseccari::sBitBtn2Click);
        else
            connect(b, &QPushButton::clicked, this, [this, i] {
                DurumaGoreListele(i);
                aramaKutusunaDon();
            });
        m_sayaclar.append(b);
        satir->addWidget(b);
    }
    satir->addStretch(1);
    dikey->addLayout(satir);

    auto *arama = new QHBoxLayout;
    auto *ikon = new QLabel(panel1);
    ikon->setPixmap(QIcon(u":/ikon/ara.svg"_s).pixmap(QSize(24, 24)));
    // The dark icon on a light ground, as the search box beside it.
    ikon->setFixedSize(32, 32);
    ikon->setAlignment(Qt::AlignCenter);
    ikon->setStyleSheet(u"background-color: rgb(255, 255, 225); border-radius: 4px;"_s);
    arama->addWidget(ikon);
    m_nedit1 = new QLineEdit(panel1);
    m_nedit1->setObjectName(u"NEdit1"_s);
    m_nedit1->setFixedHeight(32);
    m_nedit1->setMinimumWidth(240);
    m_nedit1->setMaximumWidth(620);
    m_nedit1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_nedit1->setFont(tahoma(18, false));
    m_nedit1->setStyleSheet(u"background-color: rgb(255, 255, 225);"_s);
    buyukHarfeZorla(m_nedit1);
    m_nedit1->installEventFilter(this);
    arama->addWidget(m_nedit1);
    arama->addStretch(1);
    dikey->addLayout(arama);
    return panel1;
}

QWidget *Tseccari::bilgiPaneliniKur()
{
    auto *panel3 = new QFrame(this);
    panel3->setObjectName(u"Panel3"_s);
    panel3->setMinimumWidth(260);
    panel3->resize(380, panel3->height());
    auto *dikey = new QVBoxLayout(panel3);
    dikey->setContentsMargins(6, 6, 6, 6);
    m_groupBox1 = new QGroupBox(u"Cari Bilgileri"_s, panel3);
    m_groupBox1->setObjectName(u"GroupBox1"_s);
    auto *izgara = new QGridLayout(m_groupBox1);
    izgara->setHorizontalSpacing(8);
    izgara->setVerticalSpacing(3);
    int satir = 0;
    for (const BilgiSatiri &b : kBilgiSatirlari) {
        auto *baslik = new QLabel(QString::fromUtf16(b.baslik), m_groupBox1);
        baslik->setFont(tahoma(13, true));
        baslik->setAlignment(Qt::AlignRight | Qt::AlignTop);
        izgara->addWidget(baslik, satir, 0);
        for (const char16_t *ad : b.etiketler) {
            auto *deger = new QLabel(m_groupBox1);
            deger->setObjectName(QString::fromUtf16(ad));
            deger->setWordWrap(true);
            deger->setTextInteractionFlags(Qt::TextSelectableByMouse);
            if (QStringView(ad) == u"bakiye") {
                deger->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                deger->setFixedWidth(100);
                deger->setFont(tahoma(13, true));
            }
            // OdakDegisti writes each value by these names, so a name changed here must match
            // there.
            m_bilgi.insert(deger->objectName(), deger);
            izgara->addWidget(deger, satir++, 1);
        }
    }
    izgara->setColumnStretch(1, 1);
    // The stretch below the last line keeps the lines at the top of the box.
    izgara->setRowStretch(satir, 1);
    dikey->addWidget(m_groupBox1);
    // The box stays hidden until a row is focused.
    m_groupBox1->setVisible(false);
    return panel3;
}

QPushButton *Tseccari::sayacDugmesi(int n) const
{
    return m_sayaclar.value(n);
}

QLabel *Tseccari::bilgiEtiketi(const QString &ad) const
{
    return m_bilgi.value(ad);
}

QAction *Tseccari::menuOgesi(const QString &ad) const
{
    return m_menu.value(ad);
}

void Tseccari::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a programmatic show repositions. Example: an available area of 1920×1040 at the origin
    // gives 1820×940 at (50,50), replacing the size set in kur().
    if (event->spontaneous())
        return;
    if (QScreen *ekran = screen()) {
        const QRect alan = ekran->availableGeometry();
        setGeometry(alan.left() + 50, alan.top() + 50, alan.width() - 100, alan.height() - 100);
    }
}

bool Tseccari::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nedit1 && event->type() == QEvent::KeyPress) {
        const int tus = static_cast<QKeyEvent *>(event)->key();
        if (tus == Qt::Key_Return || tus == Qt::Key_Enter) {
            CarileriAra();
            aramaKutusunaDon();
            // The key is consumed, so Enter searches instead of reaching the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// One call on the opener's connection: opened once, closed afterwards; a failure
// shows its own text and leaves everything as it was.
template <typename F> bool Tseccari::cagir(F &&islem)
{
    // Without a connection or session info, no call is made and false is returned.
    if (!bag || !bilgim)
        return false;
    std::exception_ptr hata;
    {
        WaitCursorGuard bekle;
        try {
            bag->open();
            TServerMethods1Client proxy(*bag);
            islem(proxy);
        } catch (...) {
            hata = std::current_exception();
        }
        // The connection is closed whether or not the call threw.
        bag->close();
    }
    // The error is shown only after the wait cursor is gone; true means the call finished without
    // throwing.
    if (hata) {
        HataGoster(hata);
        return false;
    }
    return true;
}

void Tseccari::SepetSayisiYaz()
{
    int adet = 0;
    // Counter 1 is the basket button; a count below 1 clears its text.
    if (cagir([&](TServerMethods1Client &p) { adet = p.SepetSayisi(*bilgim); }))
        m_sayaclar[1]->setText(sepetSayaciYazisi(adet));
}

void Tseccari::TusSonuclari()
{
    wire::TTusSonuclari t;
    if (!cagir([&](TServerMethods1Client &p) {
            if (const auto r = p.TusSonuclariVer(*bilgim))
                t.Kopyala(*r);
        }))
        return;
    // If the service returns nothing, t keeps its default values. Counters 2 to 7 follow the
    // kSayaclar order: received, approved, seen, partly prepared, prepared and shipped.
    const int degerler[] = {t.Alindi(),     t.Onaylandi(), t.Goruldu(), t.ParcaliHazirlandi(),
                            t.Hazirlandi(), t.SevkEdildi()};
    for (int i = 0; i < 6; ++i)
        m_sayaclar[i + 2]->setText(QString::number(degerler[i]));
}

bool Tseccari::tamListeGerekir() const
{
    // A column the user has shown from the chooser needs the whole rows.
    for (const QString &sutun : m_grid->visibleColumns())
        if (!listedeVar(sutun))
            return true;
    return false;
}

void Tseccari::CarileriAra()
{
    const QString aranan = aramaMetni(m_nedit1->text());
    const bool tam = tamListeGerekir();
    wire::Table tablo;
    if (cagir([&](TServerMethods1Client &p) {
            // A blank search text (after sBitBtn2Click) asks for every customer. Status 0 is
            // passed to the slim list when it is not a counter search.
            tablo = tam ? p.CariAra(*bilgim, aranan) : p.CariListesi(*bilgim, aranan, 0);
        }))
        ListeyiYenile(std::move(tablo));
}

void Tseccari::DurumaGoreListele(int n)
{
    const bool tam = tamListeGerekir();
    wire::Table tablo;
    if (cagir([&](TServerMethods1Client &p) {
            // Both paths carry the counter's index as the status, so listing the same counter
            // gives the same customers with more or fewer columns.
            tablo = tam ? p.CariSepetVer(*bilgim, n) : p.CariListesi(*bilgim, QString(), n);
        }))
        ListeyiYenile(std::move(tablo));
}

void Tseccari::ListeyiYenile(wire::Table tablo)
{
    // The details read before may have changed meanwhile.
    m_ayrintilar.clear();
    // The grid is detached while the rows are replaced and attached again before the columns are
    // fitted.
    m_grid->detach();
    m_cariler.loadFromTable(std::move(tablo));
    FloatFormatla(m_cariler);
    m_grid->attach();
    m_grid->bestFit();
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentRow(m_grid->rowAt(0));
    // Called directly, so the panel and the timer follow the new rows even when no focus-change
    // signal comes; an empty list hides the panel.
    OdakDegisti();
}

void Tseccari::aramaKutusunaDon()
{
    m_nedit1->selectAll();
    m_nedit1->setFocus();
}

void Tseccari::sBitBtn2Click()
{
    m_nedit1->clear();
    CarileriAra();
    aramaKutusunaDon();
}

QString Tseccari::alan(int satir, QStringView sutun) const
{
    // Columns in the list are read from the row, with a null value shown as empty. Other columns
    // come from the details cached for that row's CARINO, and stay empty until AyrintiAl has
    // fetched them.
    if (m_cariler.columnIndex(sutun) >= 0) {
        const QVariant d = m_cariler.value(satir, sutun);
        return d.isNull() ? QString() : d.toString();
    }
    return m_ayrintilar.value(m_cariler.value(satir, u"CARINO").toInt()).value(sutun.toString());
}

bool Tseccari::ayrintiHazir() const
{
    const int r = m_grid->currentRow();
    // A YETKILI column in the list means its rows are already full rows, so nothing needs
    // fetching.
    return r >= 0 && r < m_cariler.recordCount() &&
           (m_cariler.columnIndex(u"YETKILI") >= 0 ||
            m_ayrintilar.contains(m_cariler.value(r, u"CARINO").toInt()));
}

void Tseccari::AyrintiAl()
{
    const int r = m_grid->currentRow();
    // Checked again because the timer fires later: the focus may have moved, or the details may be
    // cached by then.
    if (ayrintiHazir() || r < 0 || r >= m_cariler.recordCount())
        return;
    const int carino = m_cariler.value(r, u"CARINO").toInt();
    wire::Table tablo;
    // A failed call caches nothing, so the next pause on the row tries again.
    if (!cagir([&](TServerMethods1Client &p) { tablo = p.CariBilgisi(*bilgim, carino); }))
        return;
    QHash<QString, QString> satir;
    // Every column of the first returned row is stored as text by column name. An empty answer
    // caches an empty map, so that customer is not asked for again until ListeyiYenile clears the
    // cache.
    if (!tablo.rows.isEmpty())
        for (int c = 0; c < tablo.columns.size(); ++c) {
            const QVariant d = tablo.rows.first().value(c);
            satir.insert(tablo.columns.at(c).name, d.isNull() ? QString() : d.toString());
        }
    m_ayrintilar.insert(carino, satir);
    OdakDegisti();
}

void Tseccari::OdakDegisti()
{
    const int r = m_grid->currentRow();
    if (r < 0 || r >= m_cariler.recordCount()) {
        m_groupBox1->setVisible(false);
        return;
    }
    // Details that are ready stop a pending fetch; otherwise the wait starts or restarts.
    if (ayrintiHazir())
        m_ayrintiZamani->stop();
    else
        m_ayrintiZamani->start();
    auto v = [&](const char16_t *sutun) { return alan(r, QStringView(sutun)); };
    // clang-format off
    static const std::pair<const char16_t *, const char16_t *> duz[] = {
        {u"carikod", u"CARIKOD"}, {u"cariadi", u"CARIADI"}, {u"yetkili", u"YETKILI"},
        {u"ozelkod", u"OZELKOD"}, {u"anagrup", u"ANAGRUP"}, {u"altgrup", u"ALTGRUP"},
        {u"adres1", u"ADRES1"},   {u"adres2", u"ADRES2"},   {u"telefon1", u"TEL1"},
        {u"telefon2", u"TEL2"},   {u"fax1", u"FAX1"},       {u"fax2", u"FAX2"},
        {u"gsm", u"GSM"},         {u"email", u"EMAIL"},     {u"indirim", u"INDIRIM"},
        {u"vade", u"VADE"},
    };
    // clang-format on
    for (const auto &[etiket, sutun] : duz)
        m_bilgi[QString::fromUtf16(etiket)]->setText(v(sutun));
    m_bilgi[u"ilce"_s]->setText(ilceIlYazisi(v(u"ILCE"), v(u"IL")));
    // The tax line is "<office>/<number>".
    m_bilgi[u"vergi"_s]->setText(v(u"VERGIDAIRESI") + u"/"_s + v(u"VERGINO"));
    m_bilgi[u"bakiye"_s]->setText(
        bakiyeYazisi(m_cariler.value(r, u"TLBAKIYE").toDouble(), v(u"DURUM")));
    m_groupBox1->setVisible(true);
}

// carino and satici are written only when true is returned.
bool Tseccari::odakliCari(int &carino, QString &satici) const
{
    const int r = m_grid->currentRow();
    if (r < 0 || r >= m_cariler.recordCount())
        return false;
    carino = m_cariler.value(r, u"CARINO").toInt();
    satici = m_cariler.value(r, u"SATICISI").toString();
    return true;
}

void Tseccari::CariSec()
{
    const int r = m_grid->currentRow();
    if (!bilgim || r < 0 || r >= m_cariler.recordCount())
        return;
    const int carino = m_cariler.value(r, u"CARINO").toInt();
    // A row whose CARINO is 0, negative or not a number cannot be chosen.
    if (carino <= 0)
        return;
    // The choice goes into the opener's session info before the dialog is accepted.
    bilgim->SetCARINO(carino);
    bilgim->Setcarikod(m_cariler.value(r, u"CARIKOD").toString());
    bilgim->SetCariAdi(m_cariler.value(r, u"CARIADI").toString());
    done(QDialog::Accepted);
}

void Tseccari::Button2Click()
{
    ProgramiSonlandir(0);
    done(QDialog::Rejected);
}

void Tseccari::B1Click()
{
    int carino = 0;
    QString satici;
    if (!odakliCari(carino, satici))
        return;
    // Nothing happens when the opener installed no balance window.
    if (bakiyeleriGoster)
        bakiyeleriGoster(carino);
}

bool Tseccari::tarihSec(bool ikiTarih, QDate &t1, QDate &t2)
{
    TarihSecici secici;
    {
        QMutexLocker lock(&g_mutex);
        secici = g_tarihSecici;
    }
    // An installed picker replaces the dialog. With the dialog in single-date mode, t2 is set to
    // t1.
    if (secici)
        return secici(ikiTarih, t1, t2);
    Ttarihsec pencere(this);
    if (!ikiTarih)
        pencere.tekTarih();
    if (pencere.exec() != QDialog::Accepted)
        return false;
    t1 = pencere.tarih1();
    t2 = ikiTarih ? pencere.tarih2() : t1;
    return true;
}

void Tseccari::C1Click()
{
    int carino = 0;
    QString satici;
    if (!odakliCari(carino, satici) || carino <= 0)
        return;
    QDate d, d2;
    if (!tarihSec(false, d, d2))
        return;
    // Report 6 for the focused customer, with one date as both ends.
    RaporAl({6, carino, d, d, satici});
}

void Tseccari::CariAlSatTablosuSatcl1Click()
{
    int carino = 0;
    QString satici;
    if (!odakliCari(carino, satici) || carino <= 0 || !bilgim)
        return;
    QDate d1, d2;
    if (!tarihSec(true, d1, d2))
        return;
    // The table is the session customer's, filed under the focused row's representative.
    RaporAl({7, bilgim->CARINO(), d1, d2, satici});
}

void Tseccari::CariTopluAlacakVadeleri1Click()
{
    if (!bilgim)
        return;
    const QString satici = topluRaporSaticisi(*bilgim);
    QDate d, d2;
    if (!tarihSec(false, d, d2))
        return;
    // Report 6 over all customers (carino 0), filed under topluRaporSaticisi's name; no focused
    // row is needed.
    RaporAl({6, 0, d, d, satici});
}

void Tseccari::RaporAl(const RaporIstegi &istek)
{
    if (!bag || !bilgim)
        return;
    QString klasor;
    {
        QMutexLocker lock(&g_mutex);
        klasor = g_raporKlasoru;
    }
    if (klasor.isEmpty())
        klasor = BelgelerKlasoru();
    QString dosya;
    // A connection that fails to open throws from client::RaporAl and is shown here. An incomplete
    // transfer instead returns an empty path, which gives kDosyaAlinamadi.
    try {
        WaitCursorGuard bekle;
        dosya = client::RaporAl(*bag, *bilgim, istek, klasor);
    } catch (...) {
        HataGoster(std::current_exception());
        return;
    }
    if (dosya.isEmpty()) {
        MesajGoster(kDosyaAlinamadi, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
        return;
    }
    // A saved report is opened with the platform shell.
    platform::shell().openFile(dosya);
}

bool CariSecimiAc(QWidget *sahip, Baglanti &bag, wire::TSonucBilgisi &bilgi)
{
    Tseccari pencere(sahip);
    pencere.bag = &bag;
    pencere.bilgim = &bilgi;
    // The lambda refers to this stack dialog and the caller's objects, so it is valid only while
    // exec() runs.
    pencere.bakiyeleriGoster = [&](int carino) { BakiyeleriAc(&pencere, bag, bilgi, carino); };
    // The counters are filled before the dialog opens.
    pencere.SepetSayisiYaz();
    pencere.TusSonuclari();
    // True only when a customer was chosen through CariSec.
    return pencere.exec() == QDialog::Accepted;
}

} // namespace korvan::client
