#pragma once
// The user's folders the program reads and writes.

#include <QString>

namespace korvan::client::platform {

class Folders
{
public:
    virtual ~Folders() = default;
    // Per-user settings that follow the user (settings file folder lives below it).
    virtual QString roamingAppData() const = 0;
    // Per-user data of this machine only (the downloaded setup program).
    virtual QString localAppData() const = 0;
    virtual QString documents() const = 0;
    virtual QString desktop() const = 0;
};

} // namespace korvan::client::platform
