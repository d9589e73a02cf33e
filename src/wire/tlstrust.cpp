#include "tlstrust.h"

#include <QCryptographicHash>
#include <QHostAddress>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace korvan::wire {

using namespace Qt::StringLiterals;

QString normalisedPin(const QString &pin)
{
    QString p = pin.trimmed().toLower();
    if (p.startsWith(u"sha256:"_s))
        p = p.mid(7);
    p.remove(u':');
    return p;
}

TlsTrust::TlsTrust(const QString &caFile, const QString &pin)
    : m_caFile(caFile.trimmed()), m_pin(normalisedPin(pin))
{
    if (m_pin.isEmpty() && !m_caFile.isEmpty())
        m_authorities = QSslCertificate::fromPath(m_caFile);
}

QString TlsTrust::problem() const
{
    if (m_pin.isEmpty() && !m_caFile.isEmpty() && m_authorities.isEmpty())
        return u"sertifika yetkilisi dosyası (%1) okunamadı"_s.arg(m_caFile);
    return {};
}

QSslConfiguration TlsTrust::configuration() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    if (!m_pin.isEmpty())
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    else if (!m_caFile.isEmpty())
        conf.setCaCertificates(m_authorities); // none when the file does not read: nothing passes
    return conf;
}

QString TlsTrust::judge(const QSslCertificate &peer, const QList<QSslError> &errors) const
{
    if (const QString p = problem(); !p.isEmpty())
        return p;
    if (!m_pin.isEmpty()) {
        const QString got = QString::fromLatin1(peer.digest(QCryptographicHash::Sha256).toHex());
        if (peer.isNull() || got != m_pin)
            return u"sertifikanın parmak izi (sha256:%1) beklenen değil"_s.arg(got);
        return {};
    }
    if (!errors.isEmpty())
        return reason(errors.first());
    return {};
}

namespace {

struct X509Free
{
    void operator()(X509 *x) const { X509_free(x); }
};
struct StoreFree
{
    void operator()(X509_STORE *s) const { X509_STORE_free(s); }
};
struct ContextFree
{
    void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); }
};
struct StackFree
{
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

std::unique_ptr<X509, X509Free> toX509(const QSslCertificate &c)
{
    const QByteArray der = c.toDer();
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return std::unique_ptr<X509, X509Free>(d2i_X509(nullptr, &p, long(der.size())));
}

// The verification error of OpenSSL as Qt names it.
QSslError::SslError fromOpenSsl(int error)
{
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QSslError::CertificateExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QSslError::CertificateNotYetValid;
    case X509_V_ERR_CERT_REVOKED:
        return QSslError::CertificateRevoked;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QSslError::HostNameMismatch;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return QSslError::SelfSignedCertificate;
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QSslError::SelfSignedCertificateInChain;
    default:
        return QSslError::CertificateUntrusted;
    }
}

} // namespace

QString TlsTrust::judgeChain(const QList<QSslCertificate> &chain, const QString &host) const
{
    if (chain.isEmpty() || chain.first().isNull())
        return reason(QSslError(QSslError::NoPeerCertificate));
    if (!m_pin.isEmpty() || !problem().isEmpty())
        return judge(chain.first(), {});
    if (m_caFile.isEmpty()) // the browser has already asked the system's authorities
        return reason(QSslError(QSslError::CertificateUntrusted));

    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<STACK_OF(X509), StackFree> intermediates(sk_X509_new_null());
    std::unique_ptr<X509_STORE_CTX, ContextFree> context(X509_STORE_CTX_new());
    auto leaf = toX509(chain.first());
    if (!store || !intermediates || !context || !leaf)
        return reason(QSslError(QSslError::UnableToDecodeIssuerPublicKey));
    for (const QSslCertificate &a : m_authorities)
        if (auto x = toX509(a))
            X509_STORE_add_cert(store.get(), x.get());
    for (qsizetype i = 1; i < chain.size(); ++i)
        if (auto x = toX509(chain.at(i)); x && sk_X509_push(intermediates.get(), x.get()) > 0)
            x.release();
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1)
        return reason(QSslError(QSslError::UnspecifiedError));
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(context.get());
    const QByteArray name = host.toUtf8();
    if (!QHostAddress(host).isNull())
        X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
    else
        X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size()));
    if (X509_verify_cert(context.get()) == 1)
        return {};
    return reason(QSslError(fromOpenSsl(X509_STORE_CTX_get_error(context.get()))));
}

QString TlsTrust::reason(const QSslError &e)
{
    switch (e.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return u"sertifikayı tanınan bir sertifika yetkilisi imzalamamış"_s;
    case QSslError::HostNameMismatch:
        return u"sertifika bu adres için verilmemiş"_s;
    case QSslError::CertificateExpired:
        return u"sertifikanın süresi dolmuş"_s;
    case QSslError::CertificateNotYetValid:
        return u"sertifika henüz geçerli değil"_s;
    case QSslError::CertificateRevoked:
        return u"sertifika iptal edilmiş"_s;
    case QSslError::NoPeerCertificate:
        return u"sunucu sertifika göstermedi"_s;
    default:
        return e.errorString();
    }
}

QString TlsTrust::refusal(const QString &where, const QString &why)
{
    return u"%1 adresindeki sunucunun kimliği doğrulanamadı: %2. Bağlantı güvenli olmadığı için "
           "kurulmadı; lütfen firmanızla görüşünüz."_s.arg(where, why);
}

} // namespace korvan::wire
