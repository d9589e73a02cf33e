#include "dispatcher.h"
#include "methods.h"

namespace korvan::service::methods {

using namespace Qt::StringLiterals;

void registerBasket(Registry &r)
{
    Q_UNUSED(r);
}

} // namespace korvan::service::methods
