/*
 * Runs the stock tab. Keys typed into the main window's search box are filtered here, and Enter
 * starts a search that a background loader runs against the service into a shared DataSet. The
 * grid shows the result, with a context menu for SepeteEkle and the order screens. While a search
 * runs, the StokAramaGorunumu hooks disable the search box and detach the grid, and m_araniyor
 * defers any CariDegisti until the search's finishing callback. The price columns follow the
 * window width: wide windows show the separate price columns, narrow ones the single
 * price-information column with taller rows.
 */
#include "catalogue/stoklistesi.h"

#include "catalogue/aramametni.h"
#include "catalogue/sutuntablolari.h"
#include "catalogue/urungirisi.h"
#include "remote/proxy.h"
#include "session/anapencerebaglami.h"
#include "session/sekmeyukleme.h"
#include "session/utils.h"
#include "widgets/grid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <atomic>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Set once a service has answered that it does not know the search with the screen's columns
// (a service older than this client): the full table is asked for from then on.
std::atomic<bool> g_kisaAramaYok{false};

// The search with only the columns the screens read: a sixth fewer bytes on a slow line.
wire::Table StokAra(TServerMethods1Client &proxy, const QString &kod,
                    const wire::TSonucBilgisi &bilgi)
{
    // Atomic because searches load off the main thread; once set it stays set for the rest of the
    // run, so only one search pays for the failed short call.
    if (!g_kisaAramaYok) {
        try {
            return proxy.StokAraGetirKisa(kod, bilgi);
        } catch (const RemoteError &e) {
            // The service's answer to a method it does not have.
            if (!e.message().startsWith(u"Bilinmeyen yöntem"_s))
                throw;
            g_kisaAramaYok = true;
        }
    }
    return proxy.StokAraGetir(kod, bilgi);
}

// The search's share of the loading pattern: the search box is the guarded control.
class StokAramaGorunumu : public SekmeGorunumu
{
public:
    AnaPencereBaglami *ana = nullptr;
    // Guarded pointers: the search box, grid or indicator may be gone when the loader calls a
    // hook, and each hook checks them first.
    QPointer<QLineEdit> araedit;
    QPointer<Grid> grid;
    QPointer<QWidget> gosterge;

    void gostergeyiGoster(bool gorunur) override
    {
        // The indicator handling is borrowed from WidgetSekmeGorunumu through a temporary that
        // carries only the indicator widget.
        WidgetSekmeGorunumu g;
        g.gosterge = gosterge;
        g.gostergeyiGoster(gorunur);
    }
    void gridiAyir() override
    {
        if (araedit)
            araedit->setEnabled(false);
        if (grid) {
            // Detached and unpainted while the data set is refilled; clearing the filters here
            // keeps the new result from being shown through an old filter.
            grid->detach();
            grid->clearFilters();
            grid->view()->setUpdatesEnabled(false);
        }
    }
    void gridiBagla() override
    {
        if (araedit)
            araedit->setEnabled(true);
        if (grid) {
            // Attached before painting is turned back on, so the first repaint shows the new rows.
            grid->attach();
            grid->view()->setUpdatesEnabled(true);
        }
        if (araedit) {
            araedit->selectAll();
            araedit->setFocus();
        }
    }
    void basligiYaz(int kayitSayisi) override
    {
        // The caption is written only while the grid still exists.
        if (grid && ana)
            ana->sekmeBasligiYaz(Sekme::StokListesi, kayitSayisi);
    }
};

} // namespace

StokListesiSayfasi::StokListesiSayfasi(AnaPencereBaglami &ana, UrunGirisi &giris, QWidget *sekme)
    : QWidget(sekme), m_ana(ana), m_giris(giris), m_araedit(ana.araedit()),
      m_stok(std::make_shared<DataSet>())
{
    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    m_grid = new Grid(this);
    m_grid->setObjectName(u"cxGrid1"_s);
    m_grid->setColumns(stokSutunlari());
    // The grid gets a raw pointer, while m_stok's shared ownership lets the search's loader keep
    // the data set alive even if this page is destroyed mid-search.
    m_grid->setDataSet(m_stok.get());
    GridStyle stil;
    stil.rowHeight = 40;
    stil.headerHeight = 40;
    m_grid->setGridStyle(stil);
    m_grid->setFilterButtonsVisible(true);
    m_grid->setColumnChooserEnabled(true);
    m_grid->setIncrementalSearch(true);
    // The footer counts the rows on OEM1.
    m_grid->setSummaries({{u"OEM1"_s, SummaryKind::Count}});
    m_grid->setFooterVisible(true);
    yerlesim->addWidget(m_grid);
    sekmeyeYerlestir(sekme, this);

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"popstok"_s);
    QAction *s2 = m_menu->addAction(u"Sepete Ekle"_s, this, &StokListesiSayfasi::SepeteEkle);
    s2->setObjectName(u"S2"_s);
    m_menu->addSeparator();
    QAction *b1 = m_menu->addAction(u"Sipariş Bakiyeleriniz"_s, this, [this] {
        if (siparisBakiyeleriAc)
            siparisBakiyeleriAc();
    });
    b1->setObjectName(u"B1"_s);
    m_menu->addSeparator();
    QAction *s3 =
        m_menu->addAction(u"Siparişleri Göster"_s, this, &StokListesiSayfasi::SiparisleriGoster);
    s3->setObjectName(u"S3"_s);
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            &StokListesiSayfasi::menuGoster);

    // Double-clicking a row does the same as the menu's SepeteEkle entry.
    connect(m_grid, &Grid::rowDoubleClicked, this, [this] { SepeteEkle(); });
    // The grid is watched for resizes and the search box for key presses; see eventFilter.
    m_grid->installEventFilter(this);
    if (m_araedit)
        m_araedit->installEventFilter(this);
}

