// The client's web fetches from a web host speaking TLS: a photo and the external address taken
// only from a certificate the configuration trusts (the firm's authority file or its pin), and
// otherwise refused with a message naming the address; the embedded browser's verdict on a
// certificate it could not verify itself.

#include "config.h"
#include "server/certificate.h"
#include "serviceprocess.h"
#include "session/sessionrecord.h"
#include "testdb.h"
#include "widgets/asyncresim.h"
#include "widgets/webgorunum.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korvan;
using namespace korvan::client;
using namespace Qt::StringLiterals;

class TestClientWebTls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    service::tls::Pem m_ca;
    service::tls::Pem m_served;   // signed by m_ca for 127.0.0.1 and localhost
    service::tls::Pem m_stranger; // self-signed, never served
    std::unique_ptr<test::ServiceProcess> m_service;
    int m_stokno = 0; // an item with a photo

    QString path(const QString &name) const { return m_dir.filePath(name); }

    static service::tls::Pem make(const service::tls::CertificateRequest &r)
    {
        QString error;
        const auto pem = service::tls::makeCertificate(r, &error);
        if (!pem)
            qFatal("%s", qPrintable(error));
        return *pem;
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }

    // The configuration of a firm whose web host is the test service's, trusted as trust says:
    // "ca" (the authority file), "pin" (the served certificate's fingerprint), "other pin"
    // (another certificate's), "system" (neither).
    Config configured(const QString &trust) const
    {
        Config c = Config::defaults();
        c.webHost = u"127.0.0.1:%1"_s.arg(m_service->webPort());
        c.webSite = c.webHost;
        c.ipEchoHost = c.webHost;
        c.serviceTls = true;
        if (trust == u"ca"_s)
            c.caFile = path(u"ca.crt"_s);
        else if (trust == u"pin"_s)
            c.pin = service::tls::fingerprint(m_served.certificate).toUpper();
        else if (trust == u"other pin"_s)
            c.pin = service::tls::fingerprint(m_stranger.certificate);
        return c;
    }

    static QList<QSslCertificate> chainOf(const QByteArray &pem)
    {
        return QSslCertificate::fromData(pem, QSsl::Pem);
    }

