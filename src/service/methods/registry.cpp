/*
 * Fills one Registry by calling each handler group's register function in turn; because
 * Registry::add inserts into a QHash, a name registered twice keeps the later group's handler.
 */
#include "methods/registry.h"
#include "methods/methods.h"

namespace korvan::service {

void registerAllMethods(Registry &registry)
{
    methods::registerSession(registry);
    methods::registerCatalogue(registry);
    methods::registerBasket(registry);
    methods::registerOrders(registry);
    methods::registerAccount(registry);
    methods::registerDesk(registry);
    methods::registerMedia(registry);
    methods::registerMail(registry);
    methods::registerReports(registry);
    methods::registerMisc(registry);
}

} // namespace korvan::service
