/*
 * Turns a decoded request into a reply without any socket. route() finds the table entry whose
 * path matches case-insensitively, checks the method against it, calls the page function, and
 * empties the body for HEAD. It turns a ServiceError into a 503 reply and any other std::exception
 * into a 500 reply. parseFormBody() decodes urlencoded form bodies, and callerAddress() chooses
 * between the peer's address and the one a listed proxy forwarded.
 */
#include "web/webroutes.h"

#include "domain/serviceerror.h"
#include "web/html.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace korvan::service::web {

using namespace Qt::StringLiterals;

WebReply WebReply::text(int status, const QString &text)
{
    // Each text reply gets a trailing newline and no extra headers.
    return {status, "text/plain; charset=utf-8", text.toUtf8() + '\n', {}};
}

WebReply WebReply::html(int status, const QByteArray &html)
{
    return {status, "text/html; charset=utf-8", html, {}};
}

bool parseFormBody(const QByteArray &body, QList<QPair<QString, QString>> *fields)
{
    // Cleared first; after a false return it may still hold the pairs parsed before the bad one.
    fields->clear();
    for (const QByteArray &part : body.split('&')) {
        // Empty pieces are skipped, so "a=1&&b" gives ("a","1") and ("b",""); a part without '='
        // becomes a key with an empty value.
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        QByteArray key = eq < 0 ? part : part.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        // '+' is turned into a blank before percent-decoding, so "%2B" still yields a literal '+'.
        key.replace('+', ' ');
        value.replace('+', ' ');
        // A '%' must start a two-digit escape.
        for (const QByteArray *b : {&key, &value})
            for (qsizetype i = b->indexOf('%'); i >= 0; i = b->indexOf('%', i + 1))
                if (i + 2 >= b->size() || !isxdigit(uchar(b->at(i + 1))) ||
                    !isxdigit(uchar(b->at(i + 2))))
                    return false;
        // The escape check above rejects inputs such as "a=%2" or "a=%zz" before decoding.
        const QByteArray k = QByteArray::fromPercentEncoding(key);
        const QByteArray v = QByteArray::fromPercentEncoding(value);
        // Each string gets its own decoder so that an error in one is not hidden by the other.
        // Invalid UTF-8 returns false, and so does an empty key such as in "=x".
        QStringDecoder k8(QStringDecoder::Utf8), v8(QStringDecoder::Utf8);
        const QString ks = k8.decode(k);
        const QString vs = v8.decode(v);
        if (k8.hasError() || v8.hasError() || ks.isEmpty())
            return false;
        fields->emplaceBack(ks, vs);
    }
    return true;
}

namespace {

// Turns an IPv4-mapped IPv6 address into plain IPv4 and leaves every other address unchanged, so
// comparisons and logs see a single form.
QHostAddress plain(const QHostAddress &a)
{
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : a;
}

} // namespace

QHostAddress callerAddress(const QHostAddress &peer, const QByteArray &forwardedFor,
                           const QList<Subnet> &proxies)
{
    const QHostAddress p = plain(peer);
    if (forwardedFor.isEmpty())
        return p;
    // Both the raw and the plain peer are tested, so a proxy listed in either IPv4 or mapped-IPv6
    // form matches.
    const bool trusted = std::any_of(proxies.cbegin(), proxies.cend(), [&](const Subnet &s) {
        return p.isInSubnet(s.first, s.second) || peer.isInSubnet(s.first, s.second);
    });
    if (!trusted)
        return p;
    const QByteArray last = forwardedFor.mid(forwardedFor.lastIndexOf(',') + 1).trimmed();
    const QHostAddress named(QString::fromLatin1(last));
    return named.isNull() ? p : plain(named);
}

namespace {

using Handler = WebReply (*)(const WebRequest &);

struct Route
{
    QString path;
    Handler handler;
    bool acceptsPost;
};

const QList<Route> &routes()
{
    static const QList<Route> r = {
        {u"/"_s, &homePage, false},
        {u"/index.html"_s, &homePage, false},
        {u"/resimgoster.ashx"_s, &productPhoto, false},
        {u"/velkart.html"_s, &paymentPage, false},
        {u"/formmailgonder.aspx"_s, &requestForm, true},
        {u"/ip.php"_s, &ipEcho, false},
        {u"/exe/KorvanSetup.exe"_s, &setupProgram, false},
    };
    return r;
}

} // namespace

WebReply route(const WebRequest &request)
{
    try {
        // The firm's pages come from a Windows host; their names are not case-sensitive.
        const Route *found = nullptr;
        // The loop does not break, so if two entries matched, the later one would be used.
        for (const Route &r : routes())
            if (request.path.compare(r.path, Qt::CaseInsensitive) == 0)
                found = &r;
        if (!found)
            return WebReply::text(404, u"Sayfa bulunamadı"_s);
        // HEAD is handled like GET, and its body is dropped after the handler has run.
        const bool get = request.method == "GET" || request.method == "HEAD";
        if (!get && !(found->acceptsPost && request.method == "POST")) {
            WebReply r = WebReply::text(405, u"Bu sayfada bu istek yöntemi kullanılamaz"_s);
            // A 405 reply lists the methods this path does accept.
            r.headers.emplaceBack("Allow", found->acceptsPost ? "GET, HEAD, POST" : "GET, HEAD");
            return r;
        }
        WebReply reply = found->handler(request);
        if (request.method == "HEAD")
            reply.body.clear();
        return reply;
    } catch (const ServiceError &e) {
        qWarning("web host: %s %s: %s", request.method.constData(), qUtf8Printable(request.path),
                 qUtf8Printable(e.message()));
        return WebReply::text(503, u"Hizmet şu anda verilemiyor, lütfen sonra tekrar deneyin"_s);
    } catch (const std::exception &e) {
        qWarning("web host: %s %s: %s", request.method.constData(), qUtf8Printable(request.path),
                 e.what());
        return WebReply::text(500, u"Sunucu hatası"_s);
    }
}

} // namespace korvan::service::web
