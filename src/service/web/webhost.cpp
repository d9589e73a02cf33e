#include "web/webhost.h"

#include "web/webroutes.h"

#include <QHostAddress>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMaxHead = 16 * 1024; // request line and headers
constexpr int kHeadDeadlineMs = 10000; // for the head, and for the body after it
constexpr int kKeepAliveMs = 15000;    // idle between requests
constexpr int kMaxConnections = 512;
constexpr qint64 kDrainLimit = 1024 * 1024; // bytes discarded after a refusal before closing

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// A small HTTP/1.1 front for web::route(): the head is read and judged first,
// so a body announced too large is refused without being read; "Connection:
// close" (and HTTP/1.0 without keep-alive) ends the connection after the answer.
class HttpFront : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *s = new QTcpSocket(this);
        if (!s->setSocketDescriptor(descriptor)) {
            delete s;
            return;
        }
        if (m_open >= kMaxConnections) {
            s->abort();
            s->deleteLater();
            return;
        }
        ++m_open;
        auto *c = new Conn;
        c->socket = s;
        c->timer.setSingleShot(true);
        c->timer.start(kHeadDeadlineMs);
        connect(&c->timer, &QTimer::timeout, s, [this, c] { timeout(c); });
        connect(s, &QTcpSocket::readyRead, s, [this, c] { readable(c); });
        connect(s, &QTcpSocket::bytesWritten, s, [this, c] { written(c); });
        connect(s, &QTcpSocket::disconnected, s, [this, c] { finish(c); });
    }

