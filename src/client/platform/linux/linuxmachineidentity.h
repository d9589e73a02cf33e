#pragma once
// Machine identity of a Linux system, read from /sys, /dev/disk, the udev
// database and the resolver. The root folder is a parameter so that tests can
// hand in a fake tree.

#include "platform/machineidentity.h"

#include <optional>

namespace korvan::client::platform {

class LinuxMachineIdentity : public MachineIdentity
{
public:
    explicit LinuxMachineIdentity(const QString &root = QStringLiteral("/"));

    // Fixed values instead of the system's (tests).
    void setHostName(const QString &name) { m_hostName = name; }
    void setUserName(const QString &name) { m_userName = name; }

    QString computerName() const override;
    QString userName() const override;
    QString internalIp() const override;
    QString macAddress() const override;
    std::optional<QString> diskSerial() const override;

    // Network interfaces in the system's order (by interface index), without "lo".
    QStringList adapters() const;
    // The first physical drive's name under /sys/block ("sda", "nvme0n1"); empty when none.
    QString firstDisk() const;

private:
    QString path(const QString &relative) const;
    QString hostName() const;
    std::optional<QByteArray> adapterAddress(const QString &adapter) const;
    std::optional<QString> serialFromSysfs(const QString &disk) const;
    std::optional<QString> serialFromUdev(const QString &disk) const;
    std::optional<QString> serialFromById(const QString &disk) const;

    QString m_root;
    std::optional<QString> m_hostName;
    std::optional<QString> m_userName;
};

} // namespace korvan::client::platform
