// The computer identifier and the machine names, read from fake /sys, /dev and
// udev trees.

#include "platform/linux/linuxmachineidentity.h"
#include "platform/machineidentity.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace Qt::StringLiterals;
using namespace korvan::client::platform;

namespace {

// One line per fact of the fake system:
//   disk <name> [serial=<text>] [dev=<maj:min>] [removable]   a block device with a device entry
//   vdisk <name> serial=<text>                                a block device without one
//   udev <maj:min> <ID_SERIAL_SHORT value>
//   byid <link name> <disk>
//   nic <name> <ifindex> [<address>]                          no address: the file is missing
void buildTree(const QString &root, const QStringList &facts)
{
    // Paths are relative to root, so the tree stands in for /sys, /dev and /run without touching
    // the real ones.
    const QDir dir(root);
    // Creates missing parent folders, then writes the text as UTF-8. A QVERIFY inside the lambda
    // returns only from the lambda, so a failed open skips the write and marks the test failed.
    auto write = [&](const QString &rel, const QString &text) {
        const QString path = dir.filePath(rel);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    for (const QString &fact : facts) {
        // Fields are separated by '|', so blanks stay part of a value, such as a padded serial.
        const QStringList w = fact.split(u'|');
        const QString kind = w.value(0);
        if (kind == u"disk"_s || kind == u"vdisk"_s) {
            const QString name = w.value(1);
            QDir().mkpath(dir.filePath(u"sys/block/"_s + name));
            // Only a disk gets an empty device folder up front, so a disk with no serial option
            // still has one.
            if (kind == u"disk"_s)
                QDir().mkpath(dir.filePath(u"sys/block/%1/device"_s.arg(name)));
            for (const QString &opt : w.mid(2)) {
                if (opt.startsWith(u"serial="_s))
                    write(u"sys/block/%1/device/serial"_s.arg(name), opt.mid(7));
                else if (opt.startsWith(u"dev="_s))
                    write(u"sys/block/%1/dev"_s.arg(name), opt.mid(4) + u'\n');
                else if (opt == u"removable"_s)
                    write(u"sys/block/%1/removable"_s.arg(name), u"1\n"_s);
            }
        } else if (kind == u"udev"_s) {
            // The udev file is named b plus maj:min, for example b8:0, which ties it to a disk's
            // dev file. Only the ID_SERIAL_SHORT line carries the row's value.
            write(u"run/udev/data/b"_s + w.value(1),
                  u"S:disk/by-id/x\nE:ID_TYPE=disk\nE:ID_SERIAL_SHORT=%1\nE:ID_MODEL=M\n"_s.arg(
                      w.value(2)));
        } else if (kind == u"byid"_s) {
            QDir().mkpath(dir.filePath(u"dev/disk/by-id"_s));
            std::error_code ec;
            // Creates the relative link ../../<disk> inside dev/disk/by-id. The error code is
            // checked instead of letting the call throw.
            std::filesystem::create_symlink(
                QString(u"../../"_s + w.value(2)).toStdString(),
                dir.filePath(u"dev/disk/by-id/"_s + w.value(1)).toStdString(), ec);
            QVERIFY(!ec);
        } else if (kind == u"nic"_s) {
            const QString name = w.value(1);
            QDir().mkpath(dir.filePath(u"sys/class/net/"_s + name));
            write(u"sys/class/net/%1/ifindex"_s.arg(name), w.value(2) + u'\n');
            // Without an address field no address file is written, which gives an unreadable
            // adapter.
            if (w.size() > 3)
                write(u"sys/class/net/%1/address"_s.arg(name), w.value(3) + u'\n');
        } else {
            // QFAIL returns from buildTree, so the remaining facts are not built.
            QFAIL(qPrintable(u"unknown fact "_s + fact));
        }
    }
}

} // namespace

class TestClientIdentity : public QObject
{
    Q_OBJECT

private slots:
    void computerId_data()
    {
        QTest::addColumn<QStringList>("facts");
        QTest::addColumn<QStringList>("aliasSerials");
        QTest::addColumn<QString>("expected");

        // Loopback comes first with an all-zero address, so every fallback row has to pass over it
        // to reach eth0.
        const QStringList nics = {u"nic|lo|1|00:00:00:00:00:00"_s,
                                  u"nic|eth0|2|52:54:00:ab:cd:ef"_s};
        const QStringList none;

        // Trimmed, inner blanks removed and upper-cased: "  ab12 cd34  " becomes AB12CD34.
        QTest::newRow("disk serial with blanks -> upper case without blanks")
            << (QStringList{u"disk|sda|serial=  ab12 cd34  "_s} + nics) << none << u"AB12CD34"_s;
        QTest::newRow("nvme serial")
            << (QStringList{u"disk|nvme0n1|serial=S4EVNF0M123456\n"_s} + nics) << none
            << u"S4EVNF0M123456"_s;
        QTest::newRow("serial from the udev database")
            << (QStringList{u"disk|sda|dev=8:0"_s, u"udev|8:0|wd-wcc4e1234567"_s} + nics) << none
            << u"WD-WCC4E1234567"_s;
        // sda has no serial file. The ID is expected from the by-id link to sda that is neither
        // wwn- nor a partition, and it is the part after the link name's last underscore.
        QTest::newRow("serial from the by-id name, partitions and wwn skipped")
            << (QStringList{u"disk|sda"_s, u"byid|wwn-0x5002538d40a1b2c3|sda"_s,
                            u"byid|ata-Samsung_SSD_850_EVO_250GB_S21NNXAG123456A-part1|sda1"_s,
                            u"byid|ata-Samsung_SSD_850_EVO_250GB_S21NNXAG123456A|sda"_s} +
                nics)
            << none << u"S21NNXAG123456A"_s;
        // The expected result is vda's serial, not vdb's, even though vdb is created first.
        QTest::newRow("first physical drive: loop, optical, removable and later disks skipped")
            << (QStringList{u"vdisk|loop0|serial=LOOP"_s, u"disk|sr0|serial=CDROM1"_s,
                            u"disk|sda|serial=USBSTICK|removable"_s, u"disk|vdb|serial=SECOND"_s,
                            u"disk|vda|serial=FIRST"_s} +
                nics)
            << none << u"FIRST"_s;
        // With no disk, the ID is the first non-zero adapter address, upper-cased with dashes:
        // 52:54:00:ab:cd:ef becomes 52-54-00-AB-CD-EF.
        QTest::newRow("no disk -> adapter address") << nics << none << u"52-54-00-AB-CD-EF"_s;
        QTest::newRow("disk without any serial -> adapter address")
            << (QStringList{u"disk|sda|dev=8:0"_s} + nics) << none << u"52-54-00-AB-CD-EF"_s;
        QTest::newRow("blank serial -> adapter address")
            << (QStringList{u"disk|sda|serial=    "_s} + nics) << none << u"52-54-00-AB-CD-EF"_s;
        // Adapters are taken in ifindex order: enp3s0 (3) wins over aaa0 (4), although aaa0 sorts
        // first by name.
        QTest::newRow("first adapter all-zero -> second, in interface order")
            << QStringList{u"nic|lo|1|00:00:00:00:00:00"_s, u"nic|wlan0|2|00:00:00:00:00:00"_s,
                           u"nic|enp3s0|3|a4:5e:60:01:02:03"_s, u"nic|aaa0|4|11:22:33:44:55:66"_s}
            << none << u"A4-5E-60-01-02-03"_s;
        // A first adapter with no address file ends the search with an empty ID, even though eth1
        // has an address.
        QTest::newRow("first adapter unreadable -> empty")
            << QStringList{u"nic|eth0|2"_s, u"nic|eth1|3|52:54:00:00:00:01"_s} << none << QString();
        QTest::newRow("unreadable adapter after an all-zero one is passed over")
            << QStringList{u"nic|eth0|2|00:00:00:00:00:00"_s, u"nic|eth1|3"_s,
                           u"nic|eth2|4|52:54:00:00:00:02"_s}
            << none << u"52-54-00-00-00-02"_s;
        QTest::newRow("nothing at all -> empty") << QStringList{} << none << QString();
        // The serial, cleaned to WDWX11A12B3456, is in the alias list, so the ID becomes the
        // replacement value passed in computerId.
        QTest::newRow("alias replaces a listed serial")
            << (QStringList{u"disk|sda|serial= WD WX11A12B3456 "_s} + nics)
            << QStringList{u"S3Z9NB0K123456X"_s, u"WDWX11A12B3456"_s} << u"100000000001"_s;
        QTest::newRow("alias table leaves other serials alone")
            << (QStringList{u"disk|sda|serial=WDWX11A12B3457"_s} + nics)
            << QStringList{u"WDWX11A12B3456"_s} << u"WDWX11A12B3457"_s;
    }

