/*
 * Rounding, the discount cascade and the net unit price are passed straight through to the shared
 * money rules, and the rest of this file is built on them. discountText formats the positive
 * rates. lineAmounts derives every figure of a line from the net unit price and the earlier
 * rounded amounts.
 */
#include "domain/pricing.h"

#include "money.h"

#include <QStringList>

#include <cmath>

namespace korvan::service::pricing {

using namespace Qt::StringLiterals;

double round2(double x)
{
    return wire::money::round2(x);
}

double cascade(double price, const Discounts &rates)
{
    return wire::money::cascade(price, rates);
}

double netUnitPrice(double price, const Discounts &rates)
{
    return wire::money::netPrice(price, rates);
}

static QString rateText(double r)
{
    const double v = round2(r);
    // A whole rate prints without decimals. Any other rate gets two places, trailing zeros dropped
    // and a comma, so 12.50 becomes "12,5" and 7.25 becomes "7,25".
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
    // The discount is the gap between the two already rounded amounts, not a figure computed again
    // from the rates.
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
