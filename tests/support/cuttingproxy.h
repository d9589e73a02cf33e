#pragma once
// A TCP relay on loopback that breaks the service's answers off: the caller's bytes pass
// whole, the service's pass except for the last few of every answer, and once the service has
// been quiet for a moment the connection is closed. A caller reading a stream through it sees
// the transfer end early, as a line that drops would leave it. Plain sockets on a thread of
// its own, so that a caller blocked on the UI thread is served.

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace korvan::test {

class CuttingProxy
{
public:
    // heldBack: bytes of every answer never passed on.
    explicit CuttingProxy(quint16 targetPort, int heldBack = 64);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy &) = delete;
    CuttingProxy &operator=(const CuttingProxy &) = delete;

    quint16 port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    void run();
    void relay(int client);

    quint16 m_target;
    int m_heldBack;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

} // namespace korvan::test
