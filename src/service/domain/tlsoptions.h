#pragma once
// The certificate a port is served with: PEM files, the certificate file possibly followed by
// its chain, and its key. The same files serve the order port and the web host.

#include <QString>

namespace korvan::service {

struct TlsOptions
{
    QString certFile;
    QString keyFile;
    bool enabled() const { return !certFile.isEmpty() || !keyFile.isEmpty(); }
};

} // namespace korvan::service
