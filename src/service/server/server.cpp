#include "server/server.h"

#include "catalogue.h"
#include "domain/filelimit.h"
#include "frame.h"
#include "methods/auth.h"
#include "methods/metrics.h"
#include "server/link.h"
#include "server/proxyheader.h"
#include "store/store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

// Bytes Qt may hold per TLS socket before we take them: the rest waits in the kernel.
constexpr qint64 kSocketReadBuffer = 16 * 1024;
// The most read from a connection at once. Beyond the frame in hand, a caller's next frames
// stay in the kernel but for what one read brings along (counted as held, like the frame).
constexpr qint64 kReadChunk = 16 * 1024;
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
// system; at most every few seconds, as trimming walks every heap. A steady load may never
// leave such a moment, so while calls keep coming the free memory also goes back once a
// minute: trimming locks one heap at a time, which a running call barely notices.
constexpr int kTrimAfterConnections = 1000;
constexpr qint64 kTrimEveryMs = 5000;
constexpr qint64 kTrimUnderLoadMs = 60000;

void returnFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

namespace {

constexpr auto kBusy = u"Sunucu meşgul, lütfen biraz sonra tekrar deneyin";

// Requests up to this size are read on the loop to see whether they may run there; larger
// ones go to a worker unread.
constexpr qsizetype kInlineFrame = 8 * 1024;
// Calls answered on a loop for one connection before the others get their turn.
constexpr int kInlineBurst = 16;

bool inSubnets(const QHostAddress &address, const QList<QPair<QHostAddress, int>> &subnets)
{
    const QHostAddress plain = plainAddress(address);
    for (const auto &subnet : subnets)
        if (plain.isInSubnet(subnet))
            return true;
    return false;
}

struct CallOutcome
{
    QByteArray reply;
    bool authenticated = false;
    bool wouldWait = false; // run on a loop, it has to go to a worker after all
};

// One call from its request (or the reason it is none) to its answer frame.
CallOutcome runCall(const Dispatcher &dispatcher, const std::optional<wire::Request> &request,
                    const QString &parseError, const QString &address)
{
    QElapsedTimer took;
    took.start();
    Codec codec;
    DispatchResult result;
    QString method = u"-"_s;
    if (request) {
        codec.accept = request->accept;
        result = dispatcher.dispatch(*request, CallOrigin{address});
        if (result.wouldWait)
            return {{}, false, true};
        const wire::MethodDef *def = wire::findMethod(request->method);
        method = def ? def->name : u"unknown"_s;
    } else
        result.response = wire::Response::failure(parseError);
    metrics::callDone(method, callResult(method, result.response), took.nsecsElapsed() / 1e9);
    return {codec.replyOut(result), result.authenticated, false};
}

// A listening socket of its own for one loop, on the port the others share.
int openListener(const QHostAddress &address, quint16 port, int backlog, bool reusePort,
                 QString *error)
{
    sockaddr_storage sa{};
    socklen_t len = 0;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto *a6 = reinterpret_cast<sockaddr_in6 *>(&sa);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(port);
        const Q_IPV6ADDR ip = address.toIPv6Address();
        memcpy(&a6->sin6_addr, ip.c, sizeof(ip.c));
        a6->sin6_scope_id = address.scopeId().toUInt();
        len = sizeof(sockaddr_in6);
    } else {
        auto *a4 = reinterpret_cast<sockaddr_in *>(&sa);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(port);
        a4->sin_addr.s_addr = htonl(address.toIPv4Address());
        len = sizeof(sockaddr_in);
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (reusePort)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof(one));
    if (v6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof(one));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), len) != 0 ||
        (reusePort && ::listen(fd, backlog) != 0)) {
        *error = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

quint16 boundPort(int fd)
{
    sockaddr_storage sa{};
    socklen_t len = sizeof(sa);
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
        return 0;
    if (sa.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&sa)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in *>(&sa)->sin_port);
}

