/*
 * Implements the "Raporlar" dialog: two date boxes with a "Göster" button above a two-tab page.
 * Each tab holds a report grid bound to one of the dialog's own datasets. The button fetches only
 * the visible tab's report on the dialog's own connection clone, between the two dates. On success
 * the dataset is swapped while its grid is detached, and the grid is refitted. The order report is
 * grouped by seller and collapsed after each load, and the stock report selects its first row.
 */
#include "history/raporform.h"

#include "history/gecmisortak.h"
#include "history/gecmissutunlari.h"
#include "message.h"
#include "widgets/grid.h"
#include "widgets/groupfolding.h"
#include "widgets/tarihkutusu.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// The "VS2010" look of the report grids.
GridStyle raporStili()
{
    // Shared by both report grids through the grid lambda below.
    GridStyle stil;
    stil.headerBackground = QColor(214, 219, 233);
    stil.headerText = QColor(30, 30, 30);
    stil.evenRow = Qt::white;
    stil.oddRow = QColor(245, 246, 250);
    stil.groupBackground = QColor(229, 234, 245);
    stil.selection = QColor(255, 242, 157);
    stil.rowHeight = 26;
    stil.headerHeight = 28;
    stil.indicatorWidth = 12;
    return stil;
}

QDateEdit *tarihKutusu(QWidget *parent, const QString &ad)
{
    // Both boxes start at today's date, so the first report covers a single day.
    auto *t = new TarihKutusu(QDate::currentDate(), parent);
    t->setObjectName(ad);
    t->setFixedWidth(140);
    return t;
}

} // namespace

Traporform::Traporform(QWidget *AOwner, Baglanti bag, const wire::TSonucBilgisi &sbilgi)
    : QDialog(AOwner), m_bag(std::move(bag)), m_sbilgi(sbilgi)
{
    setObjectName(u"raporform"_s);
    setWindowTitle(u"Raporlar"_s);
    resize(1106, 616);
    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(0);

    auto *ust = new QWidget(this);
    ust->setObjectName(u"Panel1"_s);
    ust->setFixedHeight(48);
    auto *ustd = new QHBoxLayout(ust);
    ustd->setContentsMargins(8, 4, 8, 4);
    ustd->addWidget(new QLabel(u"Tarihler"_s, ust));
    tarih1 = tarihKutusu(ust, u"tarih1"_s);
    tarih2 = tarihKutusu(ust, u"tarih2"_s);
    ustd->addWidget(tarih1);
    ustd->addWidget(tarih2);
    Button1 = new QPushButton(u"Göster"_s, ust);
    Button1->setObjectName(u"Button1"_s);
    Button1->setFixedSize(110, 34);
    // Auto-default is turned off so the button does not become the dialog's default button when it
    // takes focus.
    Button1->setAutoDefault(false);
    ustd->addWidget(Button1);
    ustd->addStretch(1);
    yerlesim->addWidget(ust);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    // The tab pages are created without a parent; addTab reparents them to the tab widget.
    tabsiparis = new QWidget;
    tabsiparis->setObjectName(u"tabsiparis"_s);
    tabstok = new QWidget;
    tabstok->setObjectName(u"tabstok"_s);
    PageControl1->addTab(tabsiparis, u"Alınan Siparişler"_s);
    PageControl1->addTab(tabstok, u"Satılan Stoklar"_s);
    yerlesim->addWidget(PageControl1, 1);

    // Builds one report grid filling its tab page, with filter buttons and the column chooser
    // turned on.
    auto grid = [](QWidget *sayfa, const QString &ad, const QList<ColumnDef> &sutunlar) {
        auto *d = new QVBoxLayout(sayfa);
        d->setContentsMargins(0, 0, 0, 0);
        auto *g = new Grid(sayfa);
        g->setObjectName(ad);
        g->setColumns(sutunlar);
        g->setGridStyle(raporStili());
        g->setFilterButtonsVisible(true);
        g->setColumnChooserEnabled(true);
        d->addWidget(g);
        return g;
    };
    cxGrid1 = grid(tabsiparis, u"cxGrid1"_s, raporSiparisSutunlari());
    cxGrid1->setDataSet(&m_siparis);
    cxGrid1->setSummaries({{u"TUTAR"_s, SummaryKind::Sum}, {u"TARIH"_s, SummaryKind::Count}});
    cxGrid1->setFooterVisible(true);
    // Grouping uses SATICIADI, which is hidden in the column table; GroupFolding works on this
    // grid's groups.
    cxGrid1->setGroupBy(u"SATICIADI");
    gruplar = new GroupFolding(cxGrid1);
    cxGrid2 = grid(tabstok, u"cxGrid2"_s, raporStokSutunlari());
    cxGrid2->setDataSet(&m_stok);
    cxGrid2->setSummaries({{u"MIKTAR"_s, SummaryKind::Sum},
                           {u"NETTUTAR"_s, SummaryKind::Sum},
                           {u"TLVERGI"_s, SummaryKind::Sum},
                           {u"TUTAR"_s, SummaryKind::Sum}});
    cxGrid2->setFooterVisible(true);
    connect(Button1, &QPushButton::clicked, this, &Traporform::Button1Click);
}

