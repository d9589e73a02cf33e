#pragma once
// Shared pieces of the benchmark programs: a korvan-service process of their
// own, a demo login, and latency statistics.

#include "channel.h"

#include <QCommandLineParser>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QTextStream>

#include <functional>
#include <memory>

namespace korvan::bench {

// Latency figures in microseconds.
struct Stats
{
    int count = 0;
    double mean = 0, min = 0, p50 = 0, p90 = 0, p99 = 0, max = 0;
};
Stats summarize(QList<double> samplesUs);
QString formatUs(double us);
// "p50 … p90 … p99 … (n)" on one line.
QString describe(const Stats &s);
// The same in milliseconds with one decimal, without the mean: the figures of the client benches.
QString formatMs(double us);
QString describeMs(const Stats &s);

// Calls by method from many threads: their latencies, failures and the first error of each
// kind.
class CallLog
{
public:
    void add(const QString &method, qint64 micros, bool ok, const QString &error);
    int calls() const;
    int failed() const;
    // A line per method (p50, p90, p99, max), then the failures by method and error.
    void print(QTextStream &to, const QString &indent = QStringLiteral("  ")) const;
    QList<double> all() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, QList<double>> m_samples;
    QHash<QString, int> m_failures; // "method: error"
    int m_failed = 0;
};

// The bench's report on standard output, UTF-8.
QTextStream &out();

// The korvan-service binary: --service, else $KORVAN_SERVICE_BIN, else the one built beside the
// bench.
QString serviceBinary(const QString &fromCommandLine);
quint16 freePort();
// $XDG_CACHE_HOME/korvan-bench, else ~/.cache/korvan-bench.
QString defaultCacheDir();

// Seeds a new SQLite file with the given number of items. The file appears
// only when seeding has finished, so an interrupted run leaves no half file.
// A postgresql:// URL names an empty database that is seeded in place.
// extraSeedArgs go to the seed command as they are (e.g. --long-history).
bool seedDatabase(const QString &binary, const QString &path, int items, QString *error,
                  const QStringList &extraSeedArgs = {});
// The database a bench runs on: dbOption when given, else cacheName in cacheDir, seeded with
// seedDatabase first when missing (announced with `what`, e.g. "1000 items"). Empty, with the
// reason in *error, when seeding failed.
QString cachedDatabase(const QString &binary, const QString &dbOption, const QString &cacheDir,
                       const QString &cacheName, const QString &what, int items, QString *error,
                       const QStringList &extraSeedArgs = {});

class ServiceProcess
{
public:
    ServiceProcess(QString binary, QString db, QStringList extraArgs = {});
    ~ServiceProcess();
    bool start(QString *error);
    void stop();
    void kill(); // at once, no clean shutdown
    // Before start(): the service runs in the network namespace at nsPath (/run/netns/...) and
    // listens on host there; the benchmark reaches it from where it runs.
    void setNetwork(const QString &nsPath, const QString &host);
    quint16 port() const { return m_port; }
    wire::Endpoint endpoint() const;

private:
    QString m_binary;
    QString m_db;
    QStringList m_extra;
    QString m_netns;
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

// Starts service; false, with the reason written to out(), when it did not start.
bool startService(ServiceProcess &service);

// A bench's database and the service running on it.
struct BenchService
{
    QString db;
    std::unique_ptr<ServiceProcess> service; // null when seeding or starting failed
};
// The options --service, --db and --cache of p to cachedDatabase, then a service started on
// the database; a failure of either is written to out().
BenchService startOnCachedDatabase(const QCommandLineParser &p, const QString &cacheName,
                                   const QString &what, int items,
                                   const QStringList &extraSeedArgs = {},
                                   const std::function<void(ServiceProcess &)> &prepare = {});
// The same for a database of the seed's stock items alone: "items-N.db". prepare, when given,
// sees the service before it starts.
BenchService startOnCachedItems(const QCommandLineParser &p, int items,
                                const std::function<void(ServiceProcess &)> &prepare = {});

// The client benches draw offscreen unless QT_QPA_PLATFORM names a platform; before the
// application object.
void offscreenByDefault();

struct Session
{
    QString token;
    QJsonObject record; // the TSonucBilgisi of the login
    QString computer;   // the computer identifier the token was issued to
};
// Logs in with BuyukGetir; throws wire::RemoteError when the login is refused.
Session login(const wire::Endpoint &endpoint, const QString &computerId, const QString &user,
              const QString &password);

} // namespace korvan::bench
