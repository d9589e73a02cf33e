#pragma once
// Percent-encoding of web addresses.

#include <QString>

namespace korvan::client {

// Percent-encodes the path, document and query of a complete address (each byte
// of a character outside the safe set as %XX); scheme, host and fragment stay.
QString UrlKodla(const QString &adres);

} // namespace korvan::client
