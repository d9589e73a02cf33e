/*
 * Serves HTTP or HTTPS through libmicrohttpd on a socket that start() binds and hands to the
 * daemon, which runs a pool of internal polling threads. Connection callbacks keep a count per
 * client address under a mutex, and the accept policy refuses an address that has reached its
 * limit, though addresses inside the proxy subnets are never counted. Each request carries an
 * Exchange from its request line to its end: handle() judges the head on the first call, collects
 * the body on later calls, then builds a WebRequest for web::route() and queues the reply. TLS
 * credentials come from PEM files and can be swapped at run time, and the certificate callback
 * finds its host through a global map keyed by daemon.
 */
#include "web/webhost.h"

#include "domain/filelimit.h"
#include "web/webroutes.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QUrl>

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

// A head larger than this is refused with 431 by judgeHead().
constexpr size_t kMaxHead = 16 * 1024;      // request line and headers
constexpr qint64 kDrainLimit = 1024 * 1024; // a body this large is read and dropped before a 413
// The certificate import is given this many slots for the chain.
constexpr int kMaxCertificates = 16;        // chain length read from the certificate file

// One request as it arrives: made when its line is read, freed when it is done.
struct Exchange
{
    QByteArray target;              // as sent, before the library decodes it
    // Points into the library's receive buffer; headIsWhole() compares it with the other pieces of
    // the head.
    const char *targetAt = nullptr; // where the library holds it, for judging the head
    size_t targetLength = 0;
    // Set on the first access call, so the head is judged only once per request.
    bool begun = false;
    bool refused = false; // body larger than a form: read and dropped, then 413
    QByteArray body;
};

struct Field
{
    const char *name;
    size_t nameSize;
    const char *value;
    size_t valueSize;
};

bool isTokenChar(uchar c)
{
    // The letters, digits and listed symbols form the HTTP token set. The c != 0 test is needed
    // because strchr() would find the string's terminating NUL for a zero byte.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool isToken(const char *s, size_t n)
{
    // An empty header name is no token, so a line such as ": x" is refused.
    if (n == 0)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!isTokenChar(uchar(s[i])))
            return false;
    return true;
}

bool isFieldValue(const char *s, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const uchar c = uchar(s[i]);
        // Tab is allowed, while every other control byte and DEL is refused; bytes from 0x80
        // upward pass.
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return false;
    }
    return true;
}

bool sameName(const Field &f, const char *name)
{
    // Lengths are compared first so a longer name sharing a prefix, such as "Hostx" against
    // "Host", does not match.
    return f.nameSize == std::strlen(name) && qstrnicmp(f.name, name, f.nameSize) == 0;
}

QByteArray valueOf(const Field &f)
{
    return QByteArray(f.value, qsizetype(f.valueSize)).trimmed();
}

// The library parses the head where it was received: the method, the target, the version and
// every header's name and value point into those bytes, with the separators between them
// overwritten. A byte between them that is no separator was dropped by the library: the rest
// of a line after a NUL. A folded line's text is appended to the header's name, which is
// then kept elsewhere. Both are refused, as a proxy in front may read them otherwise.
// Where the pieces are not laid out like this (a later library), nothing is judged.
bool headIsWhole(const char *method, const char *version, const Exchange &x,
                 const std::vector<Field> &fields, size_t headSize)
{
    // The method is taken as the start of the head buffer, and headSize bytes from there as its
    // end.
    const char *begin = method;
    const char *end = method + headSize;
    const auto inside = [&](const char *p, size_t n) { return p >= begin && p + n <= end; };
    // If any of the request line's pieces falls outside that range, the layout is not the expected
    // one and the head is accepted without judging.
    if (!x.targetAt || !inside(x.targetAt, x.targetLength) ||
        !inside(version, std::strlen(version)) || !inside(method, std::strlen(method)))
        return true;
    for (const Field &f : fields) {
        const bool name = inside(f.name, f.nameSize);
        const bool value = inside(f.value, f.valueSize);
        // A value that lies inside the buffer while its name lies outside or after it is the
        // folded-line case and is refused.
        if (value && (!name || f.name > f.value))
            return false;
        // Any other field with a piece outside the buffer means an unknown layout, so judging
        // stops and the head is accepted.
        if (!name || !value)
            return true;
    }
    // One flag per head byte, set for every byte that some piece covers.
    std::vector<char> used(headSize, 0);
    const auto mark = [&](const char *p, size_t n) {
        std::fill_n(used.begin() + (p - begin), n, 1);
    };
    mark(method, std::strlen(method));
    mark(x.targetAt, x.targetLength);
    mark(version, std::strlen(version));
    for (const Field &f : fields) {
        mark(f.name, f.nameSize);
        mark(f.value, f.valueSize);
    }
    // Each uncovered byte must be a separator. In "X-A: b\0c\r\n" the library keeps only "b", so
    // the uncovered 'c' refuses the head.
    for (size_t i = 0; i < headSize; ++i)
        if (!used[i] && !std::strchr(" \t:\r\n", begin[i]))
            return false;
    return true;
}

} // namespace

