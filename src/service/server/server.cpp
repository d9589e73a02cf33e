#include "server/server.h"

#include "catalogue.h"
#include "domain/filelimit.h"
#include "frame.h"
#include "methods/auth.h"
#include "methods/metrics.h"
#include "server/proxyheader.h"
#include "store/store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpSocket>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

// Bytes Qt may hold per socket before we take them: the rest waits in the kernel.
constexpr qint64 kSocketReadBuffer = 16 * 1024;
// A caller's next frame is not read while more than this of its answers waits
// to be sent: one who never reads cannot make the service hold its answers.
constexpr qint64 kWriteBacklog = 256 * 1024;
// How much of a large first frame is looked at for its session token.
constexpr qint64 kTokenPeek = 1024;
// The longest PROXY header read (version 2 with its extensions).
constexpr qint64 kProxyHeaderPeek = 16 + 1024;

// The one place where request payloads are decoded and answers encoded, per
// direction. An answer is compressed when its request asked for it (and the
// frame is large enough to gain from it: wire::encodeFrame decides).
struct Codec
{
    wire::Compression accept = wire::Compression::None; // what the caller can read

    QByteArray payloadIn(QByteArray frame) const { return frame; }
    QByteArray replyOut(const DispatchResult &r) const
    {
        QByteArray out = wire::encodeFrame(r.response.toJson(), accept);
        if (r.response.stream >= 0 && !r.stream.isEmpty())
            out.append(r.stream);
        return out;
    }
};

metrics::Result callResult(const QString &method, const wire::Response &r)
{
    if (method == u"-"_s)
        return metrics::Result::Malformed;
    if (r.error.isEmpty())
        return metrics::Result::Ok;
    return r.error == InternalError::plainMessage() ? metrics::Result::Internal
                                                    : metrics::Result::Error;
}

QByteArray failureFrame(const QString &message)
{
    return wire::encodeFrame(wire::Response::failure(message).toJson());
}

// A large first frame is let through only when it opens with a well-signed
// session token, as every client writes it: {"auth":"<token>",...
bool opensWithToken(const QByteArray &head)
{
    static const QByteArray prefix = QByteArrayLiteral("{\"auth\":\"");
    if (!head.startsWith(prefix))
        return false;
    const qsizetype end = head.indexOf('"', prefix.size());
    if (end < 0)
        return false;
    return auth::tokenLooksValid(head.mid(prefix.size(), end - prefix.size()));
}

int systemBacklog()
{
    QFile f(u"/proc/sys/net/core/somaxconn"_s);
    if (f.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int n = f.readAll().trimmed().toInt(&ok);
        if (ok && n > 0)
            return n;
    }
    return 4096;
}

// Large answers (a representative's 20,000 customers are some megabytes of text, copied a
// few times on their way out) would each get fresh pages from the system and hand them back,
// and on a virtual machine the page faults cost more than the copies. Workers keep what they
// have used instead, bounded by the largest answers they have built.
void keepLargeAllocations()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

// Each connection's write buffer takes whole chunks of 16 KiB, and with the thresholds above
// what a crowd of short connections (an attack, a morning rush) leaves free stays with the
// process for good. Once many have come and no call runs, the free memory goes back to the
// system; at most every few seconds, as trimming walks every heap.
constexpr int kTrimAfterConnections = 1000;
constexpr qint64 kTrimEveryMs = 5000;

void returnFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

struct Server::Connection
{
    quint64 id = 0;
    QTcpSocket *socket = nullptr;
    QString address;
    wire::FrameDecoder decoder;
    qint64 accounted = 0;     // bytes of decoder counted in m_inFlight
    qint64 frameStartMs = -1; // when the first byte of an unfinished frame came
    qint64 lastActivityMs = 0;
    bool busy = false;    // a call is running
    bool trusted = false; // an authenticated call went through
    bool closing = false;
    bool starved = false; // waits for the in-flight budget
    bool counted = false; // in m_perAddress
    bool awaitsProxyHeader = false;
};

