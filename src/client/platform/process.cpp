/*
 * Ends the process through POSIX _exit, which skips atexit handlers, static destructors and stdio
 * flushing.
 */
#include "process.h"

#include <unistd.h>

namespace korvan::client::platform {

void endProcessNow(int exitCode)
{
    _exit(exitCode);
}

} // namespace korvan::client::platform
