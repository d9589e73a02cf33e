/*
 * Helpers of the customer desk that need no window: search text cleanup, counter and panel texts,
 * and the report file name. RaporAl fetches one report over an open-use-close connection and saves
 * it only when complete.
 */
#include "desk/carimasasi.h"

#include "message.h"
#include "remote/baglanti.h"
#include "remote/dataset.h"
#include "remote/proxy.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace korvan::client {

using namespace Qt::StringLiterals;

QString IHarfiDuzelt(const QString &metin)
{
    QString s = metin;
    s.replace(u'ı', u'i');
    return s;
}

QString aramaMetni(const QString &yazilan)
{
    return IHarfiDuzelt(yazilan).trimmed();
}

QString sepetSayaciYazisi(int adet)
{
    // Zero and negative counts show nothing; 3 shows "3".
    return adet < 1 ? QString() : QString::number(adet);
}

QString ilceIlYazisi(const QString &ilce, const QString &il)
{
    return ilce + u"/"_s + il;
}

QString bakiyeYazisi(double tlBakiye, const QString &durum)
{
    return formatMoney(tlBakiye) + u" "_s + durum;
}

QString raporDosyaYolu(const QString &klasor, int raporno, int carino)
{
    // The sum is taken in 64 bits: report 6 for customer 120 gives "rapor126.pdf".
    return QDir(klasor).filePath(u"rapor%1.pdf"_s.arg(qint64(raporno) + carino));
}

QString topluRaporSaticisi(const wire::TSonucBilgisi &bilgi)
{
    return bilgi.MusteriTipi() == 1 ? bilgi.ADI() : u"."_s;
}

bool akisKabulEdilir(const QByteArray &veri, qint64 bildirilen)
{
    // An announced size of 0 is rejected even when nothing arrived.
    return bildirilen > 0 && veri.size() == bildirilen;
}

QString RaporAl(Baglanti &bag, const wire::TSonucBilgisi &bilgi, const RaporIstegi &istek,
                const QString &klasor)
{
    const QString dosya = raporDosyaYolu(klasor, istek.raporno, istek.carino);
    // Opened outside the try, so a connection that fails to open throws to the caller.
    bag.open();
    QByteArray veri;
    qint64 boy = 0;
    try {
        TServerMethods1Client proxy(bag);
        veri = proxy.RaporGetir(istek.raporno, istek.raporno, bilgi.Sirano(), istek.carino,
                                istek.saticiadi, wire::toDayCount(istek.tarih1),
                                wire::toDayCount(istek.tarih2), boy);
    } catch (...) {
        // A transfer that broke off is a report not received.
        veri.clear();
    }
    // The connection is closed on success and after a caught failure alike.
    bag.close();
    if (!akisKabulEdilir(veri, boy))
        return {};
    // Written beside the old report and renamed over it only when whole.
    QDir().mkpath(klasor);
    // QSaveFile writes to a temporary file; commit() replaces the old report only when every byte
    // was written.
    QSaveFile f(dosya);
    if (!f.open(QIODevice::WriteOnly) || f.write(veri) != veri.size() || !f.commit())
        return {};
    return dosya;
}

} // namespace korvan::client
