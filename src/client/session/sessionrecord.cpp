/*
 * Fills the machine-identity fields of a session record, merges a login reply into the live
 * record, and looks up the external address through a web endpoint. DisIpAl blocks the calling
 * thread with a local event loop. It retries until it gets a 2xx body, is cancelled, or meets an
 * untrusted certificate.
 */
#include "sessionrecord.h"

#include "config.h"
#include "remote/webtrust.h"
#include "session/utils.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

namespace korvan::client {

using namespace Qt::StringLiterals;

void MakineAlanlariniDoldur(wire::TSonucBilgisi &bilgi)
{
    bilgi.SetBilgiSayarAdi(BilgisayarAdi());
    bilgi.SetBilgisayarKullanici(WindowsKullanici());
    bilgi.SetIcip(IcIpAdresi());
    bilgi.SetBILGISAYARID(BilgisayarId());
}

void GirisYanitiniAl(wire::TSonucBilgisi &canli, const wire::TSonucBilgisi &yanit,
                     const QString &disIp)
{
    // The copy comes first so that the machine fields and Disip set after it win over whatever the
    // reply carried.
    canli.Kopyala(yanit);
    MakineAlanlariniDoldur(canli);
    canli.SetDisip(disIp);
}

QString DisIpAl(const DisIpAyari &ayar, QString *guvenlikHatasi)
{
    const auto iptal = [&ayar] { return ayar.iptal && ayar.iptal(); };
    const Config config = Config::current();
    const QString host = ayar.host.isEmpty() ? config.ipEchoHost : ayar.host;
    const QUrl url(config.webUrl(host, u"/ip.php"_s));
    QNetworkAccessManager nam;
    for (;;) {
        if (iptal())
            return {};
        QNetworkRequest request(url);
        request.setTransferTimeout(ayar.timeoutMs);
        QNetworkReply *reply = verifiedGet(nam, request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        // Checks cancellation every 50 ms while the request runs and aborts the request when it is
        // set; the abort ends the local loop through finished.
        QObject::connect(&poll, &QTimer::timeout, reply, [&] {
            if (iptal())
                reply->abort();
        });
        poll.start(50);
        // A reply that has already finished will not emit finished again, so exec would never
        // return.
        if (!reply->isFinished())
            loop.exec();
        poll.stop();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        const QByteArray body = ok ? reply->readAll() : QByteArray();
        const QString guvensiz = untrustedPeer(reply);
        delete reply;
        if (ok)
            return QString::fromUtf8(body).trimmed();
        if (!guvensiz.isEmpty()) {
            // Asking again would meet the same certificate.
            if (guvenlikHatasi)
                *guvenlikHatasi = guvensiz;
            return {};
        }
        const QDeadlineTimer pause(ayar.pauseMs);
        while (!pause.hasExpired()) {
            if (iptal())
                return {};
            // Sleeps in steps of at most 50 ms so that cancellation is seen quickly: a 1000 ms
            // pause is about twenty naps, and the last nap is cut to what remains.
            QThread::msleep(ulong(qMin<qint64>(50, qMax<qint64>(1, pause.remainingTime()))));
        }
    }
}

} // namespace korvan::client
