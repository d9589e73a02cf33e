#pragma once
// Who is calling, as the token says.

#include <QString>

namespace korvan::service {

struct Caller
{
    bool authenticated = false;
    int userId = 0;   // users.id, the session record's Sirano
    int userType = 0; // MusteriTipi
    int ownCustomer = 0;
    qint64 sessionId = 0; // the session the call's token names
    QString computerId;   // the computer identifier the session was issued to
    // Taken from the service's short memory of tokens (auth::rememberedCaller) rather than
    // read from the session's row for this call: the handler confirms the session in its own
    // statement (auth::sessionCheck) before it answers.
    bool fromMemory = false;
};

} // namespace korvan::service
