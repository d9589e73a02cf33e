/*
 * Supplies the Linux implementations of folders, shell, browsers and sounds, and assembles them
 * with machine identity and the keychain store in nativeServices.
 */
#include "linuxdesktop.h"

#include "linuxmachineidentity.h"
#include "platform/keychainstore.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace korvan::client::platform {

using namespace Qt::StringLiterals;

namespace {

QString location(QStandardPaths::StandardLocation which)
{
    QString p = QStandardPaths::writableLocation(which);
    // Trailing slashes are dropped but a lone "/" is kept, so "/home/u/Documents/" becomes
    // "/home/u/Documents".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

} // namespace

QString LinuxFolders::roamingAppData() const
{
    return location(QStandardPaths::GenericConfigLocation);
}
QString LinuxFolders::localAppData() const
{
    return location(QStandardPaths::GenericDataLocation);
}
QString LinuxFolders::documents() const
{
    return location(QStandardPaths::DocumentsLocation);
}
QString LinuxFolders::desktop() const
{
    return location(QStandardPaths::DesktopLocation);
}

bool LinuxShell::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool LinuxShell::openFile(const QString &path)
{
    // A local path is turned into a file URL so that the desktop opens it with its associated
    // application.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool LinuxShell::startProgram(const QString &program, const QStringList &arguments)
{
    // The program runs detached and outlives this process; the result only tells whether it
    // started.
    return QProcess::startDetached(program, arguments);
}

LinuxBrowsers::LinuxBrowsers(const QString &root, const QString &home)
    : m_root(root), m_home(home.isEmpty() ? QDir::homePath() : home)
{
}

QStringList LinuxBrowsers::chromeCandidates() const
{
    const QDir root(m_root);
    const QDir home(m_home);
    // Paths are joined under m_root, so with root "/" the first is "/opt/google/chrome/chrome";
    // the list order is the search order.
    return {
        root.filePath(u"opt/google/chrome/chrome"_s),
        root.filePath(u"usr/bin/google-chrome-stable"_s),
        root.filePath(u"usr/bin/google-chrome"_s),
        root.filePath(u"usr/bin/chromium"_s),
        root.filePath(u"usr/bin/chromium-browser"_s),
        root.filePath(u"snap/bin/chromium"_s),
        root.filePath(u"var/lib/flatpak/exports/bin/com.google.Chrome"_s),
        home.filePath(u".local/share/flatpak/exports/bin/com.google.Chrome"_s),
    };
}

QString LinuxBrowsers::chromePath() const
{
    for (const QString &c : chromeCandidates())
        if (QFileInfo(c).isFile())
            return c;
    return {};
}

void LinuxSounds::play(Sound)
{
    // Beeps only when a GUI application object exists; a console application or none at all stays
    // silent.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

Services nativeServices()
{
    Services s;
    s.machine = std::make_shared<LinuxMachineIdentity>();
    s.folders = std::make_shared<LinuxFolders>();
    s.shell = std::make_shared<LinuxShell>();
    s.browsers = std::make_shared<LinuxBrowsers>();
    s.sounds = std::make_shared<LinuxSounds>();
    // The keychain store uses its default service name; the plugin is not loaded until the first
    // secret call.
    s.secrets = std::make_shared<KeychainStore>();
    return s;
}

} // namespace korvan::client::platform