StokListesiSayfasi::~StokListesiSayfasi()
{
    // The search box comes from the main window context rather than from this page, so a box that
    // still exists stops calling into the destroyed page.
    if (m_araedit)
        m_araedit->removeEventFilter(this);
}

bool StokListesiSayfasi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_araedit && event->type() == QEvent::KeyPress)
        return araeditKeyPress(static_cast<QKeyEvent *>(event));
    if (watched == m_grid && event->type() == QEvent::Resize) {
        // A disabled box means a search is running and the grid is detached, so the width rule
        // waits; the search's finishing callback runs it.
        if (m_araedit && m_araedit->isEnabled())
            StokGridDuzenle();
    }
    return QWidget::eventFilter(watched, event);
}

bool StokListesiSayfasi::araeditKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        AramaYap();
        return true;
    }
    const QString metin = event->text();
    // Keys with no text or a non-printable first character go on to the box unchanged.
    if (metin.isEmpty() || !metin.at(0).isPrint())
        return false;
    const QString yazilacak = AramaKutusunaYazilacak(metin);
    // When AramaKutusunaYazilacak leaves the text as it is, the box handles the key itself;
    // otherwise the converted text is inserted and the key is consumed.
    if (yazilacak == metin)
        return false;
    m_araedit->insert(yazilacak);
    return true;
}

void StokListesiSayfasi::Ara()
{
    // The box is disabled while a search runs, so this cannot start a second search.
    if (m_araedit && m_araedit->isEnabled())
        AramaYap();
}

void StokListesiSayfasi::AramaYap()
{
    m_ana.sekmeyeGec(Sekme::StokListesi);
    const QString metin = m_araedit ? m_araedit->text() : QString();
    // A text AramaYapilabilir rejects only brings up the kEnAzHarfUyarisi warning; nothing is
    // loaded and m_araniyor stays false.
    if (!AramaYapilabilir(metin)) {
        MesajGoster(kEnAzHarfUyarisi, MesajTuru::Warning, {Dugme::Ok}, 0, Dugme::Ok);
        return;
    }
    m_araniyor = true;
    auto gorunum = std::make_shared<StokAramaGorunumu>();
    gorunum->ana = &m_ana;
    gorunum->araedit = m_araedit;
    gorunum->grid = m_grid;
    gorunum->gosterge = m_ana.gosterge(Gosterge::StokAra);

    SekmeYukleme is;
    is.gorunum = gorunum;
    wire::TSonucBilgisi kopya;
    // The session info is copied for the loader, so it does not read the main window's object
    // while running.
    kopya.Kopyala(m_ana.sbilgi());
    // The search code is sent upper-cased; the loader fills the shared data set and returns its
    // record count.
    is.yukle = [stok = m_stok, kod = metin.toUpper(), kopya](TServerMethods1Client &proxy) {
        // Every fault of the search is a failed search; a result of the wrong shape (also one
        // without IND1) reads as a broken connection, an error of the service with its text.
        try {
            stok->loadFromTable(StokAra(proxy, kod, kopya));
            if (!stok->hasColumn(u"IND1"))
                throw TransportError(u"IND1 sütunu yok"_s);
            // FloatFormatla runs only after the IND1 check has passed.
            FloatFormatla(*stok);
            return stok->recordCount();
        } catch (const RemoteError &) {
            throw;
        } catch (const TransportError &) {
            throw;
        } catch (const std::exception &e) {
            // Any other standard exception becomes a TransportError carrying its message.
            throw TransportError(QString::fromLocal8Bit(e.what()));
        }
    };
    QPointer<StokListesiSayfasi> ben(this);
    is.sonra = [ben, stok = m_stok](bool hata) {
        // A failed search leaves no partial rows; this runs even when the page is already gone,
        // since the data set is shared.
        if (hata)
            stok->emptyDataSet();
        if (!ben)
            return;
        ben->m_araniyor = false;
        // A failed search writes -1 into the caption, where CariDegisti writes 0.
        if (hata)
            ben->m_ana.sekmeBasligiYaz(Sekme::StokListesi, -1);
        // A customer change that came in during the search is applied now, emptying the list the
        // search just filled.
        if (ben->m_cariDegisti) {
            ben->m_cariDegisti = false;
            ben->CariDegisti();
        }
        // The width rule that was skipped while the box was disabled runs once here.
        ben->StokGridDuzenle();
        emit ben->aramaBitti(hata);
    };
    SekmeYukle(m_ana.bagc(), std::move(is));
}