// Hands the descriptors of a loop's listening socket to it.
class Listener : public QTcpServer
{
public:
    explicit Listener(std::function<void(qintptr)> onAccept) : m_onAccept(std::move(onAccept)) {}

protected:
    void incomingConnection(qintptr socketDescriptor) override { m_onAccept(socketDescriptor); }

private:
    std::function<void(qintptr)> m_onAccept;
};

enum class State : int {
    Idle,    // between calls, or reading one
    Busy,    // a call is running
    Closing, // answered its last; waits to go
    Evicted, // gave way to a newer connection: its loop closes it
};

} // namespace

struct Server::Connection
{
    quint64 id = 0;
    ServerLoop *loop = nullptr;
    Link *link = nullptr;
    QString address;      // written under the registry lock
    bool counted = false; // in m_perAddress; under the registry lock
    wire::FrameDecoder decoder;
    qint64 accounted = 0;     // bytes of decoder counted in m_inFlight
    qint64 frameStartMs = -1; // when the first byte of an unfinished frame came
    std::atomic<qint64> lastActivityMs{0};
    // Other loops read it to choose a connection that gives way, and claim it from Idle.
    std::atomic<State> state{State::Idle};
    bool trusted = false; // an authenticated call went through
    bool starved = false; // waits for the in-flight budget
    bool awaitsProxyHeader = false;
    bool reading = false; // onReadable is on the stack

    bool busy() const { return state.load(std::memory_order_relaxed) == State::Busy; }
    bool closing() const
    {
        const State s = state.load(std::memory_order_relaxed);
        return s == State::Closing || s == State::Evicted;
    }
    // From Idle to Busy; false when the connection was taken to give way.
    bool claim()
    {
        State idle = State::Idle;
        return state.compare_exchange_strong(idle, State::Busy);
    }
    void markClosing()
    {
        State s = state.load();
        while ((s == State::Idle || s == State::Busy) &&
               !state.compare_exchange_weak(s, State::Closing)) {
        }
    }
};

// One event loop: its thread, its listening socket, the connections it accepted.
class ServerLoop : public QObject
{
public:
    using Connection = Server::Connection;

    explicit ServerLoop(Server &server) : m_server(server), m_options(server.m_options) {}

    // On the loop's thread: takes the listening socket.
    bool begin(int listenFd, QString *error);
    // On the loop's thread: closes everything it holds.
    void shutdown();
    void beginStop();
    void accept(qintptr socketDescriptor);
    // A connection of this loop taken to give way (by any loop).
    void dropEvicted(quint64 id)
    {
        if (Connection *c = m_connections.value(id))
            drop(c);
    }
    void resumeStarved();
    void finishCall(quint64 id, const CallOutcome &outcome, qint64 held, bool pooled);

    std::atomic<bool> hasStarved{false};

private:
    void onReadable(Connection *c);
    // Whether the connection's next bytes are wanted now; when not, its loop is told again
    // once they are (the answer written, the budget freed, the call done).
    bool mayRead(const Connection *c) const;
    bool takeProxyHeader(Connection *c);
    bool admit(Connection *c, const QString &address);
    void dispose(Connection *evicted);
    void take(Connection *c);
    void refuse(Connection *c, const QString &message);
    void startCall(Connection *c, QByteArray payload);
    void sendBusy(Connection *c, qint64 held);
    void drop(Connection *c);
    void sweep();
    qint64 now() const { return m_server.m_clock.elapsed(); }

    Server &m_server;
    const ServerOptions &m_options;
    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<QTimer> m_sweeper;
    QHash<quint64, Connection *> m_connections;
    std::unique_ptr<char[]> m_readBuffer{new char[kReadChunk]};
};

Server::Server(ServerOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    m_options.preAuthFrameLimit = qMin(m_options.preAuthFrameLimit, m_options.frameLimit);
    m_pool.setMaxThreadCount(qMax(1, m_options.workers));
    m_pool.setExpiryTimeout(-1);
    m_clock.start();
    m_trimTimer.setInterval(500);
    connect(&m_trimTimer, &QTimer::timeout, this, &Server::trimMemory);
}