    void computerId()
    {
        QFETCH(QStringList, facts);
        QFETCH(QStringList, aliasSerials);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        buildTree(root.path(), facts);
        LinuxMachineIdentity machine(root.path());
        // The second member is the replacement used for any serial found in the first.
        QCOMPARE(computerIdOf(machine, {aliasSerials, u"100000000001"_s}), expected);
    }

    void computerName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");
        QTest::newRow("15 characters") << u"MUHASEBE-PC-123"_s << u"MUHASEBE-PC-123"_s;
        // Sixteen characters give an empty name rather than a shortened one. Fifteen is the
        // longest that passes.
        QTest::newRow("16 characters -> empty") << u"MUHASEBE-PC-1234"_s << QString();
        QTest::newRow("domain part dropped") << u"depo-1.korvan.local"_s << u"depo-1"_s;
        QTest::newRow("no name") << QString() << QString();
    }

    void computerName()
    {
        QFETCH(QString, host);
        QFETCH(QString, expected);
        // A root that does not exist, so only the host name set below matters.
        LinuxMachineIdentity machine(u"/nonexistent"_s);
        machine.setHostName(host);
        QCOMPARE(machine.computerName(), expected);
    }

    void internalIpFallsBackToLoopback()
    {
        LinuxMachineIdentity machine(u"/nonexistent"_s);
        machine.setHostName(u"no-such-host.invalid"_s);
        // A name under .invalid does not resolve, so the internal address falls back to loopback.
        QCOMPARE(machine.internalIp(), u"127.0.0.1"_s);
    }

    // The real system: whatever it has, the answers keep their forms.
    void thisMachine()
    {
        LinuxMachineIdentity machine;
        // The host-name rule above also bounds the real answer: at most 15 characters.
        QVERIFY(machine.computerName().size() <= 15);
        QVERIFY(!machine.userName().isEmpty());
        const QString mac = machine.macAddress();
        QVERIFY2(mac.isEmpty() ||
                     QRegularExpression(u"^([0-9A-F]{2}-){5}[0-9A-F]{2}$"_s).match(mac).hasMatch(),
                 qPrintable(mac));
        // An empty alias list, so the real serial is never replaced, and the result must still be
        // upper case without blanks.
        const QString id = computerIdOf(machine, {});
        QVERIFY(!id.contains(u' '));
        QCOMPARE(id, id.toUpper());
    }
};

QTEST_GUILESS_MAIN(TestClientIdentity)
#include "test_client_identity.moc"
