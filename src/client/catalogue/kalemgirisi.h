#pragma once
// What the item entry dialog shows for a row of a list or for a basket line, and the
// arguments SepetEkle2 and SepetGuncelle2 get; plain functions over the dataset's current row.

#include "records.h"

#include <QString>

namespace korvan::client {

class DataSet;

enum class GirisKaynagi {
    StokListesi, // StokListesindenEkle
    Yeniler,     // YenilerdenEkle
    Kampanyali,  // KampanyadanEkle
    SepetSatiri, // SepetSatiriDegistir
};

struct StokayarintiDegerleri
{
    int stokno = 0;
    QString barkod, adi, marka, finishkod, model;
    bool birimDuzenlenebilir = false;
    QString fiyatEtiketi;   // Label2
    QString indirimEtiketi; // indirimoran
    double birimfiyat = 0;
    double indtutar = 0;
    double kdvdahiltutar = 0;
    double kdvlifiyat = 0;
    int adet = 1;
};

// From the dataset's current row. musteriTipi decides whether the unit price is editable
// (types 1 and 2, lists other than the campaign list).
StokayarintiDegerleri StokayarintiDoldur(const DataSet &ds, GirisKaynagi kaynak, int musteriTipi);

struct SepetEkleArgumanlari
{
    qint32 carino = 0;
    qint32 stokno = 0;
    QString barkod;
    QString stokadi;
    double miktar = 0;
    double kdv = 0;
    double fiyat = 0;
    double ind1 = 0;
    qint32 verenid = 0;
    qint32 k = 0;
    double ind2 = 0, ind3 = 0, ind4 = 0;
};
// From the list's current row: the row's FIYAT is sent, never the dialog's unit-price box.
SepetEkleArgumanlari sepetEkleArgumanlari(const DataSet &liste, const wire::TSonucBilgisi &bilgi,
                                          double miktar);

struct SepetGuncelleArgumanlari
{
    qint32 carino = 0;
    qint32 stokno = 0; // always 0: the line is named by its SIRANO
    QString barkod;
    QString stokadi;
    double miktar = 0;
    double kdv = 0;
    double fiyat = 0;
    double ind1 = 0;
    qint32 verenid = 0;
    qint32 sepetsirano = 0;
    double ind2 = 0, ind3 = 0, ind4 = 0;
};
// From the basket's current line.
SepetGuncelleArgumanlari sepetGuncelleArgumanlari(const DataSet &sepet,
                                                  const wire::TSonucBilgisi &bilgi, qint32 sirano,
                                                  double miktar, double birimFiyat);

// The product photo on the firm's web host: <web site>/resimgoster.ashx?id=<stokno>, over
// https when the configuration says so (Config::webUrl).
QString urunResmiAdresi(int stokno);

} // namespace korvan::client
