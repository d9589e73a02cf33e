/*
 * Issues GET requests, and for https ones applies the TLS settings chosen for the host and checks
 * the peer twice: on handshake errors, and after an error-free handshake. A refusal is stored as a
 * property of the reply under kRefusal, and untrustedPeer reads it back.
 */
#include "remote/webtrust.h"

#include "config.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

constexpr char kRefusal[] = "korvanUntrustedPeer";

} // namespace

QNetworkReply *verifiedGet(QNetworkAccessManager &nam, QNetworkRequest request)
{
    const QUrl url = request.url();
    // Requests that are not https get no TLS configuration and no checks; the scheme comparison
    // ignores case, so "HTTPS" counts.
    if (url.scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0)
        return nam.get(request);
    const wire::TlsTrust trust = Config::current().webTrust(url.host());
    request.setSslConfiguration(trust.configuration());
    QNetworkReply *reply = nam.get(request);
    const QString where = u"%1:%2"_s.arg(url.host()).arg(url.port(443));
    // Errors are never ignored: the reply fails, and says why.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [reply, trust, where](const QList<QSslError> &errors) {
                         // The peer is taken from the first error's certificate, and an empty list
                         // gives a null certificate. The handler never ignores the errors, so the
                         // reply fails and only records why.
                         const QSslCertificate peer =
                             errors.isEmpty() ? QSslCertificate() : errors.first().certificate();
                         reply->setProperty(
                             kRefusal, wire::TlsTrust::refusal(where, trust.judge(peer, errors)));
                     });
    // A handshake without errors still has its certificate compared with the pin.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, trust, where] {
        const QString why = trust.judge(reply->sslConfiguration().peerCertificate(), {});
        // judge returns an empty reason when the certificate is accepted.
        if (why.isEmpty())
            return;
        reply->setProperty(kRefusal, wire::TlsTrust::refusal(where, why));
        // The property is set before abort, so the reason is already there when the failed reply
        // finishes.
        reply->abort();
    });
    return reply;
}

QString untrustedPeer(const QNetworkReply *reply)
{
    // A null reply, or one without the property, gives an empty string.
    return reply ? reply->property(kRefusal).toString() : QString();
}

} // namespace korvan::client
