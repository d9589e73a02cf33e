#pragma once
// A slow line between two network namespaces, for real TCP end to end: client and server each
// live in a namespace of their own, joined through a third namespace whose relay thread passes
// every Ethernet frame from one veth pair to the other. A frame waits its turn at the line's
// bandwidth (each direction on its own, like a full-duplex line, behind a queue of bounded
// length: a frame that finds it full is dropped, as a router would), then half the round trip.
// The relay does not end TCP: both kernels do the handshake, slow start, ACK clocking and
// retransmissions as over a real line.
//
//   client namespace        relay namespace          server namespace
//   10.77.0.1 veth ======= veth [relay] veth ======= veth 10.77.0.2
//
// Needs root (network namespaces, raw packet sockets). Everything is removed again when the
// line is destroyed, and on SIGINT/SIGTERM/SIGHUP; namespaces left by a benchmark that was
// killed outright are removed by the next one.

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

namespace korvan::bench {

class NetLine
{
public:
    struct Shape
    {
        double bitsPerSecond = 20e6;
        double roundTripMs = 30;
        double queueMs = 100; // the longest a frame may wait for the line before it is dropped
    };
    struct Counts
    {
        qint64 frames = 0;
        qint64 bytes = 0;
        qint64 dropped = 0;
    };

    // The line, or null with the reason in *error (not root, no namespaces, ...).
    static std::unique_ptr<NetLine> create(const Shape &shape, QString *error);
    ~NetLine();
    NetLine(const NetLine &) = delete;
    NetLine &operator=(const NetLine &) = delete;

    QString clientAddress() const { return QStringLiteral("10.77.0.1"); }
    QString serverAddress() const { return QStringLiteral("10.77.0.2"); }
    // Paths under /run/netns, for setns().
    QString clientNamespace() const;
    QString serverNamespace() const;

    // Moves the calling thread into the namespace; sockets it opens from then on live there.
    static bool enter(const QString &nsPath, QString *error);
    // A command run inside the server's or the client's namespace (sysctl, ip route);
    // false with its output in *error when it failed.
    bool runInServer(const QStringList &command, QString *error) const;
    bool runInClient(const QStringList &command, QString *error) const;
    // The output of a command in the server's namespace, trimmed; empty when it failed.
    QString readInServer(const QStringList &command) const;
    QString readInClient(const QStringList &command) const;

    // Replaces the route of the line's subnet on the server's (or client's) side with one that
    // carries options, e.g. {"initcwnd", "40"}.
    bool setRoute(bool serverSide, const QStringList &options, QString *error) const;

    Counts toServer() const;
    Counts toClient() const;

private:
    NetLine(const Shape &shape);
    bool setUp(QString *error);
    void tearDown();
    void relay();
    QString ns(const char *role) const;
    QString ifname(char which) const;

    Shape m_shape;
    qint64 m_pid = 0;
    bool m_made = false;
    int m_sockets[2] = {-1, -1}; // the relay's two veth ends
    int m_stopFd = -1;
    std::thread m_thread;
    struct Side
    {
        std::atomic<qint64> frames{0}, bytes{0}, dropped{0};
    };
    Side m_sides[2]; // 0: frames towards the server, 1: towards the client
};

} // namespace korvan::bench
