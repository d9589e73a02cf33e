#pragma once
// From method name to handler: checks the name, the parameter count and each
// kind, the caller's token and customer numbers, runs the handler and turns
// every failure into an error response.

#include "methods/registry.h"
#include "store/store.h"

#include <QHash>

#include <functional>

namespace korvan::service {

struct DispatchResult
{
    wire::Response response;
    QByteArray stream;          // sent raw after the response frame when response.stream >= 0
    bool authenticated = false; // the call carried a valid session or opened one
    // Run on a thread that may not wait (Store::threadMayWait), the call would have written
    // or waited for a lock: nothing was done, and it is to run again on a worker.
    bool wouldWait = false;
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
    // Calls cheap and safe enough to run on the thread that read them: no database at all, or
    // (on SQLite, where a read costs no round trip) a short read. Everything that writes,
    // sends mail, hashes a password or may take long runs on a worker.
    static bool runsInline(const wire::Request &request, Dialect dialect);

private:
    Registry m_registry;
};

} // namespace korvan::service
