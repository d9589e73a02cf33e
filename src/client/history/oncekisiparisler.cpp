/*
 * Implements the previous-orders tab on top of GecmisSekmeSayfasi. The base is given the grid
 * name, the column table, four footer summaries and the menu name. The constructor then fills the
 * menu, and a double click is routed to the same detail handler. Each showing reloads the
 * customer's orders in the background for the session's CARINO. Opening an order instead fetches
 * its lines and footer on the main connection, fills a Tayrinti_siparis, computes it and shows it
 * modally. The movements and balances items only call callbacks set by the main window.
 */
#include "history/oncekisiparisler.h"

#include "history/ayrintisiparis.h"
#include "history/gecmisortak.h"
#include "history/gecmissutunlari.h"
#include "session/anapencerebaglami.h"
#include "widgets/grid.h"

#include <QMenu>

namespace korvan::client {

using namespace Qt::StringLiterals;

OncekiSiparislerSayfasi::OncekiSiparislerSayfasi(AnaPencereBaglami &ana, QWidget *pencere,
                                                 QWidget *sekme)
    : GecmisSekmeSayfasi(ana, pencere, sekme,
                         {.gridAdi = u"cxGrid3"_s,
                          .sutunlar = oncekiSutunlari(),
                          .ozetler = {{u"IDNO"_s, SummaryKind::Count},
                                      {u"VERGI"_s, SummaryKind::Sum},
                                      {u"NETTUTAR"_s, SummaryKind::Sum},
                                      {u"TUTAR"_s, SummaryKind::Sum}},
                          .menuAdi = u"poponceki"_s})
{
    // Each action gets an object name so it can be found by that name later.
    m_menu->addAction(u"Siparişi İncele"_s, this, &OncekiSiparislerSayfasi::S1Click)
        ->setObjectName(u"S1"_s);
    m_menu->addSeparator();
    m_menu
        ->addAction(u"Sipariş Bakiyeleriniz"_s, this,
                    &OncekiSiparislerSayfasi::SipariBakiyeleriniz1Click)
        ->setObjectName(u"SipariBakiyeleriniz1"_s);
    m_menu->addSeparator();
    m_menu->addAction(u"Tüm Siparişler"_s, this, &OncekiSiparislerSayfasi::T1Click)
        ->setObjectName(u"T1"_s);
    // A double click takes the same path as the menu's first item, including the check for a
    // current row.
    connect(m_grid, &Grid::rowDoubleClicked, this, &OncekiSiparislerSayfasi::S1Click);
}

OncekiSiparislerSayfasi::~OncekiSiparislerSayfasi() = default;

void OncekiSiparislerSayfasi::soncekiShow()
{
    // CARINO is read on the UI thread and captured by value, because the loader runs on the worker
    // and must not touch the page.
    const int carino = m_ana.sbilgi().CARINO();
    arkaplandaYukle(
        Gosterge::Oncekiler,
        [carino](TServerMethods1Client &proxy, DataSet &yeni) {
            yeni.loadFromTable(proxy.OncekiSiparisler(carino));
            FloatFormatla(yeni);
        },
        [this](bool) {
            // The load result is ignored. The two note columns get fixed widths after bestFit, so
            // the 200s replace whatever the fit chose.
            m_grid->bestFit();
            m_grid->setColumnWidth(u"VERENINNOTU", 200);
            m_grid->setColumnWidth(u"ALANNOTU", 200);
        });
}

bool OncekiSiparislerSayfasi::SiparisSatirlariAl(DataSet &set, int idnosu)
{
    const int carino = m_ana.sbilgi().CARINO();
    wire::Table tablo;
    // Any result other than Tamam returns false before set is touched, so the caller can refuse to
    // show an empty order.
    if (anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
            tablo = proxy.SiparisAyrintisi2(carino, idnosu);
        }) != CagriSonucu::Tamam)
        return false;
    set.loadFromTable(tablo);
    FloatFormatla(set);
    return true;
}

bool OncekiSiparislerSayfasi::SiparisDipAl(wire::TSiparisDipAyrinti &ayrinti, int siranosu)
{
    std::optional<wire::TSiparisDipAyrinti> dip;
    if (anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
            dip = proxy.SiparisAytintisiDip(0, siranosu);
        }) != CagriSonucu::Tamam)
        return false;
    // An empty reply leaves ayrinti as it was but still counts as success.
    if (dip)
        ayrinti.Kopyala(*dip);
    return true;
}

std::unique_ptr<Tayrinti_siparis> OncekiSiparislerSayfasi::SiparisAyrintisiHazirla(int idno)
{
    auto pencere = std::make_unique<Tayrinti_siparis>(m_pencere);
    // An order whose lines did not arrive is not shown as an empty one with zero totals.
    if (!SiparisSatirlariAl(pencere->sepet(), idno))
        return nullptr;
    // The footer's result is ignored: a failed footer still shows the lines, and the order's IDNO
    // is passed as siranosu.
    SiparisDipAl(pencere->asagi, idno);
    // Totals are computed only after both the lines and the footer are in the window.
    pencere->SepetHesapla();
    return pencere;
}

void OncekiSiparislerSayfasi::S1Click()
{
    const std::optional<int> idno = seciliIdno();
    if (!idno)
        return;
    if (auto pencere = SiparisAyrintisiHazirla(*idno))
        modalGoster(*pencere);
}

void OncekiSiparislerSayfasi::T1Click()
{
    // An unset callback makes the item do nothing; the order movements are opened with stokno 0.
    if (siparisHareketleriAc)
        siparisHareketleriAc(0);
}

void OncekiSiparislerSayfasi::SipariBakiyeleriniz1Click()
{
    if (siparisBakiyeleriAc)
        siparisBakiyeleriAc();
}

} // namespace korvan::client
