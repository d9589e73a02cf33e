#pragma once
// Starts a real korvan-service on a free loopback port with a fresh, seeded
// SQLite file in a temporary folder, for one test program.

#include "channel.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace korvan::test {

struct ServiceOptions
{
    int items = 300; // stock items to seed
    bool seed = true;
    bool web = true;       // also start the web host on its own free port
    QStringList extraArgs; // more arguments for "serve"
    QString dbUrl;         // another database (PostgreSQL); empty = a fresh SQLite file
};

class ServiceProcess
{
public:
    explicit ServiceProcess(ServiceOptions options = {});
    ~ServiceProcess();

    // Migrates, seeds and starts the service; false with a message on failure.
    bool start(QString *error = nullptr);
    void stop();
    // Kills the process at once (no clean shutdown) and starts it again on the same port and data.
    bool kill();
    bool restart(QString *error = nullptr);
    bool isRunning() const;
    qint64 pid() const;
    // Sends the signal (0: none) and waits up to ms for the process to end; its exit code, or
    // -1 when it did not end (or crashed).
    int signalAndWait(int signalNumber, int ms);

    quint16 port() const { return m_port; }
    quint16 webPort() const { return m_webPort; }
    QString dbUrl() const { return m_dbUrl; }
    QString dataDir() const { return m_dir.path(); }
    wire::Endpoint endpoint() const;

    // Runs "korvan-service <args>" against the same database; returns the exit code.
    int runTool(const QStringList &args, QString *output = nullptr) const;

    static QString serviceBinary();
    static quint16 freePort();

private:
    ServiceOptions m_options;
    QTemporaryDir m_dir;
    QString m_dbUrl;
    QString m_pgDatabase;
    quint16 m_port = 0;
    quint16 m_webPort = 0;
    std::unique_ptr<QProcess> m_process;
};

// One call with login on a fresh channel, for tests: returns the outcome or throws.
struct TestSession
{
    wire::Endpoint endpoint;
    QString token;
    QString computer;    // the computer identifier the token was issued to
    QJsonObject session; // the returned TSonucBilgisi as JSON

    // Logs in with BuyukGetir for the computer id and typed pair.
    static TestSession login(const wire::Endpoint &e, const QString &computerId,
                             const QString &user, const QString &password);
    wire::CallOutcome call(const QString &method, const QJsonArray &inputs) const;
};

} // namespace korvan::test
