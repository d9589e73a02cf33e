/*
 * Forwards each secret-store call to the keychain plugin, which is loaded on first use. When no
 * plugin is found, writes and removals answer Unavailable and reads return a default Read.
 */
#include "platform/keychainstore.h"

#include "platform/eklenti.h"

#include <QMutex>

namespace korvan::client::platform {

namespace {

KeychainPlugin *plugin()
{
    // The mutex makes concurrent first calls share one load attempt.
    static QMutex mutex;
    static bool tried = false;
    static KeychainPlugin *found = nullptr;
    QMutexLocker lock(&mutex);
    if (!tried) {
        // Set before loading, so a failed load is remembered and never retried; later calls get
        // null.
        tried = true;
        found = eklentiYukle<KeychainPlugin>(QStringLiteral(KORVAN_KEYCHAIN_DOSYASI));
    }
    return found;
}

} // namespace

KeychainStore::KeychainStore(QString service) : m_service(std::move(service))
{
}

SecretStore::Read KeychainStore::read(const QString &key)
{
    if (KeychainPlugin *p = plugin())
        return p->read(m_service, key);
    return {};
}

SecretStore::Status KeychainStore::write(const QString &key, const QString &secret)
{
    if (KeychainPlugin *p = plugin())
        return p->write(m_service, key, secret);
    return Status::Unavailable;
}

SecretStore::Status KeychainStore::remove(const QString &key)
{
    if (KeychainPlugin *p = plugin())
        return p->remove(m_service, key);
    return Status::Unavailable;
}

} // namespace korvan::client::platform
