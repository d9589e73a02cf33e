#pragma once
// The application style, stored among the program's resources by name
// (":/stil/<name without blanks>.qss"). A style that cannot be applied is
// reported and the program goes on with the default look.

#include <QString>

namespace korvan::client {

inline const QString kUygulamaStili = QStringLiteral("Amethyst Kamri");

bool StilUygula(const QString &ad);

} // namespace korvan::client