void StokListesiSayfasi::Temizle()
{
    if (!m_araedit || !m_araedit->isEnabled())
        return;
    // Only an open data set is emptied, and only then is the caption reset to -1.
    if (m_stok->isOpen()) {
        m_stok->emptyDataSet();
        m_ana.sekmeBasligiYaz(Sekme::StokListesi, -1);
    }
    m_ana.sekmeyeGec(Sekme::StokListesi);
    m_grid->clearFilters();
    m_araedit->clear();
    m_araedit->selectAll();
    m_araedit->setFocus();
}

void StokListesiSayfasi::CariDegisti()
{
    // A running search fills the list on its worker; it is emptied when the search ends.
    if (m_araniyor) {
        m_cariDegisti = true;
        return;
    }
    if (m_stok->isOpen())
        m_stok->emptyDataSet();
    m_ana.sekmeBasligiYaz(Sekme::StokListesi, 0);
}

void StokListesiSayfasi::KullaniciTipiUygula(int tip)
{
    m_tip = tip;
    // Starts from fresh stock columns each time, so a previous type's changes do not carry over.
    QList<ColumnDef> sutunlar = stokSutunlari();
    KullaniciTipiniUygula(sutunlar, KatalogListesi::Stok, tip);
    m_grid->setColumns(sutunlar);
    StokGridDuzenle();
}

void StokListesiSayfasi::StokGridDuzenle()
{
    // kGenisEkran is compared with the whole window's width, not the grid's.
    const bool genis = window()->width() > kGenisEkran;
    m_grid->setUpdatesEnabled(false);
    for (const QString &sutun : genisFiyatSutunlari())
        m_grid->setColumnShown(sutun, genis && !(sutun == u"KAMPFIYAT" && m_tip == 4));
    m_grid->setColumnShown(kFiyatBilgisiSutunu, !genis);
    // In the narrow layout the price-information cell draws several lines, so rows grow from 40 to
    // 100 pixels.
    m_grid->setRowHeight(genis ? 40 : 100);
    // The fixed widths below are set after the proportional pass, so it does not overwrite them.
    m_grid->proportionalWidths(m_grid->width());
    if (!genis) {
        for (const QString &oem : {u"OEM1"_s, u"OEM2"_s, u"OEM3"_s})
            m_grid->setColumnWidth(oem, 80);
        m_grid->setColumnWidth(kFiyatBilgisiSutunu, 150);
    }
    m_grid->setUpdatesEnabled(true);
}

void StokListesiSayfasi::SepeteEkle()
{
    m_giris.ListedenGir(*m_grid, *m_stok, GirisKaynagi::StokListesi);
}

void StokListesiSayfasi::SiparisleriGoster()
{
    if (m_grid->currentRow() < 0)
        return;
    bool ok = false;
    // The stock number comes from the hidden STOK_STOKNO column; a value that is not an integer
    // opens nothing.
    const int stokno = m_grid->value(u"STOK_STOKNO").toInt(&ok);
    if (ok && siparisHareketleriAc)
        siparisHareketleriAc(stokno);
}

void StokListesiSayfasi::menuGoster(const QPoint &pos)
{
    const QModelIndex index = m_grid->view()->indexAt(pos);
    if (index.isValid()) {
        // A right-click on a row first makes that row current, so the menu's actions act on it; a
        // click on empty space keeps the current row.
        const int row = m_grid->rowAt(index.row());
        if (row >= 0)
            m_grid->setCurrentRow(row);
    }
    // The signal's position is in viewport coordinates, so the viewport maps it to the screen.
    m_menu->popup(m_grid->view()->viewport()->mapToGlobal(pos));
}

} // namespace korvan::client
