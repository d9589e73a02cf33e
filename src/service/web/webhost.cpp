#include "web/webhost.h"

#include "web/webroutes.h"

#include <QHostAddress>

#ifdef KORVAN_HAVE_HTTPSERVER
#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#endif

namespace korvan::service {

using namespace Qt::StringLiterals;

#ifdef KORVAN_HAVE_HTTPSERVER
namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

// Every request goes through web::route(); the server only translates.
class HttpFront : public QAbstractHttpServer
{
public:
    using QAbstractHttpServer::QAbstractHttpServer;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        web::WebRequest r;
        r.method = methodName(request.method());
        r.path = request.url().path(QUrl::FullyDecoded);
        r.query = request.query();
        r.contentType = request.value("content-type");
        r.body = request.body();
        r.remoteAddress = request.remoteAddress();
        r.forwardedFor = request.value("x-forwarded-for");
        send(request, socket, web::route(r));
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        send(request, socket, web::WebReply::text(404, u"Sayfa bulunamadı"_s));
    }

private:
    static void send(const QHttpServerRequest &request, QTcpSocket *socket,
                     const web::WebReply &reply)
    {
        QHttpServerResponse response(reply.contentType, reply.body,
                                     QHttpServerResponse::StatusCode(reply.status));
        response.setHeader("X-Content-Type-Options", "nosniff");
        for (const auto &[name, value] : reply.headers)
            response.setHeader(name, value);
        response.write(makeResponder(request, socket));
    }
};

} // namespace
#endif

struct WebHost::Impl
{
    WebOptions options;
    quint16 port = 0;
#ifdef KORVAN_HAVE_HTTPSERVER
    std::unique_ptr<HttpFront> server;
#endif
};

WebHost::WebHost(WebOptions options, QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

WebHost::~WebHost() = default;

bool WebHost::start(QString *error)
{
#ifdef KORVAN_HAVE_HTTPSERVER
    QHostAddress address(d->options.bindAddress);
    if (address.isNull())
        address = QHostAddress(QHostAddress::LocalHost);
    d->server = std::make_unique<HttpFront>();
    d->port = d->server->listen(address, d->options.port);
    if (d->port == 0) {
        d->server.reset();
        if (error)
            *error = u"%1:%2 dinlenemiyor"_s.arg(d->options.bindAddress).arg(d->options.port);
        return false;
    }
    return true;
#else
    if (error)
        *error = u"Bu derlemede web sunucusu yok (Qt HttpServer bulunamadı)"_s;
    return false;
#endif
}

quint16 WebHost::port() const
{
    return d->port != 0 ? d->port : d->options.port;
}

} // namespace korvan::service
