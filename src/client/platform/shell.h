#pragma once
// Handing files, web addresses and programs to the desktop.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace korvan::client::platform {

class Shell
{
public:
    virtual ~Shell() = default;
    // Opens a web address in the user's browser; false when nothing took it.
    virtual bool openUrl(const QUrl &url) = 0;
    // Opens a file with the program associated with it.
    virtual bool openFile(const QString &path) = 0;
    // Starts a program detached from this one.
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
};

} // namespace korvan::client::platform
