#pragma once
// A TCP relay on loopback that behaves like a slow line: every byte waits its turn at the
// given bandwidth (each direction on its own, like a full-duplex line) and then a one-way delay
// of half the round trip. A new connection first costs one round trip, as a TCP handshake
// over the line would. Plain sockets and threads: no kernel privileges needed.

#include <QtGlobal>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace korvan::bench {

class ShapingProxy
{
public:
    ShapingProxy(quint16 targetPort, double bitsPerSecond, double roundTripMs);
    ~ShapingProxy();
    ShapingProxy(const ShapingProxy &) = delete;
    ShapingProxy &operator=(const ShapingProxy &) = delete;

    quint16 port() const { return m_port; }
    qint64 connections() const { return m_connections; }

private:
    struct Link;
    void acceptLoop();

    quint16 m_target;
    double m_bytesPerNs;
    qint64 m_oneWayNs;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_connections{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::list<std::unique_ptr<Link>> m_links;
};

} // namespace korvan::bench
