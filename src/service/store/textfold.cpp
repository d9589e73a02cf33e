#include "store/textfold.h"

namespace korvan::service {

namespace {

// Folds one character that is not plain ASCII; appends nothing for
// combining marks left over from decomposition.
void foldOther(QChar c, QString &out)
{
    // ç Ç ğ Ğ ı İ ö Ö ş Ş ü Ü ß
    switch (c.unicode()) {
    case 0x00E7:
    case 0x00C7:
        out += u'C';
        return;
    case 0x011F:
    case 0x011E:
        out += u'G';
        return;
    case 0x0131:
    case 0x0130:
        out += u'I';
        return;
    case 0x00F6:
    case 0x00D6:
        out += u'O';
        return;
    case 0x015F:
    case 0x015E:
        out += u'S';
        return;
    case 0x00FC:
    case 0x00DC:
        out += u'U';
        return;
    case 0x00DF:
        out += u"SS";
        return;
    default:
        break;
    }
    if (c.isMark())
        return;
    const QString decomposed = c.decomposition();
    if (!decomposed.isEmpty() && c.decompositionTag() == QChar::Canonical) {
        for (QChar d : decomposed) {
            if (d.isMark())
                continue;
            if (d.unicode() < 0x80)
                out += d.toUpper();
            else
                foldOther(d, out);
        }
        return;
    }
    out += QString(c).toUpper();
}

} // namespace

QString foldSearchText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank) {
            out += u' ';
            pendingBlank = false;
        }
        const char16_t u = c.unicode();
        if (u < 0x80)
            out += (u >= u'a' && u <= u'z') ? QChar(u - 0x20) : c;
        else
            foldOther(c, out);
    }
    return out;
}

QString stockSearchText(const QStringList &parts)
{
    QString out;
    for (const QString &p : parts) {
        const QString f = foldSearchText(p);
        if (f.isEmpty())
            continue;
        if (!out.isEmpty())
            out += u" | ";
        out += f;
    }
    return out;
}

} // namespace korvan::service
