/*
 * Runs the service binary as a child process for one test program. The constructor picks the
 * database: a given URL, a fresh PostgreSQL database when KORVAN_TEST_PG is set, or else a SQLite
 * file in the object's temporary folder. start() migrates or seeds that database through
 * runTool(), then calls restart(), which launches "serve" and polls the main port until it accepts
 * a connection. Ports are chosen on the first start() only and kept in members, so kill() followed
 * by restart() brings the service back on the same ports and data. stop(), kill() and a finished
 * signalAndWait() each drop the QProcess, after which isRunning() and pid() report no process.
 * TestSession logs in once and reuses the returned token, opening a fresh channel for every call.
 */
#include "serviceprocess.h"

#include "catalogue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace korvan::test {

using namespace Qt::StringLiterals;

// With KORVAN_TEST_PG set to a PostgreSQL server URL (postgresql://user@host:port), every
// service gets a database of its own there instead of a SQLite file.
static QString createPgDatabase(QString *name)
{
    // An empty variable means no PostgreSQL: the empty return makes the constructor fall back to
    // SQLite and leaves *name untouched.
    const QString base = qEnvironmentVariable("KORVAN_TEST_PG");
    if (base.isEmpty())
        return {};
    *name = u"korvan_test_%1_%2"_s.arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate());
    QProcess p;
    // psql connects to the server's default "postgres" database because the new one does not exist
    // yet. The name joins this program's pid and a random 32-bit number, so test programs sharing
    // one server get distinct databases.
    p.start(u"psql"_s, {base + u"/postgres"_s, u"-q"_s, u"-c"_s, u"CREATE DATABASE "_s + *name});
    // If psql fails or does not finish within 30 s, qFatal aborts the whole test program instead
    // of falling back to SQLite.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("cannot create test database: %s", p.readAllStandardError().constData());
    // The database name becomes the URL path, which openServiceDatabase() later reads back
    // (without the slash) as the database name.
    return base + u'/' + *name;
}

ServiceProcess::ServiceProcess(ServiceOptions options) : m_options(std::move(options))
{
    // An explicit dbUrl wins and leaves m_pgDatabase empty, so the destructor then drops no
    // database.
    if (!m_options.dbUrl.isEmpty())
        m_dbUrl = m_options.dbUrl;
    else if (const QString pg = createPgDatabase(&m_pgDatabase); !pg.isEmpty())
        m_dbUrl = pg;
    else
        m_dbUrl = m_dir.filePath(u"korvan.db"_s);
}

ServiceProcess::~ServiceProcess()
{
    stop();
    // Only a database this object created is dropped, and only after stop(), so the service no
    // longer holds connections to it; the drop's result is not checked.
    if (!m_pgDatabase.isEmpty()) {
        QProcess p;
        p.start(u"psql"_s, {qEnvironmentVariable("KORVAN_TEST_PG") + u"/postgres"_s, u"-q"_s,
                            u"-c"_s, u"DROP DATABASE IF EXISTS "_s + m_pgDatabase});
        p.waitForFinished(30000);
    }
}

QString ServiceProcess::serviceBinary()
{
    // Without the override the bare name is started, which QProcess looks up through PATH.
    const QString env = qEnvironmentVariable("KORVAN_SERVICE_BIN");
    return env.isEmpty() ? u"korvan-service"_s : env;
}

// A free port below the kernel's range of ephemeral ports: a service killed by a test keeps its
// ports when it is started again, and in the meantime every outgoing connection (the client's
// retries among them) takes its local port from that range, so a port from it may be gone.
quint16 ServiceProcess::freePort()
{
    // 32768 is used when the range file cannot be read or parsed; otherwise its first number is
    // the floor, e.g. "32768\t60999" gives 32768.
    int ephemeralLow = 32768;
    QFile range(u"/proc/sys/net/ipv4/ip_local_port_range"_s);
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int low =
            QString::fromLatin1(range.readAll()).simplified().section(u' ', 0, 0).toInt(&ok);
        if (ok)
            ephemeralLow = low;
    }
    constexpr int kLowest = 10000;
    // Up to 100 random tries in [10000, floor). The loop is skipped entirely when the floor is not
    // above 10000. Each QTcpServer closes when its iteration ends, so the port is only known to be
    // free at that moment.
    for (int attempt = 0; ephemeralLow > kLowest && attempt < 100; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(kLowest, ephemeralLow));
        QTcpServer s;
        if (s.listen(QHostAddress::LocalHost, port))
            return port;
    }
    // Fallback: port 0 lets the kernel pick a free port, taken from the ephemeral range.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

wire::Endpoint ServiceProcess::endpoint() const
{
    wire::Endpoint e;
    e.host = u"127.0.0.1"_s;
    e.port = m_port;
    // Clients built from this endpoint get 2 s to connect and 30 s per read.
    e.connectTimeoutMs = 2000;
    e.readTimeoutMs = 30000;
    return e;
}

