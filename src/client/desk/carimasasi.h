#pragma once
// What the customer desk computes and asks the service for, without a window:
// the search text, the counters' texts, the information panel's lines and the
// report download.

#include "records.h"

#include <QDate>
#include <QString>

namespace korvan::client {

class Baglanti;
class DataSet;

// The text with every dotless small i turned into a dotted one.
QString IHarfiDuzelt(const QString &metin);
// The search text as it is sent: dotless i fixed, blanks around removed.
QString aramaMetni(const QString &yazilan);

// The basket button's counter: empty below 1.
QString sepetSayaciYazisi(int adet);

// "<district>/<city>" of the third address line.
QString ilceIlYazisi(const QString &ilce, const QString &il);
// The balance as "#,###,##0.00", a blank and the status text: "1.500,50 B".
QString bakiyeYazisi(double tlBakiye, const QString &durum);

// <folder>/rapor<raporno + carino>.pdf
QString raporDosyaYolu(const QString &klasor, int raporno, int carino);

struct RaporIstegi
{
    int raporno = 0;
    int carino = 0;
    QDate tarih1;
    QDate tarih2;
    QString saticiadi;
};

// The name the representative's reports are filed under: the user's own for a
// type 1 user, "." otherwise.
QString topluRaporSaticisi(const wire::TSonucBilgisi &bilgi);

// Fetches one report over the connection (opened once, closed afterwards) and
// saves it in the folder, only when the bytes received are exactly the announced
// count (an earlier report of the same name is replaced only then). Returns the
// file's path when this report was saved, else empty. A connection that does not
// open throws.
QString RaporAl(Baglanti &bag, const wire::TSonucBilgisi &bilgi, const RaporIstegi &istek,
                const QString &klasor);

// The stream's bytes as they are accepted: not empty, and exactly as many as announced.
bool akisKabulEdilir(const QByteArray &veri, qint64 bildirilen);

} // namespace korvan::client
