// The 1,000-row stock search as a dealer gets it over the internet: the service in one network
// namespace, the benchmark in another, real TCP between them over a line of a given bandwidth
// and round trip (netline.h); plain or compressed, on a new connection per call or on a kept
// one. Time is from the call to the rows in hand.

#include "benchsupport.h"
#include "netline.h"

#include "catalogue.h"
#include "table.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <thread>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

using bench::out;

// One way of making the call: `compress` sets the endpoint's compression, and `reuse` decides
// whether a single channel serves every call or each call opens its own. The first four modes
// leave `idleMs` at 0.
struct Mode
{
    QString name;
    bool compress;
    bool reuse;
    int idleMs = 0; // the connection rests this long before each call
};

// CPU time of this thread in microseconds: what the service spends, whatever the machine's load.
double threadCpuUs()
{
    // Thread CPU time, not wall time, so time spent waiting for other threads is not counted.
    // Example: tv_sec 1 and tv_nsec 500000 give 1,000,500 us.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Takes the list by value, so sorting leaves the caller's list as it was. With an even count it
// picks the upper middle: four values give index 2. An empty list gives 0.
double medianOf(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// The answer's payload as the service writes it, compressed at each level: the CPU time of the
// compression (median of reps) and the bytes, and what both cost together on two lines. zlib's
// level 3 is what answers were packed with before.
void compareLevels(const QByteArray &payload, int reps)
{
    struct Line
    {
        double mbit;
        double rttMs;
    };
    // Each line is bandwidth in Mbit/s and round trip in ms. Only the bandwidth enters the totals,
    // because the round trip would add the same amount to every level.
    const QList<Line> lines = {{20, 30}, {100, 5}};
    out() << "  compression levels for the " << payload.size()
          << "-byte answer (CPU = median thread time of " << reps
          << " compressions; total = CPU + bytes on the line; the round trip is the same for "
             "all):\n"
          << "    level       bytes   CPU ms  unpack ms";
    for (const Line &l : lines)
        out() << "  " << QString::number(l.mbit) << " Mbit total ms";
    out() << "\n";
    // Level -1 is the older zlib level 3 framing (the marker followed by qCompress), level 0 is
    // the uncompressed payload, and 1 to 12 go through wire::compressPayload.
    for (int level = -1; level <= 12; ++level) {
        QList<double> pack;
        QList<double> unpack;
        qsizetype size = payload.size();
        // For level 0 the loop never runs. The "none" row then shows the raw payload size, and its
        // CPU and unpack medians are 0 because the lists are empty.
        for (int i = 0; i < reps && level != 0; ++i) {
            double t0 = threadCpuUs();
            const QByteArray packed = level < 0 ? wire::kZlibMarker + qCompress(payload, 3)
                                                : wire::compressPayload(payload, level);
            pack << threadCpuUs() - t0;
            // Keeps the size from the last repetition. The packed bytes are the same on every
            // pass, so any repetition gives the same figure.
            size = 4 + packed.size();
            t0 = threadCpuUs();
            const auto back = wire::decodePayload(packed, wire::kDefaultFrameLimit);
            unpack << threadCpuUs() - t0;
            // Every packed form must decode back to exactly the original payload. On the first
            // mismatch the function prints which level failed and returns, so no further rows and
            // no footnote are printed.
            if (!back || *back != payload) {
                out() << "    level " << level << ": the answer did not come back intact\n";
                return;
            }
        }
        const double cpuMs = medianOf(pack) / 1000.0;
        const QString name =
            level < 0 ? u"zlib 3"_s
            : level == 0
                ? u"none"_s
                : QString::number(level) + (level == wire::kCompressionLevel ? u"*"_s : QString());
        out() << "    " << name.leftJustified(7) << QString::number(size).rightJustified(10)
              << QString::number(cpuMs, 'f', 1).rightJustified(9)
              << QString::number(medianOf(unpack) / 1000.0, 'f', 1).rightJustified(11);
        for (const Line &l : lines) {
            // Time the bytes take on the line. Example: 100,000 bytes at 20 Mbit/s is
            // 100000*8/20e6 s = 40 ms; at 100 Mbit/s it is 8 ms.
            const double lineMs = double(size) * 8.0 / (l.mbit * 1e6) * 1000.0;
            out() << QString::number(cpuMs + lineMs, 'f', 1).rightJustified(20);
        }
        out() << "\n";
    }
    out() << "    (* the level answers are packed at)\n\n" << Qt::flush;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvan-bench-line"_s);
    QCommandLineParser p;
    p.setApplicationDescription(u"StokAraGetir over a slow line between network namespaces: "
                                "plain vs compressed, new vs kept connection (needs root)"_s);
    p.addHelpOption();
    p.addOptions({
        {u"service"_s, u"korvan-service binary"_s, u"path"_s},
        {u"db"_s, u"A seeded database (SQLite file or postgresql:// URL)"_s, u"url"_s},
        {u"items"_s, u"Stock items of the cached database"_s, u"n"_s, u"20000"_s},
        {u"cache"_s, u"Folder of the cached databases"_s, u"dir"_s, bench::defaultCacheDir()},
        {u"mbit"_s, u"Bandwidth of the line in Mbit/s, each direction"_s, u"n"_s, u"20"_s},
        {u"rtt-ms"_s, u"Round trip of the line in milliseconds"_s, u"ms"_s, u"30"_s},
        {u"queue-ms"_s, u"Longest wait of a frame for the line before it is dropped"_s, u"ms"_s,
         u"100"_s},
        {u"initcwnd"_s,
         u"Initial congestion window of the service's route, in segments "
         "(0: the kernel's, 10)"_s,
         u"n"_s, u"0"_s},
        {u"slow-start-after-idle"_s,
         u"net.ipv4.tcp_slow_start_after_idle in the service's "
         "namespace (0 or 1; default: the kernel's, 1)"_s,
         u"0|1"_s},
        {u"congestion"_s,
         u"Congestion control of the service's route (default: the host's "
         "net.ipv4.tcp_congestion_control)"_s,
         u"name"_s},
        {u"idle-ms"_s, u"Rest before each call of the idle kept-connection mode"_s, u"ms"_s,
         u"1000"_s},
        {u"iterations"_s, u"Calls per mode"_s, u"n"_s, u"20"_s},
        {u"text"_s, u"Search text"_s, u"text"_s, u"FREN"_s},
        {u"method"_s,
         u"The search: StokAraGetir (every column) or StokAraGetirKisa (the "
         "screens' columns)"_s,
         u"name"_s, u"StokAraGetir"_s},
        {u"login"_s, u"Demo account"_s, u"id:user:password"_s, u"DEMO-BAYI-01:bayi1:1234"_s},
        {u"levels-only"_s, u"Only the table of zlib levels, on loopback (no root needed)"_s},
    });
    p.process(app);
    const int items = p.value(u"items"_s).toInt();
    bench::NetLine::Shape shape;
    shape.bitsPerSecond = p.value(u"mbit"_s).toDouble() * 1e6;
    shape.roundTripMs = p.value(u"rtt-ms"_s).toDouble();
    shape.queueMs = p.value(u"queue-ms"_s).toDouble();
    const double mbit = shape.bitsPerSecond / 1e6;
    const double rttMs = shape.roundTripMs;
    const int initcwnd = p.value(u"initcwnd"_s).toInt();
    const int idleMs = qMax(0, p.value(u"idle-ms"_s).toInt());
    const int iterations = qMax(3, p.value(u"iterations"_s).toInt());
    const QStringList login = p.value(u"login"_s).split(u':');
    const QString ssai = p.value(u"slow-start-after-idle"_s);
    // Every bad argument exits with 2. An empty --slow-start-after-idle means the option was not
    // given and the kernel's value stays.
    if (login.size() != 3 || items <= 0 || mbit <= 0 || rttMs < 0 || shape.queueMs <= 0 ||
        initcwnd < 0 || (!ssai.isEmpty() && ssai != u"0"_s && ssai != u"1"_s)) {
        out() << "bad --login, --items, --mbit, --rtt-ms, --queue-ms, --initcwnd or "
                 "--slow-start-after-idle"
              << Qt::endl;
        return 2;
    }
    const bool levelsOnly = p.isSet(u"levels-only"_s);

    // The line first, and the benchmark's own thread into the client's namespace: every socket
    // it opens from here on (the calls, the check that the service is up) goes over the line.
    std::unique_ptr<bench::NetLine> line;
    if (!levelsOnly) {
        QString error;
        line = bench::NetLine::create(shape, &error);
        if (!line) {
            out() << "korvan-bench-line: cannot build the line: " << error
                  << "\n  It runs as root on a kernel with network namespaces and veth pairs "
                     "(--levels-only needs neither)."
                  << Qt::endl;
            return 3;
        }
        // Both on the service's route, where an operator would set them for a line.
        QStringList route;
        if (initcwnd > 0)
            route += {u"initcwnd"_s, QString::number(initcwnd)};
        if (p.isSet(u"congestion"_s))
            route += {u"congctl"_s, p.value(u"congestion"_s)};
        // Short-circuit order: the route is set first, then the sysctl runs in the server's
        // namespace, and this thread enters the client namespace only when both earlier steps
        // succeeded. Any failure leaves its text in `error` and exits with 3.
        if ((!route.isEmpty() && !line->setRoute(true, route, &error)) ||
            (!ssai.isEmpty() &&
             !line->runInServer(
                 {u"sysctl"_s, u"-qw"_s, u"net.ipv4.tcp_slow_start_after_idle="_s + ssai},
                 &error)) ||
            !bench::NetLine::enter(line->clientNamespace(), &error)) {
            out() << "korvan-bench-line: " << error << Qt::endl;
            return 3;
        }
    }

    // The service is placed in the server namespace only when a line exists. In --levels-only runs
    // `line` is null, so the service and the calls stay on loopback.
    const bench::BenchService run =
        bench::startOnCachedItems(p, items, [&line](bench::ServiceProcess &s) {
            if (line)
                s.setNetwork(line->serverNamespace(), line->serverAddress());
        });
    if (!run.service)
        return 1;
    const QString &db = run.db;
    bench::ServiceProcess &svc = *run.service;
    bench::Session session;
    try {
        session = bench::login(svc.endpoint(), login[0], login[1], login[2]);
    } catch (const std::exception &ex) {
        out() << "login failed: " << ex.what() << Qt::endl;
        return 1;
    }
    // Checked only after the login. An unknown name exits with 2 after the service has started.
    const wire::MethodDef *method = wire::findMethod(p.value(u"method"_s));
    if (!method) {
        out() << "no such method: " << p.value(u"method"_s) << Qt::endl;
        return 2;
    }
    const wire::MethodDef &def = *method;
    const QJsonArray inputs{p.value(u"text"_s), session.record};

    out() << "korvan-bench-line: " << def.name << "(\"" << p.value(u"text"_s) << "\") on " << db
          << "\n";
    if (line) {
        const QString sysctl = u"sysctl"_s;
        out() << "  line: " << mbit << " Mbit/s each way, " << rttMs
              << " ms round trip, frames wait at most " << shape.queueMs
              << " ms for it; real TCP from namespace to namespace\n"
              << "  service's side: congestion control "
              << (p.isSet(u"congestion"_s)
                      ? p.value(u"congestion"_s)
                      : line->readInServer({sysctl, u"-n"_s, u"net.ipv4.tcp_congestion_control"_s}))
              << ", tcp_slow_start_after_idle "
              << line->readInServer({sysctl, u"-n"_s, u"net.ipv4.tcp_slow_start_after_idle"_s})
              << ", initial congestion window "
              << (initcwnd > 0 ? QString::number(initcwnd) : u"10 (the kernel's)"_s)
              << "\n  client's side: tcp_rmem "
              << line->readInClient({sysctl, u"-n"_s, u"net.ipv4.tcp_rmem"_s}).simplified()
              << "\n  " << iterations << " calls per mode; time = call to rows decoded\n\n";
    }
    out() << Qt::flush;

    // One plain exchange on its own channel captures the answer as the service serializes it,
    // which is the payload for the level table. Repetitions are capped at 11. A failure here is
    // printed, but the modes below still run.
    try {
        wire::Channel direct(svc.endpoint());
        direct.open();
        wire::Request req;
        req.method = def.commandText();
        req.params = inputs;
        req.auth = session.token;
        req.computer = session.computer;
        const wire::Response r = direct.exchange(req);
        if (!r.ok())
            throw wire::RemoteError(r.error);
        compareLevels(r.toJson(), qMin(iterations, 11));
    } catch (const std::exception &ex) {
        out() << "  zlib levels: the call failed: " << ex.what() << "\n";
    }
    if (levelsOnly) {
        svc.stop();
        return 0;
    }

    const QList<Mode> modes = {
        {u"plain, new connection"_s, false, false},
        {u"plain, kept connection"_s, false, true},
        {u"compressed, new connection"_s, true, false},
        {u"compressed, kept connection"_s, true, true},
        {u"compressed, kept, %1 ms idle"_s.arg(idleMs), true, true, idleMs},
    };
    for (const Mode &mode : modes) {
        wire::Endpoint e = svc.endpoint();
        e.compress = mode.compress;
        // A call may wait up to 120 s for its answer before the read gives up.
        e.readTimeoutMs = 120000;
        wire::Channel kept(e);
        kept.setDirectTables(true);
        QList<double> us;
        qint64 bytes = 0;
        int rows = 0;
        QString failure;
        // `line` is non-null here, because --levels-only runs returned above. The count is taken
        // per mode, so each mode reports only its own drops toward the client.
        const bench::NetLine::Counts droppedBefore = line->toClient();
        // i = -1 is the warm-up: it is timed but never recorded, so `us` ends up with exactly
        // `iterations` samples. For a kept connection it is also the call that opens the channel.
        // The first exception stops the mode.
        for (int i = -1; i < iterations; ++i) { // one warm-up call
            try {
                // The rest comes before the timer starts, so the idle time is not part of the
                // measurement.
                if (mode.idleMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(mode.idleMs));
                QElapsedTimer t;
                t.start();
                std::unique_ptr<wire::Channel> fresh;
                wire::Channel *ch = &kept;
                // A new connection is built inside the timed region, so its connect and open count
                // toward the call's time. The channel is destroyed at the end of the iteration.
                if (!mode.reuse) {
                    fresh = std::make_unique<wire::Channel>(e);
                    fresh->setDirectTables(true);
                    ch = fresh.get();
                }
                if (!ch->isReusable())
                    ch->open();
                // Counts only the bytes of this call's answer. `bytes` is overwritten on each
                // recorded call, so the mode reports the last call's size.
                const qint64 before = ch->bytesReceived();
                wire::CallOutcome r =
                    wire::invoke(*ch, def, inputs, session.token, std::nullopt, session.computer);
                // The client's own way: the table read straight from the answer's text.
                QString err;
                // Uses the table the call already produced when there is one. Otherwise the table
                // is parsed from the last returned value, and a parse failure becomes a
                // TransportError carrying its text.
                const std::optional<wire::Table> table =
                    r.firstTable ? std::move(r.firstTable)
                                 : wire::Table::fromJson(r.values.last().toObject(), &err);
                // The clock stops once the rows are in hand, before the check for a missing table.
                const double elapsed = t.nsecsElapsed() / 1000.0;
                if (!table)
                    throw wire::TransportError(err);
                if (i >= 0) {
                    us << elapsed;
                    bytes = ch->bytesReceived() - before;
                    rows = table->rowCount();
                }
            } catch (const std::exception &ex) {
                failure = QString::fromUtf8(ex.what());
                break;
            }
        }
        if (!failure.isEmpty()) {
            out() << "  " << mode.name << ": failed: " << failure << "\n";
            continue;
        }
        const bench::Stats s = bench::summarize(us);
        // What the answer's bytes need on this line, plus the round trip of the call.
        const double idealUs = double(bytes) * 8.0 / (mbit * 1e6) * 1e6 + rttMs * 1000.0;
        const qint64 dropped = line->toClient().dropped - droppedBefore.dropped;
        out() << "  " << mode.name.leftJustified(30) << QString::number(rows).rightJustified(5)
              << " rows  " << QString::number(bytes).rightJustified(7) << " bytes  p50 "
              << bench::formatUs(s.p50) << "  p90 " << bench::formatUs(s.p90) << "  max "
              << bench::formatUs(s.max)
              << "   bytes on the line + 1 RTT: " << bench::formatUs(idealUs) << "  (x"
              << QString::number(s.p50 / idealUs, 'f', 2) << ")";
        if (dropped > 0)
            out() << "  " << dropped << " frames dropped";
        out() << "\n" << Qt::flush;
    }
    // No pass or fail is computed for these targets. They are meant to be read against the x
    // factors printed above.
    out() << "\n  targets: compressed, kept connection within 1.3x and compressed, new connection "
             "within 2x of the bytes on the line + 1 RTT"
          << Qt::endl;
    svc.stop();
    return 0;
}