int ServiceProcess::runTool(const QStringList &args, QString *output) const
{
    QProcess p;
    // Merged channels make output hold stdout and stderr together. "--db" is appended after the
    // caller's arguments, so every tool run targets this service's database.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(serviceBinary(), QStringList(args) << u"--db"_s << m_dbUrl);
    // A run may take up to ten minutes. On timeout the process is killed and reaped, output is set
    // to "timed out", and -1 is returned.
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        if (output)
            *output = u"timed out"_s;
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    // A crash returns -1 whatever exit code QProcess reports.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool ServiceProcess::start(QString *error)
{
    if (!m_dir.isValid()) {
        if (error)
            *error = u"no temporary folder"_s;
        return false;
    }
    // Ports are chosen only while m_port is still 0, so a later start() keeps them. With web off,
    // the web port stays 0 and is passed to "serve" as 0.
    if (m_port == 0) {
        m_port = freePort();
        m_webPort = m_options.web ? freePort() : 0;
    }
    QString out;
    if (m_options.seed) {
        // The seed gets the web host's URL, built from the web port chosen above, so ports must be
        // picked before seeding.
        const int rc = runTool({u"seed"_s, u"--items"_s, QString::number(m_options.items),
                                u"--web-url"_s, u"http://127.0.0.1:%1"_s.arg(m_webPort)},
                               &out);
        if (rc != 0) {
            if (error)
                *error = u"seed failed: "_s + out;
            return false;
        }
    } else if (runTool({u"migrate"_s}, &out) != 0) {
        if (error)
            *error = u"migrate failed: "_s + out;
        return false;
    }
    return restart(error);
}

bool ServiceProcess::restart(QString *error)
{
    // A fresh QProcess replaces any earlier one. ForwardedErrorChannel passes stderr to the test's
    // own stderr, while stdout is buffered and can be read below.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test program that dies (an assertion, a crash) takes its service with it; an
    // orphaned service would keep the test's output pipe open and stall CTest.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QStringList args{u"serve"_s,
                     u"--db"_s,
                     m_dbUrl,
                     u"--port"_s,
                     QString::number(m_port),
                     u"--web-port"_s,
                     QString::number(m_webPort)};
    args += m_options.extraArgs;
    m_process->start(serviceBinary(), args);
    // The service counts as up once its main port accepts a TCP connection (the web port is not
    // probed). Attempts repeat about every 250 ms (200 ms connect wait plus 50 ms sleep) for 15 s,
    // and stop early if the process has exited.
    if (!m_process->waitForStarted(10000)) {
        if (error)
            *error = u"cannot start %1: %2"_s.arg(serviceBinary(), m_process->errorString());
        return false;
    }
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(u"127.0.0.1"_s, m_port);
        if (s.waitForConnected(200))
            return true;
        if (m_process->state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    // The message carries whatever the service wrote to stdout.
    if (error)
        *error = u"service did not come up on port %1: %2"_s.arg(m_port).arg(
            QString::fromUtf8(m_process->readAll()));
    return false;
}

bool ServiceProcess::kill()
{
    // Returns false when no process is held. SIGKILL gives no clean shutdown, but the database and
    // ports stay for a following restart().
    if (!m_process)
        return false;
    m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
    return true;
}

void ServiceProcess::stop()
{
    if (!m_process)
        return;
    // SIGTERM first, giving the service 5 s to shut down, then SIGKILL with another 5 s.
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

qint64 ServiceProcess::pid() const
{
    // 0 when no process is held.
    return m_process ? m_process->processId() : 0;
}

int ServiceProcess::signalAndWait(int signalNumber, int ms)
{
    // -1 without sending anything when no process is running.
    if (!m_process || m_process->state() != QProcess::Running)
        return -1;
    ::kill(pid_t(m_process->processId()), signalNumber);
    // A process that did not end in time stays in m_process, so stop() or kill() can still end it.
    // Only a finished one is dropped.
    if (!m_process->waitForFinished(ms))
        return -1;
    const int code = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    m_process.reset();
    return code;
}

bool ServiceProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

TestSession TestSession::login(const wire::Endpoint &e, const QString &computerId,
                               const QString &user, const QString &password)
{
    wire::Channel ch(e);
    ch.open();
    const wire::MethodDef *def = wire::findMethod(u"BuyukGetir"_s);
    // Login is a BuyukGetir call with the computer id as its only input and the credentials as
    // login data. The token comes back in r.auth, and the session is the call's last returned
    // value.
    const auto r = wire::invoke(ch, *def, {computerId}, {}, wire::Login{user, password});
    TestSession s;
    s.endpoint = e;
    s.token = r.auth;
    s.computer = computerId;
    s.session = r.values.last().toObject();
    return s;
}

wire::CallOutcome TestSession::call(const QString &method, const QJsonArray &inputs) const
{
    const wire::MethodDef *def = wire::findMethod(method);
    // An unknown name is thrown as wire::RemoteError before any connection is opened.
    if (!def)
        throw wire::RemoteError(u"unknown method "_s + method);
    wire::Channel ch(endpoint);
    ch.open();
    // Each call opens its own channel and sends the stored token and computer id, with no login
    // data.
    return wire::invoke(ch, *def, inputs, token, std::nullopt, computer);
}

} // namespace korvan::test
