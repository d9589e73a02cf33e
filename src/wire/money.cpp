/*
 * Implements the shared rounding and discount arithmetic. roundTo does the decimal-aware half-away
 * rounding that round2, netPrice and vatOf build on. TotalsByRate keeps running rounded sums per
 * VAT rate, which totals() turns into net, tax and grand total.
 */
#include "money.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvan::wire::money {

double roundTo(double x, int decimals)
{
    if (!std::isfinite(x))
        return x;
    // Decimals outside 0..15 are clamped, so roundTo(x, 20) rounds like roundTo(x, 15).
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 15));
    // x * scale at 15 significant digits removes the binary noise of values such as 1.005
    // before the half is decided.
    char buf[32];
    const auto written =
        std::to_chars(buf, buf + sizeof buf, x * scale, std::chars_format::general, 15);
    // Starts from the raw product, so if from_chars cannot parse the buffer the unformatted value
    // is rounded instead.
    double scaled = x * scale;
    std::from_chars(buf, written.ptr, scaled);
    const double out = std::round(scaled) / scale; // halves away from zero
    // -0.0 compares equal to 0, so a negative zero is replaced here by a positive one.
    return out == 0 ? 0.0 : out;
}

double round2(double x)
{
    return roundTo(x, 2);
}

double cascade(double price, const Discounts &rates)
{
    double p = price;
    for (double r : rates)
        if (r > 0)
            p -= p * r / 100.0;
    return p;
}

double netPrice(double price, const Discounts &rates)
{
    return round2(cascade(price, rates));
}

double vatOf(double net, double ratePercent)
{
    return round2(net * ratePercent / 100.0);
}

void TotalsByRate::add(double gross, double discount, double ratePercent)
{
    const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    gross = finite(gross);
    discount = finite(discount);
    // The rate is rounded too so that it serves as a stable map key: 18.004 and 18 land in one
    // group.
    ratePercent = finite(ratePercent) > 0 ? round2(ratePercent) : 0.0;
    Group &g = m_groups[ratePercent];
    g.gross = round2(g.gross + gross);
    g.discount = round2(g.discount + discount);
    m_gross = round2(m_gross + gross);
    m_discount = round2(m_discount + discount);
}

Totals TotalsByRate::totals() const
{
    Totals t;
    t.gross = m_gross;
    t.discount = m_discount;
    t.net = round2(m_gross - m_discount);
    for (const auto &[rate, g] : m_groups)
        t.vat = round2(t.vat + vatOf(round2(g.gross - g.discount), rate));
    t.grand = round2(t.net + t.vat);
    return t;
}

} // namespace korvan::wire::money
