#pragma once
// The machine half of the session record: names, addresses and the hardware
// facts the computer identifier is derived from.

#include <QString>
#include <QStringList>

#include <optional>

namespace korvan::client::platform {

class MachineIdentity
{
public:
    virtual ~MachineIdentity() = default;

    // The computer's short name; empty when it is longer than 15 characters or unreadable.
    virtual QString computerName() const = 0;
    // Log-on name of the user running the program; empty when unreadable.
    virtual QString userName() const = 0;
    // First IPv4 address the host name resolves to; "127.0.0.1" when there is none.
    virtual QString internalIp() const = 0;
    // Hardware address of the first network adapter that has a non-zero one, as
    // "00-1A-2B-3C-4D-5E"; empty when the first adapter cannot be read.
    virtual QString macAddress() const = 0;
    // Serial number of the first physical drive in upper case; nullopt when unavailable.
    virtual std::optional<QString> diskSerial() const = 0;
};

// Drive serials that are each replaced by one fixed identifier.
struct AliasTable
{
    QStringList serials;
    QString alias;
};

// The computer identifier: the drive serial, else the adapter address, with every
// blank removed, then replaced by the alias when it is one of the listed serials.
QString computerIdOf(const MachineIdentity &machine, const AliasTable &aliases);

// The name as a 15-character name buffer reports it: empty when it does not fit.
QString shortComputerName(const QString &hostName);

// Six address bytes as "00-1A-2B-3C-4D-5E"; empty unless there are exactly six.
QString formatAdapterAddress(const QByteArray &bytes);

} // namespace korvan::client::platform
