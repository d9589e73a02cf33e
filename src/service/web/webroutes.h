#pragma once
// The pages of the web host as plain functions from a request to a reply, so
// they can be exercised without a socket. WebHost puts them on HTTP.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace korvan::service::web {

struct WebRequest
{
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded, without the query
    QUrlQuery query;
    QByteArray contentType;
    QByteArray body;
    // The caller: the peer's address, or the one a trusted proxy named (callerAddress()).
    QHostAddress remoteAddress;
};

struct WebReply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Type

    static WebReply text(int status, const QString &text);
    static WebReply html(int status, const QByteArray &html);
};

// Largest request body the form accepts.
inline constexpr qint64 kMaxFormBody = 64 * 1024;

// A proxy in front of the host, as an address and prefix length.
using Subnet = QPair<QHostAddress, int>;

// The caller's address: the peer's, unless the peer is one of the proxies and names the
// caller in X-Forwarded-For (its last entry, the one the proxy appended). An IPv4 address
// mapped into IPv6 is given as IPv4.
QHostAddress callerAddress(const QHostAddress &peer, const QByteArray &forwardedFor,
                           const QList<Subnet> &proxies);

// Dispatches on the path; never throws.
WebReply route(const WebRequest &request);

// The firm's pages.
WebReply productPhoto(const WebRequest &request);
WebReply paymentPage(const WebRequest &request);
WebReply requestForm(const WebRequest &request);
WebReply homePage(const WebRequest &request);

// The maker's host.
WebReply ipEcho(const WebRequest &request);
WebReply setupProgram(const WebRequest &request);
// The setup program's text (a POSIX shell script).
QByteArray setupScript();

// application/x-www-form-urlencoded body to key/value pairs ('+' is a blank).
// Returns false when the body is not well-formed.
bool parseFormBody(const QByteArray &body, QList<QPair<QString, QString>> *fields);

} // namespace korvan::service::web
