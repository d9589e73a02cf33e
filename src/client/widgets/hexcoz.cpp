/*
 * Decodes text made of hexadecimal digit pairs into bytes; hexDigit accepts either case and
 * returns -1 for anything else.
 */
#include "widgets/hexcoz.h"

namespace korvan::client {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<QByteArray> HexCoz(QStringView metin)
{
    QByteArray out;
    // For example, "A1F" gives bytes 0xA1 and 0x0F, so (size + 1) / 2 is the exact output size.
    out.reserve((metin.size() + 1) / 2);
    for (qsizetype i = 0; i < metin.size(); i += 2) {
        const int high = hexDigit(metin.at(i));
        if (high < 0)
            return std::nullopt;
        if (i + 1 == metin.size()) {
            out.append(char(high));
            break;
        }
        const int low = hexDigit(metin.at(i + 1));
        if (low < 0)
            return std::nullopt;
        out.append(char(high * 16 + low));
    }
    return out;
}

} // namespace korvan::client
