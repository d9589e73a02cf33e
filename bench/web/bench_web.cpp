// The web host under load: requests per second for a small product photo on
// kept and on new connections, and a normal request's answer while one
// address holds many slow connections and while thousands are open at once.

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

using bench::out;

quint16 g_port = 0;

// A socket to the web host from the given loopback address (127.0.0.x picks the caller).
int connectFrom(const char *from, int timeoutMs = 2000)
{
    // Returns a connected descriptor, or -1 on any failure, with the socket closed.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // TCP_NODELAY sends each short request at once instead of holding it back to join it with
    // later data.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The port is chosen at connect(), where ports in TIME_WAIT may be used again: thousands
    // of short connections would otherwise make bind() search longer and longer.
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    // Binding to from with port 0 fixes only the source address. Any 127.x.y.z can be bound on
    // loopback, which lets one process appear as many callers.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    // For example, 2000 ms gives 2 s and 0 us, and 500 ms gives 0 s and 500000 us. These timeouts
    // bound every later send and recv, and on Linux the send timeout also bounds a blocking
    // connect.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(g_port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops until the whole string is sent. A zero or negative result, including a timeout, gives
// false. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool sendAll(int fd, const std::string &s)
{
    size_t at = 0;
    while (at < s.size()) {
        const ssize_t n = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += size_t(n);
    }
    return true;
}

// Reads one answer (head and a Content-Length body); its status, or 0 when none came.
int readAnswer(int fd, std::string &buf)
{
    // buf may already hold bytes of a later answer left over from the previous call. Reading goes
    // on until the blank line that ends the head.
    size_t headEnd;
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return 0;
        buf.append(chunk, size_t(n));
    }
    // The status is read at offset 9, just after "HTTP/1.1 ", so "HTTP/1.1 200 OK" gives 200. A
    // head of 12 bytes or fewer gives 0.
    const int status = buf.size() > 12 ? std::atoi(buf.c_str() + 9) : 0;
    size_t length = 0;
    // Both spellings are searched, and a match counts only if it lies inside the head. With
    // neither present the body length is 0, so the answer is taken as its head alone.
    for (const char *name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
        const size_t at = buf.find(name);
        if (at != std::string::npos && at < headEnd)
            length = size_t(std::atoll(buf.c_str() + at + std::strlen(name)));
    }
    // For example, a head ending at offset 180 with Content-Length 4096 needs 180 + 4 + 4096 =
    // 4280 bytes in buf before the answer is complete.
    const size_t total = headEnd + 4 + length;
    while (buf.size() < total) {
        char chunk[65536];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return 0;
        buf.append(chunk, size_t(n));
    }
    // Only this answer is removed, so any bytes after it stay in buf for the next read on a kept
    // connection.
    buf.erase(0, total);
    return status;
}

// Without keep, the request asks the host to close after answering. With keep, HTTP/1.1 leaves the
// connection open by default.
std::string request(const std::string &path, bool keep)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: korvan-bench-web\r\n" +
           (keep ? "" : "Connection: close\r\n") + "\r\n";
}

// One request on a new connection; its status, 0 when it failed.
int once(const char *from, const std::string &path, int timeoutMs = 2000)
{
    // A failed connect, send or read all give status 0, and the socket is closed in every case.
    const int fd = connectFrom(from, timeoutMs);
    if (fd < 0)
        return 0;
    std::string buf;
    const int status = sendAll(fd, request(path, false)) ? readAnswer(fd, buf) : 0;
    ::close(fd);
    return status;
}

// answered counts results with status 200 and failed counts everything else. latencyUs holds the
// time of each answered request in microseconds.
struct Throughput
{
    qint64 answered = 0, failed = 0;
    QList<double> latencyUs;
};

// Clients on their own threads for the given time, each on one kept connection or a new one
// per request.
Throughput measure(const std::string &path, int clients, int seconds, bool keep)
{
    // The mutex guards only the final merge of each thread's own totals, so the threads share
    // nothing while they measure.
    std::mutex m;
    Throughput total;
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    clock.start();
    // All threads read the one clock started before they were created. Each thread stops at its
    // first check after the time is up, so a request already under way finishes and is counted.
    const qint64 endMs = qint64(seconds) * 1000;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            Throughput mine;
            const std::string req = request(path, keep);
            int fd = -1;
            std::string buf;
            QElapsedTimer t;
            while (clock.elapsed() < endMs) {
                // The timer restarts for every request and also covers a new connect when one is
                // needed, so new-connection latency includes the TCP set-up.
                t.start();
                if (fd < 0) {
                    fd = connectFrom("127.0.0.1");
                    // A new connection drops any leftover bytes from the old one.
                    buf.clear();
                }
                // A failed connect also counts as a failure, and it is tried again on the next
                // pass with no pause.
                const int status = fd >= 0 && sendAll(fd, req) ? readAnswer(fd, buf) : 0;
                if (status == 200) {
                    ++mine.answered;
                    mine.latencyUs.append(double(t.nsecsElapsed()) / 1000.0);
                } else {
                    ++mine.failed;
                }
                // Without keep, every connection closes after one request. With keep, a connection
                // is dropped only after an error or a status other than 200.
                if (!keep || status != 200) {
                    if (fd >= 0)
                        ::close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0)
                ::close(fd);
            std::lock_guard lock(m);
            total.answered += mine.answered;
            total.failed += mine.failed;
            total.latencyUs += mine.latencyUs;
        });
    for (auto &t : threads)
        t.join();
    return total;
}

