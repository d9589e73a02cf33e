#pragma once
// The operator's port, bound to loopback unless told otherwise: /healthz (200
// when the database is reachable and writable and the mail outbox keeps up,
// 503 with the failing checks otherwise) and /metrics (the Prometheus text
// format). Served by libmicrohttpd on a thread of its own, so a busy order port
// does not hide the answer.

#include <QString>

#include <functional>
#include <memory>

namespace korvan::service {

struct AdminOptions
{
    QString bindAddress = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    // With a mail server configured, a message waiting longer than this makes /healthz 503.
    int outboxAlarmSeconds = 3600;
};

struct HealthResult
{
    bool ok = true;
    QString detail;
};

class AdminHost
{
public:
    explicit AdminHost(AdminOptions options);
    ~AdminHost();
    bool start(QString *error);
    quint16 port() const;

    // One more check for /healthz (a certificate's expiry, say); it runs on the admin thread
    // at every request.
    void addHealthCheck(const QString &name, std::function<HealthResult()> check);

    // The answers, for the HTTP front and for tests: status code and body.
    std::pair<int, QByteArray> health() const;
    QByteArray metricsText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace korvan::service
