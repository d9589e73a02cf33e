/*
 * Forwards TCP connections from a loopback port to a local service with a simulated bandwidth and
 * delay. The constructor listens on a kernel-chosen loopback port and starts acceptLoop, which
 * connects each client to targetPort and builds a Link holding both sockets and two Pipes, one per
 * direction. Each Pipe has a reader thread that stamps chunks with the time they would leave the
 * line and a writer thread that sends them at that time. Nothing is dropped and the queue has no
 * bound.
 */
#include "shapingproxy.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvan::bench {

namespace {

using Clock = std::chrono::steady_clock;

// One direction of a connection: a reader takes bytes as they come and stamps each chunk
// with the moment its last byte has crossed the line; a writer hands it on at that moment.
class Pipe
{
public:
    // notBefore is the earliest moment the line may start sending in this direction.
    Pipe(int from, int to, double bytesPerNs, qint64 oneWayNs, Clock::time_point notBefore)
        : m_from(from), m_to(to), m_bytesPerNs(bytesPerNs), m_oneWayNs(oneWayNs),
          m_lineFree(notBefore)
    {
        m_reader = std::thread([this] { read(); });
        m_writer = std::thread([this] { write(); });
    }
    // Returns only after both threads end: the reader at end of input, the writer after draining
    // the queue or a failed send.
    ~Pipe()
    {
        m_reader.join();
        m_writer.join();
    }

private:
    struct Chunk
    {
        QByteArray bytes;
        Clock::time_point due;
    };

    void read()
    {
        QByteArray buf(16384, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(m_from, buf.data(), size_t(buf.size()));
            const Clock::time_point now = Clock::now();
            std::lock_guard lock(m_mutex);
            if (n <= 0) {
                m_ended = true;
                m_wake.notify_all();
                return;
            }
            // The line sends one chunk after the other at its bandwidth.
            const auto start = std::max(now, m_lineFree);
            // At 20e6 bit/s m_bytesPerNs is 0.0025, so a full 16384-byte read holds the line for
            // 6,553,600 ns.
            m_lineFree = start + std::chrono::nanoseconds(qint64(double(n) / m_bytesPerNs));
            m_chunks.push_back({QByteArray(buf.constData(), n),
                                m_lineFree + std::chrono::nanoseconds(m_oneWayNs)});
            m_wake.notify_all();
        }
    }

    void write()
    {
        for (;;) {
            Chunk c;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_chunks.empty() || m_ended; });
                // Chunks still queued when the reader ends are sent first; only then is the
                // half-close passed on.
                if (m_chunks.empty()) {
                    ::shutdown(m_to, SHUT_WR);
                    return;
                }
                c = std::move(m_chunks.front());
                m_chunks.pop_front();
            }
            // Sleeping outside the lock lets the reader keep queueing.
            std::this_thread::sleep_until(c.due);
            qsizetype off = 0;
            while (off < c.bytes.size()) {
                const ssize_t n = ::send(m_to, c.bytes.constData() + off,
                                         size_t(c.bytes.size() - off), MSG_NOSIGNAL);
                // Shutting down the source for reading makes the reader's read return and end.
                if (n <= 0) {
                    ::shutdown(m_from, SHUT_RD);
                    return;
                }
                off += n;
            }
        }
    }

    int m_from, m_to;
    double m_bytesPerNs;
    qint64 m_oneWayNs;
    // Read and advanced only by the reader, under the lock.
    Clock::time_point m_lineFree;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Chunk> m_chunks;
    bool m_ended = false;
    std::thread m_reader, m_writer;
};

int loopbackSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

struct ShapingProxy::Link
{
    int client = -1, service = -1;
    std::unique_ptr<Pipe> up, down;
    // Shutting down both sockets first unblocks the pipes' reads and sends, so the joins in the
    // Pipe destructors return.
    ~Link()
    {
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(service, SHUT_RDWR);
        up.reset();
        down.reset();
        ::close(client);
        ::close(service);
    }
};

ShapingProxy::ShapingProxy(quint16 targetPort, double bitsPerSecond, double roundTripMs)
    : m_target(targetPort), m_bytesPerNs(bitsPerSecond / 8.0 / 1e9),
      m_oneWayNs(qint64(roundTripMs * 1e6 / 2))
{
    m_listen = loopbackSocket();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 64);
    // Port zero in the zeroed address lets the kernel choose; getsockname reads the choice back.
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

ShapingProxy::~ShapingProxy()
{
    // Shutting down the listening socket makes the blocked accept fail so acceptLoop returns;
    // links are destroyed only after that join, so none is added meanwhile.
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listen);
    std::lock_guard lock(m_mutex);
    m_links.clear();
}

void ShapingProxy::acceptLoop()
{
    while (!m_stop) {
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        // Taken at accept so both directions' schedules start from the connection's arrival.
        const Clock::time_point accepted = Clock::now();
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int service = loopbackSocket();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_target);
        // A service that refuses the connection just gets the client's socket closed.
        if (::connect(service, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(service);
            ::close(client);
            continue;
        }
        ++m_connections;
        auto link = std::make_unique<Link>();
        link->client = client;
        link->service = service;
        // The handshake: the client's first bytes leave one round trip after it connected.
        const auto handshake = accepted + std::chrono::nanoseconds(2 * m_oneWayNs);
        link->up = std::make_unique<Pipe>(client, service, m_bytesPerNs, m_oneWayNs, handshake);
        // Replies may leave at once; the handshake delay falls only on the client's first bytes.
        link->down = std::make_unique<Pipe>(service, client, m_bytesPerNs, m_oneWayNs, accepted);
        std::lock_guard lock(m_mutex);
        m_links.push_back(std::move(link));
    }
}

} // namespace korvan::bench