// The certificate and key handed to GnuTLS for each new TLS connection.
struct Credentials
{
    std::vector<gnutls_pcert_st> chain;
    gnutls_privkey_t key = nullptr;

    ~Credentials()
    {
        // Every imported certificate of the chain and the key, if one was made, are freed when the
        // Credentials is destroyed.
        for (gnutls_pcert_st &c : chain)
            gnutls_pcert_deinit(&c);
        if (key)
            gnutls_privkey_deinit(key);
    }
};

struct WebHost::Impl
{
    WebOptions options;
    quint16 port = 0;
    MHD_Daemon *daemon = nullptr;
    // The connection limit that start() chose and handed to the daemon.
    unsigned maxConnections = 0;

    QMutex mutex; // the counts per address and the certificate
    QHash<QByteArray, int> perAddress;
    // The credentials that new handshakes get; the object itself is owned by loaded.
    Credentials *current = nullptr;
    // Every certificate loaded stays until the host ends: a handshake under way may hold one.
    std::vector<std::unique_ptr<Credentials>> loaded;

    bool isProxy(const QHostAddress &a) const
    {
        // Addresses in any configured proxy subnet are exempt from the per-address count.
        return std::any_of(
            options.proxyFrom.cbegin(), options.proxyFrom.cend(),
            [&](const QPair<QHostAddress, int> &s) { return a.isInSubnet(s.first, s.second); });
    }

    bool loadCredentials(QString *error);
    MHD_Result answer(MHD_Connection *c, const web::WebReply &w, bool close);
    MHD_Result refuse(MHD_Connection *c, int status, const QString &text)
    {
        // A refusal always asks for the connection to be closed after the reply.
        return answer(c, web::WebReply::text(status, text), true);
    }
    MHD_Result handle(MHD_Connection *c, const char *method, const char *version,
                      const char *upload, size_t *uploadSize, void **context);
    // 0 when the head may be served, else the status it is refused with.
    int judgeHead(MHD_Connection *c, const char *method, const char *version, const Exchange &x,
                  QString *text, qint64 *contentLength);
    web::WebRequest request(MHD_Connection *c, const char *method, Exchange &x);
};