Traporform::~Traporform() = default;

void Traporform::Ac(QWidget *AOwner, const Baglanti &bagc, const wire::TSonucBilgisi &sbilgi)
{
    // The window is a local working on a clone of the caller's connection, so it and the clone
    // live only as long as this call.
    Traporform pencere(AOwner, bagc.clone(), sbilgi);
    pencere.setWindowState(Qt::WindowMaximized);
    modalGoster(pencere);
}

void Traporform::Button1Click()
{
    // Neither tab current means the click does nothing.
    if (PageControl1->currentWidget() == tabsiparis)
        AlinanSiparisleriGetir();
    else if (PageControl1->currentWidget() == tabstok)
        SatilanStoklariGetir();
}

bool Traporform::raporAl(bool siparisRaporu, DataSet &hedef, Grid &grid)
{
    // The connection is closed before every report, and the call opens it again.
    m_bag.close();
    const double t1 = wire::toDayCount(tarih1->date());
    const double t2 = wire::toDayCount(tarih2->date());
    DataSet yeni;
    // A connection that cannot be opened leaves both reports as they were, without a word.
    const auto sonuc = cagriYap(m_bag, 0, [&](TServerMethods1Client &proxy) {
        // Each call works on its own copy of the session record.
        wire::TSonucBilgisi bilgi;
        bilgi.Kopyala(m_sbilgi);
        yeni.loadFromTable(siparisRaporu ? proxy.RaporAlinanSiparisler(bilgi, t1, t2)
                                         : proxy.RaporEnCokSatilanStoklar(bilgi, t1, t2));
    });
    // On failure the grid and its dataset are left exactly as they were.
    if (sonuc != CagriSonucu::Tamam)
        return false;
    FloatFormatla(yeni);
    // The grid is detached while the dataset is replaced, so it never reads it half-assigned, then
    // reattached and refitted.
    grid.detach();
    hedef = yeni;
    grid.attach();
    grid.bestFit();
    return true;
}

void Traporform::AlinanSiparisleriGetir()
{
    // Every new order report starts with all seller groups collapsed.
    if (raporAl(true, m_siparis, *cxGrid1))
        gruplar->collapseAll();
}

void Traporform::SatilanStoklariGetir()
{
    if (raporAl(false, m_stok, *cxGrid2)) {
        // The dataset moves to its first record, and the grid's current row is set only when there
        // is a row to select.
        m_stok.first();
        if (m_stok.recordCount() > 0)
            cxGrid2->setCurrentRow(0);
    }
}

} // namespace korvan::client
