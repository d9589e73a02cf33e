// What TLS costs on the order port: open + EchoString + close (a new connection per call) and
// EchoString on a kept connection, plain against TLS on two services of the same database, one
// caller and then many at once; and the time of one password check (Argon2id) and of a whole
// login.

#include "benchsupport.h"

#include "catalogue.h"
#include "methods/auth.h"
#include "server/certificate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

using bench::out;

// A kept connection must still look reusable after its calls (nothing unread on it, such as
// the session tickets a TLS 1.3 server sends), or the client would open a new one each time.
bool staysReusable(const wire::Endpoint &e)
{
    // Opens one channel and makes three echo calls on it. The answer is false as soon as the
    // channel stops reporting itself reusable after any of the calls.
    wire::Channel ch(e);
    ch.open();
    const wire::MethodDef &echo = *wire::findMethod(u"EchoString"_s);
    for (int i = 0; i < 3; ++i) {
        wire::invoke(ch, echo, {u"x"_s});
        // The 50 ms pause gives the server time to deliver anything it sends after an answer, so
        // that isReusable can see it. A check made at once could find the channel reusable and
        // miss data that arrives a moment later.
        QThread::msleep(50);
        if (!ch.isReusable())
            return false;
    }
    return true;
}

// Returns n call times in microseconds, in call order. With kept, one channel opened before the
// loop serves every call, so each time covers only invoke. Otherwise each time covers open, invoke
// and close, so it includes the connection set-up and, on TLS, the handshake.
QList<double> timeCalls(const wire::Endpoint &e, int n, bool kept)
{
    QList<double> us;
    const wire::MethodDef &echo = *wire::findMethod(u"EchoString"_s);
    // This channel is constructed in both modes but opened only when kept. In the new-connection
    // mode it stays unused.
    wire::Channel keptChannel(e);
    if (kept)
        keptChannel.open();
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        if (kept) {
            wire::invoke(keptChannel, echo, {u"x"_s});
        } else {
            wire::Channel ch(e);
            ch.open();
            wire::invoke(ch, echo, {u"x"_s});
            ch.close();
        }
        // Dividing by 1000.0 keeps the fraction. For example, 1234567 ns gives 1234.567 us.
        us << t.nsecsElapsed() / 1000.0;
    }
    return us;
}

