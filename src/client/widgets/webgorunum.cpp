/*
 * Loads the web view plugin on the first request and gives it a certificate verdict based on the
 * configured trust for each host. The load state lives in one function-local static, so a failed
 * load is not tried again, and webGorunumYuklendi only reports what an earlier webGorunumEklentisi
 * call achieved.
 */
#include "widgets/webgorunum.h"

#include "config.h"
#include "platform/eklenti.h"
#include "widgets/mesaj.h"

#include <QCoreApplication>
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

QString webSertifikaKarari(const QUrl &adres, const QList<QSslCertificate> &zincir)
{
    const QString host = adres.host();
    const QString neden = Config::current().webTrust(host).judgeChain(zincir, host);
    if (neden.isEmpty())
        return {};
    // An address without an explicit port is named with 443, as host:443.
    return wire::TlsTrust::refusal(u"%1:%2"_s.arg(host).arg(adres.port(443)), neden);
}

WebGorunumEklentisi *webGorunumEklentisi()
{
    Durum &d = durum();
    if (d.denendi)
        return d.eklenti;
    d.denendi = true;
    if (auto *e = eklentiYukle<WebGorunumEklentisi>(QStringLiteral(KORVAN_WEBGORUNUM_DOSYASI))) {
        e->sertifikaKarariKoy([](const QUrl &adres, const QList<QSslCertificate> &zincir) {
            const QString mesaj = webSertifikaKarari(adres, zincir);
            if (!mesaj.isEmpty())
                QTimer::singleShot(0, QCoreApplication::instance(), [mesaj] {
                    MesajGoster(mesaj, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
                });
            return mesaj;
        });
        d.eklenti = e;
    }
    return d.eklenti;
}

bool webGorunumYuklendi()
{
    return durum().eklenti != nullptr;
}

} // namespace korvan::client
