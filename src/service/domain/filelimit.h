#pragma once
// The process's open-file limit, shared by the order port and the web host, which size their
// connection caps from it.

#include <QtGlobal>

#include <sys/resource.h>

namespace korvan::service {

// Raises the open-file limit to what the system allows; returns the new soft limit.
inline qint64 raiseFileLimit()
{
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return 1024;
    if (rl.rlim_cur < rl.rlim_max) {
        rlimit want = rl;
        want.rlim_cur = rl.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &want) == 0)
            rl = want;
    }
    return rl.rlim_cur == RLIM_INFINITY ? qint64(1) << 20 : qint64(rl.rlim_cur);
}

} // namespace korvan::service
