/*
 * Builds a three-namespace line for a benchmark and relays its Ethernet frames with a delay and a
 * bandwidth limit. setUp runs the ip tool to make the namespaces and two veth pairs, opens two raw
 * packet sockets on the relay's ends from inside the relay namespace, and starts the relay thread.
 * tearDown stops that thread through an eventfd, closes the sockets and deletes the namespaces.
 * The namespace paths are also copied into fixed global buffers so a signal handler can unmount
 * and unlink them, and removeStale clears what earlier processes left behind. Per-direction
 * counters are atomics written by the relay thread and read by toServer and toClient.
 */
#include "netline.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/if_packet.h>
#include <linux/sockios.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

using namespace Qt::StringLiterals;

namespace korvan::bench {

namespace {

// Namespace names are this prefix, the process id, a dash and a role; removeStale parses the id
// back out of them.
constexpr auto kNsPrefix = "korvan-line-";
// Interface names are this prefix, the process id and one letter, e.g. kvl4242a; removeStale skips
// the first three characters, which is this prefix's length.
constexpr auto kIfPrefix = "kvl";

// The namespaces of the running line, for the signal handler: fixed buffers, since a handler
// may only make system calls.
char g_nsPaths[3][128];
// How many entries of g_nsPaths are valid; zero means the handler has nothing to remove.
volatile sig_atomic_t g_nsCount = 0;
// The actions in place before setUp, in the order of kSignals, restored by tearDown.
struct sigaction g_previous[3];
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Detaches the bind mount that holds each namespace open and unlinks its file, using only system
// calls, then forgets them so a second call does nothing.
void removeNamespacesNow()
{
    for (int i = 0; i < g_nsCount; ++i) {
        ::umount2(g_nsPaths[i], MNT_DETACH);
        ::unlink(g_nsPaths[i]);
    }
    g_nsCount = 0;
}

// After cleanup the default action is restored and the signal raised again, so the process still
// ends as that signal would end it.
void onSignal(int sig)
{
    removeNamespacesNow();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Monotonic nanoseconds, so the relay's schedule does not jump with changes to the wall clock.
qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Runs a command; false with its output in *error when it could not start or failed.
bool run(const QString &program, const QStringList &args, QString *error, QString *output = nullptr)
{
    // Standard error is merged into the output so a failing command's message lands in *error; the
    // command gets 5 s to start and up to 30 s to finish.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        if (error)
            *error = u"cannot run %1: %2"_s.arg(program, p.errorString());
        return false;
    }
    p.waitForFinished(30000);
    const QString text = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (output)
        *output = text;
    // A crash and a nonzero exit both count as failure.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = u"%1 %2: %3"_s.arg(program, args.join(u' '), text);
        return false;
    }
    return true;
}

bool ip(const QStringList &args, QString *error)
{
    return run(u"ip"_s, args, error);
}

// Turns off the checksum and segmentation offloads of a veth end: the relay must see every
// frame as it goes on the wire, checksummed and no larger than the MTU.
void offloadsOff(const QString &ifname)
{
    // The socket serves only as a handle for the ethtool ioctls.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Four set commands, each with value 0: TSO, GSO, GRO and transmit checksumming; their results
    // are ignored.
    for (quint32 cmd : {ETHTOOL_STSO, ETHTOOL_SGSO, ETHTOOL_SGRO, ETHTOOL_STXCSUM}) {
        ethtool_value ev{};
        ev.cmd = cmd;
        ev.data = 0;
        ifreq ifr{};
        const QByteArray name = ifname.toLatin1();
        // The name is cut to IFNAMSIZ - 1 bytes so the zeroed struct keeps its terminator.
        std::memcpy(ifr.ifr_name, name.constData(), std::min<size_t>(name.size(), IFNAMSIZ - 1));
        ifr.ifr_data = reinterpret_cast<char *>(&ev);
        ::ioctl(fd, SIOCETHTOOL, &ifr); // a feature the device lacks is off already
    }
    ::close(fd);
}

// Namespaces and interfaces of benchmarks that were killed outright (their process is gone).
void removeStale()
{
    const QDir dir(u"/run/netns"_s);
    for (const QString &name :
         dir.entryList({QString::fromLatin1(kNsPrefix) + u'*'}, QDir::Files)) {
        // From korvan-line-4242-client, section 2 by dashes is 4242.
        const qint64 pid = name.section(u'-', 2, 2).toLongLong();
        // Signal 0 only probes: success, or any error but ESRCH, means the process still exists,
        // so its namespace is kept.
        if (pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH))
            continue;
        run(u"ip"_s, {u"netns"_s, u"del"_s, name}, nullptr);
    }
    QString links;
    run(u"ip"_s, {u"-o"_s, u"link"_s, u"show"_s}, nullptr, &links);
    for (const QString &line : links.split(u'\n')) {
        // A line of ip -o link show reads like "7: kvl4242a@kvl4242b: <...>"; the second colon
        // field, trimmed and cut at '@', is kvl4242a.
        QString name = line.section(u':', 1, 1).trimmed().section(u'@', 0, 0);
        if (!name.startsWith(QLatin1StringView(kIfPrefix)))
            continue;
        // Dropping the three-letter prefix and the trailing letter leaves 4242.
        const qint64 pid = name.mid(3).chopped(1).toLongLong();
        if (pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH))
            continue;
        run(u"ip"_s, {u"link"_s, u"del"_s, name}, nullptr);
    }
}

