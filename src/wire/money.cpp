#include "money.h"

#include <charconv>
#include <cmath>

namespace korvan::wire::money {

double round2(double x)
{
    if (!std::isfinite(x))
        return x;
    // x * 100 at 15 significant digits removes the binary noise of values such as 1.005
    // before the half is decided.
    char buf[32];
    const auto written =
        std::to_chars(buf, buf + sizeof buf, x * 100.0, std::chars_format::general, 15);
    double scaled = x * 100.0;
    std::from_chars(buf, written.ptr, scaled);
    const double out = std::round(scaled) / 100.0; // halves away from zero
    return out == 0 ? 0.0 : out;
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

} // namespace korvan::wire::money
