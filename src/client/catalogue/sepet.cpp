/*
 * Keeps the client's copy of the basket in step with the service. Every change goes out as a
 * remote call through AnaPencereBaglami's connection, and adding or updating a line reloads the
 * copy when the service answers 1. SepetYenile is the only place that replaces the dataset and
 * emits yenilendi, which the basket tab uses to recompute its totals. Deletes and tick saves don't
 * reload, so their callers reload or adjust the copy themselves.
 */
#include "catalogue/sepet.h"

#include "session/anapencerebaglami.h"
#include "session/cagri.h"

namespace korvan::client {

using namespace Qt::StringLiterals;

Sepet::Sepet(AnaPencereBaglami &ana, QObject *parent) : QObject(parent), m_ana(ana)
{
}

bool Sepet::SepetYenile()
{
    wire::Table tablo;
    const int carino = m_ana.sbilgi().CARINO();
    const auto sonuc = klondaCagir(
        m_ana.bagc(), [&](TServerMethods1Client &proxy) { tablo = proxy.SepetVer2(carino); });
    // On any failure this returns before loadFromTable, so the old rows stay and no yenilendi
    // listener runs.
    if (sonuc != CagriSonucu::Tamam)
        return false;
    m_sepet.loadFromTable(tablo);
    FloatFormatla(m_sepet);
    m_ana.sekmeBasligiYaz(Sekme::Sepet, m_sepet.recordCount());
    emit yenilendi();
    return true;
}

bool Sepet::SecimKaydet(int sirano, int secim)
{
    const auto sonuc = klondaCagir(
        m_ana.bagc(),
        [&](TServerMethods1Client &proxy) { proxy.SepetSecimGuncelle(sirano, secim); }, false);
    return sonuc == CagriSonucu::Tamam;
}

int Sepet::SepeteSatirEkle(const DataSet &liste, double miktar)
{
    const wire::TSonucBilgisi &bilgi = m_ana.sbilgi();
    const SepetEkleArgumanlari a = sepetEkleArgumanlari(liste, bilgi, miktar);
    // The service call gets a separate TSonucBilgisi filled by Kopyala, not the session's own
    // object.
    wire::TSonucBilgisi kopya;
    kopya.Kopyala(bilgi);
    int sonuc = 0;
    const auto durum = anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
        sonuc = proxy.SepetEkle2(kopya, a.carino, a.stokno, a.barkod, a.stokadi, a.miktar, a.kdv,
                                 a.fiyat, a.ind1, a.verenid, a.k, a.ind2, a.ind3, a.ind4);
    });
    if (durum != CagriSonucu::Tamam)
        return 0;
    // Only result 1 triggers a reload. Any other value is handed back to the caller with the copy
    // left as it was.
    if (sonuc == 1)
        SepetYenile();
    return sonuc;
}

int Sepet::SepetSatiriGuncelle(int sirano, double miktar, double birimFiyat)
{
    // The line must exist in the local copy, because the arguments are read with the dataset
    // positioned on it. An unknown sirano returns 0 without any call.
    if (!m_sepet.locate(u"SIRANO", sirano))
        return 0;
    const wire::TSonucBilgisi &bilgi = m_ana.sbilgi();
    const SepetGuncelleArgumanlari a =
        sepetGuncelleArgumanlari(m_sepet, bilgi, sirano, miktar, birimFiyat);
    wire::TSonucBilgisi kopya;
    kopya.Kopyala(bilgi);
    int sonuc = 0;
    const auto durum = anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
        sonuc =
            proxy.SepetGuncelle2(kopya, a.carino, a.stokno, a.barkod, a.stokadi, a.miktar, a.kdv,
                                 a.fiyat, a.ind1, a.verenid, a.sepetsirano, a.ind2, a.ind3, a.ind4);
    });
    if (durum != CagriSonucu::Tamam)
        return 0;
    if (sonuc == 1)
        SepetYenile();
    return sonuc;
}

bool Sepet::SatirSil(int sirano, const QString &aciklama)
{
    wire::TSonucBilgisi kopya;
    kopya.Kopyala(m_ana.sbilgi());
    return anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
               proxy.SepetSatirSil(kopya, sirano, aciklama);
           }) == CagriSonucu::Tamam;
}

bool Sepet::HepsiniSil()
{
    wire::TSonucBilgisi kopya;
    kopya.Kopyala(m_ana.sbilgi());
    return anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
               proxy.SepetHepsiniSil(kopya);
           }) == CagriSonucu::Tamam;
}

} // namespace korvan::client
