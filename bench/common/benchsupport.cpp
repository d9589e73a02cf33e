/*
 * Implements the shared bench helpers: nearest-rank latency statistics and their one-line forms, a
 * mutex-guarded per-method call log, finding the service binary, seeding and caching databases,
 * and running the service as a child process. A bench usually goes through startOnCachedItems or
 * startOnCachedDatabase, which resolve the binary, return the cached database or seed it, then
 * construct a ServiceProcess, hand it to the optional prepare callback and start it.
 * ServiceProcess picks a fresh port on each start and polls it until the service accepts
 * connections; setNetwork must come before start, and destroying the object stops the process.
 * login opens its own channel and returns the token and record of BuyukGetir.
 */
#include "benchsupport.h"

#include "catalogue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace korvan::bench {

using namespace Qt::StringLiterals;

// The list is taken by value and sorted in place, so the caller's samples keep their order. An
// empty list gives an all-zero Stats with count 0.
Stats summarize(QList<double> v)
{
    Stats s;
    if (v.isEmpty())
        return s;
    std::sort(v.begin(), v.end());
    s.count = int(v.size());
    double sum = 0;
    for (double x : v)
        sum += x;
    s.mean = sum / v.size();
    s.min = v.first();
    s.max = v.last();
    // Nearest-rank percentiles.
    auto pct = [&v](double p) {
        // Nearest rank: with 20 samples p90 is ceil(18) = rank 18, index 17, and p99 is ceil(19.8)
        // = rank 20, the maximum. With 3 samples p50 is ceil(1.5) = rank 2, the middle one. The
        // clamp keeps the index inside the list whatever p is.
        const qsizetype rank = qsizetype(std::ceil(p / 100.0 * double(v.size())));
        return v[std::clamp<qsizetype>(rank - 1, 0, v.size() - 1)];
    };
    s.p50 = pct(50);
    s.p90 = pct(90);
    s.p99 = pct(99);
    return s;
}

QString formatUs(double us)
{
    // 12345 µs gives "12.3 ms" and 1234 µs gives "1.23 ms", keeping about three significant
    // digits; below 1000 µs, 850 gives "850 µs".
    if (us >= 10000)
        return u"%1 ms"_s.arg(us / 1000.0, 0, 'f', 1);
    if (us >= 1000)
        return u"%1 ms"_s.arg(us / 1000.0, 0, 'f', 2);
    return u"%1 µs"_s.arg(us, 0, 'f', 0);
}

QString describe(const Stats &s)
{
    // The first arg call fills %1 to %5 at once, and the second fills the remaining %6 with the
    // count.
    return u"p50 %1  p90 %2  p99 %3  mean %4  max %5  (n=%6)"_s
        .arg(formatUs(s.p50), formatUs(s.p90), formatUs(s.p99), formatUs(s.mean), formatUs(s.max))
        .arg(s.count);
}

QString formatMs(double us)
{
    // Always milliseconds with one decimal, whatever the size: 12345 µs gives "12.3 ms" and 850 µs
    // gives "0.9 ms".
    return QString::number(us / 1000.0, 'f', 1) + u" ms"_s;
}

QString describeMs(const Stats &s)
{
    return u"p50 %1  p90 %2  p99 %3  max %4  (n=%5)"_s
        .arg(formatMs(s.p50), formatMs(s.p90), formatMs(s.p99), formatMs(s.max))
        .arg(s.count);
}

void CallLog::add(const QString &method, qint64 micros, bool ok, const QString &error)
{
    // Each call is recorded under the lock, so benches may call add from many worker threads at
    // once.
    QMutexLocker l(&m_mutex);
    // The latency is kept whether the call failed or not, so calls() counts failures as well.
    m_samples[method].append(double(micros));
    if (!ok) {
        ++m_failed;
        // Errors are keyed by their first 80 characters, so two messages that differ only later
        // share one count.
        ++m_failures[method + u": "_s + error.left(80)];
    }
}

int CallLog::calls() const
{
    QMutexLocker l(&m_mutex);
    int n = 0;
    // The total is the sum over every method's samples, failed calls included.
    for (const QList<double> &v : m_samples)
        n += int(v.size());
    return n;
}

int CallLog::failed() const
{
    QMutexLocker l(&m_mutex);
    return m_failed;
}

QList<double> CallLog::all() const
{
    QMutexLocker l(&m_mutex);
    QList<double> v;
    // Concatenated in hash order, so the result is unordered; summarize sorts it anyway.
    for (const QList<double> &m : m_samples)
        v += m;
    return v;
}

