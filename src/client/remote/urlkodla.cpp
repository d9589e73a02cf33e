/*
 * Percent-encodes an address: it keeps the scheme and host part and the fragment as they are, and
 * encodes the path and the query as UTF-8 bytes, each with its own set of characters left
 * unencoded.
 */
#include "urlkodla.h"

#include <QByteArrayView>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Keeps the unreserved characters and those in keep; every other byte becomes %XX.
QString percentEncode(QStringView part, QByteArrayView keep)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = part.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        if (isUnreserved(ch) || keep.contains(ch)) {
            out += QLatin1Char(ch);
        } else {
            // The uchar cast stops bytes above 0x7F from going negative before indexing hex; for
            // example 'ç' is C3 A7 in UTF-8 and becomes %C3%A7.
            const auto b = uchar(ch);
            out += u'%';
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0x0F]);
        }
    }
    return out;
}

} // namespace

QString UrlKodla(const QString &adres)
{
    // scheme://host[:port] stays; the rest splits into path, query and fragment.
    qsizetype start = 0;
    // Only a non-empty scheme counts (schemeEnd > 0); without one, start stays 0 and the whole
    // address is treated as path.
    const qsizetype schemeEnd = adres.indexOf(u"://"_s);
    if (schemeEnd > 0) {
        start = schemeEnd + 3;
        while (start < adres.size() && adres.at(start) != u'/' && adres.at(start) != u'?' &&
               adres.at(start) != u'#')
            ++start;
    }
    const QString head = adres.left(start);
    QStringView rest = QStringView(adres).mid(start);
    QStringView fragment;
    // The fragment is split off first, so a '?' inside it is not taken as the query; it keeps its
    // '#' and is appended unencoded.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        fragment = rest.mid(hash);
        rest = rest.left(hash);
    }
    QStringView query;
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest = rest.left(q);
    }
    QString out = head + percentEncode(rest, "/:@!$&'()*+,;=");
    // query is null only when no '?' was found, so a trailing '?' with nothing after it is still
    // written out.
    if (!query.isNull())
        out += u'?' + percentEncode(query, "/?:@!$&'()*+,;=");
    out += fragment;
    return out;
}

} // namespace korvan::client
