#pragma once

namespace korvan::client {

// Gives the login dialog the windows it opens on the way: the self-update and
// the request form for an unknown computer.
void GirisPencereleriniKur();

} // namespace korvan::client
