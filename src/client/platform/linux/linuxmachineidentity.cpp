/*
 * Derives the machine identity on Linux from files under a configurable root: host, computer and
 * user names, an internal IPv4 address, a network adapter address and a disk serial. Paths are
 * joined through path(), so a test can point m_root at a fake tree and set fixed host and user
 * names. Adapters are ordered by interface index and the first one with a nonzero address wins.
 * The disk serial comes from the first physical, non-removable drive, tried through sysfs, then
 * the udev database, then /dev/disk/by-id links.
 */
#include "linuxmachineidentity.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QSysInfo>

#include <algorithm>
#include <filesystem>

#include <pwd.h>
#include <unistd.h>

namespace korvan::client::platform {

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives nullopt, which lets callers tell a missing file from an empty
// one.
std::optional<QString> readText(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

std::optional<QString> nonEmpty(const QString &s)
{
    // Blank or whitespace-only text counts as absent; a value that is kept is returned
    // upper-cased.
    const QString t = s.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return s.toUpper();
}

bool isVirtualDisk(const QString &name)
{
    // Names are matched by prefix, so "loop0", "dm-1" and "nbd3" are all skipped.
    static const QStringList prefixes = {u"loop"_s, u"ram"_s, u"zram"_s, u"dm-"_s, u"md"_s,
                                         u"sr"_s,   u"fd"_s,  u"nbd"_s,  u"zd"_s};
    for (const QString &p : prefixes)
        if (name.startsWith(p))
            return true;
    // Catches embedded-card partitions such as "mmcblk0boot0" and "mmcblk0rpmb", whose names do
    // not start with a listed prefix.
    return name.contains(u"boot"_s) || name.contains(u"rpmb"_s);
}

} // namespace

LinuxMachineIdentity::LinuxMachineIdentity(const QString &root) : m_root(root)
{
}

QString LinuxMachineIdentity::path(const QString &relative) const
{
    // With root "/", "sys/class/net" becomes "/sys/class/net"; with a test root "/tmp/t" it
    // becomes "/tmp/t/sys/class/net".
    return QDir(m_root).filePath(relative);
}

QString LinuxMachineIdentity::hostName() const
{
    return m_hostName ? *m_hostName : QSysInfo::machineHostName();
}

QString LinuxMachineIdentity::computerName() const
{
    // Only the first DNS label is used, so "pc1.example.lan" becomes "pc1" before
    // shortComputerName.
    return shortComputerName(hostName().section(u'.', 0, 0));
}

QString LinuxMachineIdentity::userName() const
{
    if (m_userName)
        return *m_userName;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1 when there is no limit, so 16384 bytes is used in that case.
    QByteArray buf(size > 0 ? int(size) : 16384, '\0');
    passwd pw{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), size_t(buf.size()), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    // Used only when the password database has no entry for the effective user.
    QString env = qEnvironmentVariable("USER");
    if (env.isEmpty())
        env = qEnvironmentVariable("LOGNAME");
    return env;
}

QString LinuxMachineIdentity::internalIp() const
{
    const QString name = hostName();
    // An empty host name or one with no IPv4 address both yield the loopback address.
    if (name.isEmpty())
        return u"127.0.0.1"_s;
    const QHostInfo info = QHostInfo::fromName(name);
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return u"127.0.0.1"_s;
}

QStringList LinuxMachineIdentity::adapters() const
{
    QDir dir(path(u"sys/class/net"_s));
    QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    names.removeAll(u"lo"_s);
    // An unreadable or non-numeric ifindex sorts the adapter last, at INT_MAX.
    auto index = [this](const QString &n) {
        bool ok = false;
        const int i = readText(path(u"sys/class/net/%1/ifindex"_s.arg(n)))
                          .value_or(QString())
                          .trimmed()
                          .toInt(&ok);
        return ok ? i : INT_MAX;
    };
    // Ties on index are broken by name, so the order is total; with "eth0" at index 2 and "wlan0"
    // at 3, eth0 comes first.
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const int ia = index(a), ib = index(b);
        return ia != ib ? ia < ib : a < b;
    });
    return names;
}

std::optional<QByteArray> LinuxMachineIdentity::adapterAddress(const QString &adapter) const
{
    const auto text = readText(path(u"sys/class/net/%1/address"_s.arg(adapter)));
    if (!text)
        return std::nullopt;
    // A text such as "aa:bb:cc:dd:ee:ff" must split into exactly six parts, giving six bytes.
    const QStringList parts = text->trimmed().split(u':');
    if (parts.size() != 6)
        return std::nullopt;
    QByteArray bytes;
    for (const QString &p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok, 16);
        // Each part must be exactly two hex digits; "a" or "0aa" makes the whole address nullopt.
        if (!ok || p.size() != 2)
            return std::nullopt;
        bytes.append(char(v));
    }
    return bytes;
}

