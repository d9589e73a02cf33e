#pragma once
// The handlers by method name. Every handler group registers its methods here;
// the dispatcher looks them up.

#include "methods/context.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace korvan::service {

using Handler = std::function<void(CallContext &)>;

class Registry
{
public:
    void add(const QString &method, Handler handler)
    {
        m_handlers.insert(method, std::move(handler));
    }
    const Handler *find(const QString &method) const
    {
        auto it = m_handlers.constFind(method);
        return it == m_handlers.constEnd() ? nullptr : &*it;
    }
    QStringList names() const { return m_handlers.keys(); }

private:
    QHash<QString, Handler> m_handlers;
};

// Registers every handler of the service.
void registerAllMethods(Registry &registry);

} // namespace korvan::service
