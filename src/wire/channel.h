#pragma once
// A blocking connection to the order service: open, one or more calls, close.
// Works on any thread without an event loop; every wait has a time-out.

#include "frame.h"
#include "message.h"
#include "tlstrust.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QSslSocket;
class QTcpSocket;

namespace korvan::wire {

struct Endpoint
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 9090;
    bool tls = false;
    // With tls: the service's certificate is verified against the system's authorities, or
    // against the authorities of caFile (PEM) alone, or, with pin ("sha256:" and the hex SHA-256
    // of the certificate, colons allowed), is that very certificate (a self-signed one).
    QString caFile;
    QString pin;
    int connectTimeoutMs = 3000;
    int readTimeoutMs = 60000;
    qint64 frameLimit = kDefaultFrameLimit;
    // Ask for compressed responses (large ones are then sent zlib-compressed).
    bool compress = false;
    // A connection idle for longer is not used again (the service closes one idle for 60 s);
    // 0: a connection is never used for a second call.
    int reuseIdleMs = 30000;
};

class Channel
{
public:
    explicit Channel(Endpoint endpoint = {});
    ~Channel();
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    const Endpoint &endpoint() const { return m_endpoint; }
    void setEndpoint(const Endpoint &e) { m_endpoint = e; }

    void open(); // throws TransportError
    bool isOpen() const;
    void close();

    // Whether the open connection can carry another call: no stream left unread, nothing
    // received that was not asked for, not idle for longer than reuseIdleMs, and not closed by
    // the other side (the socket is checked without blocking). Writes nothing.
    bool isReusable() const;
    // A kept connection changes threads: the using thread lets go of it, the next one takes it.
    void releaseThread();
    void takeThread();

    // Sends one request and reads its response frame. When the response
    // announces a stream, its bytes are left for readStreamChunk(); the next
    // exchange discards what was not read.
    Response exchange(const Request &request); // throws TransportError

    // A table opening a response is read straight from the text into CallOutcome::firstTable
    // (the result's first value is then null): for callers that take tables from there.
    void setDirectTables(bool on) { m_directTables = on; }

    // Up to max bytes of the pending stream; an empty result at its end.
    QByteArray readStreamChunk(qint64 max = 1024);
    qint64 streamRemaining() const { return m_streamLeft; }
    // Bytes read from the connection since it was opened (frames and streams, as on the wire).
    qint64 bytesReceived() const { return m_received; }

private:
    void openTls();
    bool fill(); // reads more bytes into the decoder; false on time-out or close
    void discardStream();

    Endpoint m_endpoint;
    std::unique_ptr<QTcpSocket> m_socket;
    FrameDecoder m_decoder;
    qint64 m_streamLeft = 0;
    qint64 m_received = 0;
    bool m_directTables = false;
    QElapsedTimer m_idle; // since the end of the last exchange (or the open)
};

// The outcome of one catalogue-checked call.
struct CallOutcome
{
    QJsonArray values; // outputs in declaration order, then the return value
    QString auth;      // token from a successful login
    qint64 stream = -1;
    std::optional<Table> firstTable; // see Response::firstTable
};

struct MethodDef;

// Builds the request for def from the inputs, exchanges it on an open channel
// and checks the response's shape. Throws RemoteError with the service's text
// or TransportError.
// computer: the computer identifier the token was issued to.
CallOutcome invoke(Channel &channel, const MethodDef &def, const QJsonArray &inputs,
                   const QString &auth = {}, const std::optional<Login> &login = std::nullopt,
                   const QString &computer = {});

// Reads a pending stream in 1024-byte chunks, reporting progress; returns the
// bytes only when their count equals the announced size, otherwise empty.
QByteArray readAnnouncedStream(Channel &channel, qint64 announced,
                               const std::function<void(qint64, qint64)> &progress = {});

} // namespace korvan::wire