Server::~Server()
{
    m_trimTimer.stop();
    for (const auto &loop : m_loops)
        QMetaObject::invokeMethod(
            loop.get(), [l = loop.get()] { l->shutdown(); }, Qt::BlockingQueuedConnection);
    m_pool.waitForDone(5000);
    for (const auto &t : m_threads) {
        t->quit();
        t->wait();
    }
    m_loops.clear();
    m_threads.clear();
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
        m_tlsEnabled = true;
    }
    QHostAddress addr(m_options.bindAddress);
    if (addr.isNull())
        addr = QHostAddress(QHostAddress::LocalHost);
    const auto fail = [&](const QString &why) {
        if (error)
            *error =
                u"%1:%2 dinlenemiyor: %3"_s.arg(m_options.bindAddress).arg(m_options.port).arg(why);
        return false;
    };
    QString why;
    // The loops' sockets share the port with one another only: a plain bind first finds the
    // port taken by anyone else, a second service included.
    if (m_options.port != 0) {
        const int probe = openListener(addr, m_options.port, 0, false, &why);
        if (probe < 0)
            return fail(why);
        ::close(probe);
    }
    m_dialect = Store::dialect();
    const int count = m_options.loops > 0 ? m_options.loops : qMax(1, QThread::idealThreadCount());
    const int backlog = systemBacklog();
    m_port = m_options.port;
    for (int i = 0; i < count; ++i) {
        const int fd = openListener(addr, m_port, backlog, true, &why);
        if (fd < 0)
            return fail(why);
        if (m_port == 0)
            m_port = boundPort(fd);
        auto thread = std::make_unique<QThread>();
        thread->setObjectName(u"korvan-loop-%1"_s.arg(i + 1));
        auto loop = std::make_unique<ServerLoop>(*this);
        loop->moveToThread(thread.get());
        thread->start();
        bool ok = false;
        QMetaObject::invokeMethod(
            loop.get(), [&, l = loop.get()] { ok = l->begin(fd, &why); },
            Qt::BlockingQueuedConnection);
        m_threads.push_back(std::move(thread));
        m_loops.push_back(std::move(loop));
        if (!ok)
            return fail(why);
    }
    m_trimTimer.start();
    return true;
}

bool Server::reloadTls(QString *error)
{
    if (!m_tlsEnabled) {
        if (error)
            *error = u"bu port TLS ile dinlemiyor"_s;
        return false;
    }
    auto fresh = loadServerTls(m_options.tls, error);
    if (!fresh)
        return false;
    QMutexLocker l(&m_tlsMutex);
    m_tls = std::move(fresh);
    return true;
}

std::optional<QSslConfiguration> Server::tlsConfiguration() const
{
    if (!m_tlsEnabled)
        return std::nullopt;
    QMutexLocker l(&m_tlsMutex);
    return m_tls;
}

void Server::beginStop()
{
    m_stopping = true;
    for (const auto &loop : m_loops)
        QMetaObject::invokeMethod(loop.get(), [l = loop.get()] { l->beginStop(); });
}

Server::Connection *Server::evictLocked(const QString &address)
{
    Connection *best = nullptr;
    qint64 bestMs = 0;
    // A connection that has just come is never the one to go.
    const qint64 settled = m_clock.elapsed() - 1000;
    for (Connection *c : std::as_const(m_registry)) {
        const qint64 ms = c->lastActivityMs.load(std::memory_order_relaxed);
        if (c->state.load() != State::Idle || ms > settled ||
            (!address.isNull() && c->address != address))
            continue;
        if (!best || ms < bestMs) {
            best = c;
            bestMs = ms;
        }
    }
    if (!best)
        return nullptr;
    State idle = State::Idle;
    if (!best->state.compare_exchange_strong(idle, State::Evicted))
        return nullptr; // a call has just begun on it
    forgetLocked(best);
    return best;
}

void Server::forgetLocked(Connection *c)
{
    if (!m_registry.remove(c->id))
        return;
    if (c->counted && --m_perAddress[c->address] <= 0)
        m_perAddress.remove(c->address);
    c->counted = false;
    metrics::setOpenConnections(--m_open);
}

