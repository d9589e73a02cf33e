#pragma once

namespace korvan::client {

// Gives the login dialog the windows it opens on the way: the self-update, the
// request form for an unknown computer, and the desk's order balances window.
void GirisPencereleriniKur();

} // namespace korvan::client
