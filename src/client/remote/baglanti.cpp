/*
 * Implements Baglanti and its free helpers. The endpoint and retry pause belong to each object.
 * The token, login, computer identifier and a pool of idle channels live in a Session shared by
 * shared_ptr between a connection and its clones, each field behind the session mutex. open()
 * prefers a pooled channel with an identical endpoint that is still reusable, and close() pools
 * reusable channels, evicting the oldest beyond two. BaglantiAc retries open() and reports failure
 * through an installable notifier; OturumuYenile runs an installable renewal hook on the UI
 * thread.
 */
#include "baglanti.h"

#include "config.h"
#include "remote/waitcursor.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMutex>
#include <QThread>

namespace korvan::client {

using namespace Qt::StringLiterals;

struct Baglanti::Session
{
    mutable QMutex mutex;
    QString token;
    QString computer;
    std::optional<wire::Login> login;
    // Healthy connections not in use, newest last; shared by the connection and its clones.
    std::vector<std::unique_ptr<wire::Channel>> kept;

    ~Session()
    {
        // Runs when the last connection sharing the session is destroyed; each kept channel is
        // bound to this thread before it is closed.
        for (auto &c : kept) {
            c->takeThread();
            c->close();
        }
    }
};

namespace {

QMutex g_bildirimMutex;
// A function-local static: the message dialog installs itself during static
// initialisation, which may run before this file's.
BaglantiHatasiBildirimi &g_bildirim()
{
    static BaglantiHatasiBildirimi b;
    return b;
}

// Connections kept per session: the main connection and a worker or two call at the same time.
constexpr size_t kKeptConnections = 2;

wire::Endpoint configuredEndpoint()
{
    const Config &c = Config::current();
    wire::Endpoint e;
    e.host = c.serviceHost;
    e.port = Config::kServicePort;
    e.tls = c.serviceTls;
    e.caFile = c.caFile;
    e.pin = c.pin;
    // A dealer's line is slow next to the service: large answers travel compressed. On the
    // service's own machine packing them would only cost time.
    const QHostAddress address(e.host);
    e.compress = !(e.host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 ||
                   (!address.isNull() && address.isLoopback()));
    return e;
}

} // namespace

Baglanti::Baglanti() : Baglanti(configuredEndpoint())
{
}

Baglanti::Baglanti(const wire::Endpoint &endpoint)
    : m_endpoint(endpoint), m_session(std::make_shared<Session>())
{
}

Baglanti::~Baglanti() = default;
Baglanti::Baglanti(Baglanti &&other) noexcept = default;
Baglanti &Baglanti::operator=(Baglanti &&other) noexcept = default;

QString Baglanti::token() const
{
    QMutexLocker lock(&m_session->mutex);
    return m_session->token;
}

void Baglanti::setToken(const QString &token)
{
    QMutexLocker lock(&m_session->mutex);
    m_session->token = token;
}

std::optional<wire::Login> Baglanti::login() const
{
    QMutexLocker lock(&m_session->mutex);
    return m_session->login;
}

void Baglanti::setLogin(const QString &user, const QString &password)
{
    QMutexLocker lock(&m_session->mutex);
    m_session->login = wire::Login{user, password};
}

void Baglanti::clearLogin()
{
    QMutexLocker lock(&m_session->mutex);
    m_session->login.reset();
}

QString Baglanti::computer() const
{
    QMutexLocker lock(&m_session->mutex);
    return m_session->computer;
}

void Baglanti::setComputer(const QString &computer)
{
    QMutexLocker lock(&m_session->mutex);
    m_session->computer = computer;
}

Baglanti Baglanti::clone() const
{
    // The clone starts closed: only parameters, pause settings and the shared session are carried
    // over, never the open channel.
    Baglanti c(m_endpoint);
    c.m_retryPauseMs = m_retryPauseMs;
    c.m_pause = m_pause;
    c.m_session = m_session;
    return c;
}

void Baglanti::open()
{
    // Any current channel goes back to the pool first, so the loop below may pick it up again.
    close();
    for (;;) {
        std::unique_ptr<wire::Channel> kept;
        {
            QMutexLocker lock(&m_session->mutex);
            if (m_session->kept.empty())
                break;
            // Popping from the back takes the most recently pooled channel, the one idle for the
            // shortest time.
            kept = std::move(m_session->kept.back());
            m_session->kept.pop_back();
        }
        // Pooled channels were released from their thread; this one is bound to the calling thread
        // before any use or close.
        kept->takeThread();
        const wire::Endpoint &e = kept->endpoint();
        // Every endpoint field must match, so a connection whose host, TLS setting, CA file or pin
        // changed never reuses a channel opened for other parameters.
        if (e.host == m_endpoint.host && e.port == m_endpoint.port && e.tls == m_endpoint.tls &&
            e.caFile == m_endpoint.caFile && e.pin == m_endpoint.pin &&
            e.compress == m_endpoint.compress && kept->isReusable()) {
            m_channel = std::move(kept);
            return;
        }
        kept->close(); // closed by the service, idle too long, or for another address
    }
    auto channel = std::make_unique<wire::Channel>(m_endpoint);
    channel->setDirectTables(true); // the proxy takes table results from there
    channel->open();
    m_channel = std::move(channel);
}

void Baglanti::close()
{
    if (!m_channel)
        return;
    // The member is emptied first, so isOpen() is false afterwards whether the channel is pooled
    // or closed.
    std::unique_ptr<wire::Channel> channel = std::move(m_channel);
    if (!channel->isReusable()) {
        channel->close();
        return;
    }
    channel->releaseThread();
    std::unique_ptr<wire::Channel> oldest;
    {
        QMutexLocker lock(&m_session->mutex);
        m_session->kept.push_back(std::move(channel));
        // e.g. with two already kept, a third push evicts the front, the longest idle, which is
        // closed outside the lock.
        if (m_session->kept.size() > kKeptConnections) {
            oldest = std::move(m_session->kept.front());
            m_session->kept.erase(m_session->kept.begin());
        }
    }
    if (oldest) {
        oldest->takeThread();
        oldest->close();
    }
}

bool Baglanti::isOpen() const
{
    return m_channel && m_channel->isOpen();
}

wire::Channel &Baglanti::channel()
{
    if (!m_channel)
        throw TransportError(u"Bağlantı açık değil"_s);
    return *m_channel;
}

void Baglanti::pauseAfterFailedAttempt() const
{
    // A pause function, once set, replaces the sleep even for 0 ms; without one, 0 or less means
    // no pause.
    if (m_pause)
        m_pause(m_retryPauseMs);
    else if (m_retryPauseMs > 0)
        QThread::msleep(ulong(m_retryPauseMs));
}

bool BaglantiAc(Baglanti &baglanti, int mesajBayragi, QString *guvenlikHatasi)
{
    WaitCursorGuard cursor;
    // Starting closed routes every attempt through open(), which may still reuse a pooled channel.
    baglanti.close();
    int attempts = 0;
    QString metin = kBaglantiKurulamiyor;
    // e.g. 11 transport failures end the loop with the generic text; success on any attempt ends
    // it at once.
    while (!baglanti.isOpen() && attempts < kBaglantiDenemeSayisi) {
        try {
            baglanti.open();
        } catch (const wire::UntrustedPeerError &e) {
            // Another attempt would meet the same certificate.
            baglanti.close();
            metin = e.message();
            if (guvenlikHatasi)
                *guvenlikHatasi = metin;
            break;
        } catch (const TransportError &) {
            baglanti.close();
            ++attempts;
            baglanti.pauseAfterFailedAttempt();
        }
    }
    // Only flag value 1 reports. The notifier is copied under its lock and called outside it.
    if (!baglanti.isOpen() && mesajBayragi == 1) {
        BaglantiHatasiBildirimi bildir;
        {
            QMutexLocker lock(&g_bildirimMutex);
            bildir = g_bildirim();
        }
        if (bildir)
            bildir(metin);
    }
    return baglanti.isOpen();
}

namespace {

QMutex g_yenilemeMutex;
OturumYenileme g_yenileme;

} // namespace

void setOturumYenileme(OturumYenileme yenileme)
{
    QMutexLocker lock(&g_yenilemeMutex);
    g_yenileme = std::move(yenileme);
}

bool OturumuYenile(Baglanti &baglanti, const QString &biten)
{
    OturumYenileme yenile;
    {
        QMutexLocker lock(&g_yenilemeMutex);
        yenile = g_yenileme;
    }
    // Returns false with no hook installed.
    if (!yenile)
        return false;
    // The token already differs from the refused one: another call renewed it, so the caller may
    // retry.
    if (baglanti.token() != biten)
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object, or on the UI thread itself, the hook runs directly; a
    // blocking queued call to the object's own thread would deadlock.
    if (!app || QThread::currentThread() == app->thread())
        return yenile(baglanti);
    // One question at a time: workers whose calls met the ended session wait in turn, and
    // find the new token once the first has asked.
    static QMutex sira;
    QMutexLocker lock(&sira);
    // Checked again after the wait, since the worker ahead in line may have renewed the token.
    if (baglanti.token() != biten)
        return true;
    bool yenilendi = false;
    // Blocks this worker until the UI thread has run the hook, so the references the lambda
    // captures stay valid.
    QMetaObject::invokeMethod(
        app, [&] { yenilendi = yenile(baglanti); }, Qt::BlockingQueuedConnection);
    return yenilendi;
}

void setBaglantiHatasiBildirimi(BaglantiHatasiBildirimi bildirim)
{
    QMutexLocker lock(&g_bildirimMutex);
    g_bildirim() = std::move(bildirim);
}

} // namespace korvan::client
