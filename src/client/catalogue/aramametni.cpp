/*
 * Turns typed search text into upper-case plain Latin letters, letter by letter, and checks the
 * trimmed length against the minimum before a search may start.
 */
#include "catalogue/aramametni.h"

namespace korvan::client {

QChar TurkceHarfiCevir(QChar c)
{
    switch (c.unicode()) {
    case u'ğ':
        return u'g';
    case u'ü':
        return u'u';
    case u'ş':
        return u's';
    case u'ö':
        return u'o';
    case u'ç':
        return u'c';
    case u'ı':
        return u'I';
    case u'Ğ':
        return u'G';
    case u'Ü':
        return u'U';
    case u'Ş':
        return u'S';
    case u'İ':
        return u'I';
    case u'Ö':
        return u'O';
    case u'Ç':
        return u'C';
    default:
        return c;
    }
}

QString AramaKutusunaYazilacak(const QString &tusMetni)
{
    QString out;
    out.reserve(tusMetni.size());
    for (QChar c : tusMetni)
        out.append(TurkceHarfiCevir(c));
    // Upper case without a locale: "i" becomes "I", never the dotted capital.
    return out.toUpper();
}

bool AramaYapilabilir(const QString &kutuMetni)
{
    // "  ab " trims to "ab", length 2, so false; "a b" keeps length 3, so true.
    return kutuMetni.trimmed().size() >= kEnAzAramaHarfi;
}

} // namespace korvan::client
