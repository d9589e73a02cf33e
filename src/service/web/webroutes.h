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
    QHostAddress remoteAddress;
    QByteArray forwardedFor; // X-Forwarded-For, as a proxy in front of us sent it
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
