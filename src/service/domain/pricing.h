#pragma once
// Prices for a customer: two-decimal rounding, the cascade of up to four
// discounts, the discount text shown beside a price, and the amounts of a
// basket or order line. Every handler that shows or stores a price uses these.

#include <QString>

#include "money.h"

namespace korvan::service::pricing {

using Discounts = wire::money::Discounts;

// The shared money rules (wire/money.h) under the names the handlers use.
double round2(double x);
double cascade(double price, const Discounts &rates);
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
