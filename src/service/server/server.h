#pragma once
// The order port. Connections are served by a few event loops (one per CPU core by default),
// each a thread with its own listening socket on the port (SO_REUSEPORT: the kernel spreads
// new connections over them) and the connections it accepted, read through events: a
// connection that has not sent a whole frame holds no thread. Plain connections are read and
// written on their descriptors, TLS ones through Qt's socket (link.h). A whole frame that needs no
// database, or only a short read (Dispatcher::runsInline), is answered on its loop at once;
// every other call goes to the bounded worker pool, and its answer is written back on the
// connection's loop. Any number of calls per connection.
//
// Limits against hostile callers, shared by all loops: a whole frame must arrive within a
// short deadline, a frame before the first authenticated call is small, the bytes of requests
// held in memory are bounded in all, and idle connections are bounded per address and in all
// (the longest idle one gives way, whichever loop holds it).

#include "server/dispatcher.h"
#include "server/tlsconfig.h"
#include "store/store.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace korvan::service {

struct ServerOptions
{
    quint16 port = 9090;
    QString bindAddress = QStringLiteral("127.0.0.1");
    int loops = 0; // event loops serving connections; 0: one per CPU core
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

class ServerLoop;

class Server : public QObject
{
    Q_OBJECT
public:
    explicit Server(ServerOptions options, QObject *parent = nullptr);
    ~Server() override;
    bool start(QString *error);
    // Reads the certificate files again: connections made from now on use them, those open
    // keep theirs. On failure the certificate in use stays.
    bool reloadTls(QString *error);
    bool usesTls() const { return m_tlsEnabled; }
    const Dispatcher &dispatcher() const { return m_dispatcher; }
    const ServerOptions &options() const { return m_options; }
    quint16 serverPort() const { return m_port; }
    int loopCount() const { return int(m_loops.size()); }
    // Stops accepting and reading in every loop: idle connections close now, each call in
    // progress is answered and its connection closed after the answer.
    void beginStop();
    int callsInProgress() const { return m_calls.load(); }
    qsizetype openConnections() const { return m_open.load(); }

private:
    friend class ServerLoop;
    struct Connection;

    std::optional<QSslConfiguration> tlsConfiguration() const;
    // With m_registryMutex held: takes the longest idle connection (of address, or of all)
    // out of the counts and marks it for its loop to close; nullptr when none can go.
    Connection *evictLocked(const QString &address);
    void forgetLocked(Connection *c);
    void forget(Connection *c);
    void resumeStarved(ServerLoop *current);
    void trimMemory();

    ServerOptions m_options;
    bool m_tlsEnabled = false;
    mutable QMutex m_tlsMutex;
    std::optional<QSslConfiguration> m_tls;
    Dispatcher m_dispatcher;
    QThreadPool m_pool;
    QElapsedTimer m_clock;
    quint16 m_port = 0;
    Dialect m_dialect = Dialect::Sqlite;
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::vector<std::unique_ptr<ServerLoop>> m_loops;

    // Every open connection of every loop, for the caps; guarded by m_registryMutex, as are
    // each connection's address and counted flag.
    QMutex m_registryMutex;
    QHash<quint64, Connection *> m_registry;
    QHash<QString, int> m_perAddress;
    qint64 m_acceptedSinceTrim = 0; // connections accepted since free memory went back
    qsizetype m_openPeak = 0;       // most connections open at once since then

    std::atomic<qsizetype> m_open{0};
    std::atomic<quint64> m_nextId{0};
    std::atomic<qint64> m_inFlight{0}; // request bytes buffered or in a call
    std::atomic<int> m_calls{0};       // calls handed to the pool and not yet answered
    std::atomic<bool> m_starved{false};
    std::atomic<bool> m_stopping{false};
    QTimer m_trimTimer;
    qint64 m_lastTrimMs = 0;
};

} // namespace korvan::service
