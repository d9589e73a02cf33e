/*
 * Builds the catalogue's pages and passes main-window events on to them. The constructor makes the
 * shared basket first and the item entry next, because the list pages and the basket page take
 * them by reference; each page is placed in its own tab sheet from the context.
 * KullaniciTipiUygula and CariDegisti fan one call out to the pages concerned.
 */
#include "catalogue/katalog.h"

#include "catalogue/duyurular.h"
#include "catalogue/sepet.h"
#include "catalogue/sepetsayfasi.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/urungirisi.h"
#include "catalogue/urunlistesi.h"
#include "session/anapencerebaglami.h"

#include <QWidget>

namespace korvan::client {

KatalogSayfalari::KatalogSayfalari(AnaPencereBaglami &ana, QWidget *pencere) : QObject(pencere)
{
    sepet = new Sepet(ana, this);
    urunGirisi = new UrunGirisi(*sepet, pencere, this);
    stokListesi = new StokListesiSayfasi(ana, *urunGirisi, ana.sekme(Sekme::StokListesi));
    sepetSayfasi = new SepetSayfasi(ana, *sepet, *urunGirisi, ana.sekme(Sekme::Sepet));
    yeniStoklar = new UrunListesiSayfasi(ana, *urunGirisi, UrunListesiSayfasi::Tur::YeniStoklar,
                                         ana.sekme(Sekme::YeniStoklar));
    kampanyali = new UrunListesiSayfasi(ana, *urunGirisi, UrunListesiSayfasi::Tur::Kampanyali,
                                        ana.sekme(Sekme::KampanyaliStoklar));
    duyurular = new DuyurularSayfasi(ana, ana.sekme(Sekme::Duyurular));
}

void KatalogSayfalari::KullaniciTipiUygula(int tip)
{
    // Four list pages take the user type; the announcements page gets no call.
    stokListesi->KullaniciTipiUygula(tip);
    sepetSayfasi->KullaniciTipiUygula(tip);
    yeniStoklar->KullaniciTipiUygula(tip);
    kampanyali->KullaniciTipiUygula(tip);
}

void KatalogSayfalari::CariDegisti()
{
    // Only the stock list and the basket react to a customer change; the new and campaign lists
    // keep what they loaded.
    stokListesi->CariDegisti();
    sepetSayfasi->SepetYenile();
}

} // namespace korvan::client
