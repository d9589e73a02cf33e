#include "catalogue/hesaplar.h"

#include "remote/dataset.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace korvan::client {

using namespace Qt::StringLiterals;

double IkiHaneYuvarla(double x)
{
    if (!std::isfinite(x) || x == 0)
        return x == 0 ? 0.0 : x;
    // The value as fifteen significant decimal digits: |x| = M * 10^(E - 14).
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    *res.ptr = '\0';
    std::int64_t mantissa = 0;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa = mantissa * 10 + (*p - '0');
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;

    // Hundredths: M * 10^(E - 12), rounded half up on the decimal digits.
    const int shift = 12 - exponent;
    double hundredths;
    if (shift <= 0) {
        hundredths = double(mantissa) * std::pow(10.0, -shift);
    } else if (shift > 16) {
        hundredths = 0;
    } else {
        std::int64_t divisor = 1;
        for (int i = 0; i < shift; ++i)
            divisor *= 10;
        std::int64_t q = mantissa / divisor;
        const std::int64_t rem = mantissa % divisor;
        if (rem * 2 >= divisor)
            ++q;
        hundredths = double(q);
    }
    const double r = hundredths / 100.0;
    if (r == 0)
        return 0.0;
    return x < 0 ? -r : r;
}

SepetToplamlari SepetToplamlariHesapla(const DataSet &sepet)
{
    SepetToplamlari t;
    if (sepet.isOpen()) {
        const int sec = sepet.columnIndex(u"SEC");
        const int tutar = sepet.columnIndex(u"TUTAR");
        const int indirim = sepet.columnIndex(u"INDIRIMTUTAR");
        for (int row = 0; row < sepet.recordCount(); ++row) {
            if (sec < 0 || sepet.value(row, sec).toInt() != 1)
                continue;
            const double lineTutar = tutar < 0 ? 0 : sepet.value(row, tutar).toDouble();
            const double lineIndirim = indirim < 0 ? 0 : sepet.value(row, indirim).toDouble();
            t.toplam = IkiHaneYuvarla(t.toplam + lineTutar);
            t.indirim = IkiHaneYuvarla(t.indirim + lineIndirim);
        }
    }
    t.araToplam = IkiHaneYuvarla(t.toplam - t.indirim);
    t.vergi = IkiHaneYuvarla(t.araToplam * kSepetKdvCarpani) - t.araToplam;
    t.genelToplam = IkiHaneYuvarla(t.araToplam + t.vergi);
    return t;
}

double IndirimZinciri(double fiyat, const std::array<double, 4> &oranlar)
{
    double p = fiyat;
    for (double oran : oranlar)
        if (oran > 0)
            p = p - p * oran / 100.0;
    return p;
}

AdminFiyatSonucu AdminFiyatHesapla(double birimFiyat, const std::array<double, 4> &oranlar,
                                   double adet, double kdvOran)
{
    AdminFiyatSonucu s;
    s.netFiyat = IkiHaneYuvarla(IndirimZinciri(birimFiyat, oranlar));
    s.genelTutar = IkiHaneYuvarla(s.netFiyat * adet * (kdvOran / 100.0 + 1.0));
    return s;
}

QString ikiBasamakliParaYazisi(double value)
{
    QString text = formatMoney(value);
    const bool negative = text.startsWith(displayLocale().negativeSign());
    const QString digits = negative ? text.mid(displayLocale().negativeSign().size()) : text;
    const qsizetype point = digits.indexOf(displayLocale().decimalPoint());
    QString padded = digits;
    if (point == 1)
        padded.prepend(u'0');
    return negative ? displayLocale().negativeSign() + padded : padded;
}

NetFiyatSonucu NetFiyatHesapla(double fiyat, double iskonto)
{
    NetFiyatSonucu s;
    s.net = iskonto > 0 ? fiyat - fiyat * iskonto / 100.0 : fiyat;
    s.kdvli = s.net * 1.18;
    s.netYazi = ikiBasamakliParaYazisi(s.net);
    s.kdvliYazi = ikiBasamakliParaYazisi(s.kdvli);
    return s;
}

QString FiyatBilgisiMetni(double listeFiyati, double kampanyaFiyati, double netFiyat,
                          double kdvliFiyat)
{
    const QString crlf = u"\r\n"_s;
    QString text = u"Liste Fiyatı: "_s + formatMoney(listeFiyati) + crlf;
    if (kampanyaFiyati > 0)
        text += u"Kampanyalı Fiyat: "_s + formatMoney(kampanyaFiyati) + crlf;
    text += u"NetFiyat: "_s + formatMoney(netFiyat) + crlf;
    text += u"KDV li Fiyat: "_s + formatMoney(kdvliFiyat) + crlf;
    return text;
}

} // namespace korvan::client
