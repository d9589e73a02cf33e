#pragma once
// The TCP listener: each connection is served by one worker of a bounded
// pool, any number of calls per connection, until the peer closes or idles.

#include "server/dispatcher.h"

#include <QTcpServer>
#include <QThreadPool>

namespace korvan::service {

struct ServerOptions
{
    quint16 port = 9090;
    QString bindAddress = QStringLiteral("127.0.0.1");
    int workers = 32;
    int maxQueued = 1024;
    qint64 frameLimit = 64LL * 1024 * 1024;
    int idleTimeoutMs = 60000;
};

class Server : public QTcpServer
{
    Q_OBJECT
public:
    explicit Server(ServerOptions options, QObject *parent = nullptr);
    ~Server() override;
    bool start(QString *error);
    const Dispatcher &dispatcher() const { return m_dispatcher; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    ServerOptions m_options;
    Dispatcher m_dispatcher;
    QThreadPool m_pool;
    std::atomic<int> m_active{0};
};

// Serves one connection on the calling thread (blocking). Exposed for tests.
void serveConnection(qintptr socketDescriptor, const Dispatcher &dispatcher,
                     const ServerOptions &options);

} // namespace korvan::service