void CallLog::print(QTextStream &to, const QString &indent) const
{
    QMutexLocker l(&m_mutex);
    QStringList methods = m_samples.keys();
    // Methods are sorted so the report keeps the same order from run to run; the failure lines
    // below follow hash order.
    methods.sort();
    for (const QString &method : methods)
        to << indent << method.leftJustified(14) << " " << describeMs(summarize(m_samples[method]))
           << Qt::endl;
    for (auto it = m_failures.cbegin(); it != m_failures.cend(); ++it)
        to << indent << "failed " << it.value() << "x " << it.key() << Qt::endl;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    // The comma expression sets UTF-8 once, during the thread-safe initialisation of a
    // function-local static, before the first write.
    static const bool utf8 = (s.setEncoding(QStringConverter::Utf8), true);
    Q_UNUSED(utf8);
    return s;
}

QString serviceBinary(const QString &fromCommandLine)
{
    if (!fromCommandLine.isEmpty())
        return fromCommandLine;
    const QString env = qEnvironmentVariable("KORVAN_SERVICE_BIN");
    if (!env.isEmpty())
        return env;
    // KORVAN_SERVICE_BIN_DEFAULT is fixed at build time; when that file is absent, the bare name
    // is returned and QProcess looks it up on PATH.
    const QString built = QStringLiteral(KORVAN_SERVICE_BIN_DEFAULT);
    return QFileInfo::exists(built) ? built : u"korvan-service"_s;
}

quint16 freePort()
{
    QTcpServer s;
    // Port 0 lets the system choose one. The listener closes when s goes out of scope, so the port
    // is only released, not reserved, when it is returned. serverPort() gives 0 when listen
    // failed.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

namespace {

// Runs `binary seed --items N … --db target`; false with the output in *error when it fails.
bool runSeed(const QString &binary, const QString &target, int items,
             const QStringList &extraSeedArgs, QString *error)
{
    QProcess p;
    // Merged channels put the seed's stdout and stderr together, so readAll in the failure message
    // returns both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(binary, QStringList{u"seed"_s, u"--items"_s, QString::number(items)} + extraSeedArgs +
                        QStringList{u"--db"_s, target, u"--web-port"_s, u"0"_s});
    // Starting may take up to 10 s, but the seed itself is waited for without a time limit. A
    // crash or a non-zero exit code both count as failure.
    if (!p.waitForStarted(10000) || !p.waitForFinished(-1) ||
        p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error =
                u"seeding failed: %1 %2"_s.arg(p.errorString(), QString::fromUtf8(p.readAll()));
        return false;
    }
    return true;
}

} // namespace

bool seedDatabase(const QString &binary, const QString &path, int items, QString *error,
                  const QStringList &extraSeedArgs)
{
    // A PostgreSQL database is seeded in place (the seed is one transaction per table).
    if (path.startsWith(u"postgres"_s))
        return runSeed(binary, path, items, extraSeedArgs, error);
    // The SQLite seed is written under a temporary name. Leftovers of an interrupted earlier run,
    // the file and its WAL and SHM companions, are removed first.
    const QString tmp = path + u".seeding"_s;
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(tmp + suffix);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!runSeed(binary, tmp, items, extraSeedArgs, error))
        return false;
    // The seeding process has closed the file, so there is no WAL left to carry.
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s})
        QFile::remove(tmp + suffix);
    // QFile::rename does not overwrite an existing target, so the old file is removed before the
    // move.
    QFile::remove(path);
    if (!QFile::rename(tmp, path)) {
        if (error)
            *error = u"cannot move %1 to %2"_s.arg(tmp, path);
        return false;
    }
    return true;
}

QString cachedDatabase(const QString &binary, const QString &dbOption, const QString &cacheDir,
                       const QString &cacheName, const QString &what, int items, QString *error,
                       const QStringList &extraSeedArgs)
{
    if (!dbOption.isEmpty())
        return dbOption;
    // A cache hit is decided by the file's existence alone; its contents are not checked.
    // startOnCachedItems keeps databases of different sizes apart by putting the item count in the
    // name.
    const QString db = QDir(cacheDir).filePath(cacheName);
    if (QFileInfo::exists(db))
        return db;
    out() << "seeding " << what << " into " << db << " ..." << Qt::endl;
    if (!seedDatabase(binary, db, items, error, extraSeedArgs))
        return {};
    return db;
}

QString defaultCacheDir()
{
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    return QDir(xdg.isEmpty() ? QDir::home().filePath(u".cache"_s) : xdg)
        .filePath(u"korvan-bench"_s);
}

bool startService(ServiceProcess &service)
{
    QString error;
    if (service.start(&error))
        return true;
    out() << error << Qt::endl;
    return false;
}

