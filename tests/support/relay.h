#pragma once
// A TCP relay on loopback between a caller and the service, doing to the bytes what a line
// that drops, or a service of an older kind, would do. Plain sockets, a thread for each
// connection, so that a caller blocked on the UI thread is served.

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace korvan::test {

struct RelayOptions
{
    // Bytes of every answer never passed on; once the service has been quiet for a moment with
    // bytes held back the connection is closed: a stream read through it ends early.
    int heldBack = 0;
    // Replaced in every request: a method renamed, so that the service answers as one that
    // does not know it.
    QByteArray from, to;
};

class Relay
{
public:
    Relay(quint16 targetPort, RelayOptions options);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    quint16 port() const { return m_port; }
    int connections() const { return m_connections; }
    // Request frames in which `from` was replaced.
    int rewritten() const { return m_rewritten; }

private:
    void run();
    void relay(int client);
    bool passRequests(QByteArray &pending, int service);

    quint16 m_target;
    RelayOptions m_options;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_rewritten{0};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::thread> m_relays;
};

} // namespace korvan::test
