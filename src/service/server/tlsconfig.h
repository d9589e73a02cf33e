#pragma once
// Loading the certificate files of TlsOptions for the server side of TLS.

#include "domain/tlsoptions.h"

#include <optional>

class QSslConfiguration;

namespace korvan::service {

// TLS 1.2 and later with the files' certificate, chain and key; nullopt with a reason when a
// file does not read or the key is not the certificate's.
std::optional<QSslConfiguration> loadServerTls(const TlsOptions &options, QString *error);

} // namespace korvan::service