void Server::forget(Connection *c)
{
    QMutexLocker l(&m_registryMutex);
    forgetLocked(c);
}

// Reading paused for the in-flight budget goes on in every loop once there is room again.
void Server::resumeStarved(ServerLoop *current)
{
    if (!m_starved.load() || m_inFlight.load() >= m_options.inFlightLimit)
        return;
    if (!m_starved.exchange(false))
        return;
    for (const auto &loop : m_loops) {
        if (!loop->hasStarved.load())
            continue;
        if (loop.get() == current)
            loop->resumeStarved();
        else
            QMetaObject::invokeMethod(loop.get(), [l = loop.get()] { l->resumeStarved(); });
    }
}

void Server::trimMemory()
{
    const qint64 now = m_clock.elapsed();
    QMutexLocker l(&m_registryMutex);
    // Once the crowd has gone: no call running, half the connections of its peak closed.
    const qsizetype open = m_registry.size();
    m_openPeak = qMax(m_openPeak, open);
    const bool crowdGone = m_acceptedSinceTrim >= kTrimAfterConnections && m_calls.load() == 0 &&
                           open <= m_openPeak / 2 && now - m_lastTrimMs >= kTrimEveryMs;
    const bool steadyLoad = now - m_lastTrimMs >= kTrimUnderLoadMs;
    if (crowdGone || steadyLoad) {
        m_acceptedSinceTrim = 0;
        m_openPeak = open;
        m_lastTrimMs = now;
        l.unlock();
        returnFreeMemory();
    }
}

bool ServerLoop::begin(int listenFd, QString *error)
{
    // Calls answered here must not wait for the database: one that would goes to a worker.
    Store::setThreadMayWait(false);
    m_listener = std::make_unique<Listener>([this](qintptr fd) { accept(fd); });
    if (!m_listener->setSocketDescriptor(listenFd)) {
        *error = m_listener->errorString();
        ::close(listenFd);
        return false;
    }
    m_sweeper = std::make_unique<QTimer>();
    m_sweeper->setInterval(qBound(50, m_options.frameDeadlineMs / 10, 500));
    QObject::connect(m_sweeper.get(), &QTimer::timeout, this, [this] { sweep(); });
    m_sweeper->start();
    return true;
}

void ServerLoop::shutdown()
{
    m_listener.reset();
    m_sweeper.reset();
    const auto all = m_connections.values();
    for (Connection *c : all)
        drop(c);
}

void ServerLoop::beginStop()
{
    if (m_listener)
        m_listener->close();
    const auto all = m_connections.values();
    for (Connection *c : all) {
        if (c->busy() || c->closing())
            continue;
        // What is still being written goes out first.
        c->markClosing();
        c->link->close();
    }
}

void ServerLoop::dispose(Connection *evicted)
{
    if (evicted->loop == this)
        drop(evicted);
    else
        QMetaObject::invokeMethod(evicted->loop,
                                  [l = evicted->loop, id = evicted->id] { l->dropEvicted(id); });
}

// Counts c under address, or refuses it (false) when the address has no room: at the cap its
// longest idle connection gives way.
bool ServerLoop::admit(Connection *c, const QString &address)
{
    Connection *evicted = nullptr;
    bool room = true;
    {
        QMutexLocker l(&m_server.m_registryMutex);
        if (m_server.m_perAddress.value(address) >= m_options.maxPerAddress) {
            evicted = m_server.evictLocked(address);
            room = evicted != nullptr;
        }
        if (room) {
            c->address = address;
            c->counted = true;
            ++m_server.m_perAddress[address];
        }
    }
    if (evicted)
        dispose(evicted);
    if (!room) {
        metrics::refused(metrics::Refusal::Busy);
        refuse(c, QString::fromUtf16(kBusy));
        return false;
    }
    return true;
}

