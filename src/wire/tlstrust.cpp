/*
 * Decides whether a TLS peer is trusted in one of three modes fixed at construction: a pinned
 * SHA-256 fingerprint, the authorities of a PEM file, or the system's authorities. configuration()
 * prepares the handshake for that mode, and judge() gives the verdict afterwards. judgeChain()
 * re-checks a chain a browser refused: it loads libcrypto on first use and runs OpenSSL's own
 * verification against the file's authorities and the host name. Every verdict is an empty string
 * for trust, or a user-facing message built by reason(); refusal() wraps that message with the
 * peer's address.
 */
#include "tlstrust.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QLibrary>

#include <openssl/opensslv.h>
#include <openssl/stack.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace korvan::wire {

using namespace Qt::StringLiterals;

// Lower-casing comes before the prefix check so any case matches, e.g. " SHA256:AB:CD" becomes
// "sha256:ab:cd", then "ab:cd", then "abcd".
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
    // The file is read only when there is no pin: with a pin it is ignored, so problem() never
    // reports it.
    if (m_pin.isEmpty() && !m_caFile.isEmpty())
        m_authorities = QSslCertificate::fromPath(m_caFile);
}

QString TlsTrust::problem() const
{
    // Holds when a file was named but yielded no certificate, whether it is unreadable or simply
    // empty.
    if (m_pin.isEmpty() && !m_caFile.isEmpty() && m_authorities.isEmpty())
        return u"sertifika yetkilisi dosyası (%1) okunamadı"_s.arg(m_caFile);
    return {};
}

QSslConfiguration TlsTrust::configuration() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    // With a pin, authority checks are switched off so a self-signed peer still completes the
    // handshake; judge() then compares its fingerprint. An authority file's certificates replace
    // the default list rather than adding to it.
    if (!m_pin.isEmpty())
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    else if (!m_caFile.isEmpty())
        conf.setCaCertificates(m_authorities); // none when the file does not read: nothing passes
    return conf;
}

QString TlsTrust::judge(const QSslCertificate &peer, const QList<QSslError> &errors) const
{
    // Checked first so an unreadable authority file gives its own message instead of whatever
    // handshake error it caused.
    if (const QString p = problem(); !p.isEmpty())
        return p;
    if (!m_pin.isEmpty()) {
        // toHex() yields lower-case hex, the form normalisedPin() produces, so the strings compare
        // directly. In pin mode the handshake errors are ignored, because verification was off.
        const QString got = QString::fromLatin1(peer.digest(QCryptographicHash::Sha256).toHex());
        if (peer.isNull() || got != m_pin)
            return u"sertifikanın parmak izi (sha256:%1) beklenen değil"_s.arg(got);
        return {};
    }
    // Only the first reported error reaches the user.
    if (!errors.isEmpty())
        return reason(errors.first());
    return {};
}

