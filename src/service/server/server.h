#pragma once
// The TCP listener. Connections are read on the listener's own thread, driven
// by events: a connection that has not sent a whole frame holds no worker.
// Only complete frames go to the bounded worker pool; each answer is written
// back on the listener's thread. Any number of calls per connection.
//
// Limits against hostile callers: a whole frame must arrive within a short
// deadline, a frame before the first authenticated call is small, the bytes
// of requests held in memory are bounded in all, and idle connections are
// bounded per address and in all (the longest idle one gives way).

#include "server/dispatcher.h"
#include "server/tlsconfig.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

class QTcpSocket;

namespace korvan::service {

struct ServerOptions
{
    quint16 port = 9090;
    QString bindAddress = QStringLiteral("127.0.0.1");
    int workers = 32;
    int maxQueued = 1024;                      // calls waiting for a worker
    qint64 frameLimit = 1024 * 1024;           // any request frame
    qint64 preAuthFrameLimit = 64 * 1024;      // before the connection's first authenticated call
    qint64 inFlightLimit = 64LL * 1024 * 1024; // request bytes held at once, all connections
    int frameDeadlineMs = 5000; // from a frame's first byte (or the connection) to its last
    int idleTimeoutMs = 60000;  // between calls
    int maxConnections = 8192;
    int maxPerAddress = 1024;
    // Load balancers whose connections open with a PROXY header naming the caller (required
    // from them), as subnets.
    QList<QPair<QHostAddress, int>> proxyFrom;
    // Empty: plain TCP. Otherwise every connection speaks TLS (after a balancer's PROXY header).
    TlsOptions tls;
};

class Server : public QTcpServer
{
    Q_OBJECT
public:
    explicit Server(ServerOptions options, QObject *parent = nullptr);
    ~Server() override;
    bool start(QString *error);
    // Reads the certificate files again: connections made from now on use them, those open
    // keep theirs. On failure the certificate in use stays.
    bool reloadTls(QString *error);
    bool usesTls() const { return m_tls.has_value(); }
    const Dispatcher &dispatcher() const { return m_dispatcher; }
    const ServerOptions &options() const { return m_options; }
    // Stops accepting and reading: idle connections close now, each call in progress is
    // answered and its connection closed after the answer.
    void beginStop();
    int callsInProgress() const { return m_calls; }
    qsizetype openConnections() const { return m_connections.size(); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Connection;
    void onReadable(Connection *c);
    bool takeProxyHeader(Connection *c);
    bool makeRoomFor(const QString &address);
    bool admit(Connection *c, const QString &address);
    void take(Connection *c);
    void refuse(Connection *c, const QString &message);
    void startCall(Connection *c, QByteArray payload);
    void finishCall(quint64 id, QByteArray reply, bool authenticated, qint64 held);
    void drop(Connection *c);
    void sweep();
    void resumeStarved();
    Connection *oldestIdle(const QString &address) const;

    ServerOptions m_options;
    std::optional<QSslConfiguration> m_tls;
    Dispatcher m_dispatcher;
    QThreadPool m_pool;
    QTimer m_sweeper;
    QElapsedTimer m_clock;
    QHash<quint64, Connection *> m_connections;
    QHash<QString, int> m_perAddress;
    quint64 m_nextId = 0;
    qint64 m_inFlight = 0; // request bytes buffered or in a call
    int m_calls = 0;       // calls handed to the pool and not yet answered
    bool m_starved = false;
    bool m_stopping = false;
    qint64 m_acceptedSinceTrim = 0; // connections accepted since free memory went back
    qint64 m_lastTrimMs = 0;
    qsizetype m_openPeak = 0; // most connections open at once since then
};

} // namespace korvan::service
