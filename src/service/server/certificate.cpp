#include "server/certificate.h"

#include <QHostAddress>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace korvan::service::tls {

using namespace Qt::StringLiterals;

namespace {

template <class T, void (*F)(T *)> struct Free
{
    void operator()(T *p) const { F(p); }
};
using Bio = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;
using Key = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Free<X509, X509_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Free<X509_EXTENSION, X509_EXTENSION_free>>;

QString lastError()
{
    char buf[256] = {};
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    return QString::fromLatin1(buf);
}

Bio readBio(const QByteArray &bytes)
{
    return Bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, n);
}

Cert readCertificate(const QByteArray &pem)
{
    Bio bio = readBio(pem);
    return Cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

Key readKey(const QByteArray &pem)
{
    Bio bio = readBio(pem);
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

bool addExtension(X509 *cert, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    Ext ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

} // namespace

std::optional<Pem> makeCertificate(const CertificateRequest &r, QString *error)
{
    const auto fail = [error](const QString &what) -> std::optional<Pem> {
        if (error)
            *error = what + u": "_s + lastError();
        return std::nullopt;
    };
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key)
        return fail(u"anahtar üretilemedi"_s);
    Cert cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1)
        return fail(u"sertifika oluşturulamadı"_s);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return fail(u"rastgele sayı üretilemedi"_s);
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), long(r.validFromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(r.validFromDays + r.validDays) * 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = r.commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1, 0);

    Cert issuerCert;
    Key issuerKey;
    if (r.issuer) {
        issuerCert = readCertificate(r.issuer->certificate);
        issuerKey = readKey(r.issuer->key);
        if (!issuerCert || !issuerKey)
            return fail(u"yayıncı sertifikası okunamadı"_s);
        X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert.get()));
    } else {
        X509_set_issuer_name(cert.get(), name);
    }
    X509 *signer = issuerCert ? issuerCert.get() : cert.get();
    bool ok = addExtension(cert.get(), signer, NID_basic_constraints,
                           r.authority ? "critical,CA:TRUE" : "critical,CA:FALSE") &&
              addExtension(cert.get(), signer, NID_subject_key_identifier, "hash") &&
              addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always") &&
              addExtension(cert.get(), signer, NID_key_usage,
                           r.authority ? "critical,keyCertSign,cRLSign"
                                       : "critical,digitalSignature,keyEncipherment");
    if (ok && !r.authority)
        ok = addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    if (ok && !r.names.isEmpty()) {
        QStringList alt;
        for (const QString &n : r.names)
            alt << (QHostAddress(n).isNull() ? u"DNS:"_s : u"IP:"_s) + n;
        ok = addExtension(cert.get(), signer, NID_subject_alt_name, alt.join(u',').toUtf8());
    }
    if (!ok)
        return fail(u"sertifika uzantıları yazılamadı"_s);
    if (X509_sign(cert.get(), issuerKey ? issuerKey.get() : key.get(), EVP_sha256()) <= 0)
        return fail(u"sertifika imzalanamadı"_s);

    Pem out;
    Bio certBio(BIO_new(BIO_s_mem()));
    Bio keyBio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
            1)
        return fail(u"PEM yazılamadı"_s);
    out.certificate = drain(certBio.get());
    out.key = drain(keyBio.get());
    return out;
}

QString fingerprint(const QByteArray &pem)
{
    Cert cert = readCertificate(pem);
    if (!cert)
        return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(cert.get(), EVP_sha256(), md, &n) != 1)
        return {};
    return u"sha256:"_s +
           QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), int(n)).toHex());
}

bool checkPair(const QByteArray &certificatePem, const QByteArray &keyPem, QString *error)
{
    Cert cert = readCertificate(certificatePem);
    if (!cert) {
        if (error)
            *error = u"sertifika PEM olarak okunamadı"_s;
        return false;
    }
    Key key = readKey(keyPem);
    if (!key) {
        if (error)
            *error = u"anahtar PEM olarak okunamadı (parolalı anahtar desteklenmez)"_s;
        return false;
    }
    if (X509_check_private_key(cert.get(), key.get()) != 1) {
        if (error)
            *error = u"anahtar sertifikaya ait değil"_s;
        ERR_clear_error();
        return false;
    }
    return true;
}

} // namespace korvan::service::tls