QString LinuxMachineIdentity::macAddress() const
{
    static const QString zero = u"00-00-00-00-00-00"_s;
    QString result;
    for (const QString &adapter : adapters()) {
        // An adapter whose address cannot be read leaves result as it was, and the zero check that
        // follows decides whether to go on.
        if (const auto bytes = adapterAddress(adapter))
            result = formatAdapterAddress(*bytes);
        // Only an all-zero address sends the search on to the next adapter.
        if (result != zero)
            break;
    }
    return result;
}

QString LinuxMachineIdentity::firstDisk() const
{
    QDir dir(path(u"sys/block"_s));
    QStringList disks;
    // A drive is kept only if its name is not virtual, it has a device link, and its removable
    // flag is not "1".
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (isVirtualDisk(name))
            continue;
        if (!QFileInfo::exists(path(u"sys/block/%1/device"_s.arg(name))))
            continue;
        if (readText(path(u"sys/block/%1/removable"_s.arg(name))).value_or(QString()).trimmed() ==
            u"1"_s)
            continue;
        disks << name;
    }
    QCollator collator;
    // Numeric collation orders "nvme2n1" before "nvme10n1" and "sda" before "sdb", so the first
    // entry is the lowest-numbered drive.
    collator.setNumericMode(true);
    std::sort(disks.begin(), disks.end(), collator);
    // value(0) returns an empty string when no drive qualified.
    return disks.value(0);
}

std::optional<QString> LinuxMachineIdentity::serialFromSysfs(const QString &disk) const
{
    if (const auto s = readText(path(u"sys/block/%1/device/serial"_s.arg(disk))))
        return nonEmpty(*s);
    return std::nullopt;
}

std::optional<QString> LinuxMachineIdentity::serialFromUdev(const QString &disk) const
{
    // The dev file holds the major:minor pair, for example "8:0", so the udev record read next is
    // "run/udev/data/b8:0".
    const QString dev =
        readText(path(u"sys/block/%1/dev"_s.arg(disk))).value_or(QString()).trimmed();
    if (dev.isEmpty())
        return std::nullopt;
    const auto data = readText(path(u"run/udev/data/b%1"_s.arg(dev)));
    if (!data)
        return std::nullopt;
    const QStringList lines = data->split(u'\n');
    for (const QString &line : lines)
        if (line.startsWith(u"E:ID_SERIAL_SHORT="_s))
            return nonEmpty(line.mid(18));
    return std::nullopt;
}

std::optional<QString> LinuxMachineIdentity::serialFromById(const QString &disk) const
{
    // Names such as ata-<model>_<serial> and nvme-<model>_<serial> link to the drive.
    QDir dir(path(u"dev/disk/by-id"_s));
    QStringList names =
        dir.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // The sort is stable over a name-sorted list: "ata-" links first, then "nvme-", then the rest,
    // each group still in name order.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        auto rank = [](const QString &n) {
            return n.startsWith(u"ata-"_s) ? 0 : n.startsWith(u"nvme-"_s) ? 1 : 2;
        };
        return rank(a) < rank(b);
    });
    for (const QString &name : names) {
        // WWN and EUI links carry no model_serial name, and "-part" links point to partitions
        // rather than the whole drive.
        if (name.startsWith(u"wwn-"_s) || name.startsWith(u"nvme-eui."_s) ||
            name.contains(u"-part"_s))
            continue;
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(dir.filePath(name).toStdString(), ec);
        // Only links whose target ends in the disk name, for example "../../sda" for "sda", are
        // used; unreadable links are skipped.
        if (ec || QString::fromStdString(target.filename().string()) != disk)
            continue;
        const int us = name.lastIndexOf(u'_');
        if (us < 0)
            continue;
        // The serial is the text after the last underscore, so "ata-MODEL_X_ab12" gives "AB12"; an
        // empty tail moves on to the next link.
        if (auto s = nonEmpty(name.mid(us + 1)))
            return s;
    }
    return std::nullopt;
}

std::optional<QString> LinuxMachineIdentity::diskSerial() const
{
    const QString disk = firstDisk();
    if (disk.isEmpty())
        return std::nullopt;
    // The three sources are tried in order, and the first non-empty serial wins.
    if (auto s = serialFromSysfs(disk))
        return s;
    if (auto s = serialFromUdev(disk))
        return s;
    return serialFromById(disk);
}

} // namespace korvan::client::platform