namespace {

// The address a connection came from, IPv4 when mapped into IPv6; its bytes key the counts.
QHostAddress peerOf(const sockaddr *a)
{
    QHostAddress h(a);
    bool mapped = false;
    const quint32 v4 = h.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : h;
}

QByteArray addressKey(const QHostAddress &a)
{
    // IPv4 keys are 4 bytes and IPv6 keys 16, so the two families can never share a key.
    if (a.protocol() == QHostAddress::IPv4Protocol) {
        const quint32 v4 = a.toIPv4Address();
        return QByteArray(reinterpret_cast<const char *>(&v4), sizeof v4);
    }
    const Q_IPV6ADDR v6 = a.toIPv6Address();
    return QByteArray(reinterpret_cast<const char *>(v6.c), 16);
}

MHD_Result acceptPolicy(void *cls, const sockaddr *addr, socklen_t)
{
    auto *d = static_cast<WebHost::Impl *>(cls);
    const QHostAddress peer = peerOf(addr);
    if (d->isProxy(peer))
        return MHD_YES;
    QMutexLocker lock(&d->mutex);
    // A new connection is refused once its address has reached the limit; with a limit of 4, a
    // fifth connection while four are open gets MHD_NO.
    return d->perAddress.value(addressKey(peer)) < d->options.maxPerAddress ? MHD_YES : MHD_NO;
}

void connectionNotice(void *cls, MHD_Connection *c, void **socketContext,
                      MHD_ConnectionNotificationCode code)
{
    auto *d = static_cast<WebHost::Impl *>(cls);
    const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return;
    const QHostAddress peer = peerOf(info->client_addr);
    if (d->isProxy(peer))
        return;
    const QByteArray key = addressKey(peer);
    QMutexLocker lock(&d->mutex);
    // Only connections that pass the address and proxy checks are counted, and the socket context
    // marks which ones were, so a close decrements only those.
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        ++d->perAddress[key];
        *socketContext = d; // counted
    } else if (*socketContext) {
        auto it = d->perAddress.find(key);
        // The entry is erased when it reaches zero, so the table holds only addresses that still
        // have open connections.
        if (it != d->perAddress.end() && --*it <= 0)
            d->perAddress.erase(it);
        *socketContext = nullptr;
    }
}

// Runs when the request line is read; the Exchange it returns becomes the request's context for
// access() and requestEnds().
void *requestBegins(void *, const char *uri, MHD_Connection *)
{
    auto *x = new Exchange;
    x->targetAt = uri;
    x->targetLength = std::strlen(uri);
    x->target = QByteArray(uri, qsizetype(x->targetLength));
    return x;
}

void requestEnds(void *, MHD_Connection *, void **context, MHD_RequestTerminationCode)
{
    // Frees the request's Exchange when the request ends for any reason; a null context is
    // harmless to delete.
    delete static_cast<Exchange *>(*context);
    *context = nullptr;
}

MHD_Result access(void *cls, MHD_Connection *c, const char *, const char *method,
                  const char *version, const char *upload, size_t *uploadSize, void **context)
{
    // Forwards the library's access callback to the host object passed as its closure.
    return static_cast<WebHost::Impl *>(cls)->handle(c, method, version, upload, uploadSize,
                                                     context);
}

MHD_Result collectField(void *cls, MHD_ValueKind, const char *name, size_t nameSize,
                        const char *value, size_t valueSize)
{
    // A header without a value is stored with an empty value of length zero, so later checks never
    // see a null pointer.
    static_cast<std::vector<Field> *>(cls)->push_back(
        {name, nameSize, value ? value : "", value ? valueSize : 0});
    return MHD_YES;
}

QMutex g_hostsMutex;
// The certificate callback gets no pointer of its own, so it finds its host from the daemon it
// runs for.
QHash<const MHD_Daemon *, WebHost::Impl *> g_hosts; // for the certificate callback

int pickCertificate(gnutls_session_t session, const gnutls_datum_t *, int,
                    const gnutls_pk_algorithm_t *, int, gnutls_pcert_st **pcert,
                    unsigned int *pcertLength, gnutls_privkey_t *key)
{
    // The session's user pointer is taken as the connection, from which the daemon is looked up.
    auto *c = static_cast<MHD_Connection *>(gnutls_session_get_ptr(session));
    const MHD_ConnectionInfo *info =
        c ? MHD_get_connection_info(c, MHD_CONNECTION_INFO_DAEMON) : nullptr;
    QMutexLocker hosts(&g_hostsMutex);
    WebHost::Impl *d = info ? g_hosts.value(info->daemon) : nullptr;
    // When no daemon can be found but only one host exists, that host is used.
    if (!d && g_hosts.size() == 1)
        d = g_hosts.cbegin().value();
    // Returning -1 makes the handshake fail.
    if (!d)
        return -1;
    QMutexLocker lock(&d->mutex);
    if (!d->current)
        return -1;
    *pcert = d->current->chain.data();
    *pcertLength = unsigned(d->current->chain.size());
    *key = d->current->key;
    // The chain and key pointers stay valid after the lock is released, because loaded keeps every
    // Credentials until the host ends.
    return 0;
}

