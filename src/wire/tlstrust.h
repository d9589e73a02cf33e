#pragma once
// Whom a TLS peer is trusted as: a certificate the system's authorities sign for the host, one
// the authorities of a private file (PEM) alone sign, or the one certificate of a pinned SHA-256
// fingerprint (a self-signed one), whoever signed it. The order port's channel, the client's web
// fetches and its embedded browser judge their peers with this one class.

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

namespace korvan::wire {

// A pin in its one comparable form: lower-case hex, without "sha256:" or colons.
QString normalisedPin(const QString &pin);

class TlsTrust
{
public:
    TlsTrust() = default; // the system's authorities
    TlsTrust(const QString &caFile, const QString &pin);

    const QString &caFile() const { return m_caFile; }
    const QString &pin() const { return m_pin; }
    bool usesSystemAuthorities() const { return m_pin.isEmpty() && m_caFile.isEmpty(); }

    // Why no peer can be trusted at all (an authority file that does not read); empty
    // otherwise.
    QString problem() const;
    // What a connection starts from: TLS 1.2 or later; with a pin no check by authorities (the
    // certificate itself is compared after the handshake); with an authority file its
    // authorities alone.
    QSslConfiguration configuration() const;
    // The verdict on a handshake made with configuration(): the errors the TLS library reported
    // and the peer's certificate. Empty when the peer is trusted, otherwise why not, in the
    // user's words.
    QString judge(const QSslCertificate &peer, const QList<QSslError> &errors) const;
    // The verdict on a chain (the peer's certificate first) that a browser with its own
    // authorities refused: trusted when it is the pinned certificate, or when the authority
    // file's authorities sign it for host. Never trusted without a pin or an authority file.
    QString judgeChain(const QList<QSslCertificate> &chain, const QString &host) const;

    // Why a certificate was refused, in the words the user reads.
    static QString reason(const QSslError &error);
    // The message of a refused peer at where (host:port).
    static QString refusal(const QString &where, const QString &why);

private:
    QString m_caFile;
    QString m_pin; // normalised
    QList<QSslCertificate> m_authorities;
};

} // namespace korvan::wire