namespace {

// libcrypto is loaded when a chain is first judged, not with the program: a client that never
// meets a certificate its browser refuses starts without it (Qt's own TLS plugin loads it for
// the connections that use TLS).
struct Crypto
{
    bool ok = false;
    decltype(&::X509_free) X509_free = nullptr;
    decltype(&::d2i_X509) d2i_X509 = nullptr;
    decltype(&::X509_STORE_new) X509_STORE_new = nullptr;
    decltype(&::X509_STORE_free) X509_STORE_free = nullptr;
    decltype(&::X509_STORE_add_cert) X509_STORE_add_cert = nullptr;
    decltype(&::X509_STORE_CTX_new) X509_STORE_CTX_new = nullptr;
    decltype(&::X509_STORE_CTX_free) X509_STORE_CTX_free = nullptr;
    decltype(&::X509_STORE_CTX_init) X509_STORE_CTX_init = nullptr;
    decltype(&::X509_STORE_CTX_set_purpose) X509_STORE_CTX_set_purpose = nullptr;
    decltype(&::X509_STORE_CTX_get0_param) X509_STORE_CTX_get0_param = nullptr;
    decltype(&::X509_STORE_CTX_get_error) X509_STORE_CTX_get_error = nullptr;
    decltype(&::X509_VERIFY_PARAM_set1_ip_asc) X509_VERIFY_PARAM_set1_ip_asc = nullptr;
    decltype(&::X509_VERIFY_PARAM_set1_host) X509_VERIFY_PARAM_set1_host = nullptr;
    decltype(&::X509_verify_cert) X509_verify_cert = nullptr;
    decltype(&::OPENSSL_sk_new_null) OPENSSL_sk_new_null = nullptr;
    decltype(&::OPENSSL_sk_push) OPENSSL_sk_push = nullptr;
    decltype(&::OPENSSL_sk_free) OPENSSL_sk_free = nullptr;
};

const Crypto &crypto()
{
    // The static is built once per run, so a failed load stays failed for the rest of it.
    static const Crypto c = [] {
        Crypto r;
        // The version number asks for the library of the same major version as the headers these
        // function types come from.
        QLibrary lib(u"crypto"_s, OPENSSL_VERSION_MAJOR);
        if (!lib.load())
            return r;
        bool all = true;
        // Each resolved symbol is cast to its field's pointer type. ok is true only when every
        // symbol resolved, so callers must check it before calling any pointer.
        const auto get = [&](auto &f, const char *name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(lib.resolve(name));
            all = all && f;
        };
        get(r.X509_free, "X509_free");
        get(r.d2i_X509, "d2i_X509");
        get(r.X509_STORE_new, "X509_STORE_new");
        get(r.X509_STORE_free, "X509_STORE_free");
        get(r.X509_STORE_add_cert, "X509_STORE_add_cert");
        get(r.X509_STORE_CTX_new, "X509_STORE_CTX_new");
        get(r.X509_STORE_CTX_free, "X509_STORE_CTX_free");
        get(r.X509_STORE_CTX_init, "X509_STORE_CTX_init");
        get(r.X509_STORE_CTX_set_purpose, "X509_STORE_CTX_set_purpose");
        get(r.X509_STORE_CTX_get0_param, "X509_STORE_CTX_get0_param");
        get(r.X509_STORE_CTX_get_error, "X509_STORE_CTX_get_error");
        get(r.X509_VERIFY_PARAM_set1_ip_asc, "X509_VERIFY_PARAM_set1_ip_asc");
        get(r.X509_VERIFY_PARAM_set1_host, "X509_VERIFY_PARAM_set1_host");
        get(r.X509_verify_cert, "X509_verify_cert");
        get(r.OPENSSL_sk_new_null, "OPENSSL_sk_new_null");
        get(r.OPENSSL_sk_push, "OPENSSL_sk_push");
        get(r.OPENSSL_sk_free, "OPENSSL_sk_free");
        r.ok = all; // the library stays loaded for the rest of the run
        return r;
    }();
    return c;
}

// These deleters call through crypto(), so the pointers they own may only be created after
// crypto().ok has been checked.
struct X509Free
{
    void operator()(X509 *x) const { crypto().X509_free(x); }
};
struct StoreFree
{
    void operator()(X509_STORE *s) const { crypto().X509_STORE_free(s); }
};
struct ContextFree
{
    void operator()(X509_STORE_CTX *c) const { crypto().X509_STORE_CTX_free(c); }
};
struct StackFree // the stack only: its certificates are owned elsewhere
{
    void operator()(OPENSSL_STACK *s) const { crypto().OPENSSL_sk_free(s); }
};

using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr toX509(const QSslCertificate &c)
{
    // d2i_X509 advances p past what it parsed. A certificate that does not decode gives an empty
    // X509Ptr.
    const QByteArray der = c.toDer();
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(crypto().d2i_X509(nullptr, &p, long(der.size())));
}

// The verification error of OpenSSL as Qt names it.
QSslError::SslError fromOpenSsl(int error)
{
    // Any code not listed here is reported as an untrusted certificate.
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
    // With a pin, or with an unusable authority file, the fingerprint or that problem decides the
    // verdict, and no chain verification is done.
    if (!m_pin.isEmpty() || !problem().isEmpty())
        return judge(chain.first(), {});
    // In system mode there is nothing further to check, so the browser's refusal stands.
    if (m_caFile.isEmpty()) // the browser has already asked the system's authorities
        return reason(QSslError(QSslError::CertificateUntrusted));

    const Crypto &c = crypto();
    if (!c.ok)
        return u"sertifika denetlenemedi: OpenSSL kitaplığı (libcrypto) yüklenemedi"_s;
    std::unique_ptr<X509_STORE, StoreFree> store(c.X509_STORE_new());
    std::unique_ptr<OPENSSL_STACK, StackFree> intermediates(c.OPENSSL_sk_new_null());
    std::unique_ptr<X509_STORE_CTX, ContextFree> context(c.X509_STORE_CTX_new());
    auto leaf = toX509(chain.first());
    // An allocation failure, or a peer certificate that does not decode, ends the check as a
    // refusal.
    if (!store || !intermediates || !context || !leaf)
        return reason(QSslError(QSslError::UnableToDecodeIssuerPublicKey));
    // Authorities that fail to decode are skipped. The store takes its own reference, so x can be
    // freed at the end of each iteration.
    for (const QSslCertificate &a : m_authorities)
        if (auto x = toX509(a))
            c.X509_STORE_add_cert(store.get(), x.get());
    // The stack does not own its certificates, so held keeps them alive until the function
    // returns. An intermediate that fails to decode or push is dropped, and that certificate is
    // freed at once.
    std::vector<X509Ptr> held;
    for (qsizetype i = 1; i < chain.size(); ++i)
        if (auto x = toX509(chain.at(i)); x && c.OPENSSL_sk_push(intermediates.get(), x.get()) > 0)
            held.push_back(std::move(x));
    // OPENSSL_STACK is the untyped form of STACK_OF(X509), so the cast only restores the element
    // type.
    if (c.X509_STORE_CTX_init(context.get(), store.get(), leaf.get(),
                              reinterpret_cast<STACK_OF(X509) *>(intermediates.get())) != 1)
        return reason(QSslError(QSslError::UnspecifiedError));
    // Requires the leaf to be usable as a TLS server certificate, not just validly signed.
    c.X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM *param = c.X509_STORE_CTX_get0_param(context.get());
    const QByteArray name = host.toUtf8();
    // An IPv4 or IPv6 literal is matched against the certificate's IP entries; anything else is
    // matched as a DNS name.
    if (!QHostAddress(host).isNull())
        c.X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
    else
        c.X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size()));
    if (c.X509_verify_cert(context.get()) == 1)
        return {};
    // Only the error at which verification stopped is reported.
    return reason(QSslError(fromOpenSsl(c.X509_STORE_CTX_get_error(context.get()))));
}

QString TlsTrust::reason(const QSslError &e)
{
    // The chain-building and self-signed errors share one message, since each means no known
    // authority vouches for the certificate. Codes not listed fall back to Qt's own error text.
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
    // The address comes first and the reason second, joined into a single sentence.
    return u"%1 adresindeki sunucunun kimliği doğrulanamadı: %2. Bağlantı güvenli olmadığı için "
           "kurulmadı; lütfen firmanızla görüşünüz."_s.arg(where, why);
}

} // namespace korvan::wire
