/*
 * Thin functions that ask the platform services for folders, browser facts and the machine
 * identity, adding the fallbacks the screens rely on. The home folder stands in when a folder is
 * unknown, a missing drive serial becomes an exception, and the configured alias table feeds the
 * computer identifier.
 */
#include "yardimcilar.h"

#include "config.h"
#include "platform/platform.h"

#include <QDir>

#include <stdexcept>

namespace korvan::client {

using namespace Qt::StringLiterals;

QString UygulamaKlasoru()
{
    QString base = platform::folders().roamingAppData();
    if (base.isEmpty())
        base = QDir::homePath();
    const QString dir = QDir(base).filePath(u"lorminoto"_s);
    // Creates any missing parents too; the result is not checked, so the path is returned even
    // when creation fails.
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

QString BelgelerKlasoru()
{
    QString dir = platform::folders().documents();
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QDir::cleanPath(dir);
}

int IEVersiyonu()
{
    return platform::browsers().ieVersion();
}

QString ChromeYolu()
{
    return platform::browsers().chromePath();
}

QString BilgisayarAdi()
{
    return platform::machine().computerName();
}
QString WindowsKullanici()
{
    return platform::machine().userName();
}
QString IcIpAdresi()
{
    return platform::machine().internalIp();
}
QString MacAdresi()
{
    return platform::machine().macAddress();
}

QString DiskSeriNo()
{
    // The optional is unwrapped here; when it is empty the function throws instead.
    if (auto s = platform::machine().diskSerial())
        return *s;
    throw std::runtime_error("Disk seri numarası okunamadı");
}

QString BilgisayarId()
{
    const Config &c = Config::current();
    // Reads the current configuration on every call, so a changed alias list applies from the next
    // call.
    return platform::computerIdOf(platform::machine(), {c.aliasSerials, c.aliasId});
}

} // namespace korvan::client