int packetSocket(const QString &ifname, QString *error)
{
    // Nonblocking, so the relay can drain it with recv until nothing is left.
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (fd < 0) {
        *error = u"raw packet socket: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    const unsigned index = ::if_nametoindex(ifname.toLatin1().constData());
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_protocol = htons(ETH_P_ALL);
    addr.sll_ifindex = int(index);
    const int one = 1;
    // 8 MiB, set below with the FORCE options that go past the system maximum, which root may do;
    // failure there leaves the default sizes.
    const int buffer = 8 << 20;
    packet_mreq promisc{};
    promisc.mr_ifindex = int(index);
    promisc.mr_type = PACKET_MR_PROMISC;
    // Ignoring outgoing frames keeps the relay from reading back what it sends on the same end;
    // promiscuous membership lets frames addressed to the far side's MAC reach the socket. An
    // unknown name gives index 0 and fails here too.
    if (index == 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::setsockopt(fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one) != 0 ||
        ::setsockopt(fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &promisc, sizeof promisc) != 0) {
        *error = u"raw packet socket on %1: %2"_s.arg(ifname,
                                                      QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return -1;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &buffer, sizeof buffer);
    return fd;
}

} // namespace

// The process id goes into every name, so lines of concurrent benchmarks do not collide and
// removeStale can tell whose they are.
NetLine::NetLine(const Shape &shape) : m_shape(shape), m_pid(::getpid())
{
}

// E.g. pid 4242 and "relay" give korvan-line-4242-relay.
QString NetLine::ns(const char *role) const
{
    return QString::fromLatin1(kNsPrefix) + QString::number(m_pid) + u'-' +
           QString::fromLatin1(role);
}

QString NetLine::ifname(char which) const
{
    return QString::fromLatin1(kIfPrefix) + QString::number(m_pid) + QChar::fromLatin1(which);
}

QString NetLine::clientNamespace() const
{
    return u"/run/netns/"_s + ns("client");
}

QString NetLine::serverNamespace() const
{
    return u"/run/netns/"_s + ns("server");
}

std::unique_ptr<NetLine> NetLine::create(const Shape &shape, QString *error)
{
    // The effective user id is checked first so the caller gets a clear reason before any ip
    // command fails.
    if (::geteuid() != 0) {
        *error = u"needs root: the line is built of network namespaces, veth pairs and raw "
                 "packet sockets"_s;
        return nullptr;
    }
    std::unique_ptr<NetLine> line(new NetLine(shape));
    if (!line->setUp(error))
        return nullptr; // the destructor has removed what was made
    return line;
}

// setns moves only the calling thread; the descriptor is closed on both paths once setns has used
// it.
bool NetLine::enter(const QString &nsPath, QString *error)
{
    const int fd = ::open(QFile::encodeName(nsPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
        if (error)
            *error =
                u"cannot enter %1: %2"_s.arg(nsPath, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool NetLine::setUp(QString *error)
{
    removeStale();
    const QString client = ns("client"), relay = ns("relay"), server = ns("server");
    // Known to the signal handler before the first is made.
    g_nsCount = 0;
    // Paths are copied with their terminating zero, and the count is raised after each copy so the
    // handler never reads an entry still being written.
    for (const QString &n : {client, relay, server}) {
        const QByteArray path = QFile::encodeName(u"/run/netns/"_s + n);
        std::memcpy(g_nsPaths[g_nsCount], path.constData(),
                    std::min<size_t>(path.size() + 1, sizeof g_nsPaths[0]));
        g_nsCount = g_nsCount + 1;
    }
    for (int i = 0; i < 3; ++i) {
        // Zeroed, so the handler runs with no flags and an empty mask.
        struct sigaction sa
        {
        };
        sa.sa_handler = onSignal;
        ::sigaction(kSignals[i], &sa, &g_previous[i]);
    }
    // Set before anything is made, so a failure at any later step still has tearDown delete
    // whatever exists.
    m_made = true;
    for (const QString &n : {client, relay, server})
        if (!ip({u"netns"_s, u"add"_s, n}, error)) {
            *error = u"network namespaces are not available here: "_s + *error;
            return false;
        }
    // Two veth pairs: a and b join client and relay, c and d join relay and server.
    const QString a = ifname('a'), b = ifname('b'), c = ifname('c'), d = ifname('d');
    if (!ip({u"link"_s, u"add"_s, a, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, b}, error) ||
        !ip({u"link"_s, u"add"_s, c, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, d}, error))
        return false;
    // Done while all four ends are still in this namespace, where the ioctl finds them by name.
    for (const QString &i : {a, b, c, d})
        offloadsOff(i);
    const QList<std::pair<QString, QString>> places = {
        {a, client}, {b, relay}, {c, relay}, {d, server}};
    // addrgenmode none keeps the kernel from giving the end an IPv6 link-local address.
    for (const auto &[i, n] : places)
        if (!ip({u"link"_s, u"set"_s, i, u"netns"_s, n}, error) ||
            !ip({u"-n"_s, n, u"link"_s, u"set"_s, i, u"addrgenmode"_s, u"none"_s}, error))
            return false;
    if (!ip({u"-n"_s, client, u"addr"_s, u"add"_s, clientAddress() + u"/24"_s, u"dev"_s, a},
            error) ||
        !ip({u"-n"_s, server, u"addr"_s, u"add"_s, serverAddress() + u"/24"_s, u"dev"_s, d}, error))
        return false;
    for (const auto &[i, n] : places)
        if (!ip({u"-n"_s, n, u"link"_s, u"set"_s, i, u"up"_s}, error))
            return false;
    for (const QString &n : {client, relay, server})
        if (!ip({u"-n"_s, n, u"link"_s, u"set"_s, u"lo"_s, u"up"_s}, error))
            return false;

    // The relay's sockets are opened inside its namespace by this thread, which then returns
    // to where it was.
    const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    // home is this thread's own namespace, kept open so setns can return to it.
    if (home < 0 || !enter(u"/run/netns/"_s + relay, error)) {
        if (home >= 0)
            ::close(home);
        return false;
    }
    m_sockets[0] = packetSocket(b, error);
    // The second socket is tried only after the first succeeds, so checking m_sockets[1] alone
    // covers both failures; either way the thread has returned home first.
    m_sockets[1] = m_sockets[0] < 0 ? -1 : packetSocket(c, error);
    ::setns(home, CLONE_NEWNET);
    ::close(home);
    if (m_sockets[1] < 0)
        return false;
    // The relay polls this eventfd; a write to it from tearDown ends the thread.
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { this->relay(); });
    return true;
}

NetLine::~NetLine()
{
    tearDown();
}

void NetLine::tearDown()
{
    // The thread is stopped and joined before its sockets are closed, so it never uses a closed
    // descriptor.
    if (m_thread.joinable()) {
        const quint64 one = 1;
        (void)!::write(m_stopFd, &one, sizeof one);
        m_thread.join();
    }
    for (int &fd : m_sockets)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    if (m_stopFd >= 0)
        ::close(m_stopFd);
    m_stopFd = -1;
    // Without m_made nothing was made, and a second call after the first also returns here.
    if (!m_made)
        return;
    m_made = false;
    // Deleting a namespace deletes the veth ends in it, and with each its peer.
    for (const char *role : {"client", "relay", "server"})
        run(u"ip"_s, {u"netns"_s, u"del"_s, ns(role)}, nullptr);
    for (char which : {'a', 'c'})
        run(u"ip"_s, {u"link"_s, u"del"_s, ifname(which)}, nullptr); // left in this namespace
    // The handler is disarmed before the previous actions come back.
    g_nsCount = 0;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

// Runs as ip netns exec with the server's namespace followed by the given arguments.
bool NetLine::runInServer(const QStringList &command, QString *error) const
{
    return run(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, ns("server")} + command, error);
}

bool NetLine::runInClient(const QStringList &command, QString *error) const
{
    return run(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, ns("client")} + command, error);
}

QString NetLine::readInServer(const QStringList &command) const
{
    QString out;
    return run(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, ns("server")} + command, nullptr, &out)
               ? out
               : QString();
}

// Empty output and failure both give an empty string.
QString NetLine::readInClient(const QStringList &command) const
{
    QString out;
    return run(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, ns("client")} + command, nullptr, &out)
               ? out
               : QString();
}

// The route matches the one the kernel added with the /24 address, so replace swaps it for one
// that only adds options.
bool NetLine::setRoute(bool serverSide, const QStringList &options, QString *error) const
{
    return ip(QStringList{u"-n"_s, ns(serverSide ? "server" : "client"), u"route"_s, u"replace"_s,
                          u"10.77.0.0/24"_s, u"dev"_s, ifname(serverSide ? 'd' : 'a'), u"proto"_s,
                          u"kernel"_s, u"scope"_s, u"link"_s, u"src"_s,
                          serverSide ? serverAddress() : clientAddress()} +
                  options,
              error);
}

// Each counter is loaded on its own while the relay may be counting, so the three need not belong
// to the same instant.
NetLine::Counts NetLine::toServer() const
{
    return {m_sides[0].frames, m_sides[0].bytes, m_sides[0].dropped};
}

NetLine::Counts NetLine::toClient() const
{
    return {m_sides[1].frames, m_sides[1].bytes, m_sides[1].dropped};
}

void NetLine::relay()
{
    // The line's timing is the measurement: the relay runs ahead of the benchmark's other
    // threads where the system lets it, and wakes on time.
    sched_param rt{};
    // Failure of either call is ignored; a timer slack of 1 ns keeps ppoll from waking late.
    rt.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &rt);
    prctl(PR_SET_TIMERSLACK, 1UL);

    struct Frame
    {
        std::vector<char> bytes;
        qint64 due;
    };
    struct Direction
    {
        std::deque<Frame> queue;
        qint64 lineFreeAt = 0; // when the line has sent every frame before
    };
    // dirs[0] holds frames read from the client's end (socket 0) and sent on socket 1; dirs[1] the
    // reverse.
    Direction dirs[2];
    // At 20e6 bit/s this is 400 ns per byte, so a 1514-byte frame holds the line for 605,600 ns. A
    // 30 ms round trip gives oneWayNs 15,000,000; queueMs 100 gives 1e8 ns, about 250,000 bytes of
    // queue at that rate.
    const double nsPerByte = 8e9 / m_shape.bitsPerSecond;
    const qint64 oneWayNs = qint64(m_shape.roundTripMs * 1e6 / 2);
    const qint64 queueNs = qint64(m_shape.queueMs * 1e6);
    // With offloads off no frame exceeds the MTU, well within this buffer.
    std::vector<char> buffer(65536);

    for (;;) {
        qint64 now = nowNs();
        qint64 next = -1;
        // Frames whose time has come go out first; a failed send counts as dropped, though the
        // frame was already counted in frames.
        for (int i = 0; i < 2; ++i) {
            Direction &d = dirs[i];
            while (!d.queue.empty() && d.queue.front().due <= now) {
                const Frame &f = d.queue.front();
                if (::send(m_sockets[1 - i], f.bytes.data(), f.bytes.size(), MSG_DONTWAIT) < 0)
                    ++m_sides[i].dropped;
                d.queue.pop_front();
            }
            // next is the earliest due time left in either queue, or -1 when both are empty.
            if (!d.queue.empty() && (next < 0 || d.queue.front().due < next))
                next = d.queue.front().due;
        }
        pollfd fds[3] = {
            {m_sockets[0], POLLIN, 0}, {m_sockets[1], POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        timespec wait{};
        if (next >= 0) {
            const qint64 ns = std::max<qint64>(0, next - now);
            wait.tv_sec = ns / 1000000000LL;
            wait.tv_nsec = ns % 1000000000LL;
        }
        // With nothing queued ppoll waits without a timeout, woken only by a frame or the stop
        // eventfd; EINTR just runs the loop again.
        if (::ppoll(fds, 3, next >= 0 ? &wait : nullptr, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[2].revents)
            return;
        // Read once per wake and used for every frame drained in this pass.
        now = nowNs();
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            Direction &d = dirs[i];
            for (;;) {
                const ssize_t n = ::recv(m_sockets[i], buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n <= 0)
                    break;
                // The frame waits behind those already queued for the line; a queue longer than
                // queueMs drops it.
                const qint64 start = std::max(now, d.lineFreeAt);
                if (start - now > queueNs) {
                    ++m_sides[i].dropped;
                    continue;
                }
                // Due time is when the last byte leaves the line plus the one-way delay: on an
                // idle line, 1514 bytes at 400 ns/byte are due at now + 605,600 + 15,000,000 ns.
                d.lineFreeAt = start + qint64(double(n) * nsPerByte);
                d.queue.push_back(
                    {std::vector<char>(buffer.data(), buffer.data() + n), d.lineFreeAt + oneWayNs});
                ++m_sides[i].frames;
                m_sides[i].bytes += n;
            }
        }
    }
}

} // namespace korvan::bench
