#pragma once
// The handlers by method name. Every handler group registers its methods here;
// the dispatcher looks them up.

#include "methods/context.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

namespace korvan::service {

using Handler = std::function<void(CallContext &)>;

class Registry
{
public:
    enum class Session {
        Read, // the caller's session is read before the handler runs
        // On PostgreSQL the handler confirms a caller from memory in its first statement
        // (auth::sessionCheck), which saves the call a round trip.
        ConfirmedByHandler,
    };
    void add(const QString &method, Handler handler, Session session = Session::Read)
    {
        m_handlers.insert(method, std::move(handler));
        if (session == Session::ConfirmedByHandler)
            m_confirmingSession.insert(method);
    }
    bool confirmsSession(const QString &method) const
    {
        return m_confirmingSession.contains(method);
    }
    const Handler *find(const QString &method) const
    {
        auto it = m_handlers.constFind(method);
        return it == m_handlers.constEnd() ? nullptr : &*it;
    }
    QStringList names() const { return m_handlers.keys(); }

private:
    QHash<QString, Handler> m_handlers;
    QSet<QString> m_confirmingSession;
};

// Registers every handler of the service.
void registerAllMethods(Registry &registry);

} // namespace korvan::service
