/*
 * Maps the dataset's current row onto the item entry dialog's values and onto the argument records
 * of the basket add and update calls. StokayarintiDoldur reads other column names for a basket
 * line (STOKADI, BIRIMFIYAT, NETBIRIMFIYAT, MIKTAR) than for a list row (ADI, FIYAT, NETFIYAT,
 * KDVDAHIL), and picks the captions from the source and the row's K. The two argument builders
 * copy the price and four discount rates, the basket one from the INDIRIMORANI columns.
 */
#include "catalogue/kalemgirisi.h"

#include "catalogue/hesaplar.h"
#include "config.h"
#include "remote/dataset.h"

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Net price with a whole-percent VAT rate, rounded to two decimals: net 100 with KDV 18 gives
// 118.00.
double kdvliNet(double net, int kdv)
{
    return IkiHaneYuvarla(net * (kdv / 100.0 + 1.0));
}

} // namespace

StokayarintiDegerleri StokayarintiDoldur(const DataSet &ds, GirisKaynagi kaynak, int musteriTipi)
{
    StokayarintiDegerleri d;
    const bool sepet = kaynak == GirisKaynagi::SepetSatiri;
    d.barkod = ds.displayText(u"BARKOD");
    d.adi = ds.displayText(sepet ? u"STOKADI" : u"ADI");
    d.marka = ds.displayText(u"MARKA");
    d.finishkod = ds.displayText(u"FINISHKOD");
    d.model = ds.displayText(u"MODEL");

    if (sepet) {
        d.stokno = ds.asInt(u"STOKNO");
        d.birimDuzenlenebilir = false;
        d.fiyatEtiketi = u"Fiyat:"_s;
        d.indirimEtiketi = u"İndirim:"_s;
        d.birimfiyat = ds.asDouble(u"BIRIMFIYAT");
        d.indtutar = ds.asDouble(u"NETBIRIMFIYAT");
        // For a basket line both VAT-inclusive fields are derived from NETBIRIMFIYAT and KDV, and
        // the quantity comes from MIKTAR instead of the default 1.
        d.kdvdahiltutar = kdvliNet(d.indtutar, ds.asInt(u"KDV"));
        d.kdvlifiyat = d.kdvdahiltutar;
        d.adet = ds.asInt(u"MIKTAR");
        return d;
    }

    d.stokno = ds.asInt(u"STOK_STOKNO");
    const int k = ds.asInt(u"K");
    // The campaign list always gets the campaign captions; the other lists get them only when the
    // row's K is positive.
    const bool kampanya = kaynak == GirisKaynagi::Kampanyali || k > 0;
    const QString indirimYazi = ds.displayText(u"INDIRIMYAZI");
    // Only user types 1 and 2 may edit the unit price, and never on the campaign list.
    d.birimDuzenlenebilir =
        kaynak != GirisKaynagi::Kampanyali && (musteriTipi == 1 || musteriTipi == 2);
    if (kampanya) {
        d.fiyatEtiketi = u"Kampanyalı Fiyat:"_s;
        d.indirimEtiketi = u"Kampanyalı "_s + indirimYazi;
    } else {
        d.fiyatEtiketi = u"Fiyat:"_s;
        // The new-items list gets "İndirim:  % " before the text, the other lists "İndirim: %"
        // with no space after the sign.
        d.indirimEtiketi = kaynak == GirisKaynagi::Yeniler ? u"İndirim:  % "_s + indirimYazi
                                                           : u"İndirim: %"_s + indirimYazi;
    }
    d.birimfiyat = ds.asDouble(u"FIYAT");
    d.indtutar = ds.asDouble(u"NETFIYAT");
    d.kdvdahiltutar = ds.asDouble(u"KDVDAHIL");
    // On the new-items list a non-campaign row's VAT-inclusive amount is recomputed from NETFIYAT
    // and KDV, while kdvlifiyat still takes KDVDAHIL as read, so the two can differ.
    if (kaynak == GirisKaynagi::Yeniler && !kampanya)
        d.kdvdahiltutar = kdvliNet(d.indtutar, ds.asInt(u"KDV"));
    d.kdvlifiyat = ds.asDouble(u"KDVDAHIL");
    return d;
}

SepetEkleArgumanlari sepetEkleArgumanlari(const DataSet &liste, const wire::TSonucBilgisi &bilgi,
                                          double miktar)
{
    SepetEkleArgumanlari a;
    a.carino = bilgi.CARINO();
    a.stokno = liste.asInt(u"STOK_STOKNO");
    a.barkod = liste.asString(u"BARKOD");
    a.stokadi = liste.asString(u"ADI");
    a.miktar = miktar;
    // The VAT rate goes out as a double but is read as an integer column.
    a.kdv = double(liste.asInt(u"KDV"));
    a.fiyat = liste.asDouble(u"FIYAT");
    a.ind1 = liste.asDouble(u"IND1");
    a.verenid = bilgi.Sirano();
    a.k = liste.asInt(u"K");
    a.ind2 = liste.asDouble(u"IND2");
    a.ind3 = liste.asDouble(u"IND3");
    a.ind4 = liste.asDouble(u"IND4");
    return a;
}

SepetGuncelleArgumanlari sepetGuncelleArgumanlari(const DataSet &sepet,
                                                  const wire::TSonucBilgisi &bilgi, qint32 sirano,
                                                  double miktar, double birimFiyat)
{
    SepetGuncelleArgumanlari a;
    a.carino = bilgi.CARINO();
    a.stokno = 0;
    a.barkod = sepet.displayText(u"BARKOD");
    a.stokadi = sepet.displayText(u"STOKADI");
    a.miktar = miktar;
    a.kdv = double(sepet.asInt(u"KDV"));
    // The caller's unit price is sent, not the line's BIRIMFIYAT, so a price edited in the dialog
    // reaches the update.
    a.fiyat = birimFiyat;
    a.ind1 = sepet.asDouble(u"INDIRIMORANI1");
    a.verenid = bilgi.Sirano();
    a.sepetsirano = sirano;
    a.ind2 = sepet.asDouble(u"INDIRIMORANI2");
    a.ind3 = sepet.asDouble(u"INDIRIMORANI3");
    a.ind4 = sepet.asDouble(u"INDIRIMORANI4");
    return a;
}

QString urunResmiAdresi(int stokno)
{
    // The configuration is read on each call, so a changed web site applies to the next photo
    // address.
    const Config c = Config::current();
    return c.webUrl(c.webSite, u"/resimgoster.ashx?id="_s + QString::number(stokno));
}

} // namespace korvan::client
