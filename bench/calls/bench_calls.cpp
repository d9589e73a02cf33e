// Per-call cost of the order service: open, one small call, close, against
// a raw TCP connect-echo-close floor measured in the same run; then calls per
// second with many concurrent callers.

#include "benchsupport.h"

#include "catalogue.h"
#include "frame.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>
#include <vector>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

using bench::out;

// The floor: a plain blocking TCP server that reads one frame, writes it
// back and waits for the peer to close. No Qt, no JSON, no thread hand-over.
class EchoServer
{
public:
    ~EchoServer() { stop(); }

    bool start()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0)
            return false;
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_fd, 128) != 0)
            return false;
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        if (m_fd < 0)
            return;
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
        m_fd = -1;
    }

    quint16 port() const { return m_port; }

private:
    static bool readFull(int fd, char *p, size_t n)
    {
        while (n > 0) {
            const ssize_t k = ::read(fd, p, n);
            if (k <= 0) {
                if (k < 0 && errno == EINTR)
                    continue;
                return false;
            }
            p += k;
            n -= size_t(k);
        }
        return true;
    }

    static void serve(int fd)
    {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char head[4];
        if (!readFull(fd, head, 4))
            return;
        const quint32 n = (quint32(uchar(head[0])) << 24) | (quint32(uchar(head[1])) << 16) |
                          (quint32(uchar(head[2])) << 8) | quint32(uchar(head[3]));
        if (n > (1u << 20))
            return;
        std::vector<char> buf(4 + n);
        std::copy(head, head + 4, buf.begin());
        if (!readFull(fd, buf.data() + 4, n))
            return;
        if (::write(fd, buf.data(), buf.size()) != ssize_t(buf.size()))
            return;
        char c;
        while (::read(fd, &c, 1) > 0) {
        }
    }

    void run()
    {
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) {
                if (m_stop)
                    break;
                continue;
            }
            serve(c);
            ::close(c);
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One connect-echo-close on the floor server, done the way the wire channel
// does its side: connect, write, wait until written, read one frame, abort.
bool floorCall(quint16 port, const QByteArray &frame)
{
    QTcpSocket s;
    s.connectToHost(u"127.0.0.1"_s, port);
    if (!s.waitForConnected(3000))
        return false;
    s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    s.write(frame);
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(3000))
            return false;
    wire::FrameDecoder d;
    QByteArray payload;
    while (d.next(&payload) != wire::FrameDecoder::Status::Frame) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(3000))
            return false;
        d.append(s.readAll());
    }
    s.abort();
    return true;
}

