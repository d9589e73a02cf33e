#pragma once
// Which external browsers are installed.

#include <QString>

namespace korvan::client::platform {

class Browsers
{
public:
    virtual ~Browsers() = default;
    // Path of the Chrome (or Chromium) program; empty when none is installed.
    virtual QString chromePath() const = 0;
    // Major version of the installed Internet Explorer; 0 when there is none.
    virtual int ieVersion() const = 0;
};

} // namespace korvan::client::platform
