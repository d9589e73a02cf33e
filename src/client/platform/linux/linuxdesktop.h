#pragma once
// Folders, shell, browsers and sounds of a Linux desktop.

#include "platform/browsers.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "platform/sounds.h"

#include <QStringList>

namespace korvan::client::platform {

// XDG folders: roaming data is the configuration folder, local data the data folder.
class LinuxFolders : public Folders
{
public:
    QString roamingAppData() const override;
    QString localAppData() const override;
    QString documents() const override;
    QString desktop() const override;
};

class LinuxShell : public Shell
{
public:
    bool openUrl(const QUrl &url) override;
    bool openFile(const QString &path) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
};

// Chrome or Chromium at the usual places under root; the per-user installations under home.
// There is no Internet Explorer on Linux.
class LinuxBrowsers : public Browsers
{
public:
    explicit LinuxBrowsers(const QString &root = QStringLiteral("/"), const QString &home = {});
    QStringList chromeCandidates() const;
    QString chromePath() const override;
    int ieVersion() const override { return 0; }

private:
    QString m_root;
    QString m_home;
};

// One system beep for every kind (the desktop has no per-kind sounds).
class LinuxSounds : public Sounds
{
public:
    void play(Sound sound) override;
};

} // namespace korvan::client::platform