// Calls per second from `clients` threads for `seconds`, each on a kept connection or opening
// one per call.
double callsPerSecond(const wire::Endpoint &e, int clients, double seconds, bool kept,
                      qint64 *failed)
{
    // ok and bad are counted from all threads, so they are atomic. go holds every thread back
    // until the clock has started, so starting the threads is not timed.
    std::atomic<qint64> ok{0}, bad{0};
    std::atomic<bool> go{false};
    QElapsedTimer clock;
    // For example, 5 seconds gives 5000000000 ns. Each thread compares the shared clock against
    // this, so a call begun just before the end still finishes and is counted.
    const qint64 durationNs = qint64(seconds * 1e9);
    std::vector<std::thread> threads;
    const wire::MethodDef &echo = *wire::findMethod(u"EchoString"_s);
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            // Each thread owns this channel, and it starts unopened. The first kept call therefore
            // finds it not reusable and opens it.
            wire::Channel keptChannel(e);
            while (!go)
                std::this_thread::yield();
            while (clock.nsecsElapsed() < durationNs) {
                try {
                    if (kept) {
                        // The channel is reopened whenever it cannot be reused, including after a
                        // failure, so in kept mode any reconnects fall inside the counted calls.
                        if (!keptChannel.isReusable())
                            keptChannel.open();
                        wire::invoke(keptChannel, echo, {u"x"_s});
                    } else {
                        wire::Channel ch(e);
                        ch.open();
                        wire::invoke(ch, echo, {u"x"_s});
                        ch.close();
                    }
                    ++ok;
                } catch (const std::exception &) {
                    keptChannel.close();
                    ++bad;
                }
            }
        });
    // The clock starts before go is set, so threads leaving the wait always compare against a
    // running clock.
    clock.start();
    go = true;
    for (auto &t : threads)
        t.join();
    *failed = bad;
    // The rate is successful calls over the time up to the last join, which can exceed the run
    // length by the slowest final call. For example, 50000 calls in 5.02 s gives about 9960 per
    // second.
    return ok / (clock.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(u"TLS cost per call and the time of a password check"_s);
    p.addHelpOption();
    p.addOptions({{u"service"_s, u"korvan-service binary"_s, u"path"_s},
                  {u"db"_s, u"database (default: a cached seeded SQLite file)"_s, u"url"_s},
                  {u"cache"_s, u"cache folder"_s, u"dir"_s, bench::defaultCacheDir()},
                  {u"calls"_s, u"calls per measurement"_s, u"n"_s, u"500"_s},
                  {u"checks"_s, u"password checks"_s, u"n"_s, u"20"_s},
                  {u"clients"_s, u"concurrent callers of the throughput runs"_s, u"n"_s, u"32"_s},
                  {u"seconds"_s, u"length of each throughput run"_s, u"s"_s, u"5"_s}});
    p.process(app);
    // Each measurement makes at least 10 calls. A --calls value that is not a number converts to 0
    // and so also gives 10.
    const int n = qMax(10, p.value(u"calls"_s).toInt());
    const QString binary = bench::serviceBinary(p.value(u"service"_s));

    QString error;
    // An empty result means seeding failed, and error holds the reason.
    const QString db = bench::cachedDatabase(binary, p.value(u"db"_s), p.value(u"cache"_s),
                                             u"items-2000.db"_s, u"2000 items"_s, 2000, &error);
    if (db.isEmpty()) {
        out() << "cannot seed: " << error << Qt::endl;
        return 1;
    }
    QTemporaryDir dir;
    service::tls::CertificateRequest r;
    r.commonName = u"127.0.0.1"_s;
    r.names = {u"127.0.0.1"_s};
    const auto pem = service::tls::makeCertificate(r, &error);
    if (!pem) {
        out() << error << Qt::endl;
        return 1;
    }
    // Writes the certificate and key into the temporary folder. A failed open or a short write
    // ends the program with 1 and no message.
    for (const auto &[name, bytes] :
         {std::pair{u"c.crt"_s, pem->certificate}, std::pair{u"c.key"_s, pem->key}}) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    // Both services use the same database file, so the only difference between them is --plain
    // against the certificate and key.
    bench::ServiceProcess plain(binary, db, {u"--plain"_s});
    bench::ServiceProcess tls(
        binary, db,
        {u"--tls-cert"_s, dir.filePath(u"c.crt"_s), u"--tls-key"_s, dir.filePath(u"c.key"_s)});
    if (!bench::startService(plain) || !bench::startService(tls))
        return 1;
    wire::Endpoint pe = plain.endpoint();
    wire::Endpoint te = tls.endpoint();
    // The endpoint is switched to TLS and pinned to the fingerprint of the certificate just made,
    // which is the certificate the TLS service presents.
    te.tls = true;
    te.pin = service::tls::fingerprint(pem->certificate);

    out() << "EchoString, one caller, " << n << " calls each (microseconds)" << Qt::endl;
    try {
        // Twenty calls on each endpoint, not timed, warm both services before the measurements.
        timeCalls(pe, 20, false); // warm both
        timeCalls(te, 20, false);
        const bench::Stats pn = bench::summarize(timeCalls(pe, n, false));
        const bench::Stats tn = bench::summarize(timeCalls(te, n, false));
        // Kept-connection runs make n * 4 calls, for example 2000 for the default 500.
        const bench::Stats pk = bench::summarize(timeCalls(pe, n * 4, true));
        const bench::Stats tk = bench::summarize(timeCalls(te, n * 4, true));
        // The cost TLS adds per call is the TLS p50 minus the plain p50, given for each connection
        // mode.
        out() << "  new connection, plain  " << bench::describe(pn) << Qt::endl
              << "  new connection, TLS    " << bench::describe(tn) << Qt::endl
              << "  kept connection, plain " << bench::describe(pk) << Qt::endl
              << "  kept connection, TLS   " << bench::describe(tk) << Qt::endl
              << "  TLS adds per call: new connection " << bench::formatUs(tn.p50 - pn.p50)
              << ", kept connection " << bench::formatUs(tk.p50 - pk.p50) << " (p50)" << Qt::endl
              << "  a kept TLS connection stays reusable: " << (staysReusable(te) ? "yes" : "NO")
              << Qt::endl;

        // There is at least one caller and at least half a second per run, whatever the options
        // say.
        const int clients = qMax(1, p.value(u"clients"_s).toInt());
        const double seconds = qMax(0.5, p.value(u"seconds"_s).toDouble());
        out() << "EchoString, " << clients << " callers at once, " << seconds
              << " s per run (calls per second)" << Qt::endl;
        // Kept connections are measured first, then a new connection per call; each mode runs on
        // plain and then on TLS.
        for (const bool kept : {true, false}) {
            qint64 pf = 0, tf = 0;
            const double pr = callsPerSecond(pe, clients, seconds, kept, &pf);
            const double tr = callsPerSecond(te, clients, seconds, kept, &tf);
            // The ratio divides by at least 1.0, so a plain rate of zero cannot divide by zero.
            // The failed figure adds the failures of both services.
            out() << "  " << (kept ? "kept connections:" : "new connection per call:") << " plain "
                  << qRound64(pr) << "/s, TLS " << qRound64(tr) << "/s (x"
                  << QString::number(tr / qMax(1.0, pr), 'f', 2) << " plain; " << pf + tf
                  << " failed)" << Qt::endl;
        }

        // A whole login over TLS: the password check dominates it.
        QList<double> logins;
        // Ten logins, each timed on its own, using the demo computer id, user and password against
        // the TLS endpoint.
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer t;
            t.start();
            bench::login(te, u"DEMO-BAYI-01"_s, u"BAYI1"_s, u"1234"_s);
            logins << t.nsecsElapsed() / 1000.0;
        }
        out() << "  login (BuyukGetir with the password, new TLS connection) "
              << bench::describe(bench::summarize(logins)) << Qt::endl;
    } catch (const std::exception &e) {
        out() << "call failed: " << e.what() << Qt::endl;
        return 1;
    }

    // At least three password checks are made.
    const int checks = qMax(3, p.value(u"checks"_s).toInt());
    // One hash is made before the loop, so only verification is timed. A verification that fails
    // ends the program with 1.
    const QString hash = service::auth::hashPassword(u"1234"_s);
    QList<double> us;
    for (int i = 0; i < checks; ++i) {
        QElapsedTimer t;
        t.start();
        if (!service::auth::verifyPassword(u"1234"_s, hash))
            return 1;
        us << t.nsecsElapsed() / 1000.0;
    }
    // The memory limit is converted from bytes to MiB for the heading.
    out() << "password check, Argon2id (" << service::auth::kHashOpsLimit << " passes, "
          << service::auth::kHashMemLimit / (1024 * 1024) << " MiB), " << checks
          << " checks: " << bench::describe(bench::summarize(us)) << Qt::endl;
    return 0;
}
