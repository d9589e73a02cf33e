/*
 * The base of the history tabs. It builds the page's grid over the shared m_veri with summaries,
 * footer and row menu, and places the page in its sheet. An event filter calls the virtual
 * sekmeGosterildi on each programmatic show of the sheet. arkaplandaYukle runs a page's fill
 * through SekmeYukle into a fresh dataset. On completion it copies a successful result into
 * m_veri, runs the page's callback and emits yuklendi. m_yukleme counts loads in flight.
 */
#include "history/gecmissayfasi.h"

#include "history/gecmisortak.h"
#include "session/anapencerebaglami.h"
#include "widgets/sekmeyerlesimi.h"

#include <QEvent>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace korvan::client {

GecmisSekmeSayfasi::GecmisSekmeSayfasi(AnaPencereBaglami &ana, QWidget *pencere, QWidget *sekme,
                                       const GecmisSayfaKurulumu &kurulum)
    : QWidget(sekme), m_ana(ana), m_pencere(pencere), m_veri(std::make_shared<DataSet>()),
      m_sekme(sekme)
{
    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    m_grid = gecmisGridiOlustur(this, kurulum.gridAdi, kurulum.sutunlar);
    // Sorting is switched off only when the page asks for its rows' own order, as the statement
    // does.
    if (!kurulum.siralama)
        m_grid->setSortingEnabled(false);
    m_grid->setDataSet(m_veri.get());
    m_grid->setSummaries(kurulum.ozetler);
    m_grid->setFooterVisible(true);
    yerlesim->addWidget(m_grid);
    // Put into the sheet only after the grid is built and bound.
    sekmeyeYerlestir(sekme, this);

    m_menu = new QMenu(this);
    m_menu->setObjectName(kurulum.menuAdi);
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            &GecmisSekmeSayfasi::menuGoster);
    // Without a sheet there is no filter, so sekmeGosterildi is never called and the page never
    // loads by itself.
    if (m_sekme)
        m_sekme->installEventFilter(this);
}

GecmisSekmeSayfasi::~GecmisSekmeSayfasi() = default;

bool GecmisSekmeSayfasi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sekme && event->type() == QEvent::Show && !event->spontaneous())
        sekmeGosterildi();
    return QWidget::eventFilter(watched, event);
}

void GecmisSekmeSayfasi::arkaplandaYukle(
    Gosterge gosterge, std::function<void(TServerMethods1Client &, DataSet &)> doldur,
    std::function<void(bool hata)> sonra)
{
    // The view object is shared, and its grid and indicator are QPointers, so a page destroyed
    // during the load is not touched through it.
    auto gorunum = std::make_shared<GridSekmeGorunumu>();
    gorunum->grid = m_grid;
    gorunum->gosterge = m_ana.gosterge(gosterge);
    SekmeYukleme is;
    is.gorunum = gorunum;
    // Each load fills its own dataset, which no grid sees yet; the grid gets the finished rows
    // on the UI thread.
    auto yeni = std::make_shared<DataSet>();
    is.yukle = [yeni, doldur = std::move(doldur)](TServerMethods1Client &proxy) {
        doldur(proxy, *yeni);
        // The count of rows loaded is what the worker hands back to SekmeYukle.
        return yeni->recordCount();
    };
    QPointer<GecmisSekmeSayfasi> ben(this);
    is.sonra = [ben, yeni, sonra = std::move(sonra)](bool hata) {
        // A page destroyed before the load finished gets nothing, not even the counter decrement.
        if (!ben)
            return;
        // Decremented on both outcomes, before the page's callback, so it sees its own load
        // already counted out.
        --ben->m_yukleme;
        if (!hata) {
            // The grid is detached while its dataset is overwritten and attached again after; a
            // failed load leaves the old rows untouched.
            ben->m_grid->detach();
            *ben->m_veri = *yeni;
            ben->m_grid->attach();
        }
        if (sonra)
            sonra(hata);
        emit ben->yuklendi(hata);
    };
    // Counted before SekmeYukle is started.
    ++m_yukleme;
    SekmeYukle(m_ana.bagc(), std::move(is));
}

std::optional<int> GecmisSekmeSayfasi::seciliIdno() const
{
    // No current row, or an IDNO that does not read as an integer (e.g. an empty cell), gives no
    // id, and the callers then open nothing.
    if (m_grid->currentRow() < 0)
        return std::nullopt;
    bool ok = false;
    const int idno = m_grid->value(u"IDNO").toInt(&ok);
    if (!ok)
        return std::nullopt;
    return idno;
}

void GecmisSekmeSayfasi::menuGoster(const QPoint &pos)
{
    satirMenusunuAc(*m_grid, *m_menu, pos);
}

} // namespace korvan::client