QString gnutlsError(int code)
{
    return QString::fromUtf8(gnutls_strerror(code));
}

} // namespace

bool WebHost::Impl::loadCredentials(QString *error)
{
    QFile certFile(options.tlsCertificate), keyFile(options.tlsKey);
    // The message names the file that failed: the key when the certificate opened, otherwise the
    // certificate.
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *error = u"TLS sertifikası ya da anahtarı okunamıyor: %1"_s.arg(
            certFile.isOpen() ? options.tlsKey : options.tlsCertificate);
        return false;
    }
    QByteArray certPem = certFile.readAll();
    QByteArray keyPem = keyFile.readAll();
    gnutls_datum_t certData{reinterpret_cast<unsigned char *>(certPem.data()),
                            unsigned(certPem.size())};
    gnutls_datum_t keyData{reinterpret_cast<unsigned char *>(keyPem.data()),
                           unsigned(keyPem.size())};

    auto creds = std::make_unique<Credentials>();
    // count goes in as the slot count and comes back as the number imported; the vector is then
    // cut down to it.
    std::vector<gnutls_pcert_st> chain(kMaxCertificates);
    unsigned count = kMaxCertificates;
    int rc =
        gnutls_pcert_list_import_x509_raw(chain.data(), &count, &certData, GNUTLS_X509_FMT_PEM, 0);
    // Zero certificates counts as failure just like an error code.
    if (rc < 0 || count == 0) {
        *error =
            u"TLS sertifikası okunamadı (%1): %2"_s.arg(options.tlsCertificate, gnutlsError(rc));
        return false;
    }
    chain.resize(count);
    creds->chain = std::move(chain);
    rc = gnutls_privkey_init(&creds->key);
    if (rc >= 0)
        rc = gnutls_privkey_import_x509_raw(creds->key, &keyData, GNUTLS_X509_FMT_PEM, nullptr, 0);
    // The key's PEM bytes are overwritten once the key has been imported, so that copy does not
    // stay in memory.
    keyPem.fill('\0');
    if (rc < 0) {
        *error = u"TLS anahtarı okunamadı (%1): %2"_s.arg(options.tlsKey, gnutlsError(rc));
        return false;
    }
    // The key must belong to the first certificate.
    gnutls_pubkey_t fromKey = nullptr;
    // The SHA-256 key ids of the public key taken from the private key and of the first
    // certificate's key are compared; any step that fails counts as a mismatch.
    unsigned char a[64], b[64];
    size_t aSize = sizeof a, bSize = sizeof b;
    bool match =
        gnutls_pubkey_init(&fromKey) >= 0 &&
        gnutls_pubkey_import_privkey(fromKey, creds->key, 0, 0) >= 0 &&
        gnutls_pubkey_get_key_id(fromKey, GNUTLS_KEYID_USE_SHA256, a, &aSize) >= 0 &&
        gnutls_pubkey_get_key_id(creds->chain[0].pubkey, GNUTLS_KEYID_USE_SHA256, b, &bSize) >= 0 &&
        aSize == bSize && std::memcmp(a, b, aSize) == 0;
    if (fromKey)
        gnutls_pubkey_deinit(fromKey);
    if (!match) {
        *error = u"TLS anahtarı sertifikaya ait değil: %1, %2"_s.arg(options.tlsKey,
                                                                     options.tlsCertificate);
        // Returning here frees creds, so a failed load leaves the current credentials as they
        // were.
        return false;
    }
    // Only a fully checked load replaces current; earlier credentials stay in loaded for
    // handshakes that may still use them.
    QMutexLocker lock(&mutex);
    current = creds.get();
    loaded.push_back(std::move(creds));
    return true;
}

