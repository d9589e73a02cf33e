#pragma once
// The catalogue's pages in the main window's tabs: stock list, basket with the order panel,
// new items, campaign items and announcements, with the basket and item entry they share.
//
// The main window makes one KatalogSayfalari after its tab sheets exist. The pages build
// themselves into their sheets, take over the search box's keys, and load their lists when
// their tab is shown (the stock list loads on search only). The main window wires its own
// controls to the public operations:
//   "Ara" -> stokListesi->Ara(), "Temizle" -> stokListesi->Temizle(),
//   stokAra(text) -> put text into the box, then stokListesi->Ara(),
//   sepetiYenile() -> sepetSayfasi->SepetYenile(),
//   another customer chosen -> CariDegisti().

#include <QObject>

namespace korvan::client {

class AnaPencereBaglami;
class DuyurularSayfasi;
class Sepet;
class SepetSayfasi;
class StokListesiSayfasi;
class UrunGirisi;
class UrunListesiSayfasi;

class KatalogSayfalari : public QObject
{
    Q_OBJECT
public:
    // pencere: the main window (owner of the dialogs, and of this object).
    KatalogSayfalari(AnaPencereBaglami &ana, QWidget *pencere);

    // The columns that depend on the user type, on every page.
    void KullaniciTipiUygula(int tip);
    // Another customer account was chosen: the stock list empties ("0=Stok Listesi") and the
    // basket reloads.
    void CariDegisti();

    Sepet *sepet = nullptr;
    UrunGirisi *urunGirisi = nullptr;
    StokListesiSayfasi *stokListesi = nullptr;
    SepetSayfasi *sepetSayfasi = nullptr;
    UrunListesiSayfasi *yeniStoklar = nullptr;
    UrunListesiSayfasi *kampanyali = nullptr;
    DuyurularSayfasi *duyurular = nullptr;
};

} // namespace korvan::client
