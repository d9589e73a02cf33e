#pragma once
// The money rules both sides share: two-decimal rounding and the discount cascade. The
// client's screens and the service's prices and reports compute with these, so a total shown
// before an order is sent is the total the service stores.

#include <array>
#include <map>

namespace korvan::wire::money {

using Discounts = std::array<double, 4>;

// x rounded to two decimals, an exact half away from zero (0.125 -> 0.13, -0.125 -> -0.13).
// The decimal digits a reader sees decide: x is first taken at 15 significant digits, so 1.005
// (stored a hair below the half) gives 1.01. Never a negative zero. A value that is not finite
// is returned as it is: rounding does not turn a broken amount into a plausible one (the wire
// writes it as null, and the service refuses such inputs).
double round2(double x);
// The same rule at any number of decimals (0 to 15): the display of a number pattern.
double roundTo(double x, int decimals);

// Applies the rates one after another, each to the already reduced price; a rate of 0 or less
// is skipped. Not rounded.
double cascade(double price, const Discounts &rates);

// The net unit price: the cascade rounded to two decimals.
double netPrice(double price, const Discounts &rates);

// The VAT on a net amount at a rate in percent: round2(net * rate / 100).
double vatOf(double net, double ratePercent);

// The totals of an order, a basket or a list of balances over its lines, each line taxed at
// its own rate. The gross amounts and the discounts are summed line by line with two-decimal
// rounding; the lines of one rate make one group whose net (gross less discount) is taxed once
// and rounded; the VAT is the sum of the groups' taxes. So every screen, the order lists and
// the invoice reach the same figures, and an order of 18 % lines only gives what a single
// 18 % rate gives: 150.50 less 15.05 is 135.45, VAT 24.38, grand total 159.83.
struct Totals
{
    double gross = 0;    // Toplam
    double discount = 0; // İndirim Toplam
    double net = 0;      // Ara Toplam
    double vat = 0;      // Vergi
    double grand = 0;    // Genel Toplam
};

class TotalsByRate
{
public:
    // A value that is not finite counts as 0; so does a negative or non-finite rate.
    void add(double gross, double discount, double ratePercent);
    Totals totals() const;
    bool isEmpty() const { return m_groups.empty(); }

private:
    struct Group
    {
        double gross = 0, discount = 0;
    };
    std::map<double, Group> m_groups;
    double m_gross = 0, m_discount = 0;
};

} // namespace korvan::wire::money
