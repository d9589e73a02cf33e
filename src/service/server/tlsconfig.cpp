/*
 * Builds the server side of TLS from the certificate and key files named in TlsOptions, returning
 * nullopt with the first failure's reason in error. It checks in turn that Qt has a TLS backend,
 * that both paths are given, that both files read and that tls::checkPair accepts them as a pair.
 * Only then does it parse the PEM chain and key into a configuration.
 */
#include "server/tlsconfig.h"

#include "server/certificate.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

std::optional<QByteArray> readAll(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"%1 okunamıyor: %2"_s.arg(path, f.errorString());
        return std::nullopt;
    }
    return f.readAll();
}

} // namespace

std::optional<QSslConfiguration> loadServerTls(const TlsOptions &o, QString *error)
{
    if (!QSslSocket::supportsSsl()) {
        if (error)
            *error = u"TLS kitaplığı yüklenemedi"_s;
        return std::nullopt;
    }
    if (o.certFile.isEmpty() || o.keyFile.isEmpty()) {
        if (error)
            *error = u"TLS için hem sertifika (--tls-cert) hem anahtar (--tls-key) gerekir"_s;
        return std::nullopt;
    }
    const auto certPem = readAll(o.certFile, error);
    // The key file is read only when the certificate read, so error keeps the certificate's
    // reason; either failure leaves keyPem empty, which the next check catches.
    const auto keyPem = certPem ? readAll(o.keyFile, error) : std::nullopt;
    if (!keyPem)
        return std::nullopt;
    QString why;
    if (!tls::checkPair(*certPem, *keyPem, &why)) {
        if (error)
            *error = u"%1 / %2: %3"_s.arg(o.certFile, o.keyFile, why);
        return std::nullopt;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certPem, QSsl::Pem);
    QSslKey key;
    // QSslKey must be told the algorithm, so each is tried in this order and the first non-null
    // key wins; an RSA key is parsed only after the EC attempt fails.
    for (const QSsl::KeyAlgorithm a : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        key = QSslKey(*keyPem, a, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    // Qt parses the PEM on its own, apart from checkPair, so an empty chain or a key no algorithm
    // accepts is still refused here.
    if (chain.isEmpty() || key.isNull()) {
        if (error)
            *error =
                u"%1 / %2: sertifika ya da anahtar kullanılamıyor"_s.arg(o.certFile, o.keyFile);
        return std::nullopt;
    }
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificateChain(chain);
    c.setPrivateKey(key);
    c.setProtocol(QSsl::TlsV1_2OrLater);
    // Callers are not asked for a certificate of their own.
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    return c;
}

} // namespace korvan::service
