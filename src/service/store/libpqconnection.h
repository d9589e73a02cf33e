#pragma once
// The libpq connection behind the thread's Qt SQL connection, for what Qt SQL does not offer
// (results read in binary, COPY). Built only with KORVAN_PG_DIRECT.

#ifdef KORVAN_PG_DIRECT
#include <libpq-fe.h>

namespace korvan::service {

// Null on SQLite, when Qt's handle is not libpq's, or when the connection is down.
PGconn *libpqConnection();

} // namespace korvan::service
#endif
