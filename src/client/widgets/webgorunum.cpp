#include "widgets/webgorunum.h"

#include "config.h"
#include "widgets/mesaj.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QTimer>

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

QString webSertifikaKarari(const QUrl &adres, const QList<QSslCertificate> &zincir)
{
    const QString host = adres.host();
    const QString neden = Config::current().webTrust(host).judgeChain(zincir, host);
    if (neden.isEmpty())
        return {};
    return wire::TlsTrust::refusal(u"%1:%2"_s.arg(host).arg(adres.port(443)), neden);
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
            e->sertifikaKarariKoy([](const QUrl &adres, const QList<QSslCertificate> &zincir) {
                const QString mesaj = webSertifikaKarari(adres, zincir);
                if (!mesaj.isEmpty())
                    QTimer::singleShot(0, QCoreApplication::instance(), [mesaj] {
                        MesajGoster(mesaj, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
                    });
                return mesaj;
            });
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
