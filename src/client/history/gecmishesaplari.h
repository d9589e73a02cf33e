#pragma once
// The sums and rules of the history screens, free of any window: the order totals over all
// lines, the footer note, the statement's running balance with its mark, the routing of a
// statement movement to its detail window, the new-balance value, and the receipt file.

#include "catalogue/hesaplar.h"
#include "records.h"

#include <QByteArray>
#include <QString>

namespace korvan::client {

class DataSet;

// The totals of an order (or of a balance list) over every line, at the lines' own KDV rates
// (SatirToplamlariHesapla), as the service totals the order in its lists.
SepetToplamlari SiparisToplamlariHesapla(const DataSet &satirlar);

// The five labels of the "Tutar" group: "#,###,##0.00", and "Genel Toplam:" with at least two
// digits before the comma ("00,00").
struct ToplamYazilari
{
    QString toplam, indirim, araToplam, vergi, genelToplam;
};
ToplamYazilari toplamYazilari(const SepetToplamlari &t);

// "Siparişi Alanın Notu:": the firm's message, and the seller's note under a separator when it
// holds more than blanks.
QString BizimNotMetni(const wire::TSiparisDipAyrinti &d);

// The mark of a running balance: "B" above zero, "A" below, one blank when it is zero to the
// kuruş.
QString BakiyeIsareti(double bakiye);
// Writes BAKIYE and D into every row of the statement, in its order: the running sum of
// BORC - ALACAK (an empty amount counts as 0). A balance that is zero to the kuruş is written
// as 0 with the blank mark. A closed dataset is left alone; the cursor ends on the first row.
void BakiyeHesapla(DataSet &ekstre);

// Which window a movement opens: 1 the collection ("Tahsilat", "Tediye", exactly), 2 the
// invoice (the type name contains "Fatura"), 0 none. Case-sensitive.
int HareketTuru(const QString &turadi);

// The new balance the dialog's text stands for: an integer from 1 to 1000; below 1 reads 1,
// above 1000 reads 1000, anything that is not a number reads 1.
int YeniBakiyeDegeri(const QString &yazi);

// <Documents>/sanalposodeme<N>.pdf; the temporary folder when Documents is unknown.
QString MakbuzYolu(int sirano);
// Saves the receipt when boy is not 0 and the bytes received number exactly boy; written to a
// temporary file and renamed, so no partial file is ever left. False when nothing was saved.
bool MakbuzKaydet(const QByteArray &veri, qint64 boy, const QString &yol);

} // namespace korvan::client
