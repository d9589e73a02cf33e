#pragma once
// Certificates made with OpenSSL's libcrypto: the self-signed one of a first install
// ("korvan-service cert"), and authorities and their certificates for tests. Keys are EC P-256.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvan::service::tls {

struct Pem
{
    QByteArray certificate;
    QByteArray key;
};

struct CertificateRequest
{
    QString commonName;
    QStringList names;     // subject alternative names: DNS names and IP addresses
    int validFromDays = 0; // relative to now; negative: in the past
    int validDays = 825;
    bool authority = false;    // may sign other certificates
    std::optional<Pem> issuer; // empty: self-signed
};

// The certificate and its key in PEM; nullopt with a reason on failure.
std::optional<Pem> makeCertificate(const CertificateRequest &request, QString *error);

// "sha256:" and the SHA-256 of the first certificate's DER form in lower-case hex; empty when
// pem holds no certificate.
QString fingerprint(const QByteArray &pem);

// Whether the first certificate of certificatePem and the key belong together; false with a
// reason otherwise (also for files that do not read).
bool checkPair(const QByteArray &certificatePem, const QByteArray &keyPem, QString *error);

} // namespace korvan::service::tls
