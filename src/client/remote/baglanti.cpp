#include "baglanti.h"

#include "config.h"
#include "remote/waitcursor.h"

#include <QMutex>
#include <QThread>

namespace korvan::client {

using namespace Qt::StringLiterals;

struct Baglanti::Session
{
    mutable QMutex mutex;
    QString token;
    std::optional<wire::Login> login;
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

wire::Endpoint configuredEndpoint()
{
    const Config &c = Config::current();
    wire::Endpoint e;
    e.host = c.serviceHost;
    e.port = Config::kServicePort;
    e.tls = c.serviceTls;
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

Baglanti Baglanti::clone() const
{
    Baglanti c(m_endpoint);
    c.m_retryPauseMs = m_retryPauseMs;
    c.m_pause = m_pause;
    c.m_session = m_session;
    return c;
}

void Baglanti::open()
{
    close();
    auto channel = std::make_unique<wire::Channel>(m_endpoint);
    channel->open();
    m_channel = std::move(channel);
}

void Baglanti::close()
{
    if (m_channel) {
        m_channel->close();
        m_channel.reset();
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
    if (m_pause)
        m_pause(m_retryPauseMs);
    else if (m_retryPauseMs > 0)
        QThread::msleep(ulong(m_retryPauseMs));
}

bool BaglantiAc(Baglanti &baglanti, int mesajBayragi)
{
    WaitCursorGuard cursor;
    baglanti.close();
    int attempts = 0;
    while (!baglanti.isOpen() && attempts < kBaglantiDenemeSayisi) {
        try {
            baglanti.open();
        } catch (const TransportError &) {
            baglanti.close();
            ++attempts;
            baglanti.pauseAfterFailedAttempt();
        }
    }
    if (!baglanti.isOpen() && mesajBayragi == 1) {
        BaglantiHatasiBildirimi bildir;
        {
            QMutexLocker lock(&g_bildirimMutex);
            bildir = g_bildirim();
        }
        if (bildir)
            bildir(kBaglantiKurulamiyor);
    }
    return baglanti.isOpen();
}

void setBaglantiHatasiBildirimi(BaglantiHatasiBildirimi bildirim)
{
    QMutexLocker lock(&g_bildirimMutex);
    g_bildirim() = std::move(bildirim);
}

} // namespace korvan::client
