// Load and hostile-caller bench of the order service.
//
//   korvan-bench-load [--db URL] [--dealers 64] [--seconds 20] [--items 2000] [--flat-out]
//       N dealers on their own accounts doing the daily job, each call on a
//       new connection; prints calls/s, orders/s, p50/p99 per method, failed
//       calls. By default at a person's pace (a login, then for each order a
//       search before each of three basket adds, the basket, the order, 1-5 s
//       of thought before every call); --flat-out: a login and an order over
//       and over without a pause.
//   --haproxy     the same through HAProxy with two service processes on one
//                 PostgreSQL database (--db postgresql://...), deploy/haproxy's
//                 configuration on loopback ports.
//   --hostile     the strangers' test: 1,000 idle/drip connections while a
//                 caller calls; 16 oversize unauthenticated frames with the
//                 service's peak memory; 1,000 password guesses.
//
// Without --db a fresh seeded SQLite file is used. A PostgreSQL database is
// emptied and seeded by the bench.

#include "benchsupport.h"
#include "catalogue.h"
#include "dealerjob.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <sys/prctl.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace korvan;

namespace {

using bench::out;

// A launched service and the loopback port it was told to serve on. The unique_ptr owns the
// QProcess, so the process object goes when the Proc does, and pid() returns 0 when no process is
// held.
struct Proc
{
    std::unique_ptr<QProcess> p;
    quint16 port = 0;
    qint64 pid() const { return p ? p->processId() : 0; }
};

// Polls with a fresh socket every 250 ms or so (a 200 ms connect wait plus a 50 ms sleep) until a
// connect succeeds. Returns false when the deadline passes, or as soon as the watched process is
// no longer running, so a service that dies at start fails at once instead of after 60 s. With a
// null p only the deadline ends the wait.
bool waitPort(quint16 port, QProcess *p, int ms = 60000)
{
    QDeadlineTimer d(ms);
    while (!d.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(u"127.0.0.1"_s, port);
        if (s.waitForConnected(200))
            return true;
        if (p && p->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    return false;
}

// Starts a child with its stderr forwarded to the bench's console and its stdout thrown away, then
// returns it whether or not it started.
std::unique_ptr<QProcess> launch(const QString &program, const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    // The modifier runs in the child before exec; PR_SET_PDEATHSIG makes the kernel send it
    // SIGKILL when its parent goes, so services and HAProxy do not outlive a bench that ends
    // through qFatal or a crash.
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p->start(program, args);
    // The start result is not checked here; a program that never ran shows as NotRunning in the
    // waitPort that follows each launch.
    p->waitForStarted(10000);
    return p;
}

// Runs one service subcommand to its end with both channels on the console and no time limit, and
// returns its exit code.
int runTool(const QString &bin, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(bin, args);
    p.waitForFinished(-1);
    return p.exitCode();
}

// Picks a free port, starts "serve" on it with --web-port 0 and any extra arguments, and blocks
// until that port accepts connections. A service that does not come up ends the bench through
// qFatal.
Proc startService(const QString &bin, const QString &db, const QStringList &extra = {})
{
    Proc s;
    s.port = bench::freePort();
    s.p = launch(bin, QStringList{u"serve"_s, u"--db"_s, db, u"--port"_s, QString::number(s.port),
                                  u"--web-port"_s, u"0"_s} +
                          extra);
    if (!waitPort(s.port, s.p.get()))
        qFatal("service did not start");
    return s;
}

// Reads one field of /proc/<pid>/status: for a line "VmRSS:   51200 kB" and field "VmRSS:", the
// rest is trimmed, split on spaces and its first piece parsed, giving 51200 (kB). Returns -1 when
// the file cannot be opened or no line starts with the field.
qint64 statusKb(qint64 pid, const char *field)
{
    QFile f(u"/proc/%1/status"_s.arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// deploy/haproxy's configuration for loopback: the order frontend on
// frontPort, its servers on the given ports, the web part, the daemon and
// system log settings left out.
QByteArray haproxyConfig(quint16 frontPort, const QList<quint16> &servers)
{
    // The path is built from KORVAN_SOURCE_DIR, so the configuration is read from the source tree
    // when the bench runs.
    QFile f(QStringLiteral(KORVAN_SOURCE_DIR) + u"/deploy/haproxy/haproxy.cfg"_s);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("deploy/haproxy/haproxy.cfg not found");
    QString cfg = QString::fromUtf8(f.readAll());
    // Everything from the web-host marker on is cut off; a marker that is missing or at position 0
    // leaves the text whole.
    const qsizetype web = cfg.indexOf(u"# ---- the firm's web host"_s);
    if (web > 0)
        cfg.truncate(web);
    // Deletes every line whose first word is user, group, daemon or log, so HAProxy does not
    // switch user or run as a daemon, and gets no log settings.
    cfg.remove(QRegularExpression(u"^\\s*(user|group|daemon|log)\\b.*$"_s,
                                  QRegularExpression::MultilineOption));
    // Every line that holds only maxconn and a number becomes "maxconn 4000", whatever section it
    // is in.
    cfg.replace(
        QRegularExpression(u"^\\s*maxconn\\s+\\d+\\s*$"_s, QRegularExpression::MultilineOption),
        u"    maxconn 4000"_s);
    // The ":9090" bind becomes the loopback front port. The server lines that pointed at port 9090
    // are then removed and replaced by the ones built below.
    cfg.replace(QRegularExpression(u"bind\\s+:9090"_s), u"bind 127.0.0.1:%1"_s.arg(frontPort));
    cfg.remove(QRegularExpression(u"^\\s*server\\s+\\S+\\s+\\S+:9090.*$"_s,
                                  QRegularExpression::MultilineOption));
    QString lines;
    for (int i = 0; i < servers.size(); ++i)
        lines += u"    server svc%1 127.0.0.1:%2 check\n"_s.arg(i + 1).arg(servers[i]);
    cfg += u"\n"_s;
    // The servers go at the end of the order backend, which the cut made the last section.
    cfg += lines;
    return cfg.toUtf8();
}

// For a PostgreSQL URL the public schema is dropped and recreated through psql first; psql's own
// outcome is not checked. Then the service binary seeds the items and loads the dealers, and a
// nonzero exit from either ends the bench. main passes at least 1 dealer, since discoverWorld logs
// in as dealer 1.
void prepareDatabase(const QString &bin, const QString &db, int items, int dealers)
{
    if (db.startsWith(u"postgres"_s)) {
        // A clean schema each time.
        QProcess psql;
        psql.start(u"psql"_s,
                   {db, u"-q"_s, u"-c"_s, u"DROP SCHEMA public CASCADE; CREATE SCHEMA public;"_s});
        psql.waitForFinished(60000);
    }
    if (runTool(bin, {u"seed"_s, u"--db"_s, db, u"--items"_s, QString::number(items)}) != 0 ||
        runTool(bin, {u"loaddealers"_s, u"--db"_s, db, QString::number(dealers)}) != 0)
        qFatal("cannot prepare the database");
}

// Reads the shared World once, starts one thread per dealer numbered 1..dealers, sleeps for the
// run length, then sets stop and joins. Every reported call goes into the CallLog, and only a
// SiparisKaydet that succeeded counts as an order. Rates divide by the measured time, joins
// included: 1,300 calls over 20.5 s print 63.4 calls/s.
void runJobs(const wire::Endpoint &e, int dealers, int seconds, load::Pace pace)
{
    const load::World world = load::discoverWorld(e);
    bench::CallLog log;
    std::atomic<int> orders{0};
    std::atomic<bool> stop{false};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int n = 1; n <= dealers; ++n)
        threads.emplace_back([&, n] {
            load::runDealer(e, n, world, pace, stop, [&](const load::CallStat &s) {
                log.add(s.method, s.micros, s.ok, s.error);
                if (s.ok && s.method == u"SiparisKaydet"_s)
                    ++orders;
            });
        });
    QThread::sleep(seconds);
    // A dealer at a person's pace sees stop within one 100 ms sleep step, but a call already in
    // flight runs to its end first, so the join can take longer than that.
    stop = true;
    for (auto &t : threads)
        t.join();
    const double secs = clock.elapsed() / 1000.0;
    out() << "dealers " << dealers
          << (pace == load::Pace::FlatOut ? " flat out, " : " at a person's pace, ")
          << QString::number(secs, 'f', 1) << " s: " << QString::number(log.calls() / secs, 'f', 1)
          << " calls/s, " << QString::number(orders / secs, 'f', 2) << " orders/s, failed calls "
          << log.failed() << " of " << log.calls() << Qt::endl;
    log.print(out());
    out() << "  all            " << bench::describeMs(bench::summarize(log.all())) << Qt::endl;
}

// Runs four measurements in order against one service: a quiet echo baseline, echo under 1,000
// idle or dripping connections, 16 oversize frames, and 1,000 password guesses. Times are whole
// microseconds.
void hostile(const Proc &svc)
{
    const wire::Endpoint e{u"127.0.0.1"_s, svc.port};
    // Each echo opens its own channel, so the time covers the connect as well as the call.
    auto echo = [&] {
        QElapsedTimer t;
        t.start();
        wire::Channel ch(e);
        ch.open();
        wire::invoke(ch, *wire::findMethod(u"EchoString"_s), {u"x"_s});
        return double(t.nsecsElapsed() / 1000);
    };
    QList<double> quiet;
    for (int i = 0; i < 200; ++i)
        quiet.append(echo());
    out() << "echo, quiet:                 " << bench::describe(bench::summarize(quiet))
          << Qt::endl;

    // 1,000 connections: half send two bytes and wait, half drip a byte each 500 ms.
    {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // A socket that does not connect within 2 s is skipped, so fewer than 1,000 may be held.
        for (int i = 0; i < 1000; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(u"127.0.0.1"_s, svc.port);
            if (!s->waitForConnected(2000))
                continue;
            // Even: two bytes of a header, then nothing. Odd: a header that
            // announces 1,000 bytes, then a byte now and then.
            s->write(i % 2 ? QByteArray("\0\0\x03\xe8", 4) : QByteArray("\0\0", 2));
            s->flush();
            idle.push_back(std::move(s));
        }
        QList<double> busy;
        int failed = 0;
        QElapsedTimer t;
        t.start();
        // Runs echo calls back to back for 8 s; a failed call is counted and the loop goes on.
        while (t.elapsed() < 8000) {
            try {
                busy.append(echo());
            } catch (const std::exception &) {
                ++failed;
            }
            for (size_t i = 1; i < idle.size(); i += 2)
                if (idle[i]->state() == QAbstractSocket::ConnectedState && t.elapsed() % 500 < 20)
                    idle[i]->write(QByteArray(1, ' '));
            // No event loop runs, so this lets the sockets flush their writes and notice closes.
            QCoreApplication::processEvents();
        }
        // A 1 ms wait on each socket lets Qt read pending data and see a peer's close, so the
        // count below reflects the connections the service dropped.
        for (auto &s : idle)
            s->waitForReadyRead(1);
        int open = 0;
        for (auto &s : idle)
            open += s->state() == QAbstractSocket::ConnectedState;
        out() << "echo, 1000 idle/drip conns:  " << bench::describe(bench::summarize(busy))
              << ", failed " << failed << ", still open after 8 s: " << open << Qt::endl;
    }

    // 16 oversize frames at once, 60 MB announced, 4 MB sent each.
    {
        // Resident size in kB before the frames; it is printed divided by 1024, as MB.
        const qint64 before = statusKb(svc.pid(), "VmRSS:");
        std::vector<std::thread> ts;
        std::atomic<int> refused{0};
        for (int i = 0; i < 16; ++i)
            ts.emplace_back([&] {
                QTcpSocket s;
                s.connectToHost(u"127.0.0.1"_s, svc.port);
                if (!s.waitForConnected(2000))
                    return;
                QByteArray head(4, '\0');
                // Announces a frame of 60,000,000 bytes.
                qToBigEndian<quint32>(60u * 1000 * 1000, head.data());
                s.write(head);
                // One 1 MiB chunk of '{', written up to four times, with the loop stopping early
                // once the service has closed the socket.
                const QByteArray chunk(1 << 20, '{');
                for (int k = 0; k < 4 && s.state() == QAbstractSocket::ConnectedState; ++k) {
                    s.write(chunk);
                    s.waitForBytesWritten(2000);
                }
                // A frame counts as refused only when the service answers within 3 s with text
                // containing "büyük". A silent close is not counted.
                if (s.waitForReadyRead(3000) && s.readAll().contains("büyük"))
                    ++refused;
            });
        for (auto &t : ts)
            t.join();
        // Waits half a second, then reads VmHWM (the peak resident size since start) and the
        // current VmRSS.
        QThread::msleep(500);
        out() << "16 oversize frames: refused " << refused << ", RSS before " << before / 1024
              << " MB, peak " << statusKb(svc.pid(), "VmHWM:") / 1024 << " MB, after "
              << statusKb(svc.pid(), "VmRSS:") / 1024 << " MB" << Qt::endl;
    }

    // 1,000 password guesses for one account.
    {
        int checked = 0, refused = 0;
        QElapsedTimer t;
        t.start();
        // The guessed passwords run from "0000" to "0999", since rightJustified pads i to four
        // digits: i = 7 gives "0007". A RemoteError counts as refused, and any other exception is
        // not caught here.
        for (int i = 0; i < 1000; ++i) {
            try {
                wire::Channel ch(e);
                ch.open();
                wire::invoke(ch, *wire::findMethod(u"BuyukGetir"_s), {u"DEMO-BAYI-01"_s}, {},
                             wire::Login{u"BAYI1"_s, QString::number(i).rightJustified(4, u'0')});
                ++checked;
            } catch (const wire::RemoteError &) {
                ++refused;
            }
        }
        const double secs = t.elapsed() / 1000.0;
        out() << "1000 guesses in " << QString::number(secs, 'f', 2) << " s: " << checked
              << " checked, " << refused << " refused" << Qt::endl;
    }
}

// Callers that each open a new connection per EchoString call.
// kept: each caller keeps one connection open for all its calls, as the desktop client does.
void runEchoCallers(const wire::Endpoint &e, int callers, int seconds, bool kept)
{
    // The mutex guards firstError and the merged list; failed is atomic. Only the call that takes
    // failed to 1 records its text, and it is read after the joins.
    std::mutex m;
    QList<double> all;
    std::atomic<int> failed{0};
    QString firstError;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int n = 0; n < callers; ++n)
        threads.emplace_back([&] {
            QList<double> mine;
            QElapsedTimer t;
            std::unique_ptr<wire::Channel> ch;
            // Each thread loops until the shared clock passes the run length; a call already
            // started finishes first.
            while (clock.elapsed() < seconds * 1000) {
                t.start();
                try {
                    // With kept, a new channel is opened only when there is none or it has closed;
                    // without it, every call opens one.
                    if (!kept || !ch || !ch->isOpen()) {
                        ch = std::make_unique<wire::Channel>(e);
                        ch->open();
                    }
                    wire::invoke(*ch, *wire::findMethod(u"EchoString"_s), {u"x"_s});
                    if (!kept)
                        ch.reset();
                    // The time covers the connect whenever one was made in this round.
                    mine.append(double(t.nsecsElapsed() / 1000));
                } catch (const std::exception &ex) {
                    // The channel is dropped after any failure, so the next round reconnects.
                    ch.reset();
                    if (++failed == 1) {
                        std::lock_guard l(m);
                        firstError = QString::fromUtf8(ex.what());
                    }
                }
            }
            std::lock_guard l(m);
            all += mine;
        });
    for (auto &t : threads)
        t.join();
    // The rate counts successful calls only: 30,000 over 10.0 s prints 3000 calls/s.
    out() << callers
          << (kept ? " callers, one kept connection each: " : " callers, new connection per call: ")
          << QString::number(all.size() / (clock.elapsed() / 1000.0), 'f', 0) << " calls/s, "
          << bench::describe(bench::summarize(all)) << ", failed " << failed << " " << firstError
          << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOptions({{u"db"_s, u"Database URL (default: a new SQLite file)"_s, u"url"_s},
                  {u"dealers"_s, u"Simulated dealers"_s, u"n"_s, u"64"_s},
                  {u"seconds"_s, u"Length of the run"_s, u"s"_s, u"20"_s},
                  {u"items"_s, u"Stock items to seed"_s, u"n"_s, u"2000"_s},
                  {u"service"_s, u"korvan-service binary"_s, u"path"_s},
                  {u"haproxy"_s, u"Two service processes behind HAProxy (PostgreSQL)"_s},
                  {u"hostile"_s, u"Idle connections, oversize frames, password guesses"_s},
                  {u"echo"_s, u"N callers of EchoString, a new connection per call"_s, u"n"_s},
                  {u"kept"_s, u"With --echo: each caller keeps its connection open"_s},
                  {u"flat-out"_s, u"Dealers log in for every order and never pause"_s}});
    p.process(app);
    const QString bin = bench::serviceBinary(p.value(u"service"_s));
    const int dealers = p.value(u"dealers"_s).toInt();
    const load::Pace pace = p.isSet(u"flat-out"_s) ? load::Pace::FlatOut : load::Pace::Person;
    // Holds the SQLite file and the generated haproxy.cfg, and is removed when main returns.
    QTemporaryDir dir;
    const QString db = p.isSet(u"db"_s) ? p.value(u"db"_s) : dir.filePath(u"load.db"_s);
    // The database is emptied and seeded for every mode, --echo and --hostile included.
    prepareDatabase(bin, db, p.value(u"items"_s).toInt(), qMax(dealers, 1));
    out() << "database: " << (db.startsWith(u"postgres"_s) ? u"PostgreSQL"_s : u"SQLite"_s)
          << Qt::endl;

    // Modes are checked in order: --echo wins over --hostile, which wins over a plain run.
    // --haproxy takes effect only when neither is set.
    if (p.isSet(u"echo"_s)) {
        const Proc svc = startService(bin, db);
        runEchoCallers(wire::Endpoint{u"127.0.0.1"_s, svc.port}, p.value(u"echo"_s).toInt(),
                       p.value(u"seconds"_s).toInt(), p.isSet(u"kept"_s));
        return 0;
    }
    if (p.isSet(u"hostile"_s)) {
        const Proc svc = startService(bin, db);
        hostile(svc);
        return 0;
    }
    if (!p.isSet(u"haproxy"_s)) {
        const Proc svc = startService(bin, db);
        runJobs(wire::Endpoint{u"127.0.0.1"_s, svc.port}, dealers, p.value(u"seconds"_s).toInt(),
                pace);
        return 0;
    }
    // HAProxy names each caller in a PROXY header.
    const QStringList behindProxy{u"--proxy-from"_s, u"127.0.0.1"_s};
    // Two service processes on the same database, each told to accept PROXY headers from
    // 127.0.0.1.
    const Proc a = startService(bin, db, behindProxy), b = startService(bin, db, behindProxy);
    const quint16 front = bench::freePort();
    const QString cfg = dir.filePath(u"haproxy.cfg"_s);
    QFile f(cfg);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(cfg));
    f.write(haproxyConfig(front, {a.port, b.port}));
    f.close();
    // -db keeps HAProxy in the foreground, so it stays this QProcess's child and the parent-death
    // signal still reaches it.
    auto haproxy = launch(u"haproxy"_s, {u"-f"_s, cfg, u"-db"_s});
    if (!waitPort(front, haproxy.get(), 10000))
        qFatal("haproxy did not start");
    // Gives HAProxy's first health checks a second to mark both servers up before the load starts.
    QThread::sleep(1); // first health checks
    out() << "through HAProxy, two service processes" << Qt::endl;
    runJobs(wire::Endpoint{u"127.0.0.1"_s, front}, dealers, p.value(u"seconds"_s).toInt(), pace);
    return 0;
}
