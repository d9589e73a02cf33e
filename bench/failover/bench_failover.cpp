// Two service processes on one PostgreSQL database behind HAProxy, with the shipped
// configuration moved to loopback ports. Callers keep their connections as the client does;
// one process is killed under load, and every call is counted: answered, carried on a new
// connection because nothing had been sent yet, or failed after its request was written
// (in flight on the killed process: only a repeat could have covered it).

#include "benchsupport.h"

#include "catalogue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <thread>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

using bench::out;

// The shipped configuration with its order-service frontend and backend on loopback: the
// process settings (user, daemon, syslog) and the web host's part are left out.
QString loopbackConfig(const QString &shipped, quint16 front, const QList<quint16> &nodes)
{
    QStringList outLines;
    bool serversWritten = false;
    for (const QString &raw : shipped.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u"frontend korvan_web"_s) ||
            line.startsWith(u"# ---- the firm's web"_s))
            break;
        if (line.startsWith(u"user "_s) || line.startsWith(u"group "_s) || line == u"daemon"_s ||
            line.startsWith(u"log /"_s))
            continue;
        if (line.startsWith(u"bind :"_s)) {
            outLines << u"    bind 127.0.0.1:%1"_s.arg(front);
            continue;
        }
        if (line.startsWith(u"server "_s)) {
            if (!serversWritten)
                for (qsizetype i = 0; i < nodes.size(); ++i)
                    outLines << u"    server svc%1 127.0.0.1:%2 check"_s.arg(i + 1).arg(nodes[i]);
            serversWritten = true;
            continue;
        }
        outLines << raw;
    }
    return outLines.join(u'\n') + u'\n';
}

struct Counts
{
    std::atomic<qint64> ok{0};
    std::atomic<qint64> reconnected{0}; // a kept connection found closed, or a connect retried
    std::atomic<qint64> unsentRetried{0};
    std::atomic<qint64> failedAfterSend{0};
    std::atomic<qint64> failedOther{0};
    QMutex mutex;
    QList<double> us;
    QStringList otherTexts; // the first few texts of other failures

    void other(const QString &text)
    {
        ++failedOther;
        QMutexLocker lock(&mutex);
        if (otherTexts.size() < 3 && !otherTexts.contains(text))
            otherTexts << text;
    }
};

// One caller as the desktop client makes calls: a kept connection, opened again (up to 11
// attempts, pausing after a failed one) when it is not reusable; a request that could not be
// written goes once more on a new connection; one that was written is never repeated.
void caller(const wire::Endpoint &e, const bench::Session &session, int pauseMs,
            const QDeadlineTimer &end, Counts &c)
{
    const wire::MethodDef &def = *wire::findMethod(u"StokAraGetir"_s);
    const QJsonArray inputs{u"FRS-012"_s, session.record};
    wire::Channel ch(e);
    QList<double> us;
    const auto openWithRetry = [&] {
        for (int attempt = 0; attempt < 11; ++attempt) {
            try {
                ch.open();
                return true;
            } catch (const wire::TransportError &) {
                ++c.reconnected;
                QThread::msleep(ulong(pauseMs));
            }
        }
        return false;
    };
    while (!end.hasExpired()) {
        QElapsedTimer t;
        t.start();
        if (!ch.isReusable()) {
            if (ch.isOpen())
                ++c.reconnected;
            if (!openWithRetry()) {
                c.other(u"no connection after 11 attempts"_s);
                continue;
            }
        }
        try {
            try {
                wire::invoke(ch, def, inputs, session.token, std::nullopt, session.computer);
            } catch (const wire::TransportError &ex) {
                if (ex.requestSent())
                    throw;
                ++c.unsentRetried;
                if (!openWithRetry())
                    throw;
                wire::invoke(ch, def, inputs, session.token, std::nullopt, session.computer);
            }
            ++c.ok;
            us << t.nsecsElapsed() / 1000.0;
        } catch (const wire::TransportError &ex) {
            if (ex.requestSent())
                ++c.failedAfterSend;
            else
                c.other(ex.message());
        } catch (const std::exception &ex) {
            c.other(QString::fromUtf8(ex.what()));
        }
    }
    QMutexLocker lock(&c.mutex);
    c.us += us;
}

struct Phase
{
    double seconds = 0;
    bench::Stats stats;
    qint64 ok = 0;
};

Phase load(const wire::Endpoint &e, const bench::Session &session, int clients, double seconds,
           Counts &c, const std::function<void()> &midway = {}, double midwayAt = 0)
{
    QDeadlineTimer end(qint64(seconds * 1000));
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] { caller(e, session, 500, end, c); });
    if (midway) {
        QThread::msleep(ulong(midwayAt * 1000));
        midway();
    }
    for (auto &th : threads)
        th.join();
    return {t.elapsed() / 1000.0, bench::summarize(c.us), c.ok.load()};
}

