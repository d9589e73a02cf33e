/*
 * The account statement tab. Each time its sheet is shown by the program, the base page fetches
 * CariEkstreVer into a fresh dataset in the background and computes the running balance and number
 * formats there. The finished rows then replace the grid's on the UI thread. "Hareket İncele" and
 * a double click send the focused movement, by its TURADI, to an invoice or a collection window.
 * FaturaHazirla or TahsilatHazirla builds and loads that window before modalGoster shows it.
 */
#include "history/cariekstre.h"

#include "history/ayrintifatura.h"
#include "history/ayrintitahsilat.h"
#include "history/gecmishesaplari.h"
#include "history/gecmisortak.h"
#include "history/gecmissutunlari.h"
#include "session/anapencerebaglami.h"
#include "widgets/grid.h"

#include <QMenu>
#include <QPushButton>

namespace korvan::client {

using namespace Qt::StringLiterals;

CariEkstreSayfasi::CariEkstreSayfasi(AnaPencereBaglami &ana, QWidget *pencere, QWidget *sekme)
    : GecmisSekmeSayfasi(
          ana, pencere, sekme,
          {.gridAdi = u"cxGrid5"_s,
           .sutunlar = ekstreSutunlari(),
           // The rows stay in the order the balance was accumulated in.
           .siralama = false,
           .ozetler = {{u"BORC"_s, SummaryKind::Sum}, {u"ALACAK"_s, SummaryKind::Sum}},
           .menuAdi = u"popekstre"_s})
{
    m_menu->addAction(u"Hareket İncele"_s, this, &CariEkstreSayfasi::H1Click)
        ->setObjectName(u"H1"_s);
    connect(m_grid, &Grid::rowDoubleClicked, this, &CariEkstreSayfasi::H1Click);
}

CariEkstreSayfasi::~CariEkstreSayfasi() = default;

void CariEkstreSayfasi::sccariekstreShow()
{
    // Read on the UI thread and captured by value, so the worker closure carries its own number
    // rather than reading the session record later.
    const int carino = m_ana.sbilgi().CARINO();
    // The balance pass runs on the worker's own dataset, before the grid gets the rows.
    arkaplandaYukle(
        Gosterge::Ekstre,
        [carino](TServerMethods1Client &proxy, DataSet &yeni) {
            yeni.loadFromTable(proxy.CariEkstreVer(carino));
            BakiyeHesapla(yeni);
            FloatFormatla(yeni);
        },
        [this](bool hata) {
            // On a failed load the base page has left the previous rows in the grid, so there is
            // nothing new to fit.
            if (hata)
                return;
            m_grid->bestFit();
            m_grid->setColumnWidth(u"D", 51);
        });
}

void CariEkstreSayfasi::H1Click()
{
    const std::optional<int> idno = seciliIdno();
    if (!idno)
        return;
    // HareketTuru gives 2 for any name containing "Fatura" (e.g. "Satış Faturası"), 1 only for
    // exactly "Tahsilat" or "Tediye", and 0 otherwise, which opens nothing.
    switch (HareketTuru(m_grid->value(u"TURADI").toString())) {
    case 2:
        if (auto pencere = FaturaHazirla(*idno))
            modalGoster(*pencere);
        break;
    case 1:
        if (auto pencere = TahsilatHazirla(*idno))
            modalGoster(*pencere);
        break;
    default:
        break;
    }
}

std::unique_ptr<Tayrinti_fatura> CariEkstreSayfasi::FaturaHazirla(int idno)
{
    const int carino = m_ana.sbilgi().CARINO();
    wire::Table satirlar, alt;
    // The lines and the totals in one go: an invoice that cannot be read says so once and
    // opens no window.
    if (anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
            satirlar = proxy.FaturaGetir(carino, idno);
            alt = proxy.FaturaAltGetir(idno);
        }) != CagriSonucu::Tamam)
        return nullptr;
    // Returned through unique_ptr; the caller decides whether and how to show it.
    auto pencere = std::make_unique<Tayrinti_fatura>(m_pencere);
    pencere->fatura().loadFromTable(satirlar);
    pencere->alt().loadFromTable(alt);
    pencere->EnIyile();
    return pencere;
}

std::unique_ptr<Tayrinti_tahsilat> CariEkstreSayfasi::TahsilatHazirla(int idno)
{
    auto pencere = std::make_unique<Tayrinti_tahsilat>(m_ana.bagc(), m_pencere);
    wire::Table tablo;
    int n = 0;
    // Unlike the invoice, a failed call still yields a window, left with an empty TAH.
    if (anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
            tablo = proxy.Tahsilat(idno);
            n = proxy.SanalposSiranoVer(idno);
        }) == CagriSonucu::Tamam)
        pencere->TAH().loadFromTable(tablo);
    else
        n = 0;
    pencere->EnIyile();
    // The receipt button appears only for a positive sirano; n = 0 hides it.
    pencere->belgeyaz->setVisible(n > 0);
    pencere->sirano = n;
    return pencere;
}

} // namespace korvan::client
