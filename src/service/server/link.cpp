#include "server/link.h"

#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvan::service {

namespace {

// What a closing connection reads and throws away (a refused caller's unread request), so that
// the close ends with a FIN after the refusal rather than a reset that could destroy it.
constexpr qint64 kDiscardOnClose = 64 * 1024;

} // namespace

void Link::reportClosed()
{
    // Later, never from inside a call on the link: the owner may delete it in response.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_events.closed)
                m_events.closed();
        },
        Qt::QueuedConnection);
}

PlainLink::PlainLink(int fd, QObject *parent) : Link(parent), m_fd(fd)
{
    // The listener hands over descriptors as accept() made them, blocking: a read with nothing
    // there, or an answer larger than the socket's buffer, would stop the whole loop.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] {
        if (m_events.readable)
            m_events.readable();
    });
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { onWritable(); });
}

PlainLink::~PlainLink()
{
    abort();
}

QHostAddress PlainLink::peerAddress() const
{
    sockaddr_storage sa{};
    socklen_t len = sizeof(sa);
    if (m_fd < 0 || ::getpeername(m_fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&sa));
}

qint64 PlainLink::read(char *buf, qint64 max)
{
    if (m_fd < 0 || m_closeWhenWritten)
        return -1;
    if (!m_in.isEmpty()) {
        const qint64 n = qMin<qint64>(max, m_in.size());
        memcpy(buf, m_in.constData(), size_t(n));
        m_in.remove(0, n);
        return n;
    }
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, size_t(max));
        if (n > 0)
            return n;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        fail();
        return -1;
    }
}

QByteArray PlainLink::peek(qint64 max)
{
    // Taken out of the kernel (the notifier would report them again and again) and kept for
    // the next reads.
    if (m_fd >= 0 && m_in.size() < max) {
        const qsizetype had = m_in.size();
        m_in.resize(max);
        const ssize_t n = ::read(m_fd, m_in.data() + had, size_t(max - had));
        m_in.truncate(had + qMax<ssize_t>(n, 0));
        if (n == 0)
            fail();
    }
    return m_in.left(max);
}

void PlainLink::skip(qint64 n)
{
    const qint64 kept = qMin<qint64>(n, m_in.size());
    m_in.remove(0, kept);
    n -= kept;
    char scratch[1024];
    while (n > 0 && m_fd >= 0) {
        const ssize_t k = ::read(m_fd, scratch, size_t(qMin<qint64>(n, sizeof(scratch))));
        if (k <= 0)
            return;
        n -= k;
    }
}

qsizetype PlainLink::sendFrom(const QByteArray &bytes, qsizetype from)
{
    while (from < bytes.size()) {
        const ssize_t n =
            ::send(m_fd, bytes.constData() + from, size_t(bytes.size() - from), MSG_NOSIGNAL);
        if (n > 0) {
            from += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            fail();
            return -1;
        }
    }
    return from;
}

void PlainLink::write(const QByteArray &bytes)
{
    if (m_fd < 0 || bytes.isEmpty())
        return;
    if (bytesToWrite() > 0) {
        m_out.append(bytes);
        return;
    }
    const qsizetype done = sendFrom(bytes, 0);
    if (done < 0 || done == bytes.size())
        return;
    // The rest waits for room; the answer is shared, not copied.
    m_out = bytes;
    m_sent = done;
    m_writeNotifier->setEnabled(true);
}

void PlainLink::onWritable()
{
    if (m_fd < 0)
        return;
    const qsizetype sent = sendFrom(m_out, m_sent);
    if (sent < 0)
        return;
    m_sent = sent;
    if (bytesToWrite() == 0) {
        m_out = QByteArray();
        m_sent = 0;
        m_writeNotifier->setEnabled(false);
        if (m_closeWhenWritten) {
            finish();
            return;
        }
    } else if (m_sent >= 64 * 1024 && m_sent * 2 >= m_out.size()) {
        // What went out is not kept while a slow reader takes the rest.
        m_out.remove(0, m_sent);
        m_sent = 0;
    }
    if (m_events.written)
        m_events.written();
}

void PlainLink::setReading(bool on)
{
    if (m_fd >= 0 && !m_closeWhenWritten && m_readNotifier->isEnabled() != on)
        m_readNotifier->setEnabled(on);
}

void PlainLink::close()
{
    if (m_fd < 0 || m_closeWhenWritten)
        return;
    m_closeWhenWritten = true;
    m_readNotifier->setEnabled(false);
    if (bytesToWrite() == 0)
        finish();
}

void PlainLink::finish()
{
    // Bytes the caller sent and nobody read are taken first (a few, not a flood).
    char scratch[4096];
    for (qint64 taken = 0; taken < kDiscardOnClose;) {
        const ssize_t n = ::recv(m_fd, scratch, sizeof(scratch), MSG_DONTWAIT);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            break;
        taken += qMax<ssize_t>(n, 0);
    }
    abort();
    reportClosed();
}

void PlainLink::fail()
{
    abort();
    reportClosed();
}

void PlainLink::abort()
{
    if (m_fd < 0)
        return;
    // Off before the descriptor goes; deleted later, as this may run inside their signal.
    for (QSocketNotifier *n : {m_readNotifier, m_writeNotifier}) {
        n->setEnabled(false);
        n->deleteLater();
    }
    m_readNotifier = m_writeNotifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    m_out = QByteArray();
    m_sent = 0;
}

SocketLink::SocketLink(QTcpSocket *socket, QObject *parent) : Link(parent), m_socket(socket)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        if (m_events.readable)
            m_events.readable();
    });
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_events.written)
            m_events.written();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_ended) {
            m_ended = true;
            reportClosed();
        }
    });
}

SocketLink::~SocketLink()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

QHostAddress SocketLink::peerAddress() const
{
    return m_socket->peerAddress();
}

qint64 SocketLink::read(char *buf, qint64 max)
{
    const qint64 n = m_socket->read(buf, max);
    if (n > 0)
        return n;
    return m_socket->state() == QAbstractSocket::ConnectedState ? 0 : -1;
}

QByteArray SocketLink::peek(qint64 max)
{
    return m_socket->peek(max);
}

void SocketLink::skip(qint64 n)
{
    m_socket->skip(n);
}

void SocketLink::write(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

qint64 SocketLink::bytesToWrite() const
{
    return m_socket->bytesToWrite();
}

void SocketLink::close()
{
    m_socket->disconnectFromHost();
}

void SocketLink::abort()
{
    m_socket->disconnect(this);
    m_socket->abort();
    m_ended = true;
}

bool SocketLink::isOpen() const
{
    return m_socket->state() != QAbstractSocket::UnconnectedState;
}

bool SocketLink::startTls()
{
    auto *ssl = qobject_cast<QSslSocket *>(m_socket);
    if (!ssl)
        return false;
    ssl->startServerEncryption();
    return true;
}

bool SocketLink::isTls() const
{
    return qobject_cast<QSslSocket *>(m_socket) != nullptr;
}

} // namespace korvan::service
