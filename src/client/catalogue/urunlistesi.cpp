/*
 * UrunListesiSayfasi is one tab listing either new items or campaign items in a Grid over the
 * shared dataset m_veri. A programmatic Show of the tab widget triggers Yukle. Yukle builds a
 * SekmeYukleme job with a ListeGorunumu adapter and a loader that fills a fresh dataset through
 * the service proxy, then starts it with SekmeYukle. The job's `sonra` step copies the rows into
 * m_veri, sizes the columns and emits yuklendi. m_yukleme counts loads that have started but not
 * finished. A double click hands the focused row to UrunGirisi::ListedenGir.
 */
#include "catalogue/urunlistesi.h"

#include "catalogue/stoklistesi.h"
#include "catalogue/sutuntablolari.h"
#include "catalogue/urungirisi.h"
#include "remote/proxy.h"
#include "session/anapencerebaglami.h"
#include "session/sekmeyukleme.h"
#include "widgets/grid.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Adapter through which a tab load reaches this page's grid, indicator and tab title. The grid and
// indicator are held by QPointer, so each hook does nothing once they are gone.
class ListeGorunumu : public SekmeGorunumu
{
public:
    AnaPencereBaglami *ana = nullptr;
    Sekme sekme = Sekme::YeniStoklar;
    QPointer<Grid> grid;
    QPointer<QWidget> gosterge;

    // The page's own indicator widget is shown or hidden by lending it to a temporary
    // WidgetSekmeGorunumu.
    void gostergeyiGoster(bool gorunur) override
    {
        WidgetSekmeGorunumu g;
        g.gosterge = gosterge;
        g.gostergeyiGoster(gorunur);
    }
    // The grid is disabled and detached from its dataset, and its view stops repainting, while
    // rows are replaced.
    void gridiAyir() override
    {
        if (!grid)
            return;
        grid->setEnabled(false);
        grid->detach();
        grid->view()->setUpdatesEnabled(false);
    }
    // Reverses gridiAyir: the grid is attached first, then repainting is restored, then the grid
    // is enabled.
    void gridiBagla() override
    {
        if (!grid)
            return;
        grid->attach();
        grid->view()->setUpdatesEnabled(true);
        grid->setEnabled(true);
    }
    // The tab's caption gets the record count through the main window context.
    void basligiYaz(int kayitSayisi) override
    {
        if (grid && ana)
            ana->sekmeBasligiYaz(sekme, kayitSayisi);
    }
};

// Any type other than YeniStoklar maps to the campaign table.
KatalogListesi liste(UrunListesiSayfasi::Tur tur)
{
    return tur == UrunListesiSayfasi::Tur::YeniStoklar ? KatalogListesi::YeniStoklar
                                                       : KatalogListesi::Kampanyali;
}

} // namespace

UrunListesiSayfasi::UrunListesiSayfasi(AnaPencereBaglami &ana, UrunGirisi &giris, Tur tur,
                                       QWidget *sekme)
    : QWidget(sekme), m_ana(ana), m_giris(giris), m_tur(tur), m_sekme(sekme),
      m_veri(std::make_shared<DataSet>())
{
    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    m_grid = new Grid(this);
    // The two grids get different object names by type.
    m_grid->setObjectName(tur == Tur::YeniStoklar ? u"cxGrid6"_s : u"cxkampanyali"_s);
    m_grid->setColumns(katalogSutunlari(liste(tur)));
    m_grid->setDataSet(m_veri.get());
    GridStyle stil;
    // Only the new-item grid gets white and light-grey alternating rows; the campaign grid keeps
    // the default colours.
    if (tur == Tur::YeniStoklar) {
        stil.evenRow = Qt::white;
        stil.oddRow = QColor(239, 239, 239);
    }
    stil.rowHeight = 40;
    stil.headerHeight = 40;
    m_grid->setGridStyle(stil);
    m_grid->setFilterButtonsVisible(true);
    m_grid->setColumnChooserEnabled(true);
    m_grid->setIncrementalSearch(true);
    // The footer counts the rows through the OEM1 column.
    m_grid->setSummaries({{u"OEM1"_s, SummaryKind::Count}});
    m_grid->setFooterVisible(true);
    yerlesim->addWidget(m_grid);
    sekmeyeYerlestir(sekme, this);

    connect(m_grid, &Grid::rowDoubleClicked, this, [this] {
        m_giris.ListedenGir(*m_grid, *m_veri,
                            m_tur == Tur::YeniStoklar ? GirisKaynagi::Yeniler
                                                      : GirisKaynagi::Kampanyali);
    });
    // The grid is watched for resizes and the tab for showing; the tab pointer may be null, in
    // which case no load is triggered from here.
    m_grid->installEventFilter(this);
    if (m_sekme)
        m_sekme->installEventFilter(this);
}

