#pragma once
// The service's TLS options and the "cert" command.

#include "domain/tlsoptions.h"

namespace korvan::service::cli {

class CommandLine;

// The certificate serve listens with: --tls-cert and --tls-key, else KORVAN_TLS_CERT and
// KORVAN_TLS_KEY from the environment (the unit's env file); none with --plain. Throws
// CommandFailure (exit code 2) when only one of the pair is given.
TlsOptions tlsOptions(const CommandLine &cl);

// cert --out DIR [--name HOST,ADDR,...]: a self-signed certificate for a first install,
// DIR/korvan.crt and DIR/korvan.key (the owner's alone); prints its fingerprint.
int certCommand(const CommandLine &cl);

} // namespace korvan::service::cli
