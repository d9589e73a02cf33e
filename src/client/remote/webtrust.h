#pragma once
// The client's web fetches (photos, the external address, the setup download) over https are
// judged like the order port: the certificate of one of the firm's hosts by caFile= or pin=, any
// other by the system's authorities (Config::webTrust). A refused certificate ends the reply
// before anything is sent; there is no second try in plain HTTP.

#include <QNetworkRequest>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace korvan::client {

// nam.get(request) with the TLS configuration and the checks of the request's host.
QNetworkReply *verifiedGet(QNetworkAccessManager &nam, QNetworkRequest request);
// Why a reply of verifiedGet() was refused, naming its address (host:port), when its peer's
// certificate was not trusted; empty otherwise.
QString untrustedPeer(const QNetworkReply *reply);

} // namespace korvan::client