private:
    struct Conn
    {
        QTcpSocket *socket = nullptr;
        QByteArray buf;
        bool haveHead = false;
        qint64 bodyLength = 0;
        web::WebRequest request;
        bool keepAlive = true;
        bool draining = false; // refused: the rest is read and thrown away
        qint64 drained = 0;
        bool closeAfterWrite = false;
        bool done = false;
        QTimer timer;
    };

    void finish(Conn *c)
    {
        if (c->done)
            return;
        c->done = true;
        --m_open;
        c->timer.stop();
        c->socket->disconnect(this);
        c->socket->deleteLater();
        QTimer::singleShot(0, this, [c] { delete c; });
    }

    void timeout(Conn *c)
    {
        if (c->done)
            return;
        if (c->draining || c->closeAfterWrite || (c->buf.isEmpty() && !c->haveHead)) {
            c->socket->abort();
            finish(c);
            return;
        }
        reply(c, web::WebReply::text(408, u"İstek zamanında tamamlanmadı"_s), false);
    }

    void written(Conn *c)
    {
        if (c->done || c->socket->bytesToWrite() > 0 || !c->closeAfterWrite || c->draining)
            return;
        c->socket->disconnectFromHost();
    }

    void readable(Conn *c)
    {
        if (c->done)
            return;
        if (c->draining) {
            const QByteArray junk = c->socket->readAll();
            c->drained += junk.size();
            if (c->drained > kDrainLimit) {
                c->socket->abort();
                finish(c);
            }
            return;
        }
        c->buf.append(c->socket->read(kMaxHead + web::kMaxFormBody + 1 - c->buf.size()));
        while (!c->done && !c->draining && !c->closeAfterWrite) {
            if (!c->haveHead) {
                const qsizetype end = c->buf.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (c->buf.size() > kMaxHead)
                        reply(c, web::WebReply::text(431, u"İstek başlığı çok büyük"_s), false);
                    return;
                }
                if (!parseHead(c, c->buf.left(end)))
                    return;
                c->buf.remove(0, end + 4);
                c->haveHead = true;
            }
            if (c->buf.size() < c->bodyLength) {
                if (c->socket->bytesAvailable() > 0)
                    c->buf.append(c->socket->read(c->bodyLength - c->buf.size()));
                if (c->buf.size() < c->bodyLength)
                    return;
            }
            c->request.body = c->buf.left(c->bodyLength);
            c->buf.remove(0, c->bodyLength);
            c->haveHead = false;
            reply(c, web::route(c->request), c->keepAlive);
            if (c->keepAlive && !c->done) {
                c->request = {};
                c->bodyLength = 0;
                c->timer.start(c->buf.isEmpty() ? kKeepAliveMs : kHeadDeadlineMs);
            }
            if (c->buf.isEmpty())
                return;
        }
    }

    // False when the request was answered (refused) here.
    bool parseHead(Conn *c, const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) {
            reply(c, web::WebReply::text(400, u"Geçersiz istek"_s), false);
            return false;
        }
        web::WebRequest &r = c->request;
        r = {};
        r.method = first[0];
        const QUrl url(QString::fromLatin1(first[1]));
        r.path = url.path(QUrl::FullyDecoded);
        r.query = QUrlQuery(url);
        r.remoteAddress = c->socket->peerAddress();
        const bool http10 = first[2] == "HTTP/1.0";
        c->keepAlive = !http10;
        bool chunked = false;
        c->bodyLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-type") {
                r.contentType = value;
            } else if (name == "x-forwarded-for") {
                r.forwardedFor = value;
            } else if (name == "connection") {
                const QByteArray v = value.toLower();
                if (v.contains("close"))
                    c->keepAlive = false;
                else if (v.contains("keep-alive"))
                    c->keepAlive = true;
            } else if (name == "transfer-encoding") {
                chunked = !value.isEmpty() && value.toLower() != "identity";
            } else if (name == "content-length") {
                bool ok = false;
                const qint64 n = value.toLongLong(&ok);
                if (!ok || n < 0) {
                    reply(c, web::WebReply::text(400, u"Geçersiz içerik uzunluğu"_s), false);
                    return false;
                }
                c->bodyLength = n;
            }
        }
        if (chunked) {
            reply(c, web::WebReply::text(411, u"İçerik uzunluğu belirtilmeli"_s), false);
            return false;
        }
        if (c->bodyLength > web::kMaxFormBody) {
            reply(c, web::WebReply::text(413, u"Form çok büyük"_s), false);
            return false;
        }
        return true;
    }

    void reply(Conn *c, const web::WebReply &w, bool keepAlive)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(w.status) + ' ' + reason(w.status) +
                         "\r\nContent-Type: " + w.contentType +
                         "\r\nContent-Length: " + QByteArray::number(w.body.size()) +
                         "\r\nX-Content-Type-Options: nosniff\r\n";
        for (const auto &[name, value] : w.headers)
            out += name + ": " + value + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (c->request.method != "HEAD")
            out += w.body;
        c->socket->write(out);
        if (keepAlive)
            return;
        c->closeAfterWrite = true;
        c->timer.start(2000);
        // Whatever the caller still sends is read and dropped, so that the
        // answer is not lost to a reset while it is on its way.
        if (c->haveHead || c->bodyLength > 0 || !c->buf.isEmpty()) {
            c->draining = true;
            c->buf.clear();
            c->socket->flush();
            ::shutdown(int(c->socket->socketDescriptor()), SHUT_WR);
            return;
        }
        written(c);
    }

    int m_open = 0;
};

} // namespace

struct WebHost::Impl
{
    WebOptions options;
    quint16 port = 0;
    std::unique_ptr<HttpFront> server;
};

WebHost::WebHost(WebOptions options, QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

WebHost::~WebHost() = default;

bool WebHost::start(QString *error)
{
    QHostAddress address(d->options.bindAddress);
    if (address.isNull())
        address = QHostAddress(QHostAddress::LocalHost);
    d->server = std::make_unique<HttpFront>();
    d->server->setListenBacklogSize(1024);
    if (d->server->listen(address, d->options.port))
        d->port = d->server->serverPort();
    if (d->port == 0) {
        d->server.reset();
        if (error)
            *error = u"%1:%2 dinlenemiyor"_s.arg(d->options.bindAddress).arg(d->options.port);
        return false;
    }
    return true;
}

quint16 WebHost::port() const
{
    return d->port != 0 ? d->port : d->options.port;
}

} // namespace korvan::service
