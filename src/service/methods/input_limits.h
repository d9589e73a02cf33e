#pragma once
// Bounds every handler applies to what callers send: text without NUL,
// quantities and prices within what the business can mean.

#include <QJsonArray>
#include <QString>

namespace korvan::service::limits {

inline constexpr double kMinQuantity = 0.001; // the smallest unit sold (a gram, a millimetre)
inline constexpr double kMaxQuantity = 1000000;
inline constexpr double kMaxPrice = 1000000000; // one unit, in its currency

// Empty when no text in the inputs (at any depth, member names included)
// carries a NUL character, else the reason.
QString checkTexts(const QJsonArray &inputs);

// Throw ServiceError with the user's message when the value is out of bounds.
void checkQuantity(double quantity);
// The quantity a line reaches after an addition.
void checkLineQuantity(double total);
void checkPrice(double price);

} // namespace korvan::service::limits
