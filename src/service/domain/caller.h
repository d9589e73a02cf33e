#pragma once
// Who is calling, as the token says.

namespace korvan::service {

struct Caller
{
    bool authenticated = false;
    int userId = 0;   // users.id, the session record's Sirano
    int userType = 0; // MusteriTipi
    int ownCustomer = 0;
};

} // namespace korvan::service
