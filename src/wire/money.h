#pragma once
// The money rules both sides share: two-decimal rounding and the discount cascade. The
// client's screens and the service's prices and reports compute with these, so a total shown
// before an order is sent is the total the service stores.

#include <array>

namespace korvan::wire::money {

using Discounts = std::array<double, 4>;

// x rounded to two decimals, an exact half away from zero (0.125 -> 0.13, -0.125 -> -0.13).
// The decimal digits a reader sees decide: x is first taken at 15 significant digits, so 1.005
// (stored a hair below the half) gives 1.01. Never a negative zero. A value that is not finite
// is returned as it is: rounding does not turn a broken amount into a plausible one (the wire
// writes it as null, and the service refuses such inputs).
double round2(double x);

// Applies the rates one after another, each to the already reduced price; a rate of 0 or less
// is skipped. Not rounded.
double cascade(double price, const Discounts &rates);

// The net unit price: the cascade rounded to two decimals.
double netPrice(double price, const Discounts &rates);

} // namespace korvan::wire::money
