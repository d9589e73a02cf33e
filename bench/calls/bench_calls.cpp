// Per-call cost of the order service against a floor measured in the same run (a plain epoll
// echo server in C, on a thread of the bench and in a process of its own): one caller on a new
// connection per call and on a kept one, then calls per second with many callers, kept and new,
// beside nginx serving 300 bytes (keep-alive and "Connection: close"). The service runs with
// Qt's glib event dispatcher and without it, side by side.

#include "benchsupport.h"
#include "echofloor.h"

#include "catalogue.h"
#include "frame.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

using bench::out;

// One connect-echo-close on the floor server, done the way the wire channel
// does its side: connect, write, wait until written, read one frame, abort.
bool floorCall(quint16 port, const QByteArray &frame)
{
    // Each call opens a new socket, so the figure includes the TCP handshake; any step stalled
    // longer than 3 s makes it a failed call.
    QTcpSocket s;
    s.connectToHost(u"127.0.0.1"_s, port);
    if (!s.waitForConnected(3000))
        return false;
    // TCP_NODELAY, so the small frame is sent at once rather than held back by Nagle's algorithm.
    s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    s.write(frame);
    // The whole frame is written before any read starts, as the wire channel does.
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(3000))
            return false;
    // The decoder gathers bytes until one whole frame is in; an echo split over several reads
    // takes several turns of the loop.
    wire::FrameDecoder d;
    QByteArray payload;
    while (d.next(&payload) != wire::FrameDecoder::Status::Frame) {
        // Blocks only when every byte already read has been handed to the decoder.
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(3000))
            return false;
        d.append(s.readAll());
    }
    // abort drops the connection at once, without a graceful close.
    s.abort();
    return true;
}

// One call on a kept connection to the floor server: the frame written, the echo read.
class FloorKept
{
public:
    explicit FloorKept(quint16 port) : m_port(port) {}
    bool call(const QByteArray &frame)
    {
        // Connects only when not connected: on the first call, and after a failed read aborted the
        // socket.
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_socket.abort();
            m_socket.connectToHost(u"127.0.0.1"_s, m_port);
            if (!m_socket.waitForConnected(3000))
                return false;
            m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        }
        m_socket.write(frame);
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(3000))
                return false;
        QByteArray payload;
        // m_decoder lives across calls, so bytes read past one echo stay for the next call; each
        // call consumes one frame.
        while (m_decoder.next(&payload) != wire::FrameDecoder::Status::Frame) {
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(3000)) {
                m_socket.abort();
                return false;
            }
            m_decoder.append(m_socket.readAll());
        }
        return true;
    }

private:
    quint16 m_port;
    QTcpSocket m_socket;
    wire::FrameDecoder m_decoder;
};

// One call on a kept wire channel, opened again when it cannot carry another call.
bool keptCall(wire::Channel &ch, const wire::MethodDef &def, const QJsonArray &inputs,
              const QString &token, const QString &computer = {})
{
    // Opens the channel only when it cannot carry another call; any exception, from open or
    // invoke, closes it and counts as a failed call rather than ending the run.
    try {
        if (!ch.isReusable())
            ch.open();
        wire::invoke(ch, def, inputs, token, std::nullopt, computer);
        return true;
    } catch (const std::exception &) {
        ch.close();
        return false;
    }
}