void ServerLoop::accept(qintptr socketDescriptor)
{
    // Plain connections are served on their descriptor; TLS ones through Qt's socket.
    Link *link = nullptr;
    if (const std::optional<QSslConfiguration> tls = m_server.tlsConfiguration()) {
        auto *ssl = new QSslSocket;
        if (!ssl->setSocketDescriptor(socketDescriptor)) {
            delete ssl;
            return;
        }
        // Each connection keeps the certificate it began with; a reload serves the next ones.
        ssl->setSslConfiguration(*tls);
        ssl->setReadBufferSize(kSocketReadBuffer);
        link = new SocketLink(ssl, this);
    } else {
        link = new PlainLink(int(socketDescriptor), this);
        if (!link->isOpen()) {
            delete link;
            return;
        }
    }
    const QHostAddress peer = link->peerAddress();
    // A balancer's connection is counted under the caller's address once its header names it.
    const bool fromProxy = inSubnets(peer, m_options.proxyFrom);
    const QString address = peer.toString();
    auto *c = new Connection;
    c->id = ++m_server.m_nextId;
    c->loop = this;
    c->link = link;
    c->address = address;
    c->lastActivityMs = now();
    // The first frame (and a balancer's header) is due within the deadline from the connection on.
    c->frameStartMs = c->lastActivityMs;
    // At a cap the longest idle connection (of this address, or of all) gives way.
    Connection *evicted[2] = {nullptr, nullptr};
    bool full = false;
    {
        QMutexLocker l(&m_server.m_registryMutex);
        ++m_server.m_acceptedSinceTrim;
        if (!fromProxy && m_server.m_perAddress.value(address) >= m_options.maxPerAddress) {
            evicted[0] = m_server.evictLocked(address);
            full = !evicted[0];
        }
        if (!full && m_server.m_open.load() >= m_options.maxConnections) {
            evicted[1] = m_server.evictLocked(QString());
            full = !evicted[1];
        }
        if (!full) {
            m_server.m_registry.insert(c->id, c);
            metrics::setOpenConnections(++m_server.m_open);
            m_server.m_openPeak = qMax(m_server.m_openPeak, m_server.m_registry.size());
            if (fromProxy) {
                c->awaitsProxyHeader = true;
            } else {
                c->counted = true;
                ++m_server.m_perAddress[address];
            }
        }
    }
    for (Connection *e : evicted)
        if (e)
            dispose(e);
    if (full) {
        delete c;
        metrics::refused(metrics::Refusal::Busy);
        // A TLS caller could not read a plain answer: it is only closed.
        link->setEvents({{}, {}, [link] { link->deleteLater(); }});
        if (!link->isTls())
            link->write(failureFrame(QString::fromUtf16(kBusy)));
        link->close();
        QTimer::singleShot(2000, link, &QObject::deleteLater);
        return;
    }
    c->decoder = wire::FrameDecoder(m_options.frameLimit);
    m_connections.insert(c->id, c);
    // Behind a balancer its PROXY header comes first, in clear.
    if (!c->awaitsProxyHeader)
        link->startTls();
    const quint64 id = c->id;
    Link::Events events;
    events.readable = [this, id] {
        if (Connection *c = m_connections.value(id))
            onReadable(c);
    };
    events.written = [this, id] {
        Connection *c = m_connections.value(id);
        if (!c)
            return;
        c->lastActivityMs = now();
        if (!c->busy() && !c->closing() && c->link->bytesToWrite() <= kWriteBacklog)
            onReadable(c);
    };
    events.closed = [this, id] {
        if (Connection *c = m_connections.value(id)) {
            // A call still running answers into the void; its connection goes now.
            drop(c);
        }
    };
    link->setEvents(std::move(events));
}

