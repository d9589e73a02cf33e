/*
 * Finds and loads the program's plugin files. eklentiYollari lists the candidate locations in
 * search order, and eklentiAra tries each existing file until the caller's test accepts the loaded
 * instance.
 */
#include "platform/eklenti.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace korvan::client {

using namespace Qt::StringLiterals;

QStringList eklentiYollari(const QString &dosya)
{
    QStringList yollar;
    const QString ortam = qEnvironmentVariable("KORVAN_EKLENTI_DIZINI");
    // The environment folder is searched only when the variable is set, and it is searched first.
    if (!ortam.isEmpty())
        yollar << QDir(ortam).filePath(dosya);
    const QDir program(QCoreApplication::applicationDirPath());
    yollar << program.filePath(dosya);
    // The installed folder is relative to the program's folder; cleanPath resolves any ".." in it.
    yollar << QDir::cleanPath(
        program.filePath(QStringLiteral(KORVAN_EKLENTI_KURULU) + u'/' + dosya));
    return yollar;
}

bool eklentiAra(const QString &dosya, const std::function<bool(QObject *)> &uygun, QString *hata)
{
    for (const QString &yol : eklentiYollari(dosya)) {
        if (!QFileInfo::exists(yol))
            continue;
        // Kept loaded for the rest of the run.
        auto *yukleyici = new QPluginLoader(yol, QCoreApplication::instance());
        if (uygun(yukleyici->instance()))
            return true;
        // Each rejected file overwrites *hata, so the caller gets the error of the last file
        // tried.
        if (hata)
            *hata = yukleyici->errorString();
        qWarning("plugin %s: %s", qPrintable(yol), qPrintable(yukleyici->errorString()));
        delete yukleyici;
    }
    return false;
}

} // namespace korvan::client
