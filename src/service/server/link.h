#pragma once
// The bytes of one connection of the order port, below the frames. A plain connection is read
// and written straight on its descriptor: one read takes what the kernel holds (up to what is
// asked), an answer goes out in one write, and only what the kernel cannot take at once waits
// for the socket to become writable. A TLS connection goes through Qt's socket. The frames,
// limits and calls above are the same for both (ServerLoop).

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;
class QSslSocket;
class QTcpSocket;

namespace korvan::service {

class Link : public QObject
{
public:
    struct Events
    {
        std::function<void()> readable; // bytes (or the end) to read
        std::function<void()> written;  // queued bytes went out
        std::function<void()> closed;   // the connection has ended; always reported later
    };

    using QObject::QObject;
    void setEvents(Events events) { m_events = std::move(events); }

    virtual QHostAddress peerAddress() const = 0;
    // Reads up to max bytes into buf: the count, 0 when none are there now, -1 at the end of
    // the connection (closed by the peer or failed).
    virtual qint64 read(char *buf, qint64 max) = 0;
    // Up to max bytes not yet read, left for the next read.
    virtual QByteArray peek(qint64 max) = 0;
    virtual void skip(qint64 n) = 0;
    // Sends as much as the connection takes now and queues the rest.
    virtual void write(const QByteArray &bytes) = 0;
    virtual qint64 bytesToWrite() const = 0;
    // Whether readable() is wanted: while not, unread bytes wait in the kernel.
    virtual void setReading(bool on) { Q_UNUSED(on); }
    // Ends the connection once the queued bytes are out.
    virtual void close() = 0;
    // Ends it now.
    virtual void abort() = 0;
    virtual bool isOpen() const = 0;
    // Begins the server's TLS handshake (after a balancer's header); false on a plain link.
    virtual bool startTls() { return false; }
    virtual bool isTls() const { return false; }

protected:
    void reportClosed();
    Events m_events;
};

// A plain TCP connection on its non-blocking descriptor, watched by the loop's notifiers.
class PlainLink final : public Link
{
public:
    // Takes the descriptor; false from isOpen() when it cannot be watched.
    PlainLink(int fd, QObject *parent);
    ~PlainLink() override;

    QHostAddress peerAddress() const override;
    qint64 read(char *buf, qint64 max) override;
    QByteArray peek(qint64 max) override;
    void skip(qint64 n) override;
    void write(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override { return m_out.size() - m_sent; }
    void setReading(bool on) override;
    void close() override;
    void abort() override;
    bool isOpen() const override { return m_fd >= 0; }

private:
    // Sends bytes from the offset on while the kernel takes them: the offset reached, or -1
    // when the connection failed (and was ended).
    qsizetype sendFrom(const QByteArray &bytes, qsizetype from);
    void onWritable();
    void finish();
    void fail();

    int m_fd = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_in;  // read ahead by peek()
    QByteArray m_out; // what the kernel did not take yet, from m_sent on
    qsizetype m_sent = 0;
    bool m_closeWhenWritten = false;
};

// A connection through Qt's socket: TLS (QSslSocket), with its handshake and records.
class SocketLink final : public Link
{
public:
    // Takes the socket, whose descriptor is already set.
    SocketLink(QTcpSocket *socket, QObject *parent);
    ~SocketLink() override;

    QHostAddress peerAddress() const override;
    qint64 read(char *buf, qint64 max) override;
    QByteArray peek(qint64 max) override;
    void skip(qint64 n) override;
    void write(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override;
    void close() override;
    void abort() override;
    bool isOpen() const override;
    bool startTls() override;
    bool isTls() const override;

private:
    QTcpSocket *m_socket;
    bool m_ended = false;
};

} // namespace korvan::service
