#pragma once
// Ending the program.

namespace korvan::client::platform {

// Ends the process at once with this exit code: no clean-up, nothing saved.
[[noreturn]] void endProcessNow(int exitCode = 0);

} // namespace korvan::client::platform
