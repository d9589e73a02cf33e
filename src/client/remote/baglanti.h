#pragma once
// The connection component: where the order service is, the session's token,
// and one open channel at a time. A connection is used by one thread at a time;
// a worker makes its own clone.
//
// open() and close() keep the cycle of a call, but the TCP connection underneath outlives a
// close(): it is kept, for the connection and its clones, and the next open() takes it again
// when it is still healthy (see wire::Channel::isReusable), so a call costs one round trip and
// not a new connection. A kept connection that the service has closed is found before anything
// is written on it, and a new one is opened in its place. A call whose request has been
// written is never sent again: its failure reaches the caller.

#include "channel.h"
#include "message.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvan::client {

using wire::RemoteError;
using wire::TransportError;

class Baglanti
{
public:
    // Pointed at the configured service host and the fixed port.
    Baglanti();
    explicit Baglanti(const wire::Endpoint &endpoint);
    ~Baglanti();
    Baglanti(Baglanti &&other) noexcept;
    Baglanti &operator=(Baglanti &&other) noexcept;
    Baglanti(const Baglanti &) = delete;
    Baglanti &operator=(const Baglanti &) = delete;

    // Parameters (take effect at the next open()).
    QString hostName() const { return m_endpoint.host; }
    void setHostName(const QString &host) { m_endpoint.host = host; }
    quint16 port() const { return m_endpoint.port; }
    void setPort(quint16 port) { m_endpoint.port = port; }
    bool tls() const { return m_endpoint.tls; }
    void setTls(bool on) { m_endpoint.tls = on; }
    const wire::Endpoint &endpoint() const { return m_endpoint; }
    void setEndpoint(const wire::Endpoint &endpoint) { m_endpoint = endpoint; }
    // The pause after each failed attempt of BaglantiAc: retryPauseMs() (500) of
    // sleep, or the given function (tests). Clones keep both.
    using Pause = std::function<void(int ms)>;
    int retryPauseMs() const { return m_retryPauseMs; }
    void setRetryPauseMs(int ms) { m_retryPauseMs = ms; }
    void setRetryPause(Pause pause) { m_pause = std::move(pause); }
    void pauseAfterFailedAttempt() const;

    // The session. A clone shares it with the connection it was cloned from, so the
    // token a login obtains on a worker's clone is carried by the main connection too.
    QString token() const;
    void setToken(const QString &token);
    // The typed user name and password sent with the login call (BuyukGetir).
    std::optional<wire::Login> login() const;
    void setLogin(const QString &user, const QString &password);
    void clearLogin();
    // The computer identifier the session's token was issued to, sent along with it.
    QString computer() const;
    void setComputer(const QString &computer);

    // A new, closed connection with the same parameters and session.
    Baglanti clone() const;

    void open();  // throws TransportError
    void close(); // keeps a healthy TCP connection for the next open()
    bool isOpen() const;
    // The open channel; throws TransportError when the connection is closed.
    wire::Channel &channel();

private:
    struct Session;
    wire::Endpoint m_endpoint;
    int m_retryPauseMs = 500;
    Pause m_pause;
    std::shared_ptr<Session> m_session;
    std::unique_ptr<wire::Channel> m_channel;
};

inline constexpr int kBaglantiDenemeSayisi = 11;

inline const QString kBaglantiKurulamiyor =
    QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

// Opens the connection with up to 11 attempts, pausing after every failed one.
// When all fail and mesajBayragi is 1, the failure is reported with the text
// kBaglantiKurulamiyor to the reporter below. Returns whether the connection is open.
// A certificate that cannot be verified ends the attempts at once; its text (naming the
// address) is reported instead, and given in *guvenlikHatasi when asked for.
bool BaglantiAc(Baglanti &baglanti, int mesajBayragi, QString *guvenlikHatasi = nullptr);

// Asks the user to log in again when the service says the session has ended (logout
// elsewhere, a new password, a working day without a call), on the UI thread; true when a new
// token is in the connection's session. The session's data on the service (the basket) stays.
// nullptr: the call fails with the service's text.
using OturumYenileme = std::function<bool(Baglanti &baglanti)>;
void setOturumYenileme(OturumYenileme yenileme);
// Runs it on the UI thread, waiting for it from a worker, unless the session's token is no
// longer biten (the token the service refused): another call has renewed it meanwhile. False
// when none is installed or the user gave up.
bool OturumuYenile(Baglanti &baglanti, const QString &biten);

// Who shows a connection failure to the user. The connection code only reports it;
// the message dialog installs itself here (widgets/mesaj.cpp). nullptr: not shown.
using BaglantiHatasiBildirimi = std::function<void(const QString &metin)>;
void setBaglantiHatasiBildirimi(BaglantiHatasiBildirimi bildirim);

} // namespace korvan::client