// Reads a balancer's header off the start of the connection; false while it is not whole, or
// when the connection was refused for it.
bool ServerLoop::takeProxyHeader(Connection *c)
{
    const ProxyHeader h = readProxyHeader(c->link->peek(kProxyHeaderPeek));
    if (h.status == ProxyHeader::Status::NeedMore)
        return false; // the frame deadline bounds the wait
    if (h.status == ProxyHeader::Status::Invalid) {
        qWarning("connection from %s refused: no valid PROXY header", qUtf8Printable(c->address));
        metrics::refused(metrics::Refusal::BadHeader);
        refuse(c, u"Geçersiz bağlantı başlığı"_s);
        return false;
    }
    c->link->skip(h.length);
    c->awaitsProxyHeader = false;
    c->lastActivityMs = now();
    if (!admit(c, h.address.isNull() ? c->address : h.address))
        return false;
    // On TLS the rest, already read or not, is the handshake; data comes once it is done.
    return !c->link->startTls();
}

void ServerLoop::onReadable(Connection *c)
{
    if (c->reading)
        return;
    if (!mayRead(c)) {
        c->link->setReading(false);
        return; // the rest waits until the answer is out
    }
    if (c->awaitsProxyHeader && !takeProxyHeader(c))
        return;
    c->reading = true;
    int answered = 0;
    bool drained = false; // the kernel had no more than the last read took
    bool ended = false;
    for (;;) {
        // Whole frames already read go first.
        const qsizetype before = c->decoder.buffered();
        if (before > 0)
            take(c);
        if (!mayRead(c))
            break;
        if (c->decoder.buffered() < before) {
            if (++answered >= kInlineBurst) {
                // Answered on the loop several times in a row: the others get their turn first.
                QMetaObject::invokeMethod(
                    this,
                    [this, id = c->id] {
                        if (Connection *c = m_connections.value(id))
                            onReadable(c);
                    },
                    Qt::QueuedConnection);
                break;
            }
            continue;
        }
        if (drained)
            break;
        const qint64 room = m_options.inFlightLimit - m_server.m_inFlight.load();
        if (room <= 0) {
            c->starved = true;
            hasStarved = true;
            m_server.m_starved = true;
            break;
        }
        const qint64 want = qMin(room, kReadChunk);
        const qint64 n = c->link->read(m_readBuffer.get(), want);
        if (n < 0) {
            ended = true;
            break;
        }
        if (n == 0)
            break;
        drained = n < want;
        const qint64 t = now();
        if (c->frameStartMs < 0)
            c->frameStartMs = t;
        c->decoder.append(QByteArrayView(m_readBuffer.get(), n));
        c->accounted += n;
        m_server.m_inFlight += n;
        c->lastActivityMs = t;
    }
    c->reading = false;
    if (ended) {
        // Its end is reported by the link; reading stops now.
        c->link->setReading(false);
        return;
    }
    c->link->setReading(mayRead(c));
}

bool ServerLoop::mayRead(const Connection *c) const
{
    return !m_server.m_stopping.load() && !c->closing() && !c->busy() && !c->starved &&
           c->link->bytesToWrite() <= kWriteBacklog;
}

void ServerLoop::take(Connection *c)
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
    c->frameStartMs = c->decoder.buffered() > 0 ? now() : -1;
    startCall(c, std::move(payload));
}

void ServerLoop::refuse(Connection *c, const QString &message)
{
    c->markClosing();
    m_server.m_inFlight -= c->accounted;
    c->accounted = 0;
    c->decoder = wire::FrameDecoder(0);
    c->link->write(failureFrame(message));
    c->link->close();
    m_server.resumeStarved(this);
}

void ServerLoop::sendBusy(Connection *c, qint64 held)
{
    metrics::refused(metrics::Refusal::Busy);
    c->accounted -= held;
    m_server.m_inFlight -= held;
    c->link->write(failureFrame(QString::fromUtf16(kBusy)));
    m_server.resumeStarved(this);
}

