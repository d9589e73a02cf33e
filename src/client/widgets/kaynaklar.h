#pragma once
// The program's pictures and its style sheet live in the korvan.qrc resource of
// the client library; a static library needs them registered once.

namespace korvan::client {

void KaynaklariYukle();

} // namespace korvan::client
