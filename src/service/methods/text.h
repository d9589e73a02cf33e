#pragma once
// Texts on their way into the database.

#include <QString>

namespace korvan::service::methods {

// A text for a NOT NULL column: never the null string (which binds as NULL).
inline QString nn(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace korvan::service::methods