private slots:
    void initTestCase()
    {
        service::tls::CertificateRequest ca;
        ca.commonName = u"Korvan Test Yetkilisi"_s;
        ca.authority = true;
        ca.validFromDays = -1;
        ca.validDays = 30;
        m_ca = make(ca);
        service::tls::CertificateRequest served;
        served.commonName = u"127.0.0.1"_s;
        served.names = {u"127.0.0.1"_s, u"localhost"_s};
        served.validFromDays = -1;
        served.validDays = 30;
        served.issuer = m_ca;
        m_served = make(served);
        service::tls::CertificateRequest stranger = served;
        stranger.issuer.reset();
        m_stranger = make(stranger);
        write(path(u"ca.crt"_s), m_ca.certificate);
        write(path(u"served.crt"_s), m_served.certificate + m_ca.certificate);
        write(path(u"served.key"_s), m_served.key);

        test::ServiceOptions o;
        o.items = 40;
        o.extraArgs = {u"--tls-cert"_s, path(u"served.crt"_s), u"--tls-key"_s,
                       path(u"served.key"_s)};
        m_service = std::make_unique<test::ServiceProcess>(o);
        QString why;
        QVERIFY2(m_service->start(&why), qPrintable(why));
        const QSqlDatabase db = test::openServiceDatabase(m_service->dbUrl(), u"photos"_s);
        auto q = test::runSql(db, u"SELECT MIN(stokno) FROM stock_pictures"_s);
        QVERIFY(q.next());
        m_stokno = q.value(0).toInt();
        QVERIFY(m_stokno > 0);
    }

    void cleanupTestCase() { Config::setCurrent(Config::defaults()); }

    void webFetchesTrustOnlyTheConfiguredCertificate_data()
    {
        QTest::addColumn<QString>("trust");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the firm's authority") << u"ca"_s << true;
        QTest::newRow("pinned") << u"pin"_s << true;
        QTest::newRow("unknown to the system") << u"system"_s << false;
        QTest::newRow("another certificate pinned") << u"other pin"_s << false;
    }
    void webFetchesTrustOnlyTheConfiguredCertificate()
    {
        QFETCH(QString, trust);
        QFETCH(bool, accepted);
        Config::setCurrent(configured(trust));
        const QString where = u"127.0.0.1:%1"_s.arg(m_service->webPort());

        // The photo of the item dialog, over https.
        const QString address = Config::current().webUrl(
            Config::current().webSite, u"/resimgoster.ashx?id=%1"_s.arg(m_stokno));
        QVERIFY2(address.startsWith(u"https://"_s), qPrintable(address));
        TAsyncResim photo;
        QSignalSpy done(&photo, &TAsyncResim::istekBitti);
        photo.SetUrl(address);
        QVERIFY(done.wait(10000));
        QCOMPARE(!photo.resim().isNull(), accepted);
        if (!accepted) {
            QVERIFY2(photo.hata().contains(where), qPrintable(photo.hata()));
            QVERIFY2(photo.hata().contains(u"doğrulanamadı"_s), qPrintable(photo.hata()));
        } else {
            QCOMPARE(photo.hata(), QString());
        }

        // The external address of the login: a refused certificate ends it at once, where a
        // failure of the network would be tried again.
        QString refusal;
        QElapsedTimer t;
        t.start();
        DisIpAyari ip;
        ip.pauseMs = 60000;
        const QString got = DisIpAl(ip, &refusal);
        QCOMPARE(got.isEmpty(), !accepted);
        QCOMPARE(refusal.isEmpty(), accepted);
        QVERIFY(t.elapsed() < 30000);
        if (!accepted)
            QVERIFY2(refusal.contains(where), qPrintable(refusal));
    }

    // The embedded browser asks when its own authorities do not know the certificate: the
    // firm's host passes with the authority file (for the right name) or the pin, nothing else.
    void browserVerdict_data()
    {
        QTest::addColumn<QString>("trust");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("chain");
        QTest::addColumn<bool>("accepted");
        const QByteArray chain = m_served.certificate + m_ca.certificate;
        QTest::newRow("authority file") << u"ca"_s << u"127.0.0.1"_s << chain << true;
        QTest::newRow("authority file, leaf alone")
            << u"ca"_s << u"127.0.0.1"_s << m_served.certificate << true;
        QTest::newRow("authority file, another name")
            << u"ca"_s << u"b2b.example.com"_s << chain << false;
        QTest::newRow("authority file, self-signed")
            << u"ca"_s << u"127.0.0.1"_s << m_stranger.certificate << false;
        QTest::newRow("pinned") << u"pin"_s << u"127.0.0.1"_s << chain << true;
        QTest::newRow("pinned, another certificate")
            << u"pin"_s << u"127.0.0.1"_s << m_stranger.certificate << false;
        QTest::newRow("system's authorities") << u"system"_s << u"127.0.0.1"_s << chain << false;
        QTest::newRow("not the firm's host")
            << u"pin"_s << u"maker.example.com"_s << chain << false;
    }
    void browserVerdict()
    {
        QFETCH(QString, trust);
        QFETCH(QString, host);
        QFETCH(QByteArray, chain);
        QFETCH(bool, accepted);
        Config c = configured(trust);
        if (host == u"b2b.example.com"_s)
            c.webHost = host; // the firm's host, under a name its certificate does not carry
        Config::setCurrent(c);
        const QString verdict =
            webSertifikaKarari(QUrl(u"https://%1:8443/velkart.html"_s.arg(host)), chainOf(chain));
        QCOMPARE(verdict.isEmpty(), accepted);
        if (!accepted)
            QVERIFY2(verdict.contains(u"%1:8443"_s.arg(host)), qPrintable(verdict));
    }
};

QTEST_MAIN(TestClientWebTls)
#include "test_client_web_tls.moc"
