// The picture of what a user sees when the service's certificate cannot be verified: a
// service speaking TLS with a self-signed certificate, a client configured for TLS without
// its pin.
//
//   sertifika-goruntusu <output folder>

#include "goruntuler.h"
#include "serviceprocess.h"

#include "app/stil.h"
#include "remote/baglanti.h"
#include "widgets/kaynaklar.h"
#include "widgets/mesaj.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace korvan::client;
using namespace korvan::test::goruntu;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    KaynaklariYukle();
    StilUygula(kUygulamaStili);
    const QDir dir = cikisKlasoru(argc, argv, 1, u"."_s);

    QTemporaryDir tls;
    QProcess cert;
    cert.start(korvan::test::ServiceProcess::serviceBinary(),
               {u"cert"_s, u"--out"_s, tls.path(), u"--name"_s, u"127.0.0.1"_s});
    if (!cert.waitForFinished(30000) || cert.exitCode() != 0)
        return 1;
    korvan::test::ServiceOptions o;
    o.seed = false;
    o.web = false;
    o.extraArgs = {u"--tls-cert"_s, tls.filePath(u"korvan.crt"_s), u"--tls-key"_s,
                   tls.filePath(u"korvan.key"_s)};
    korvan::test::ServiceProcess service(o);
    QString error;
    if (!service.start(&error)) {
        out() << error << Qt::endl;
        return 1;
    }

    korvan::wire::Endpoint e = service.endpoint();
    e.tls = true; // and neither caFile nor pin: the system's authorities do not know it
    Baglanti b(e);
    b.setRetryPauseMs(0);
    bool kaydedildi = false;
    QTimer yakala;
    QObject::connect(&yakala, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || !QTest::qWaitForWindowExposed(m))
            return;
        yakala.stop();
        QTest::qWait(200);
        kaydedildi = kaydet(m, dir, u"sertifika-dogrulanamadi"_s);
        m->close();
    });
    yakala.start(100);
    // As the program shows a connection's failure (widgets/mesaj.cpp).
    setBaglantiHatasiBildirimi([](const QString &metin) {
        MesajGoster(metin, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
    });
    const bool acildi = BaglantiAc(b, 1);
    return !acildi && kaydedildi ? 0 : 1;
}
