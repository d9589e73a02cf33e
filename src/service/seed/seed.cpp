#include "seed.h"

namespace korvan::service {

using namespace Qt::StringLiterals;

bool seedDatabase(const SeedOptions &, QString *error)
{
    if (error)
        *error = u"Örnek veri üreticisi henüz yok"_s;
    return false;
}

QList<DemoAccount> demoAccounts() { return {}; }

} // namespace korvan::service
