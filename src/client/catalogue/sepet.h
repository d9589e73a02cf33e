#pragma once
// The customer's basket as the client holds it: a copy of the service's basket in the dataset
// `sepet`, reloaded after every change, and the calls that change it.

#include "catalogue/kalemgirisi.h"
#include "remote/dataset.h"

#include <QObject>

namespace korvan::client {

class AnaPencereBaglami;

class Sepet : public QObject
{
    Q_OBJECT
public:
    explicit Sepet(AnaPencereBaglami &ana, QObject *parent = nullptr);

    DataSet &veri() { return m_sepet; } // `sepet`
    AnaPencereBaglami &ana() { return m_ana; }

    // SepetVer2 on a clone of the main connection; the tab caption gets the line count. When
    // the connection does not open or the call fails the copy, caption and totals stay.
    bool SepetYenile();
    // SepetSecimGuncelle for one line on a fresh clone; a remote fault is swallowed.
    bool SecimKaydet(int sirano, int secim);

    // SepetEkle2 with the list's current row; on result 1 the basket is reloaded. Returns the
    // service's result, or 0 when nothing was sent or the call failed.
    int SepeteSatirEkle(const DataSet &liste, double miktar);
    // SepetGuncelle2 for the basket's line sirano (positioned here); on result 1 the basket is
    // reloaded. Returns the service's result, or 0 when nothing was sent or the call failed.
    int SepetSatiriGuncelle(int sirano, double miktar, double birimFiyat);

    // SepetSatirSil and SepetHepsiniSil; false when nothing reached the service.
    bool SatirSil(int sirano, const QString &aciklama);
    bool HepsiniSil();

signals:
    void yenilendi(); // a reload replaced the copy

private:
    AnaPencereBaglami &m_ana;
    DataSet m_sepet;
};

} // namespace korvan::client
