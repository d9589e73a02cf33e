#include "domain/pricing.h"

#include <QStringList>

#include <charconv>
#include <cmath>

namespace korvan::service::pricing {

using namespace Qt::StringLiterals;

double round2(double x)
{
    if (!std::isfinite(x))
        return 0;
    // x * 100 at 15 significant digits removes the binary noise of values
    // such as 1.005 before the half is decided.
    char buf[32];
    const auto written =
        std::to_chars(buf, buf + sizeof buf, x * 100.0, std::chars_format::general, 15);
    double scaled = x * 100.0;
    std::from_chars(buf, written.ptr, scaled);
    const double r = std::round(scaled); // halves away from zero
    const double out = r / 100.0;
    return out == 0 ? 0.0 : out; // no negative zero
}

double cascade(double price, const Discounts &rates)
{
    double p = price;
    for (double r : rates)
        if (r > 0)
            p -= p * r / 100.0;
    return p;
}

double netUnitPrice(double price, const Discounts &rates)
{
    return round2(cascade(price, rates));
}

static QString rateText(double r)
{
    const double v = round2(r);
    if (v == std::floor(v))
        return QString::number(qint64(v));
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(u'0'))
        s.chop(1);
    s.replace(u'.', u',');
    return s;
}

QString discountText(const Discounts &rates)
{
    QStringList parts;
    for (double r : rates)
        if (r > 0)
            parts << rateText(r);
    return parts.isEmpty() ? u"0"_s : parts.join(u'+');
}

bool validRates(const Discounts &rates)
{
    for (double r : rates)
        if (!std::isfinite(r) || r < 0 || r > 100)
            return false;
    return true;
}

LineAmounts lineAmounts(double unitPrice, double quantity, double vatRate, const Discounts &rates)
{
    LineAmounts a;
    a.netBirimFiyat = netUnitPrice(unitPrice, rates);
    a.tutar = round2(unitPrice * quantity);
    a.netTutar = round2(a.netBirimFiyat * quantity);
    a.indirimTutar = round2(a.tutar - a.netTutar);
    a.vergiTutari = round2(a.netTutar * vatRate / 100.0);
    a.kdvliTutar = round2(a.netTutar + a.vergiTutari);
    return a;
}

double withVat(double net, double vatRate)
{
    return round2(net * (vatRate / 100.0 + 1.0));
}

} // namespace korvan::service::pricing