// Normal callers from 127.0.0.2, one request every 100 ms for the given time, while something
// else goes on: how many were answered, and how fast.
QString probe(const std::string &path, int seconds)
{
    QList<double> us;
    int answered = 0, tried = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds) * 1000) {
        QElapsedTimer t;
        t.start();
        ++tried;
        // Each request may wait up to 5 s. tried counts every request, answered counts only status
        // 200, and only answered requests add a time.
        if (once("127.0.0.2", path, 5000) == 200) {
            ++answered;
            us.append(double(t.nsecsElapsed()) / 1000.0);
        }
        // Sleeps for the rest of the 100 ms counted from the request's start. For example, a 30 ms
        // request is followed by a 70 ms sleep, and one taking 100 ms or more is followed at once.
        const qint64 rest = 100 - t.elapsed();
        if (rest > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(rest));
    }
    // When nothing was answered, the time part reads "-".
    return u"%1 of %2 answered, %3"_s.arg(answered).arg(tried).arg(
        us.isEmpty() ? u"-"_s : bench::describe(bench::summarize(us)));
}

// Connections from one address that each send the start of a head and no more, reopened when
// the host closes them; stops when told.
class SlowCallers
{
public:
    // Only the pointer to from is kept, so the string it points to must live as long as this
    // object.
    SlowCallers(int count, const char *from) : m_count(count), m_from(from) {}
    // The destructor stops and joins the thread, so the thread never runs past the object's
    // lifetime.
    ~SlowCallers() { stop(); }

    void start()
    {
        // The connection loop runs on its own thread until stop is called.
        m_thread = std::thread([this] { run(); });
    }
    void stop()
    {
        // The loop sees the flag between sockets and at each 200 ms round, so stop can take up to
        // a round plus a connect timeout.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int maxOpen() const { return m_maxOpen; }
    qint64 reopened() const { return m_reopened; }

private:
    void run()
    {
        // One slot per connection, holding -1 while no connection is open in it.
        std::vector<int> fds(size_t(m_count), -1);
        while (!m_stop) {
            int open = 0;
            for (int &fd : fds) {
                if (fd >= 0) {
                    // Closed by the host?
                    char b;
                    // A one-byte non-blocking read tells the state: 0 means the host closed, and
                    // EAGAIN or EWOULDBLOCK means still open with nothing to read. Any other error
                    // also counts as closed, and a byte that did arrive is consumed with the
                    // socket kept.
                    const ssize_t n = ::recv(fd, &b, 1, MSG_DONTWAIT);
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                        ::close(fd);
                        fd = -1;
                    }
                }
                if (fd < 0) {
                    // A 200 ms timeout bounds each reconnect attempt.
                    fd = connectFrom(m_from, 200);
                    if (fd >= 0) {
                        // This counts every successful connect, including the first one in each
                        // slot, so reopened is the total number of connections opened.
                        ++m_reopened;
                        // Only the request line is sent and the head is never finished, so the
                        // host waits for the rest.
                        if (!sendAll(fd, "GET / HTTP/1.1\r\n")) {
                            ::close(fd);
                            fd = -1;
                        }
                    }
                }
                if (fd >= 0)
                    ++open;
                if (m_stop)
                    break;
            }
            // Records the largest number held at the end of any round. Only this thread writes the
            // value, so load followed by store cannot lose an update.
            m_maxOpen = std::max(m_maxOpen.load(), open);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }

    int m_count;
    const char *m_from;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_maxOpen{0};
    std::atomic<qint64> m_reopened{0};
    std::thread m_thread;
};

// The rate divides answered requests by the nominal seconds and prints no decimals. For example,
// 42000 answered in 5 s gives 8400 req/s.
QString line(const Throughput &t, int seconds)
{
    return u"%1 req/s, %2, failed %3"_s.arg(double(t.answered) / seconds, 0, 'f', 0)
        .arg(t.latencyUs.isEmpty() ? u"-"_s : bench::describe(bench::summarize(t.latencyUs)))
        .arg(t.failed);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(u"Requests per second of the web host, and its answer under a "
                                "flood of slow or idle connections"_s);
    p.addHelpOption();
    p.addOptions({
        {u"service"_s, u"korvan-service binary"_s, u"path"_s},
        {u"db"_s, u"Database to use instead of the cached one"_s, u"url"_s},
        {u"cache"_s, u"Folder of the cached databases"_s, u"dir"_s, bench::defaultCacheDir()},
        {u"seconds"_s, u"Length of each measurement"_s, u"s"_s, u"5"_s},
        {u"clients"_s, u"Concurrent clients"_s, u"n"_s, u"8"_s},
        {u"slow"_s, u"Slow connections held from one address"_s, u"n"_s, u"600"_s},
        {u"many"_s, u"Idle connections held from many addresses"_s, u"n"_s, u"10000"_s},
    });
    p.process(app);
    // There is at least one second and one client, whatever the options say.
    const int seconds = qMax(1, p.value(u"seconds"_s).toInt());
    const int clients = qMax(1, p.value(u"clients"_s).toInt());

    // The bench holds thousands of sockets.
    rlimit rl{};
    // Raises the soft limit on open files to the hard limit when it is lower, and ignores a
    // failure. Sockets beyond the limit then fail to open and are counted as not connected.
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }

