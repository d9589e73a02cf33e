/*
 * Registers three methods that touch no database: DSServerModuleCreate answers with nothing set,
 * EchoString returns Value unchanged and ReverseString returns it reversed.
 */
#include "methods/methods.h"
#include "methods/registry.h"

#include <algorithm>

namespace korvan::service::methods {

using namespace Qt::StringLiterals;

void registerMisc(Registry &r)
{
    r.add(u"DSServerModuleCreate"_s, [](CallContext &) {});
    r.add(u"EchoString"_s, [](CallContext &c) { c.setResult(c.text(u"Value"_s)); });
    r.add(u"ReverseString"_s, [](CallContext &c) {
        QString s = c.text(u"Value"_s);
        std::reverse(s.begin(), s.end());
        c.setResult(s);
    });
}

} // namespace korvan::service::methods
