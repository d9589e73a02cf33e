#pragma once
// The secret store through QtKeychain. Waits for each answer (a few seconds at most) in a
// local event loop; without a store running every call answers Unavailable, never a file.
// QtKeychain itself is in a plugin (korvan-b2b-keychain.so) loaded on the first call, so that
// the program starts without it: a login that remembers no password never loads it.

#include "platform/secretstore.h"

#include <QtPlugin>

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

// What the plugin offers; a missing plugin makes every call Unavailable.
class KeychainPlugin
{
public:
    virtual ~KeychainPlugin() = default;
    virtual SecretStore::Read read(const QString &service, const QString &key) = 0;
    virtual SecretStore::Status write(const QString &service, const QString &key,
                                      const QString &secret) = 0;
    virtual SecretStore::Status remove(const QString &service, const QString &key) = 0;
};

} // namespace korvan::client::platform

#define KORVAN_KEYCHAIN_IID "tr.com.korvan.b2b.KeychainPlugin/1"
Q_DECLARE_INTERFACE(korvan::client::platform::KeychainPlugin, KORVAN_KEYCHAIN_IID)
