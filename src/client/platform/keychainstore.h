#pragma once
// The secret store through QtKeychain. Waits for each answer (a few seconds at most) in a
// local event loop; without a store running every call answers Unavailable, never a file.

#include "platform/secretstore.h"

namespace korvan::client::platform {

class KeychainStore : public SecretStore
{
public:
    explicit KeychainStore(QString service = QStringLiteral("Korvan Oto B2B"));
    Read read(const QString &key) override;
    Status write(const QString &key, const QString &secret) override;
    Status remove(const QString &key) override;

private:
    QString m_service;
};

} // namespace korvan::client::platform