bool UrunListesiSayfasi::eventFilter(QObject *watched, QEvent *event)
{
    // Only a programmatic Show (a tab switch, for example) reloads; a spontaneous Show coming from
    // the window system does not.
    if (watched == m_sekme && event->type() == QEvent::Show && !event->spontaneous())
        Yukle();
    // The new-item grid sizes its columns on every resize, the campaign grid only while it
    // is not loading.
    if (watched == m_grid && event->type() == QEvent::Resize &&
        (m_tur == Tur::YeniStoklar || m_grid->isEnabled())) {
        const QScreen *ekran = m_grid->screen();
        // A width of 0 is passed when the grid has no screen.
        SutunlariOrantila(*m_grid, ekran ? ekran->geometry().width() : 0);
    }
    // The base filter still runs, so the event is never swallowed here.
    return QWidget::eventFilter(watched, event);
}

void UrunListesiSayfasi::Yukle()
{
    auto gorunum = std::make_shared<ListeGorunumu>();
    gorunum->ana = &m_ana;
    gorunum->sekme = m_tur == Tur::YeniStoklar ? Sekme::YeniStoklar : Sekme::KampanyaliStoklar;
    gorunum->grid = m_grid;
    gorunum->gosterge =
        m_ana.gosterge(m_tur == Tur::YeniStoklar ? Gosterge::Yeniler : Gosterge::Kampanyali);

    SekmeYukleme is;
    is.gorunum = gorunum;
    // The customer number and type are read now, so the running load keeps them even if the
    // session changes before it finishes.
    const int carino = m_ana.sbilgi().CARINO();
    const int tip = m_ana.sbilgi().MusteriTipi();
    // Each load fills a dataset of its own, handed to the grid on the UI thread: showing the
    // tab again while a load runs starts a second one, and the two must not share the rows.
    auto yeni = std::make_shared<DataSet>();
    is.yukle = [yeni, tur = m_tur, carino, tip](TServerMethods1Client &proxy) {
        yeni->loadFromTable(tur == Tur::YeniStoklar ? proxy.YenilerVer2(carino)
                                                    : proxy.KampanyaliVer2(carino, tip));
        FloatFormatla(*yeni);
        return yeni->recordCount();
    };
    QPointer<UrunListesiSayfasi> ben(this);
    is.sonra = [ben, yeni](bool hata) {
        // The page may be deleted before the load ends; in that case the result is dropped.
        if (!ben)
            return;
        --ben->m_yukleme;
        if (!hata)
            *ben->m_veri = *yeni;
        const QScreen *ekran = ben->m_grid->screen();
        // Columns are sized again even after a failed load.
        SutunlariOrantila(*ben->m_grid, ekran ? ekran->geometry().width() : 0);
        emit ben->yuklendi(hata);
    };
    // The count rises before the job starts, so yukleniyor() is true from the start until `sonra`
    // runs.
    ++m_yukleme;
    SekmeYukle(m_ana.bagc(), std::move(is));
}

void UrunListesiSayfasi::KullaniciTipiUygula(int tip)
{
    // Each call starts from the full column table, so a previous user type's changes never carry
    // over.
    QList<ColumnDef> sutunlar = katalogSutunlari(liste(m_tur));
    KullaniciTipiniUygula(sutunlar, liste(m_tur), tip);
    m_grid->setColumns(sutunlar);
}

} // namespace korvan::client