Server::Server(ServerOptions options, QObject *parent)
    : QTcpServer(parent), m_options(std::move(options))
{
    m_options.preAuthFrameLimit = qMin(m_options.preAuthFrameLimit, m_options.frameLimit);
    m_pool.setMaxThreadCount(qMax(1, m_options.workers));
    m_pool.setExpiryTimeout(-1);
    m_clock.start();
    m_sweeper.setInterval(qBound(50, m_options.frameDeadlineMs / 10, 500));
    connect(&m_sweeper, &QTimer::timeout, this, &Server::sweep);
}

Server::~Server()
{
    close();
    m_sweeper.stop();
    const auto all = m_connections.values();
    for (Connection *c : all)
        drop(c);
    m_pool.waitForDone(5000);
}

bool Server::start(QString *error)
{
    const qint64 files = raiseFileLimit();
    keepLargeAllocations();
    m_options.maxConnections =
        int(qMin<qint64>(m_options.maxConnections, qMax<qint64>(64, files - 128)));
    try {
        Store::secret(); // the token key, before any connection asks for it
    } catch (const ServiceError &) {
    }
    if (m_options.tls.enabled()) {
        m_tls = loadServerTls(m_options.tls, error);
        if (!m_tls)
            return false;
    }
    setListenBacklogSize(systemBacklog());
    const QHostAddress addr(m_options.bindAddress);
    if (!listen(addr.isNull() ? QHostAddress(QHostAddress::LocalHost) : addr, m_options.port)) {
        if (error)
            *error = u"%1:%2 dinlenemiyor: %3"_s.arg(m_options.bindAddress)
                         .arg(m_options.port)
                         .arg(errorString());
        return false;
    }
    m_sweeper.start();
    return true;
}

bool Server::reloadTls(QString *error)
{
    if (!m_tls) {
        if (error)
            *error = u"bu port TLS ile dinlemiyor"_s;
        return false;
    }
    auto fresh = loadServerTls(m_options.tls, error);
    if (!fresh)
        return false;
    m_tls = std::move(fresh);
    return true;
}

Server::Connection *Server::oldestIdle(const QString &address) const
{
    Connection *best = nullptr;
    // A connection that has just come is never the one to go.
    const qint64 settled = m_clock.elapsed() - 1000;
    for (Connection *c : m_connections) {
        if (c->busy || c->closing || c->lastActivityMs > settled ||
            (!address.isNull() && c->address != address))
            continue;
        if (!best || c->lastActivityMs < best->lastActivityMs)
            best = c;
    }
    return best;
}

namespace {

constexpr auto kBusy = u"Sunucu meşgul, lütfen biraz sonra tekrar deneyin";

bool inSubnets(const QHostAddress &address, const QList<QPair<QHostAddress, int>> &subnets)
{
    const QHostAddress plain = plainAddress(address);
    for (const auto &subnet : subnets)
        if (plain.isInSubnet(subnet))
            return true;
    return false;
}

} // namespace

// Room for one more connection of address: at the per-address cap its longest idle connection
// gives way; false when none can.
bool Server::makeRoomFor(const QString &address)
{
    if (m_perAddress.value(address) < m_options.maxPerAddress)
        return true;
    Connection *old = oldestIdle(address);
    if (!old)
        return false;
    drop(old);
    return true;
}

// Counts c under address, or refuses it (false) when the address has no room.
bool Server::admit(Connection *c, const QString &address)
{
    if (!makeRoomFor(address)) {
        metrics::refused(metrics::Refusal::Busy);
        refuse(c, QString::fromUtf16(kBusy));
        return false;
    }
    c->address = address;
    c->counted = true;
    ++m_perAddress[address];
    return true;
}

