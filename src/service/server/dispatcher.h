#pragma once
// From method name to handler: checks the name, the parameter count and each
// kind, the caller's token and customer numbers, runs the handler and turns
// every failure into an error response.

#include "methods/registry.h"

#include <QHash>

#include <functional>

namespace korvan::service {

struct DispatchResult
{
    wire::Response response;
    QByteArray stream;          // sent raw after the response frame when response.stream >= 0
    bool authenticated = false; // the call carried a valid session or opened one
};

// Where a call came from, as the network saw it.
struct CallOrigin
{
    QString address;
};

class Dispatcher
{
public:
    Dispatcher();
    DispatchResult dispatch(const wire::Request &request, const CallOrigin &origin = {}) const;
    const Registry &registry() const { return m_registry; }

    // Methods callable without a token.
    static bool isPublic(const QString &method);
    // Methods that change data: on SQLite they run as one writer transaction.
    static bool isWriter(const wire::Request &request);

private:
    Registry m_registry;
};

} // namespace korvan::service