MHD_Result WebHost::Impl::answer(MHD_Connection *c, const web::WebReply &w, bool close)
{
    // The body is copied into the response, so the reply object may go once this returns.
    MHD_Response *r = MHD_create_response_from_buffer(
        size_t(w.body.size()), const_cast<char *>(w.body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!r)
        return MHD_NO;
    MHD_add_response_header(r, "Content-Type", w.contentType.constData());
    // This header is added to every reply, including refusals.
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    for (const auto &[name, value] : w.headers)
        MHD_add_response_header(r, name.constData(), value.constData());
    if (close)
        MHD_add_response_header(r, "Connection", "close");
    // The response is released right after queueing; the library keeps its own reference until it
    // has been sent.
    const MHD_Result result = MHD_queue_response(c, unsigned(w.status), r);
    MHD_destroy_response(r);
    return result;
}

int WebHost::Impl::judgeHead(MHD_Connection *c, const char *method, const char *version,
                             const Exchange &x, QString *text, qint64 *contentLength)
{
    *text = u"Geçersiz istek"_s;
    const MHD_ConnectionInfo *size =
        MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    // A size of zero means the library gave none, and then headIsWhole() is skipped.
    const size_t headSize = size ? size->header_size : 0;
    if (headSize > kMaxHead) {
        *text = u"İstek başlığı çok büyük"_s;
        return 431;
    }
    std::vector<Field> fields;
    // Collects every header line, repeated ones included, so duplicates can be counted.
    MHD_get_connection_values_n(c, MHD_HEADER_KIND, &collectField, &fields);
    int hosts = 0, lengths = 0, codings = 0, types = 0;
    const Field *length = nullptr;
    const Field *coding = nullptr;
    for (const Field &f : fields) {
        // One bad name or value refuses the head before any counting is done.
        if (!isToken(f.name, f.nameSize) || !isFieldValue(f.value, f.valueSize))
            return 400;
        if (sameName(f, "Host"))
            ++hosts;
        else if (sameName(f, "Content-Length"))
            ++lengths, length = &f;
        else if (sameName(f, "Transfer-Encoding"))
            ++codings, coding = &f;
        else if (sameName(f, "Content-Type"))
            ++types;
    }
    if (headSize > 0 && !headIsWhole(method, version, x, fields, headSize))
        return 400;
    const bool http11 = std::strcmp(version, MHD_HTTP_VERSION_1_1) == 0;
    // Two Host lines, an HTTP/1.1 request without a Host line, or any repeat of Content-Length,
    // Transfer-Encoding or Content-Type gives 400.
    if (hosts > 1 || (http11 && hosts == 0) || lengths > 1 || codings > 1 || types > 1)
        return 400;
    // Transfer-Encoding together with Content-Length is refused; chunked alone gets 411 because
    // only bodies of stated length are taken, and any other coding gets 501.
    if (coding) {
        if (length)
            return 400;
        if (valueOf(*coding).compare("chunked", Qt::CaseInsensitive) != 0) {
            *text = u"Bu aktarım kodlaması desteklenmiyor"_s;
            return 501;
        }
        *text = u"İçerik uzunluğu belirtilmeli"_s;
        return 411;
    }
    *contentLength = 0;
    if (length) {
        const QByteArray v = valueOf(*length);
        // Only plain digits are accepted after trimming: "12a", "-1" or "+5" give 400, as does a
        // number too large for qint64, which toLongLong() reports as not ok.
        bool ok = !v.isEmpty() &&
                  std::all_of(v.cbegin(), v.cend(), [](char ch) { return ch >= '0' && ch <= '9'; });
        const qint64 n = ok ? v.toLongLong(&ok) : 0;
        if (!ok) {
            *text = u"Geçersiz içerik uzunluğu"_s;
            return 400;
        }
        *contentLength = n;
    }
    return 0;
}

web::WebRequest WebHost::Impl::request(MHD_Connection *c, const char *method, Exchange &x)
{
    web::WebRequest r;
    r.method = method;
    // The raw target is parsed here; the path is fully decoded, so "/a%20b" gives "/a b".
    const QUrl url(QString::fromLatin1(x.target));
    r.path = url.path(QUrl::FullyDecoded);
    r.query = QUrlQuery(url);
    // judgeHead() allowed at most one Content-Type line, so the one looked up here is the only
    // one.
    r.contentType = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Type");
    r.body = std::move(x.body);
    // Of several X-Forwarded-For lines, the last one is the nearest proxy's.
    QByteArray forwarded;
    // A non-capturing lambda is used because the library takes a plain function pointer; each
    // matching line overwrites the last, which leaves the final one.
    MHD_get_connection_values(
        c, MHD_HEADER_KIND,
        [](void *cls, MHD_ValueKind, const char *name, const char *value) {
            if (value && qstricmp(name, "X-Forwarded-For") == 0)
                *static_cast<QByteArray *>(cls) = value;
            return MHD_YES;
        },
        &forwarded);
    const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // When the library gives no client address, localhost is used as the peer.
    const QHostAddress peer = info && info->client_addr ? peerOf(info->client_addr)
                                                        : QHostAddress(QHostAddress::LocalHost);
    r.remoteAddress = web::callerAddress(peer, forwarded, options.proxyFrom);
    return r;
}

MHD_Result WebHost::Impl::handle(MHD_Connection *c, const char *method, const char *version,
                                 const char *upload, size_t *uploadSize, void **context)
{
    // The context is normally made by requestBegins(); it is made here only if it is missing.
    auto *x = static_cast<Exchange *>(*context);
    if (!x)
        *context = x = new Exchange;
    if (!x->begun) {
        x->begun = true;
        QString text;
        qint64 length = 0;
        // Any nonzero status refuses the request and closes the connection.
        if (const int status = judgeHead(c, method, version, *x, &text, &length))
            return refuse(c, status, text);
        if (length > web::kMaxFormBody) {
            // A caller that waits for "100 Continue" gets the answer instead; a small
            // excess is read and dropped so the answer is not lost to a reset.
            const char *expect = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Expect");
            // A caller that sent Expect, or a body over the drain limit, gets 413 at once;
            // otherwise the body is read and dropped.
            if (expect || length > kDrainLimit)
                return refuse(c, 413, u"Form çok büyük"_s);
            x->refused = true;
        }
        return MHD_YES;
    }
    // Each body chunk is appended unless the request is refused; setting the size to zero tells
    // the library the chunk was consumed.
    if (*uploadSize > 0) {
        if (!x->refused)
            x->body.append(upload, qsizetype(*uploadSize));
        *uploadSize = 0;
        return MHD_YES;
    }
    // A call with no data left marks the end of the body, so the request is answered now.
    if (x->refused)
        return refuse(c, 413, u"Form çok büyük"_s);
    // Routed replies do not ask for a close, so the connection may serve further requests.
    return answer(c, web::route(request(c, method, *x)), false);
}

WebHost::WebHost(WebOptions options, QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

WebHost::~WebHost()
{
    if (d->daemon) {
        // The daemon is stopped before its entry leaves the map that the certificate callback
        // reads.
        MHD_stop_daemon(d->daemon);
        QMutexLocker hosts(&g_hostsMutex);
        g_hosts.remove(d->daemon);
    }
}

bool WebHost::start(QString *error)
{
    QString dummy;
    // A null error pointer is allowed; messages then go to a local string.
    if (!error)
        error = &dummy;
    // TLS is on when either path is set; if only one is, loading fails on the empty path.
    const bool tls = !d->options.tlsCertificate.isEmpty() || !d->options.tlsKey.isEmpty();
    if (tls) {
        if (!MHD_is_feature_supported(MHD_FEATURE_TLS) ||
            !MHD_is_feature_supported(MHD_FEATURE_HTTPS_CERT_CALLBACK)) {
            *error = u"Web sunucusu kütüphanesi TLS desteklemiyor"_s;
            return false;
        }
        if (!d->loadCredentials(error))
            return false;
    }

    QHostAddress address(d->options.bindAddress);
    // An empty or unparseable bind address gives localhost.
    if (address.isNull())
        address = QHostAddress(QHostAddress::LocalHost);
    const bool v6 = address.protocol() == QHostAddress::IPv6Protocol;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = u"web soketi açılamadı: %1"_s.arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    int one = 1, zero = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (v6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        auto *a = reinterpret_cast<sockaddr_in6 *>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(d->options.port);
        const Q_IPV6ADDR raw = address.toIPv6Address();
        std::memcpy(&a->sin6_addr, raw.c, 16);
        len = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(d->options.port);
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
        len = sizeof *a;
    }
    if (::bind(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        *error = u"%1:%2 dinlenemiyor"_s.arg(d->options.bindAddress).arg(d->options.port);
        return false;
    }
    // The bound port is read back, so a configured port of 0 reports the port the kernel chose.
    len = sizeof ss;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
    d->port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port
                       : reinterpret_cast<sockaddr_in *>(&ss)->sin_port);

    // The order port takes up to 8192 descriptors of its own; the rest, less a margin for the
    // database and files, is the web host's, up to 16384.
    unsigned limit = unsigned(d->options.maxConnections);
    if (limit == 0)
        limit = unsigned(std::clamp<qint64>(raiseFileLimit() - 8192 - 1024, 256, 16384));
    d->maxConnections = limit;

    // ITC: addConnection() wakes the threads.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC;
    if (v6)
        flags |= MHD_USE_IPv6;
    if (tls)
        flags |= MHD_USE_TLS;
    // Thread count and timeout are at least 1, each connection gets 32 KiB of memory, and strict
    // parsing is on. The URI and completion callbacks take no closure, while the connection notice
    // gets the host.
    std::vector<MHD_OptionItem> opts = {
        {MHD_OPTION_LISTEN_SOCKET, fd, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, std::max(1, d->options.threads), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, intptr_t(limit), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, std::max(1, d->options.timeoutSeconds), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, 32 * 1024, nullptr},
        {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&requestBegins), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&requestEnds), nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&connectionNotice), d.get()},
    };
    if (tls) {
        opts.push_back(
            {MHD_OPTION_HTTPS_CERT_CALLBACK, 0, reinterpret_cast<void *>(&pickCertificate)});
        // Only TLS 1.3 and 1.2 are offered.
        opts.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0,
                        const_cast<char *>("NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2")});
    }
    opts.push_back({MHD_OPTION_END, 0, nullptr});
    {
        // The certificate callback may run as soon as the daemon does.
        QMutexLocker hosts(&g_hostsMutex);
        // g_hostsMutex is held across the start, so a handshake that comes at once waits until its
        // host is in the map.
        d->daemon = MHD_start_daemon(flags, 0, &acceptPolicy, d.get(), &access, d.get(),
                                     MHD_OPTION_ARRAY, opts.data(), MHD_OPTION_END);
        if (d->daemon)
            g_hosts.insert(d->daemon, d.get());
    }
    if (!d->daemon) {
        ::close(fd);
        d->port = 0;
        *error = u"web sunucusu başlatılamadı (%1:%2)"_s.arg(d->options.bindAddress)
                     .arg(d->options.port);
        return false;
    }
    return true;
}

quint16 WebHost::port() const
{
    // Before a successful start, or after a failed one, the configured port is reported.
    return d->port != 0 ? d->port : d->options.port;
}

bool WebHost::reloadCertificate(QString *error)
{
    QString dummy;
    // Without a certificate path there is nothing to reload, and the call succeeds.
    if (d->options.tlsCertificate.isEmpty())
        return true;
    return d->loadCredentials(error ? error : &dummy);
}

bool WebHost::addConnection(int fd, const sockaddr *peer, unsigned peerLength)
{
    // The descriptor is closed on every failure, so the caller must not close it again.
    if (!d->daemon || MHD_add_connection(d->daemon, fd, peer, socklen_t(peerLength)) != MHD_YES) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace korvan::service