void Server::incomingConnection(qintptr socketDescriptor)
{
    ++m_acceptedSinceTrim;
    QSslSocket *ssl = m_tls ? new QSslSocket(this) : nullptr;
    QTcpSocket *socket = ssl ? ssl : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // A balancer's connection is counted under the caller's address once its header names it.
    const bool fromProxy = inSubnets(socket->peerAddress(), m_options.proxyFrom);
    const QString address = socket->peerAddress().toString();
    // At a cap the longest idle connection (of this address, or of all) gives way.
    bool full = !fromProxy && !makeRoomFor(address);
    if (!full && m_connections.size() >= m_options.maxConnections) {
        if (Connection *old = oldestIdle(QString()))
            drop(old);
        else
            full = true;
    }
    if (full) {
        metrics::refused(metrics::Refusal::Busy);
        // A TLS caller could not read a plain answer: it is only closed.
        if (!ssl)
            socket->write(failureFrame(QString::fromUtf16(kBusy)));
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(2000, socket, &QObject::deleteLater);
        return;
    }
    auto *c = new Connection;
    c->id = ++m_nextId;
    c->socket = socket;
    c->address = address;
    c->decoder = wire::FrameDecoder(m_options.frameLimit);
    c->lastActivityMs = m_clock.elapsed();
    // The first frame (and a balancer's header) is due within the deadline from the connection on.
    c->frameStartMs = c->lastActivityMs;
    m_connections.insert(c->id, c);
    metrics::setOpenConnections(m_connections.size());
    m_openPeak = qMax(m_openPeak, m_connections.size());
    if (fromProxy) {
        c->awaitsProxyHeader = true;
    } else {
        c->counted = true;
        ++m_perAddress[address];
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setReadBufferSize(kSocketReadBuffer);
    if (ssl) {
        // Each connection keeps the certificate it began with; a reload serves the next ones.
        ssl->setSslConfiguration(*m_tls);
        // Behind a balancer its PROXY header comes first, in clear.
        if (!c->awaitsProxyHeader)
            ssl->startServerEncryption();
    }
    const quint64 id = c->id;
    connect(socket, &QTcpSocket::readyRead, this, [this, id] {
        if (Connection *c = m_connections.value(id))
            onReadable(c);
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, id] {
        Connection *c = m_connections.value(id);
        if (!c)
            return;
        c->lastActivityMs = m_clock.elapsed();
        if (!c->busy && !c->closing && c->socket->bytesToWrite() <= kWriteBacklog)
            onReadable(c);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, id] {
        if (Connection *c = m_connections.value(id)) {
            // A call still running answers into the void; its connection goes now.
            drop(c);
        }
    });
    if (socket->bytesAvailable() > 0)
        onReadable(c);
}

// Reads a balancer's header off the start of the connection; false while it is not whole, or
// when the connection was refused for it.
bool Server::takeProxyHeader(Connection *c)
{
    const ProxyHeader h = readProxyHeader(c->socket->peek(kProxyHeaderPeek));
    if (h.status == ProxyHeader::Status::NeedMore)
        return false; // the frame deadline bounds the wait
    if (h.status == ProxyHeader::Status::Invalid) {
        qWarning("connection from %s refused: no valid PROXY header", qUtf8Printable(c->address));
        metrics::refused(metrics::Refusal::BadHeader);
        refuse(c, u"Geçersiz bağlantı başlığı"_s);
        return false;
    }
    c->socket->skip(h.length);
    c->awaitsProxyHeader = false;
    c->lastActivityMs = m_clock.elapsed();
    if (!admit(c, h.address.isNull() ? c->address : h.address))
        return false;
    if (auto *ssl = qobject_cast<QSslSocket *>(c->socket)) {
        // The rest, already read or not, is the TLS handshake; data comes once it is done.
        ssl->startServerEncryption();
        return false;
    }
    return true;
}

void Server::beginStop()
{
    m_stopping = true;
    close();
    const auto all = m_connections.values();
    for (Connection *c : all) {
        if (c->busy || c->closing)
            continue;
        // What is still being written goes out first.
        c->closing = true;
        c->socket->disconnectFromHost();
    }
}

void Server::onReadable(Connection *c)
{
    if (m_stopping || c->closing || c->busy || c->socket->bytesToWrite() > kWriteBacklog)
        return; // the rest waits until the answer is out
    if (c->awaitsProxyHeader && !takeProxyHeader(c))
        return;
    for (;;) {
        const qint64 avail = c->socket->bytesAvailable();
        if (avail <= 0)
            break;
        const qint64 room = m_options.inFlightLimit - m_inFlight;
        if (room <= 0) {
            c->starved = true;
            m_starved = true;
            break;
        }
        // Take at most what the current frame still needs, so a caller's next
        // frames stay in the kernel until this one is answered.
        qint64 want = 4 - c->decoder.buffered();
        const qint64 len = c->decoder.announcedLength();
        if (len >= 0)
            want = 4 + len - c->decoder.buffered();
        if (want <= 0)
            break;
        const QByteArray bytes = c->socket->read(qMin(qMin(avail, room), want));
        if (bytes.isEmpty())
            break;
        if (c->frameStartMs < 0)
            c->frameStartMs = m_clock.elapsed();
        c->decoder.append(bytes);
        c->accounted += bytes.size();
        m_inFlight += bytes.size();
        c->lastActivityMs = m_clock.elapsed();
        take(c);
        if (c->closing || c->busy)
            return;
    }
}

void Server::take(Connection *c)
{
    const qint64 len = c->decoder.announcedLength();
    if (len < 0)
        return;
    if (len > m_options.frameLimit) {
        metrics::refused(metrics::Refusal::TooBig);
        refuse(c, u"İstek çok büyük: %1 bayt, sınır %2 bayt"_s.arg(len).arg(m_options.frameLimit));
        return;
    }
    if (!c->trusted && len > m_options.preAuthFrameLimit) {
        const qint64 peek = qMin(len, kTokenPeek);
        if (c->decoder.buffered() < 4 + peek)
            return;
        const QByteArray head = c->decoder.peek(4, peek);
        if (!opensWithToken(head)) {
            metrics::refused(metrics::Refusal::TooBig);
            refuse(c, u"İstek çok büyük: %1 bayt, oturum açılmadan sınır %2 bayt"_s.arg(len).arg(
                          m_options.preAuthFrameLimit));
            return;
        }
        c->trusted = true;
    }
    QByteArray payload;
    if (c->decoder.next(&payload) != wire::FrameDecoder::Status::Frame)
        return;
    c->frameStartMs = c->decoder.buffered() > 0 ? m_clock.elapsed() : -1;
    startCall(c, std::move(payload));
}

void Server::refuse(Connection *c, const QString &message)
{
    c->closing = true;
    m_inFlight -= c->accounted;
    c->accounted = 0;
    c->decoder = wire::FrameDecoder(0);
    c->socket->write(failureFrame(message));
    c->socket->disconnectFromHost();
    resumeStarved();
}

void Server::startCall(Connection *c, QByteArray payload)
{
    if (m_calls >= m_options.workers + m_options.maxQueued) {
        metrics::refused(metrics::Refusal::Busy);
        const qint64 n = payload.size() + 4;
        c->accounted -= n;
        m_inFlight -= n;
        c->socket->write(failureFrame(QString::fromUtf16(kBusy)));
        resumeStarved();
        return;
    }
    c->busy = true;
    ++m_calls;
    const qint64 held = payload.size() + 4;
    c->accounted -= held; // now counted against the call
    const quint64 id = c->id;
    const QString address = c->address;
    m_pool.start([this, id, address, held, payload = std::move(payload)]() mutable {
        QElapsedTimer took;
        took.start();
        Codec codec;
        QString err;
        DispatchResult result;
        QString method = u"-"_s;
        if (auto req = wire::Request::fromJson(codec.payloadIn(std::move(payload)), &err)) {
            codec.accept = req->accept;
            result = m_dispatcher.dispatch(*req, CallOrigin{address});
            const wire::MethodDef *def = wire::findMethod(req->method);
            method = def ? def->name : u"unknown"_s;
        } else
            result.response = wire::Response::failure(err);
        metrics::callDone(method, callResult(method, result.response), took.nsecsElapsed() / 1e9);
        QByteArray reply = codec.replyOut(result);
        const bool authenticated = result.authenticated;
        QMetaObject::invokeMethod(
            this,
            [this, id, reply = std::move(reply), authenticated, held]() mutable {
                finishCall(id, std::move(reply), authenticated, held);
            },
            Qt::QueuedConnection);
    });
}

void Server::finishCall(quint64 id, QByteArray reply, bool authenticated, qint64 held)
{
    --m_calls;
    m_inFlight -= held;
    Connection *c = m_connections.value(id);
    if (c && !c->closing) {
        c->busy = false;
        c->trusted = c->trusted || authenticated;
        c->lastActivityMs = m_clock.elapsed();
        c->socket->write(reply);
        if (m_stopping) {
            c->closing = true;
            c->socket->disconnectFromHost();
        } else if (c->decoder.buffered() > 0)
            take(c);
        if (!c->busy && !c->closing)
            onReadable(c);
    }
    resumeStarved();
}

void Server::resumeStarved()
{
    if (!m_starved || m_inFlight >= m_options.inFlightLimit)
        return;
    m_starved = false;
    const auto all = m_connections.values();
    for (Connection *c : all) {
        if (!m_connections.contains(c->id) || !c->starved)
            continue;
        c->starved = false;
        onReadable(c);
    }
}

void Server::drop(Connection *c)
{
    m_connections.remove(c->id);
    metrics::setOpenConnections(m_connections.size());
    if (c->counted && --m_perAddress[c->address] <= 0)
        m_perAddress.remove(c->address);
    m_inFlight -= c->accounted;
    c->accounted = 0;
    c->socket->disconnect(this);
    c->socket->abort();
    c->socket->deleteLater();
    delete c;
    resumeStarved();
}

void Server::sweep()
{
    const qint64 now = m_clock.elapsed();
    QList<Connection *> late, idle, gone;
    for (Connection *c : std::as_const(m_connections)) {
        if (c->closing) {
            if (c->socket->state() == QAbstractSocket::UnconnectedState ||
                now - c->lastActivityMs > 2000)
                gone.append(c);
        } else if (c->busy) {
            continue;
        } else if (c->frameStartMs >= 0 && now - c->frameStartMs > m_options.frameDeadlineMs) {
            late.append(c);
        } else if (now - c->lastActivityMs > m_options.idleTimeoutMs) {
            // Idle, or its answer has not moved for as long.
            idle.append(c);
        }
    }
    for (Connection *c : late) {
        metrics::refused(metrics::Refusal::Deadline);
        refuse(c, u"İstek %1 ms içinde tamamlanmadı"_s.arg(m_options.frameDeadlineMs));
        c->lastActivityMs = now;
    }
    for (Connection *c : idle)
        drop(c);
    for (Connection *c : gone)
        drop(c);
    // Once the crowd has gone: no call running, half the connections of its peak closed.
    const qsizetype open = m_connections.size();
    m_openPeak = qMax(m_openPeak, open);
    if (m_acceptedSinceTrim >= kTrimAfterConnections && m_calls == 0 && open <= m_openPeak / 2 &&
        now - m_lastTrimMs >= kTrimEveryMs) {
        returnFreeMemory();
        m_acceptedSinceTrim = 0;
        m_openPeak = open;
        m_lastTrimMs = now;
    }
}

} // namespace korvan::service
