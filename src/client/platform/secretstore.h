#pragma once
// The desktop's secret store (the Secret Service of GNOME Keyring or KWallet), where the
// remembered password lives instead of a file.

#include <QString>

#include <optional>

namespace korvan::client::platform {

class SecretStore
{
public:
    enum class Status { Ok, NotFound, Unavailable };
    struct Read
    {
        Status status = Status::Unavailable;
        QString secret;
    };

    virtual ~SecretStore() = default;
    virtual Read read(const QString &key) = 0;
    virtual Status write(const QString &key, const QString &secret) = 0;
    virtual Status remove(const QString &key) = 0;
};

} // namespace korvan::client::platform
