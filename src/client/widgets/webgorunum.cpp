#include "widgets/webgorunum.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

struct Durum
{
    bool denendi = false;
    WebGorunumEklentisi *eklenti = nullptr;
};

Durum &durum()
{
    static Durum d;
    return d;
}

} // namespace

QStringList webGorunumYollari()
{
    const QString ad = QStringLiteral(KORVAN_WEBGORUNUM_DOSYASI);
    QStringList yollar;
    const QString ortam = qEnvironmentVariable("KORVAN_EKLENTI_DIZINI");
    if (!ortam.isEmpty())
        yollar << QDir(ortam).filePath(ad);
    const QDir program(QCoreApplication::applicationDirPath());
    yollar << program.filePath(ad);
    yollar << QDir::cleanPath(
        program.filePath(QStringLiteral(KORVAN_WEBGORUNUM_KURULU) + u'/' + ad));
    return yollar;
}

WebGorunumEklentisi *webGorunumEklentisi()
{
    Durum &d = durum();
    if (d.denendi)
        return d.eklenti;
    d.denendi = true;
    for (const QString &yol : webGorunumYollari()) {
        if (!QFileInfo::exists(yol))
            continue;
        // Kept loaded for the rest of the run.
        auto *yukleyici = new QPluginLoader(yol, QCoreApplication::instance());
        if (auto *e = qobject_cast<WebGorunumEklentisi *>(yukleyici->instance())) {
            d.eklenti = e;
            break;
        }
        qWarning("web plugin %s: %s", qPrintable(yol), qPrintable(yukleyici->errorString()));
        delete yukleyici;
    }
    return d.eklenti;
}

bool webGorunumYuklendi()
{
    return durum().eklenti != nullptr;
}

} // namespace korvan::client
