#pragma once
// Prices for a customer: two-decimal rounding, the cascade of up to four
// discounts, the discount text shown beside a price, and the amounts of a
// basket or order line. Every handler that shows or stores a price uses these.

#include <QString>

#include <array>

namespace korvan::service::pricing {

using Discounts = std::array<double, 4>;

// Rounds to two decimals, an exact half away from zero (0.125 -> 0.13,
// -0.125 -> -0.13). The value is first taken at 15 significant digits, so
// 1.005 (stored as 1.00499999...) rounds as the 1.005 everybody reads.
double round2(double x);

// Applies the rates one after another, each to the already reduced price;
// a rate of 0 or less is skipped. Not rounded.
double cascade(double price, const Discounts &rates);

// The net unit price: cascade rounded to two decimals.
double netUnitPrice(double price, const Discounts &rates);

// "10+5" for 10, 5, 0, 0; "12,5" for a fraction (Turkish decimal comma);
// "0" when no rate is above 0. Screens put "%" or "Kampanyalı " in front.
QString discountText(const Discounts &rates);

// Rates outside 0..100 make no sense as a discount.
bool validRates(const Discounts &rates);

struct LineAmounts
{
    double tutar = 0;         // gross: unit price x quantity
    double indirimTutar = 0;  // gross - net
    double netBirimFiyat = 0; // net unit price
    double netTutar = 0;      // net unit price x quantity
    double vergiTutari = 0;   // VAT on the net amount
    double kdvliTutar = 0;    // net + VAT
};

LineAmounts lineAmounts(double unitPrice, double quantity, double vatRate, const Discounts &rates);

// Net unit price including VAT, rounded.
double withVat(double net, double vatRate);

} // namespace korvan::service::pricing
