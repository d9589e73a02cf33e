#pragma once
// The picture text of announcements and opening screens: two hexadecimal digits per byte.

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace korvan::client {

// Pairs of hexadecimal digits become bytes; a single digit left at the end becomes one byte of
// its own value (0 to 15); an empty text gives no bytes. A character that is not a hexadecimal
// digit makes the whole text undecodable (nullopt).
std::optional<QByteArray> HexCoz(QStringView metin);

} // namespace korvan::client
