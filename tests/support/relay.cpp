/*
 * Relay binds a listener on a loopback port the system picks and runs run() on its own thread;
 * each accepted caller gets a thread in relay(), which connects to the target and moves bytes both
 * ways. Requests pass as they come, or, when `from` is set, only as whole frames through
 * passRequests(). Answers pass on all but their last heldBack bytes, and a quiet spell with bytes
 * still held ends the connection.
 */
#include "relay.h"

#include "frame.h"

#include <QByteArray>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvan::test {

namespace {

// Silence on both sockets this long cuts a connection that is holding bytes back; it is also how
// often relay() checks m_stop.
constexpr int kQuietMs = 300;

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// send may take only part of the bytes, so it loops; MSG_NOSIGNAL turns a closed peer into an
// error return rather than SIGPIPE, and any error or zero gives false.
bool writeAll(int fd, const char *p, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= w;
    }
    return true;
}

} // namespace

Relay::Relay(quint16 targetPort, RelayOptions options)
    : m_target(targetPort), m_options(std::move(options))
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Port 0 lets the system choose a free port, which getsockname reads back for port().
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 16);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

Relay::~Relay()
{
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    m_thread.join();
    for (std::thread &t : m_relays)
        t.join();
}

void Relay::run()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        // The 100 ms timeout makes the loop check m_stop at least that often.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        ++m_connections;
        const std::lock_guard l(m_mutex);
        m_relays.emplace_back([this, client] {
            relay(client);
            ::close(client);
        });
    }
}

// Sends the whole request frames of pending, each with `from` replaced; the rest waits.
bool Relay::passRequests(QByteArray &pending, int service)
{
    while (pending.size() >= 4) {
        // A frame is a four-byte big-endian length and that many bytes: with length 10, 14 bytes
        // must be pending, and a shorter tail waits for the next read.
        const qsizetype whole = 4 + qFromBigEndian<quint32>(pending.constData());
        if (pending.size() < whole)
            break;
        QByteArray frame = pending.left(whole);
        pending.remove(0, whole);
        // A large request comes packed: it is read, and sent on unpacked when changed.
        std::optional<QByteArray> json =
            wire::decodePayload(frame.mid(4), wire::kDefaultFrameLimit);
        // Frames that do not decode, or do not contain `from`, go on unchanged.
        if (json && json->contains(m_options.from)) {
            frame = wire::encodeFrame(json->replace(m_options.from, m_options.to));
            ++m_rewritten;
        }
        if (!writeAll(service, frame.constData(), frame.size()))
            return false;
    }
    return true;
}

void Relay::relay(int client)
{
    const int service = connectTo(m_target);
    if (service < 0)
        return;
    QByteArray held, requests;
    char buf[16384];
    for (;;) {
        pollfd p[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
        const int n = ::poll(p, 2, kQuietMs);
        if (m_stop || n < 0)
            break;
        // With nothing held, silence just means no answer yet; with bytes held, the service is
        // taken to be done and the held tail is dropped.
        if (n == 0) {
            if (!held.isEmpty())
                break; // the service has said all it will: the rest never arrives
            continue;
        }
        if (p[0].revents) {
            const ssize_t r = ::recv(client, buf, sizeof buf, 0);
            if (r <= 0)
                break;
            if (m_options.from.isEmpty()) {
                if (!writeAll(service, buf, r))
                    break;
            } else {
                requests.append(buf, r);
                if (!passRequests(requests, service))
                    break;
            }
        }
        if (p[1].revents) {
            const ssize_t r = ::recv(service, buf, sizeof buf, 0);
            if (r <= 0)
                break;
            held.append(buf, r);
            // With heldBack 64 and 100 bytes held, 36 are written and 64 kept; a heldBack of 0
            // passes everything at once.
            const qsizetype pass = held.size() - m_options.heldBack;
            if (pass > 0) {
                if (!writeAll(client, held.constData(), pass))
                    break;
                held.remove(0, pass);
            }
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(service);
}

} // namespace korvan::test