// One open-call-close on the service.
bool serviceCall(const wire::Endpoint &e, const wire::MethodDef &def, const QJsonArray &inputs,
                 const QString &token, const QString &computer = {})
{
    // Channel built, opened and closed per call, so every figure includes connection setup; an
    // exception at any step counts as a failure.
    try {
        wire::Channel ch(e);
        ch.open();
        wire::invoke(ch, def, inputs, token, std::nullopt, computer);
        ch.close();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// A caller on plain blocking sockets, the same for every server it is pointed at (the floor, the
// service, nginx), so that what differs between their figures is the server alone.
class RawCaller
{
public:
    // Frame: a 4-byte big-endian length, then that many bytes. Http: headers up to a blank line,
    // then Content-Length bytes of body.
    enum class Answer { Frame, Http };
    RawCaller(quint16 port, QByteArray request, Answer answer, bool keep)
        : m_port(port), m_request(std::move(request)), m_answer(answer), m_keep(keep)
    {
    }
    ~RawCaller() { closeSocket(); }
    // Connects on first use; with m_keep the socket stays open across calls, otherwise it is
    // closed after each answer. A failed write or read closes it, so the next call connects anew.
    bool call()
    {
        if (m_fd < 0 && !connectSocket())
            return false;
        if (!writeAll() || !readAnswer()) {
            closeSocket();
            return false;
        }
        if (!m_keep)
            closeSocket();
        return true;
    }

private:
    bool connectSocket()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        // TCP_NODELAY, so each small request goes out at once.
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        // Closed with a reset: thousands of short connections leave no ports waiting.
        const linger lg{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
        // Always the loopback address; only the port differs between servers.
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(m_port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0) {
            closeSocket();
            return false;
        }
        return true;
    }
    void closeSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        // Clearing the buffer with the socket keeps leftover bytes of a dead connection from being
        // read as the start of the next answer.
        m_buffer.clear();
    }
    bool writeAll()
    {
        qsizetype done = 0;
        while (done < m_request.size()) {
            // MSG_NOSIGNAL: a send on a connection the peer has reset returns an error instead of
            // raising SIGPIPE and ending the bench. Partial sends loop; 0 or less is a failure.
            const ssize_t n = ::send(m_fd, m_request.constData() + done,
                                     size_t(m_request.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // Reads until one whole answer is in; what follows it stays for the next call.
    bool readAnswer()
    {
        for (;;) {
            const qsizetype whole = answerLength();
            // A length of 0 means not known yet, so more bytes are read first.
            if (whole > 0 && m_buffer.size() >= whole) {
                m_buffer.remove(0, whole);
                return true;
            }
            char chunk[16384];
            const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
            // 0 is the peer closing before a whole answer arrived; both that and an error are
            // failures.
            if (n <= 0)
                return false;
            m_buffer.append(chunk, n);
        }
    }
    // The length of the answer at the buffer's start, or 0 while that is not known yet.
    qsizetype answerLength() const
    {
        if (m_answer == Answer::Frame) {
            if (m_buffer.size() < 4)
                return 0;
            const auto *b = reinterpret_cast<const uchar *>(m_buffer.constData());
            // Example: bytes 00 00 01 02 give 4 + 258 = 262 bytes in all.
            return 4 + ((qsizetype(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
        }
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return 0;
        // Lower-cased, so the header name matches in any case.
        const QByteArray head = m_buffer.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        // Without Content-Length the headers alone are taken as the whole answer.
        if (at < 0)
            return end + 4;
        const qsizetype eol = head.indexOf('\r', at);
        const qsizetype from = at + qsizetype(strlen("content-length:"));
        // Example: a 60-byte head with "Content-Length: 300" gives 60 + 4 + 300 = 364 bytes;
        // unreadable digits parse as 0.
        return end + 4 + head.mid(from, eol < 0 ? -1 : eol - from).trimmed().toLongLong();
    }

    quint16 m_port;
    QByteArray m_request;
    Answer m_answer;
    bool m_keep;
    int m_fd = -1;
    QByteArray m_buffer;
};

// nginx answering every request with 300 bytes from memory, as many worker processes as CPU
// threads, started for the bench and stopped with it.
class Nginx
{
public:
    ~Nginx() { stop(); }
    // Writes a config into the temporary folder, runs nginx in the foreground from it, then probes
    // the port until it answers.
    bool start(const QString &binary, QString *error)
    {
        if (!m_dir.isValid()) {
            *error = u"no temporary folder"_s;
            return false;
        }
        // The port is picked first because the listen line of the config needs it.
        m_port = bench::freePort();
        const QString d = m_dir.path();
        QFile conf(d + u"/nginx.conf"_s);
        if (!conf.open(QIODevice::WriteOnly)) {
            *error = conf.errorString();
            return false;
        }
        // The 300-byte body goes inline in a return directive, so nginx answers from its config
        // without reading a file.
        const QByteArray body(300, 'k');
        QTextStream t(&conf);
        // The worker user is set to root only when the bench itself runs with effective user root.
        if (::geteuid() == 0)
            t << "user root;\n";
        // Every path nginx writes (pid, logs, temp folders) lies inside the temporary folder; the
        // large keepalive_requests and the 60 s timeout keep nginx from closing a kept connection
        // during a run.
        t << "worker_processes " << QThread::idealThreadCount() << ";\n"
          << "pid " << d << "/nginx.pid;\n"
          << "error_log " << d << "/error.log;\n"
          << "events { worker_connections 8192; }\n"
          << "http {\n"
          << "  access_log off;\n"
          << "  client_body_temp_path " << d << "/body;\n"
          << "  proxy_temp_path " << d << "/proxy;\n"
          << "  fastcgi_temp_path " << d << "/fastcgi;\n"
          << "  uwsgi_temp_path " << d << "/uwsgi;\n"
          << "  scgi_temp_path " << d << "/scgi;\n"
          << "  keepalive_requests 100000000;\n"
          << "  keepalive_timeout 60s;\n"
          << "  server {\n"
          << "    listen 127.0.0.1:" << m_port << ";\n"
          << "    location / { default_type text/plain; return 200 \"" << body << "\"; }\n"
          << "  }\n"
          << "}\n";
        t.flush();
        conf.close();
        // Merged channels, so an error message read from the process includes what nginx wrote to
        // stderr.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // -p sets the prefix, -c the config, and "daemon off;" keeps nginx in the foreground so
        // QProcess owns and can stop it.
        m_process.start(binary, {u"-p"_s, d, u"-c"_s, conf.fileName(), u"-g"_s, u"daemon off;"_s});
        if (!m_process.waitForStarted(5000)) {
            *error = m_process.errorString();
            return false;
        }
        // Up to 100 probes 50 ms apart, about 5 s, ending early once the process has exited; each
        // probe connects anew and closes after the answer.
        for (int i = 0; i < 100; ++i) {
            RawCaller probe(m_port, request(true), RawCaller::Answer::Http, false);
            if (probe.call())
                return true;
            if (m_process.state() != QProcess::Running)
                break;
            QThread::msleep(50);
        }
        *error = u"nginx did not answer: "_s + QString::fromLocal8Bit(m_process.readAll());
        stop();
        return false;
    }
    void stop()
    {
        // Does nothing when not running, so the destructor may call it after an explicit stop;
        // SIGTERM first, SIGKILL after 5 s.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    quint16 port() const { return m_port; }
    static QByteArray request(bool keepAlive)
    {
        // The same GET either way; the second asks nginx to close after answering, which RawCaller
        // pairs with keep = false.
        return keepAlive ? QByteArrayLiteral("GET / HTTP/1.1\r\nHost: bench\r\n\r\n")
                         : QByteArrayLiteral(
                               "GET / HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n");
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

struct Throughput
{
    qint64 calls = 0;
    qint64 failures = 0;
    double seconds = 0;
    // Example: 50000 calls in 5.0 s give 10000 per second; a zero length gives 0 rather than a
    // division by zero.
    double perSecond() const { return seconds > 0 ? calls / seconds : 0; }
};

// Each caller thread makes its own call function once (its own kept connection, if any).
using CallerFactory = std::function<std::function<bool()>()>;

// Each thread builds its own caller, waits on go, then calls until the shared clock passes the
// duration. The time reported is read after the last join, so it includes each thread's last call
// past the deadline.
Throughput measureThroughput(int clients, double seconds, const CallerFactory &makeCaller)
{
    std::atomic<qint64> ok{0}, failed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    // Example: 5 s becomes 5000000000 ns.
    const qint64 durationNs = qint64(seconds * 1e9);
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            const std::function<bool()> call = makeCaller();
            // Spins with yield until the start signal, so all threads begin together.
            while (!go)
                std::this_thread::yield();
            // The clock is started before go is set, and go is atomic, so each thread reads a
            // started clock.
            while (clock.nsecsElapsed() < durationNs) {
                if (call())
                    ++ok;
                else
                    ++failed;
            }
        });
    clock.start();
    go = true;
    for (auto &t : threads)
        t.join();
    return {ok.load(), failed.load(), clock.nsecsElapsed() / 1e9};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvan-bench-calls"_s);
    QCommandLineParser p;
    p.setApplicationDescription(
        u"Per-call latency against a raw TCP floor, and calls per second"_s);
    p.addHelpOption();
    p.addOptions({
        {u"service"_s, u"korvan-service binary"_s, u"path"_s},
        {u"db"_s, u"An existing seeded database (default: a fresh one with 2000 items)"_s,
         u"file"_s},
        {u"iterations"_s, u"Calls per latency series"_s, u"n"_s, u"3000"_s},
        {u"clients"_s, u"Concurrent callers for the throughput runs"_s, u"n"_s, u"32"_s},
        {u"seconds"_s, u"Length of each throughput run"_s, u"s"_s, u"5"_s},
        {u"login"_s, u"Demo account for the authenticated runs"_s, u"id:user:password"_s,
         u"DEMO-BAYI-01:bayi1:1234"_s},
        {u"workers"_s, u"Worker threads of the service"_s, u"n"_s, u"32"_s},
        {u"no-glib-run"_s, u"Leave out the service with the glib event dispatcher"_s},
        {u"loops"_s, u"Event loops of the service (0: one per CPU core)"_s, u"n"_s, u"0"_s},
        {u"nginx"_s, u"nginx binary for the anchor rows (\"none\": leave them out)"_s, u"path"_s,
         u"/usr/sbin/nginx"_s},
    });
    p.process(app);
    // Lower bounds: at least 100 calls per series, 1 caller and 0.5 s per run.
    const int iterations = qMax(100, p.value(u"iterations"_s).toInt());
    const int clients = qMax(1, p.value(u"clients"_s).toInt());
    const double seconds = qMax(0.5, p.value(u"seconds"_s).toDouble());
    // The login needs exactly three parts, so the id, user and password cannot contain colons.
    const QStringList login = p.value(u"login"_s).split(u':');
    if (login.size() != 3) {
        out() << "--login expects id:user:password" << Qt::endl;
        return 2;
    }

    const QString bin = bench::serviceBinary(p.value(u"service"_s));
    QTemporaryDir tmp;
    QString db = p.value(u"db"_s);
    QString error;
    // Without --db a fresh database is seeded inside tmp, which lives until main returns.
    if (db.isEmpty()) {
        db = tmp.filePath(u"bench-calls.db"_s);
        out() << "seeding a fresh database (2000 items) ..." << Qt::endl;
        if (!bench::seedDatabase(bin, db, 2000, &error)) {
            out() << error << Qt::endl;
            return 1;
        }
    }
    // The service as it starts by default, and, beside it, with Qt's glib event dispatcher
    // (QT_NO_GLIB set empty; Qt takes any other value as "no glib").
    struct Target
    {
        QString name;
        std::unique_ptr<bench::ServiceProcess> service;
    };
    std::vector<Target> targets;
    // The previous value, and whether there was one, are kept, so the variable can be put back
    // exactly as it was after each start.
    const QByteArray noGlibBefore = qgetenv("QT_NO_GLIB");
    const bool noGlibWasSet = qEnvironmentVariableIsSet("QT_NO_GLIB");
    const auto startTarget = [&](const QString &name, const QByteArray &noGlib) {
        qputenv("QT_NO_GLIB", noGlib);
        auto svc = std::make_unique<bench::ServiceProcess>(
            bin, db,
            QStringList{u"--workers"_s, p.value(u"workers"_s)} +
                (p.isSet(u"loops"_s) ? QStringList{u"--loops"_s, p.value(u"loops"_s)}
                                     : QStringList{}));
        const bool ok = bench::startService(*svc);
        if (noGlibWasSet)
            qputenv("QT_NO_GLIB", noGlibBefore);
        else
            qunsetenv("QT_NO_GLIB");
        if (ok)
            targets.push_back({name, std::move(svc)});
        return ok;
    };
    // The first target must start; the glib one is optional and left out by --no-glib-run, but its
    // failure to start also ends the bench.
    if (!startTarget(u"service, no glib dispatcher"_s, "1"))
        return 1;
    if (!p.isSet(u"no-glib-run"_s) && !startTarget(u"service, glib dispatcher"_s, ""))
        return 1;
    // The floor twice: on a thread of this process, where the caller's and the server's threads
    // share one address space (a switch between them is cheaper than between processes), and
    // in a process of its own, as the service and nginx are.
    quint16 ownFloorPort = 0;
    // The process floor starts first: its start refuses while the thread floor's globals are in
    // use.
    int ownFloorPid = 0;
    if (korvan_echo_floor_start_process(&ownFloorPort, &ownFloorPid) != 0) {
        out() << "cannot start the echo floor process" << Qt::endl;
        return 1;
    }
    // The guards stop both floors on every return from here on; the thread floor's guard, declared
    // later, runs first.
    const auto ownFloorStop =
        qScopeGuard([ownFloorPid] { korvan_echo_floor_stop_process(ownFloorPid); });
    quint16 floorPort = 0;
    if (korvan_echo_floor_start(&floorPort) != 0) {
        out() << "cannot start the echo floor" << Qt::endl;
        return 1;
    }
    const auto floorStop = qScopeGuard([] { korvan_echo_floor_stop(); });
    // findMethod's result is dereferenced without a check.
    const wire::MethodDef &echoDef = *wire::findMethod(u"EchoString"_s);
    const QJsonArray echoInputs{u"Korvan"_s};
    wire::Request req;
    req.method = echoDef.commandText();
    req.params = echoInputs;
    // The floors echo these exact bytes back, so the reply is itself one whole frame; the same
    // frame also goes to the service in the plain-socket runs.
    const QByteArray floorFrame = wire::encodeFrame(req.toJson());

    out() << "korvan-bench-calls: service " << bin << "\n"
          << "  database " << db << ", " << p.value(u"workers"_s) << " workers; "
          << QThread::idealThreadCount() << " CPU threads\n"
          << "  floor: a C epoll echo server, one loop on its own thread in the bench;\n"
          << "  own floor: the same in a process of its own\n\n";

    // Latency: the series interleaved in blocks, so drift hits all alike.
    struct Series
    {
        QString name;
        std::function<bool()> call;
        QList<double> us;
        int failures = 0;
    };
    FloorKept floorKept(floorPort), ownFloorKept(ownFloorPort);
    std::vector<std::unique_ptr<wire::Channel>> kept;
    // The first two series of each list are the floors, which runSeries relies on for its ratios.
    std::vector<Series> fresh{
        {u"floor"_s, [&] { return floorCall(floorPort, floorFrame); }},
        {u"own floor"_s, [&] { return floorCall(ownFloorPort, floorFrame); }}};
    std::vector<Series> reused{{u"floor"_s, [&] { return floorKept.call(floorFrame); }},
                               {u"own floor"_s, [&] { return ownFloorKept.call(floorFrame); }}};
    for (const Target &t : targets) {
        const wire::Endpoint e = t.service->endpoint();
        // The endpoint is copied into the lambda; the method and inputs are referenced, as main's
        // locals outlive every series.
        fresh.push_back({t.name, [e, &echoDef, &echoInputs] {
                             return serviceCall(e, echoDef, echoInputs, {});
                         }});
        // Channels are held through unique_ptr, so the raw pointer in each lambda stays valid as
        // the vector grows.
        kept.push_back(std::make_unique<wire::Channel>(e));
        wire::Channel *ch = kept.back().get();
        reused.push_back({t.name, [ch, &echoDef, &echoInputs] {
                              return keptCall(*ch, echoDef, echoInputs, {});
                          }});
    }
    // 200 unmeasured warm-up calls per series, then blocks of 100 calls per series in turn.
    // Example: 3000 iterations give 30 rounds; 3050 give 31 rounds, 3100 calls per series.
    const auto runSeries = [&](std::vector<Series> &series, const char *title) {
        for (Series &s : series)
            for (int i = 0; i < 200; ++i)
                s.call();
        const int block = 100;
        QElapsedTimer t;
        for (int done = 0; done < iterations; done += block)
            for (Series &s : series)
                for (int i = 0; i < block; ++i) {
                    t.start();
                    // Only successful calls are timed; failures are counted apart.
                    if (s.call())
                        s.us << t.nsecsElapsed() / 1000.0;
                    else
                        ++s.failures;
                }
        out() << title << "\n";
        // The first two are the floors.
        const double floorP50 = bench::summarize(series[0].us).p50;
        const double ownFloorP50 = bench::summarize(series[1].us).p50;
        for (const Series &s : series) {
            const bench::Stats st = bench::summarize(s.us);
            out() << "  " << QString(s.name + u':').leftJustified(30) << bench::describe(st);
            // Ratios only for rows after the two floors, and only when both floor medians are
            // positive.
            if (&s - series.data() >= 2 && floorP50 > 0 && ownFloorP50 > 0)
                out() << "  (p50 x" << QString::number(st.p50 / floorP50, 'f', 2) << " the floor, x"
                      << QString::number(st.p50 / ownFloorP50, 'f', 2) << " the own floor)";
            if (s.failures)
                out() << "  " << s.failures << " failed";
            out() << "\n";
        }
        out() << "\n" << Qt::flush;
    };
    runSeries(fresh, "EchoString, one caller, a new connection per call (connect, call, close)");
    runSeries(reused, "EchoString, one caller, one kept connection");
    {
        // The same request frame from a caller on plain sockets: only the server differs.
        std::vector<std::unique_ptr<RawCaller>> callers;
        // callers owns each RawCaller; it is declared before the series vectors in this block, so
        // it outlives the raw pointers their lambdas hold.
        const auto rawSeries = [&](bool keep) {
            std::vector<Series> series;
            callers.push_back(
                std::make_unique<RawCaller>(floorPort, floorFrame, RawCaller::Answer::Frame, keep));
            series.push_back({u"floor"_s, [c = callers.back().get()] { return c->call(); }});
            callers.push_back(std::make_unique<RawCaller>(ownFloorPort, floorFrame,
                                                          RawCaller::Answer::Frame, keep));
            series.push_back({u"own floor"_s, [c = callers.back().get()] { return c->call(); }});
            for (const Target &t : targets) {
                callers.push_back(std::make_unique<RawCaller>(
                    t.service->endpoint().port, floorFrame, RawCaller::Answer::Frame, keep));
                series.push_back({t.name, [c = callers.back().get()] { return c->call(); }});
            }
            return series;
        };
        std::vector<Series> rawFresh = rawSeries(false), rawKept = rawSeries(true);
        runSeries(rawFresh, "EchoString, one caller on plain sockets, a new connection per call");
        runSeries(rawKept, "EchoString, one caller on plain sockets, one kept connection");
    }

    // Authenticated small call: token check and one settings read.
    const wire::Endpoint e = targets.front().service->endpoint();
    QString token;
    try {
        // A failed login leaves the token empty, and every authenticated run is skipped rather
        // than ending the bench.
        token = bench::login(e, login[0], login[1], login[2]).token;
    } catch (const std::exception &ex) {
        out() << "login failed: " << ex.what() << "; the authenticated runs are skipped\n";
    }
    const wire::MethodDef &tickerDef = *wire::findMethod(u"KayanYaziGetir"_s);
    if (!token.isEmpty()) {
        QList<double> authUs;
        QElapsedTimer t;
        // At most 1000 calls; failed calls are neither timed nor counted.
        for (int i = 0; i < qMin(iterations, 1000); ++i) {
            t.start();
            if (serviceCall(e, tickerDef, {}, token, login[0]))
                authUs << t.nsecsElapsed() / 1000.0;
        }
        out() << "  KayanYaziGetir with a token, new connection (" << targets.front().name
              << "): " << bench::describe(bench::summarize(authUs)) << "\n\n";
    }

    out() << "Throughput, " << clients << " concurrent callers, " << seconds << " s per run\n"
          << Qt::flush;
    // The ratio column is printed only when a positive floor figure is given.
    const auto report = [&](const QString &name, const Throughput &r, double floor) {
        out() << "  " << name.leftJustified(48)
              << QString::number(qRound64(r.perSecond())).rightJustified(7) << " calls/s  ("
              << r.calls << " calls, " << r.failures << " failed)";
        if (floor > 0)
            out() << "  x" << QString::number(r.perSecond() / floor, 'f', 2) << " the floor";
        out() << "\n" << Qt::flush;
    };
    const Throughput floorKeptRun = measureThroughput(clients, seconds, [&] {
        // shared_ptr, so the std::function holding it can be copied; each thread gets its own kept
        // connection.
        auto f = std::make_shared<FloorKept>(floorPort);
        return [f, &floorFrame] { return f->call(floorFrame); };
    });
    report(u"floor, kept connections"_s, floorKeptRun, 0);
    for (const Target &t : targets) {
        const wire::Endpoint te = t.service->endpoint();
        const Throughput r = measureThroughput(clients, seconds, [&] {
            auto ch = std::make_shared<wire::Channel>(te);
            return [ch, &echoDef, &echoInputs] { return keptCall(*ch, echoDef, echoInputs, {}); };
        });
        report(t.name + u", kept"_s, r, floorKeptRun.perSecond());
    }
    const Throughput floorNewRun = measureThroughput(
        clients, seconds, [&] { return [&] { return floorCall(floorPort, floorFrame); }; });
    report(u"floor, new connection per call"_s, floorNewRun, 0);
    for (const Target &t : targets) {
        const wire::Endpoint te = t.service->endpoint();
        // The inner lambda copies te; the outer one may capture by reference, since
        // measureThroughput returns before te goes out of scope.
        const Throughput r = measureThroughput(clients, seconds, [&] {
            return [te, &echoDef, &echoInputs] { return serviceCall(te, echoDef, echoInputs, {}); };
        });
        report(t.name + u", new connection per call"_s, r, floorNewRun.perSecond());
    }
    // The anchors: nginx with 300 bytes, against the service, both from callers on plain sockets.
    const QString nginxBin = p.value(u"nginx"_s);
    Nginx nginx;
    QString nginxError;
    if (nginxBin == u"none"_s) {
        out() << "  (nginx rows left out)\n";
    } else if (!QFileInfo(nginxBin).isExecutable() || !nginx.start(nginxBin, &nginxError)) {
        out() << "  (no nginx rows: " << (nginxError.isEmpty() ? nginxBin : nginxError)
              << " ; scripts/install-deps installs it)\n";
    } else {
        const auto rawRun = [&](quint16 port, const QByteArray &request, RawCaller::Answer a,
                                bool keep) {
            // [=] copies port, request, answer kind and keep, so each thread builds its own
            // RawCaller from them.
            return measureThroughput(clients, seconds, [=] {
                auto c = std::make_shared<RawCaller>(port, request, a, keep);
                return [c] { return c->call(); };
            });
        };
        const quint16 servicePort = targets.front().service->endpoint().port;
        const Throughput nk =
            rawRun(nginx.port(), Nginx::request(true), RawCaller::Answer::Http, true);
        report(u"nginx, 300 bytes, keep-alive (plain sockets)"_s, nk, 0);
        const Throughput sk = rawRun(servicePort, floorFrame, RawCaller::Answer::Frame, true);
        out() << "  "
              << QString(targets.front().name + u", kept (plain sockets)"_s).leftJustified(48)
              << QString::number(qRound64(sk.perSecond())).rightJustified(7) << " calls/s  ("
              << sk.calls << " calls, " << sk.failures << " failed)  x"
              << QString::number(sk.perSecond() / qMax(1.0, nk.perSecond()), 'f', 2)
              << " nginx keep-alive (target 0.6)\n";
        const Throughput nc =
            rawRun(nginx.port(), Nginx::request(false), RawCaller::Answer::Http, false);
        report(u"nginx, 300 bytes, Connection: close"_s, nc, 0);
        const Throughput sn = rawRun(servicePort, floorFrame, RawCaller::Answer::Frame, false);
        out() << "  "
              << QString(targets.front().name + u", new connection (plain sockets)"_s)
                     .leftJustified(48)
              << QString::number(qRound64(sn.perSecond())).rightJustified(7) << " calls/s  ("
              << sn.calls << " calls, " << sn.failures << " failed)  x"
              << QString::number(sn.perSecond() / qMax(1.0, nc.perSecond()), 'f', 2)
              << " nginx Connection: close (target 0.7)\n"
              << Qt::flush;
        // Stopped before the last run, so its workers do not compete with it.
        nginx.stop();
    }
    if (!token.isEmpty()) {
        const Throughput ta = measureThroughput(clients, seconds, [&] {
            return [&] { return serviceCall(e, tickerDef, {}, token, login[0]); };
        });
        report(u"KayanYaziGetir with token, new connection"_s, ta, 0);
    }
    out() << Qt::flush;
    // Services stopped explicitly; the floors are stopped afterwards by their scope guards.
    for (Target &t : targets)
        t.service->stop();
    return 0;
}