void ServerLoop::startCall(Connection *c, QByteArray payload)
{
    const qint64 held = payload.size() + 4;
    const quint64 id = c->id;
    std::optional<wire::Request> request;
    QString parseError;
    const bool parsed = payload.size() <= kInlineFrame;
    if (parsed) {
        request = wire::Request::fromJson(payload, &parseError);
        if (!request || Dispatcher::runsInline(*request, m_server.m_dialect)) {
            if (!c->claim())
                return;           // taken to give way: its loop closes it
            c->accounted -= held; // now counted against the call
            CallOutcome outcome = runCall(m_server.m_dispatcher, request, parseError, c->address);
            if (!outcome.wouldWait) {
                finishCall(id, outcome, held, false);
                return;
            }
            c->state = State::Idle;
            c->accounted += held;
        }
    }
    if (m_server.m_calls.load() >= m_options.workers + m_options.maxQueued) {
        sendBusy(c, held);
        return;
    }
    if (!c->claim())
        return;
    ++m_server.m_calls;
    c->accounted -= held; // now counted against the call
    const QString address = c->address;
    m_server.m_pool.start([this, id, address, held, parsed, request = std::move(request),
                           payload = std::move(payload)]() mutable {
        QString error;
        if (!parsed) {
            request = wire::Request::fromJson(Codec().payloadIn(std::move(payload)), &error);
            payload = {};
        }
        CallOutcome outcome = runCall(m_server.m_dispatcher, request, error, address);
        QMetaObject::invokeMethod(
            this,
            [this, id, outcome = std::move(outcome), held] { finishCall(id, outcome, held, true); },
            Qt::QueuedConnection);
    });
}

void ServerLoop::finishCall(quint64 id, const CallOutcome &outcome, qint64 held, bool pooled)
{
    if (pooled)
        --m_server.m_calls;
    m_server.m_inFlight -= held;
    Connection *c = m_connections.value(id);
    if (c && c->busy()) {
        c->state = State::Idle;
        c->trusted = c->trusted || outcome.authenticated;
        c->lastActivityMs = now();
        // Out at once; what the write reports is not acted on from inside it.
        const bool reading = c->reading;
        c->reading = true;
        c->link->write(outcome.reply);
        c->reading = reading;
        if (m_server.m_stopping.load()) {
            c->markClosing();
            c->link->close();
        } else if (pooled) {
            // The next frame, already read or still in the kernel.
            onReadable(c);
        }
        // Answered on the loop: the reading that made the call goes on.
    }
    m_server.resumeStarved(this);
}

void ServerLoop::resumeStarved()
{
    hasStarved = false;
    // By id: serving one may close and delete another (an address at its cap gives one up).
    const auto ids = m_connections.keys();
    for (quint64 id : ids) {
        Connection *c = m_connections.value(id);
        if (!c || !c->starved)
            continue;
        c->starved = false;
        onReadable(c);
    }
}

void ServerLoop::drop(Connection *c)
{
    m_connections.remove(c->id);
    m_server.forget(c);
    m_server.m_inFlight -= c->accounted;
    c->accounted = 0;
    c->link->setEvents({});
    c->link->abort();
    c->link->deleteLater();
    delete c;
    m_server.resumeStarved(this);
}

void ServerLoop::sweep()
{
    const qint64 t = now();
    QList<Connection *> late, idle, gone;
    for (Connection *c : std::as_const(m_connections)) {
        if (c->state.load() == State::Evicted) {
            gone.append(c);
        } else if (c->closing()) {
            if (!c->link->isOpen() || t - c->lastActivityMs > 2000)
                gone.append(c);
        } else if (c->busy()) {
            continue;
        } else if (c->frameStartMs >= 0 && t - c->frameStartMs > m_options.frameDeadlineMs) {
            late.append(c);
        } else if (t - c->lastActivityMs > m_options.idleTimeoutMs) {
            // Idle, or its answer has not moved for as long.
            idle.append(c);
        }
    }
    for (Connection *c : late) {
        metrics::refused(metrics::Refusal::Deadline);
        refuse(c, u"İstek %1 ms içinde tamamlanmadı"_s.arg(m_options.frameDeadlineMs));
        c->lastActivityMs = t;
    }
    for (Connection *c : idle)
        drop(c);
    for (Connection *c : gone)
        drop(c);
    // A pause for the in-flight budget that no release has ended yet.
    if (hasStarved.load() && m_server.m_inFlight.load() < m_options.inFlightLimit) {
        m_server.m_starved = false;
        resumeStarved();
    }
}

} // namespace korvan::service
