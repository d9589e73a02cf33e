/*
 * Turns a list of lines into one comma-separated text with CSV-style quoting, and splits an edit's
 * text into lines, treating CRLF and LF alike.
 */
#include "extras/virgulmetni.h"

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

bool tirnakGerekir(const QString &satir)
{
    for (QChar c : satir)
        if (c.unicode() <= u' ' || c == u',' || c == u'"')
            return true;
    return false;
}

} // namespace

QString virgulMetni(const QStringList &satirlar)
{
    // A lone empty line gives "\"\"" so it stays distinct from an empty list, which joins to an
    // empty text.
    if (satirlar.size() == 1 && satirlar.first().isEmpty())
        return u"\"\""_s;
    QStringList parcalar;
    parcalar.reserve(satirlar.size());
    for (const QString &s : satirlar) {
        if (tirnakGerekir(s)) {
            QString q = s;
            // For example, the line x"y becomes "x""y".
            q.replace(u'"', u"\"\""_s);
            parcalar.append(u'"' + q + u'"');
        } else {
            parcalar.append(s);
        }
    }
    return parcalar.join(u',');
}

QStringList metinSatirlari(const QString &metin)
{
    if (metin.isEmpty())
        return {};
    QString m = metin;
    m.replace(u"\r\n"_s, u"\n"_s);
    QStringList satirlar = m.split(u'\n');
    // For example, "a\nb\n" gives "a" and "b", and "\n" alone gives one empty line.
    if (satirlar.size() > 1 && satirlar.last().isEmpty())
        satirlar.removeLast();
    return satirlar;
}

} // namespace korvan::client