BenchService startOnCachedDatabase(const QCommandLineParser &p, const QString &cacheName,
                                   const QString &what, int items, const QStringList &extraSeedArgs,
                                   const std::function<void(ServiceProcess &)> &prepare)
{
    const QString binary = serviceBinary(p.value(u"service"_s));
    BenchService run;
    QString error;
    run.db = cachedDatabase(binary, p.value(u"db"_s), p.value(u"cache"_s), cacheName, what, items,
                            &error, extraSeedArgs);
    if (run.db.isEmpty()) {
        out() << error << Qt::endl;
        return run;
    }
    // prepare runs between construction and start, which is the one point where setNetwork can
    // still take effect.
    auto service = std::make_unique<ServiceProcess>(binary, run.db);
    if (prepare)
        prepare(*service);
    if (startService(*service))
        run.service = std::move(service);
    return run;
}

BenchService startOnCachedItems(const QCommandLineParser &p, int items,
                                const std::function<void(ServiceProcess &)> &prepare)
{
    // 1000000 items gives "items-1000000.db", announced as "1000000 items", with no extra seed
    // arguments.
    return startOnCachedDatabase(p, u"items-%1.db"_s.arg(items), u"%1 items"_s.arg(items), items,
                                 {}, prepare);
}

void offscreenByDefault()
{
    // An empty variable is treated like an unset one, and both get the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

ServiceProcess::ServiceProcess(QString binary, QString db, QStringList extraArgs)
    : m_binary(std::move(binary)), m_db(std::move(db)), m_extra(std::move(extraArgs))
{
}

ServiceProcess::~ServiceProcess()
{
    // Stops the child gracefully, so the service never outlives this object.
    stop();
}

wire::Endpoint ServiceProcess::endpoint() const
{
    wire::Endpoint e;
    e.host = m_host;
    e.port = m_port;
    e.connectTimeoutMs = 5000;
    e.readTimeoutMs = 60000;
    return e;
}

bool ServiceProcess::start(QString *error)
{
    // A new port is picked on every start, so port() and endpoint() are only meaningful after
    // start().
    m_port = freePort();
    m_process = std::make_unique<QProcess>();
    // stderr goes straight to the bench's stderr; stdout stays captured, which is what readAll
    // returns in the error below.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The service ends with the benchmark, however the benchmark ends.
    const QByteArray netns = QFile::encodeName(m_netns);
    // The modifier runs in the child after the fork and before exec. PR_SET_PDEATHSIG makes the
    // kernel send SIGKILL to the service when its parent dies. netns is captured by value because
    // the lambda runs in the child.
    m_process->setChildProcessModifier([netns] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (netns.isEmpty())
            return;
        const int fd = ::open(netns.constData(), O_RDONLY | O_CLOEXEC);
        // If the namespace cannot be opened or entered, the child exits with 127 instead of
        // running the service in the wrong network.
        if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0)
            ::_exit(127);
    });
    QStringList args{u"serve"_s,      u"--db"_s, m_db, u"--port"_s, QString::number(m_port),
                     u"--web-port"_s, u"0"_s};
    // --bind is passed only for a host other than the default loopback address.
    if (m_host != u"127.0.0.1"_s)
        args += {u"--bind"_s, m_host};
    args += m_extra;
    m_process->start(m_binary, args);
    if (!m_process->waitForStarted(10000)) {
        if (error)
            *error = u"cannot start %1: %2"_s.arg(m_binary, m_process->errorString());
        return false;
    }
    // The service is ready once its port accepts a TCP connection. Polling lasts at most 60 s,
    // with 200 ms per attempt and 50 ms between attempts, and stops early if the process has
    // exited.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(m_host, m_port);
        if (s.waitForConnected(200))
            return true;
        if (m_process->state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    if (error)
        *error = u"the service did not come up on port %1: %2"_s.arg(m_port).arg(
            QString::fromUtf8(m_process->readAll()));
    return false;
}

void ServiceProcess::setNetwork(const QString &nsPath, const QString &host)
{
    m_netns = nsPath;
    m_host = host;
}

void ServiceProcess::stop()
{
    if (!m_process)
        return;
    // terminate() asks for a clean shutdown and allows 10 s for it; only then is the process
    // killed.
    m_process->terminate();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    // Resetting m_process makes a second stop() or kill() a no-op.
    m_process.reset();
}

void ServiceProcess::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}

Session login(const wire::Endpoint &endpoint, const QString &computerId, const QString &user,
              const QString &password)
{
    wire::Channel ch(endpoint);
    ch.open();
    // The computer identifier is the single argument and the credentials travel as the login. An
    // empty auth token counts as a refusal.
    const wire::CallOutcome r = wire::invoke(ch, *wire::findMethod(u"BuyukGetir"_s), {computerId},
                                             {}, wire::Login{user, password});
    if (r.auth.isEmpty())
        throw wire::RemoteError(u"login refused for %1 on %2"_s.arg(user, computerId));
    // The last returned value is taken as the login record; the channel is closed when ch goes out
    // of scope.
    return {r.auth, r.values.last().toObject(), computerId};
}

} // namespace korvan::bench