// One open-call-close on the service.
bool serviceCall(const wire::Endpoint &e, const wire::MethodDef &def, const QJsonArray &inputs,
                 const QString &token)
{
    try {
        wire::Channel ch(e);
        ch.open();
        wire::invoke(ch, def, inputs, token);
        ch.close();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

struct Throughput
{
    qint64 calls = 0;
    qint64 failures = 0;
    double seconds = 0;
    double perSecond() const { return seconds > 0 ? calls / seconds : 0; }
};

Throughput measureThroughput(int clients, double seconds, const std::function<bool()> &call)
{
    std::atomic<qint64> ok{0}, failed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    const qint64 durationNs = qint64(seconds * 1e9);
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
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
    });
    p.process(app);
    const int iterations = qMax(100, p.value(u"iterations"_s).toInt());
    const int clients = qMax(1, p.value(u"clients"_s).toInt());
    const double seconds = qMax(0.5, p.value(u"seconds"_s).toDouble());
    const QStringList login = p.value(u"login"_s).split(u':');
    if (login.size() != 3) {
        out() << "--login expects id:user:password" << Qt::endl;
        return 2;
    }

    const QString bin = bench::serviceBinary(p.value(u"service"_s));
    QTemporaryDir tmp;
    QString db = p.value(u"db"_s);
    QString error;
    if (db.isEmpty()) {
        db = tmp.filePath(u"bench-calls.db"_s);
        out() << "seeding a fresh database (2000 items) ..." << Qt::endl;
        if (!bench::seedDatabase(bin, db, 2000, &error)) {
            out() << error << Qt::endl;
            return 1;
        }
    }
    bench::ServiceProcess svc(bin, db, {u"--workers"_s, p.value(u"workers"_s)});
    if (!bench::startService(svc))
        return 1;
    EchoServer echo;
    if (!echo.start()) {
        out() << "cannot start the echo server" << Qt::endl;
        return 1;
    }
    const wire::Endpoint e = svc.endpoint();
    const wire::MethodDef &echoDef = *wire::findMethod(u"EchoString"_s);
    const QJsonArray echoInputs{u"Korvan"_s};
    wire::Request req;
    req.method = echoDef.commandText();
    req.params = echoInputs;
    const QByteArray floorFrame = wire::encodeFrame(req.toJson());

    out() << "korvan-bench-calls: service " << bin << "\n"
          << "  database " << db << ", " << p.value(u"workers"_s) << " workers; "
          << QThread::idealThreadCount() << " CPU threads\n\n";

    // Latency: the two series interleaved in blocks, so drift hits both alike.
    QList<double> floorUs, serviceUs;
    QElapsedTimer t;
    for (int i = 0; i < 200; ++i) {
        floorCall(echo.port(), floorFrame);
        serviceCall(e, echoDef, echoInputs, {});
    }
    const int block = 100;
    int floorFailures = 0, serviceFailures = 0;
    for (int done = 0; done < iterations; done += block) {
        for (int i = 0; i < block; ++i) {
            t.start();
            if (floorCall(echo.port(), floorFrame))
                floorUs << t.nsecsElapsed() / 1000.0;
            else
                ++floorFailures;
        }
        for (int i = 0; i < block; ++i) {
            t.start();
            if (serviceCall(e, echoDef, echoInputs, {}))
                serviceUs << t.nsecsElapsed() / 1000.0;
            else
                ++serviceFailures;
        }
    }
    const bench::Stats fs = bench::summarize(floorUs);
    const bench::Stats ss = bench::summarize(serviceUs);
    out() << "Latency of one open-call-close, one caller at a time\n"
          << "  TCP floor (connect, echo a frame, close): " << bench::describe(fs) << "\n"
          << "  EchoString on korvan-service:             " << bench::describe(ss) << "\n";
    if (floorFailures || serviceFailures)
        out() << "  failures: floor " << floorFailures << ", service " << serviceFailures << "\n";
    const double ratio = fs.p50 > 0 ? ss.p50 / fs.p50 : 0;
    out() << "  median ratio service/floor: " << QString::number(ratio, 'f', 2)
          << "  (target <= 2.00: " << (ratio > 0 && ratio <= 2.0 ? "met" : "NOT met") << ")\n\n"
          << Qt::flush;

    // Authenticated small call: token check and one settings read.
    QString token;
    try {
        token = bench::login(e, login[0], login[1], login[2]).token;
    } catch (const std::exception &ex) {
        out() << "login failed: " << ex.what() << "; the authenticated runs are skipped\n";
    }
    const wire::MethodDef &tickerDef = *wire::findMethod(u"KayanYaziGetir"_s);
    if (!token.isEmpty()) {
        QList<double> authUs;
        for (int i = 0; i < qMin(iterations, 1000); ++i) {
            t.start();
            if (serviceCall(e, tickerDef, {}, token))
                authUs << t.nsecsElapsed() / 1000.0;
        }
        out() << "  KayanYaziGetir with a token:              "
              << bench::describe(bench::summarize(authUs)) << "\n\n";
    }

    out() << "Throughput, " << clients << " concurrent callers, each call on its own connection, "
          << seconds << " s per run\n"
          << Qt::flush;
    const Throughput te = measureThroughput(
        clients, seconds, [&] { return serviceCall(e, echoDef, echoInputs, {}); });
    out() << "  EchoString:                " << qRound64(te.perSecond()) << " calls/s  ("
          << te.calls << " calls, " << te.failures << " failed)\n"
          << Qt::flush;
    if (!token.isEmpty()) {
        const Throughput ta = measureThroughput(
            clients, seconds, [&] { return serviceCall(e, tickerDef, {}, token); });
        out() << "  KayanYaziGetir with token: " << qRound64(ta.perSecond()) << " calls/s  ("
              << ta.calls << " calls, " << ta.failures << " failed)\n";
    }
    out() << Qt::flush;
    echo.stop();
    svc.stop();
    return 0;
}
