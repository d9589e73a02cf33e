/*
 * Config holds the client's addresses and TLS choices. It is built from built-in defaults, and
 * every existing INI file from searchPaths() is applied over it in order, so later files win key
 * by key. webUrl, webTrust and webSiteUrl turn the configured "host[:port]" or URL strings into
 * request addresses and a certificate-trust choice. A process-wide copy is loaded lazily behind a
 * mutex by current(); setCurrent() replaces it.
 */
#include "config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace korvan::client {

using namespace Qt::StringLiterals;

Config Config::defaults()
{
    Config c;
    c.webHost = u"127.0.0.1:8080"_s;
    c.webSite = u"127.0.0.1:8080"_s;
    c.lanAddress = u"192.168.1.220"_s;
    c.serviceHost = u"127.0.0.1"_s;
    c.ipEchoHost = u"127.0.0.1:8080"_s;
    c.downloadHost = u"127.0.0.1:8080"_s;
    return c;
}

namespace {

bool namesScheme(const QString &address)
{
    // Any "://" counts as a scheme; "host:port" has none.
    return address.contains(u"://"_s);
}

// The host of a configured "host[:port]" or URL, in lower case.
QString hostOf(const QString &address)
{
    const QString a = address.trimmed();
    // Without a scheme, "//" is added so QUrl reads the text as an authority: "Example.com:8443"
    // gives host "example.com".
    return QUrl(namesScheme(a) ? a : u"//"_s + a).host().toLower();
}

} // namespace

QString Config::webUrl(const QString &hostPort, const QString &pathAndQuery) const
{
    QString base = hostPort.trimmed();
    if (!namesScheme(base))
        base = (webUsesTls() ? u"https://"_s : u"http://"_s) + base;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + pathAndQuery;
}

wire::TlsTrust Config::webTrust(const QString &host) const
{
    const QString h = host.toLower();
    // Comparison is by host only, so a port differing from the configured one still counts as the
    // firm's host. Blank entries are skipped.
    for (const QString &firm : {webHost, webSite, serviceHost, lanAddress})
        if (!firm.trimmed().isEmpty() && hostOf(firm) == h)
            return wire::TlsTrust(caFile, pin);
    // A default TlsTrust is returned for every host that is not the firm's.
    return {};
}

QUrl Config::webSiteUrl() const
{
    const QString site = webSite.trimmed();
    // With a scheme of its own, the site is used as written.
    QUrl url(namesScheme(site) ? site : webUrl(site, {}));
    // An empty path becomes "/", also for a site that named its own scheme.
    if (url.path().isEmpty())
        url.setPath(u"/"_s);
    return url;
}

void Config::readFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    QSettings ini(path, QSettings::IniFormat);
    // Only keys present in this file overwrite a value, so earlier files and defaults survive
    // where a key is absent. Values are trimmed.
    const auto text = [&ini](const QString &key, QString &target) {
        if (ini.contains(key))
            target = ini.value(key).toString().trimmed();
    };
    text(u"firm/webHost"_s, webHost);
    text(u"firm/webSite"_s, webSite);
    text(u"firm/lanAddress"_s, lanAddress);
    text(u"firm/serviceHost"_s, serviceHost);
    // "firm/tls" is read after "firm/serviceTls", so it wins when a file has both.
    for (const QString &key : {u"firm/serviceTls"_s, u"firm/tls"_s})
        if (ini.contains(key))
            serviceTls = ini.value(key).toBool();
    text(u"firm/caFile"_s, caFile);
    text(u"firm/pin"_s, pin);
    if (ini.contains(u"firm/webTls"_s))
        webTls = ini.value(u"firm/webTls"_s).toBool();
    // A pinned or privately signed certificate says TLS by itself.
    const bool saysTls = ini.contains(u"firm/tls"_s) || ini.contains(u"firm/serviceTls"_s);
    // caFile and pin are checked as they stand after this file, so values set by an earlier file
    // also switch TLS on here.
    if (!saysTls && (!caFile.isEmpty() || !pin.isEmpty()))
        serviceTls = true;
    text(u"maker/ipEchoHost"_s, ipEchoHost);
    text(u"maker/downloadHost"_s, downloadHost);
    if (ini.contains(u"identity/aliasSerials"_s)) {
        // A comma-separated list reads back as a string list already.
        QStringList serials;
        const QVariant v = ini.value(u"identity/aliasSerials"_s);
        const QStringList raw = v.typeId() == QMetaType::QStringList
                                    ? v.toStringList()
                                    : v.toString().split(u',', Qt::SkipEmptyParts);
        // Entries are trimmed and blank ones dropped; any present key replaces the whole earlier
        // list, even with an empty one.
        for (const QString &s : raw)
            if (!s.trimmed().isEmpty())
                serials << s.trimmed();
        aliasSerials = serials;
    }
    text(u"identity/alias"_s, aliasId);
}

QStringList Config::searchPaths()
{
    QStringList paths;
    const QString userConfig =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The system's folders ($XDG_CONFIG_DIRS, /etc/xdg), where a firm's installer puts the file
    // once for every user; the list names the most important first, and later files win.
    QStringList system = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The user's folder is removed here and added last, so it overrides everything.
    system.removeAll(userConfig);
    // Walked in reverse, so the least important system folder is read first and the most important
    // one later overrides it.
    for (auto it = system.crbegin(); it != system.crend(); ++it)
        paths << QDir(*it).filePath(fileName());
    // The program's folder is only known once an application object exists.
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath()).filePath(fileName());
    if (!userConfig.isEmpty())
        paths << QDir(userConfig).filePath(fileName());
    return paths;
}

Config Config::load()
{
    Config c = defaults();
    for (const QString &p : searchPaths())
        c.readFile(p);
    return c;
}

namespace {
QMutex g_mutex;
std::optional<Config> g_current;
} // namespace

Config Config::current()
{
    QMutexLocker lock(&g_mutex);
    // The first call loads, unless setCurrent() already set a value; each call returns a copy.
    if (!g_current)
        g_current = load();
    return *g_current;
}

void Config::setCurrent(const Config &config)
{
    QMutexLocker lock(&g_mutex);
    g_current = config;
}

} // namespace korvan::client
