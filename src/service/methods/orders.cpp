#include "dispatcher.h"
#include "methods.h"

namespace korvan::service::methods {

using namespace Qt::StringLiterals;

void registerOrders(Registry &r)
{
    Q_UNUSED(r);
}

} // namespace korvan::service::methods
