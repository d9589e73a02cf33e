#pragma once
// The service's TLS options and the "cert" command.

#include "domain/tlsoptions.h"

class QCommandLineParser;

namespace korvan::service {

class Server;

// --tls-cert, --tls-key, --plain and cert's --out.
void addTlsOptions(QCommandLineParser &parser);

// The certificate serve listens with: the options, else KORVAN_TLS_CERT and KORVAN_TLS_KEY from
// the environment (the unit's env file); none with --plain. False with a reason when only one of
// the pair is given.
bool tlsFromOptions(const QCommandLineParser &parser, TlsOptions *tls, QString *error);

// korvan-service cert --out DIR: a self-signed certificate for a first install, DIR/korvan.crt
// and DIR/korvan.key (the owner's alone); prints its fingerprint. Returns the exit code.
int certCommand(const QCommandLineParser &parser);

// SIGHUP reads the certificate files again (Server::reloadTls).
void reloadTlsOnHangup(Server &server);

} // namespace korvan::service