bool waitForPort(quint16 port, int ms)
{
    QDeadlineTimer d(ms);
    while (!d.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(u"127.0.0.1"_s, port);
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvan-bench-failover"_s);
    QCommandLineParser p;
    p.setApplicationDescription(u"Two service processes behind HAProxy; one killed under load"_s);
    p.addHelpOption();
    p.addOptions({
        {u"service"_s, u"korvan-service binary"_s, u"path"_s},
        {u"pg"_s, u"PostgreSQL database URL (seeded with --items when it has no tables)"_s,
         u"url"_s, qEnvironmentVariable("KORVAN_BENCH_PG")},
        {u"items"_s, u"Items to seed into an empty database"_s, u"n"_s, u"2000"_s},
        {u"haproxy"_s, u"haproxy binary"_s, u"path"_s, u"haproxy"_s},
        {u"config"_s, u"HAProxy configuration to move to loopback"_s, u"file"_s,
         QStringLiteral(KORVAN_HAPROXY_CFG_DEFAULT)},
        {u"clients"_s, u"Concurrent callers"_s, u"n"_s, u"16"_s},
        {u"seconds"_s, u"Length of each phase"_s, u"s"_s, u"6"_s},
        {u"workers"_s,
         u"Workers of each service process (a kept connection holds one while it is open)"_s,
         u"n"_s, u"64"_s},
    });
    p.process(app);
    const QString pg = p.value(u"pg"_s);
    const int clients = qMax(1, p.value(u"clients"_s).toInt());
    const double seconds = qMax(2.0, p.value(u"seconds"_s).toDouble());
    if (!pg.startsWith(u"postgres"_s)) {
        out() << "--pg postgresql://user@host:port/database is needed (or KORVAN_BENCH_PG)"
              << Qt::endl;
        return 2;
    }
    const QString bin = bench::serviceBinary(p.value(u"service"_s));
    QString error;
    // An empty database is seeded; seed refuses one that holds data, which is then used as it is.
    bench::seedDatabase(bin, pg, p.value(u"items"_s).toInt(), &error);

    // Behind HAProxy, which names each caller in a PROXY header; one more process, called
    // directly, for the comparison.
    const QStringList workers{u"--workers"_s, p.value(u"workers"_s)};
    const QStringList behindProxy = workers + QStringList{u"--proxy-from"_s, u"127.0.0.1"_s};
    bench::ServiceProcess a(bin, pg, behindProxy), b(bin, pg, behindProxy), alone(bin, pg, workers);
    if (!bench::startService(a) || !bench::startService(b) || !bench::startService(alone))
        return 1;
    QFile shipped(p.value(u"config"_s));
    if (!shipped.open(QIODevice::ReadOnly)) {
        out() << "cannot read " << shipped.fileName() << Qt::endl;
        return 1;
    }
    QTemporaryDir dir;
    const quint16 front = bench::freePort();
    const QString cfgPath = dir.filePath(u"haproxy.cfg"_s);
    {
        QFile cfg(cfgPath);
        cfg.open(QIODevice::WriteOnly);
        cfg.write(loopbackConfig(QString::fromUtf8(shipped.readAll()), front, {a.port(), b.port()})
                      .toUtf8());
    }
    QProcess haproxy;
    haproxy.setProcessChannelMode(QProcess::ForwardedChannels);
    haproxy.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    haproxy.start(p.value(u"haproxy"_s), {u"-db"_s, u"-q"_s, u"-f"_s, cfgPath});
    if (!haproxy.waitForStarted(10000) || !waitForPort(front, 10000)) {
        out() << "haproxy did not start: " << haproxy.errorString() << Qt::endl;
        return 1;
    }
    QThread::msleep(1500); // both nodes pass their first checks

    wire::Endpoint direct = alone.endpoint();
    wire::Endpoint viaProxy = a.endpoint();
    viaProxy.port = front;
    bench::Session session;
    try {
        session = bench::login(viaProxy, u"DEMO-BAYI-01"_s, u"bayi1"_s, u"1234"_s);
    } catch (const std::exception &ex) {
        out() << "login failed: " << ex.what() << Qt::endl;
        return 1;
    }

    out() << "korvan-bench-failover: " << clients << " callers, StokAraGetir(\"FRS-012\") on a "
          << "kept connection each, " << seconds << " s per phase\n  database " << pg
          << "\n  haproxy config: " << shipped.fileName() << " on 127.0.0.1:" << front << "\n\n"
          << Qt::flush;

    const auto report = [](const char *name, const Phase &ph, const Counts &c) {
        out() << "  " << QString::fromLatin1(name).leftJustified(34)
              << QString::number(qRound64(ph.ok / ph.seconds)).rightJustified(6) << " calls/s  "
              << bench::describe(ph.stats) << "\n"
              << "      answered " << c.ok << ", reconnected " << c.reconnected
              << ", not sent and carried on a new connection " << c.unsentRetried
              << ", failed after the request was written " << c.failedAfterSend
              << ", other failures " << c.failedOther << "\n";
        for (const QString &t : c.otherTexts)
            out() << "        e.g. " << t << "\n";
        out() << Qt::flush;
    };
    {
        Counts c;
        report("one process, direct", load(direct, session, clients, seconds, c), c);
    }
    {
        Counts c;
        report("two processes behind HAProxy", load(viaProxy, session, clients, seconds, c), c);
    }
    Counts c;
    const Phase ph = load(
        viaProxy, session, clients, seconds, c, [&] { a.kill(); }, seconds / 3);
    report("HAProxy, one process killed", ph, c);
    out() << "\n  target: no failure other than calls in flight on the killed process (failed "
             "after the request was written): "
          << (c.failedOther == 0 ? "met" : "NOT met") << Qt::endl;
    haproxy.terminate();
    haproxy.waitForFinished(5000);
    return 0;
}