    const QString binary = bench::serviceBinary(p.value(u"service"_s));
    QString error;
    const QString db = bench::cachedDatabase(binary, p.value(u"db"_s), p.value(u"cache"_s),
                                             u"items-2000.db"_s, u"2000 items"_s, 2000, &error);
    if (db.isEmpty()) {
        out() << error << Qt::endl;
        return 1;
    }
    // The port must be chosen before the service starts and before any connectFrom, which reads
    // g_port.
    g_port = bench::freePort();
    bench::ServiceProcess service(binary, db, {u"--web-port"_s, QString::number(g_port)});
    if (!bench::startService(service))
        return 1;
    // Polls /ip.php until it answers 200 or 100 tries have passed, pausing 100 ms after each
    // failure, and then carries on either way.
    for (int i = 0; i < 100 && once("127.0.0.1", "/ip.php") != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    std::string photo;
    // Tries item ids 1 to 500 and keeps the first photo path that answers 200.
    for (int id = 1; id <= 500 && photo.empty(); ++id) {
        const std::string path = "/resimgoster.ashx?id=" + std::to_string(id);
        if (once("127.0.0.1", path) == 200)
            photo = path;
    }
    if (photo.empty()) {
        out() << "no item with a photo among the first 500" << Qt::endl;
        return 1;
    }
    out() << "web host on 127.0.0.1:" << g_port << ", photo " << QString::fromStdString(photo)
          << ", " << clients << " clients, " << seconds << " s each" << Qt::endl;

    out() << "kept connections: " << line(measure(photo, clients, seconds, true), seconds)
          << Qt::endl;
    out() << "new connections:  " << line(measure(photo, clients, seconds, false), seconds)
          << Qt::endl;

    const int slow = p.value(u"slow"_s).toInt();
    if (slow > 0) {
        SlowCallers attackers(slow, "127.0.0.1");
        attackers.start();
        // Two seconds let the slow connections build up before the probe starts, and the probe
        // runs for twice the measurement length.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const QString r = probe(photo, seconds * 2);
        attackers.stop();
        out() << slow << " slow connections from one address (most held at once "
              << attackers.maxOpen() << ", opened " << attackers.reopened() << "): normal requests "
              << r << Qt::endl;
    }

    const int many = p.value(u"many"_s).toInt();
    if (many > 0) {
        // 50 per address from 127.0.1.x, 127.0.2.x, ...: many callers, each with a few.
        std::vector<int> fds;
        std::vector<std::string> from;
        // The number of addresses is many divided by 50, rounded up: 10000 gives 200 and 10001
        // gives 201. Address i is 127.0.(1 + i / 250).(1 + i % 250), so the last octet runs from 1
        // to 250.
        for (int i = 0; i < (many + 49) / 50; ++i)
            from.push_back("127.0." + std::to_string(1 + i / 250) + "." +
                           std::to_string(1 + i % 250));
        int refused = 0;
        for (int i = 0; i < many; ++i) {
            // Connection i uses address i / 50, so each address carries 50 connections, and the
            // last address may carry fewer. Any connect failure counts as not connected.
            const int fd = connectFrom(from[size_t(i / 50)].c_str(), 500);
            if (fd < 0)
                ++refused;
            else
                fds.push_back(fd);
        }
        // One second gives the host time to close the connections it will not keep before they are
        // checked.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Which of them the host has kept.
        int open = 0;
        for (int fd : fds) {
            char b;
            // A connection counts as kept only when the non-blocking read would block. A close, an
            // error or data that arrived all count as not kept.
            const ssize_t n = ::recv(fd, &b, 1, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                ++open;
        }
        // The probe runs while the idle connections are still held, and they are closed only after
        // it ends.
        const QString r = probe(photo, seconds);
        for (int fd : fds)
            ::close(fd);
        out() << many << " idle connections from " << from.size() << " addresses (" << open
              << " kept open, " << refused << " not connected): normal requests " << r << Qt::endl;
    }
    return 0;
}
