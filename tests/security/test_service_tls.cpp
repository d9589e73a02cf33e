// The order port over TLS: the client's checks of the service's certificate (an authority made
// here, a wrong host, an expired certificate, a self-signed one with and without its pin), a
// plain caller refused, the web host on the same certificate, and a new certificate taken by
// new connections while old ones go on.

#include "catalogue.h"
#include "channel.h"
#include "server/certificate.h"
#include "serviceprocess.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

using namespace korvan;
using namespace Qt::StringLiterals;

class TestServiceTls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    service::tls::Pem m_ca;
    QHash<QString, service::tls::Pem> m_certs; // by name
    std::unique_ptr<test::ServiceProcess> m_service;
    QString m_served; // name of the certificate the service was last given

    QString path(const QString &name) const { return m_dir.filePath(name); }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    service::tls::Pem make(const QString &cn, const QStringList &names, bool signedByCa,
                           int fromDays = -1, int days = 30)
    {
        service::tls::CertificateRequest r;
        r.commonName = cn;
        r.names = names;
        r.validFromDays = fromDays;
        r.validDays = days;
        if (signedByCa)
            r.issuer = m_ca;
        QString error;
        const auto pem = service::tls::makeCertificate(r, &error);
        if (!pem)
            qFatal("%s", qPrintable(error));
        return *pem;
    }

    // Serves the named certificate from now on (SIGHUP reads the files again).
    void serve(const QString &name)
    {
        write(path(u"served.crt"_s), m_certs[name].certificate + m_ca.certificate);
        write(path(u"served.key"_s), m_certs[name].key);
        if (m_served.isEmpty())
            return;
        ::kill(pid_t(m_service->pid()), SIGHUP);
        // Until a new connection meets it.
        const QString want = service::tls::fingerprint(m_certs[name].certificate);
        for (int i = 0; i < 100; ++i) {
            wire::Endpoint e = endpoint();
            e.pin = want;
            try {
                wire::Channel ch(e);
                ch.open();
                m_served = name;
                return;
            } catch (const wire::TransportError &) {
                QTest::qWait(50);
            }
        }
        QFAIL("the service did not take the new certificate");
    }

    wire::Endpoint endpoint() const
    {
        wire::Endpoint e = m_service->endpoint();
        e.tls = true;
        return e;
    }

    static QString echo(wire::Channel &ch, const QString &text)
    {
        const auto r = wire::invoke(ch, *wire::findMethod(u"EchoString"_s), {text});
        return r.values.last().toString();
    }

private slots:
    void initTestCase()
    {
        service::tls::CertificateRequest ca;
        ca.commonName = u"Korvan Test Yetkilisi"_s;
        ca.authority = true;
        ca.validFromDays = -1;
        ca.validDays = 30;
        QString error;
        const auto pem = service::tls::makeCertificate(ca, &error);
        QVERIFY2(pem, qPrintable(error));
        m_ca = *pem;
        write(path(u"ca.crt"_s), m_ca.certificate);
        m_certs[u"valid"_s] = make(u"localhost"_s, {u"localhost"_s, u"127.0.0.1"_s}, true);
        m_certs[u"renewed"_s] = make(u"localhost"_s, {u"localhost"_s, u"127.0.0.1"_s}, true);
        m_certs[u"wrong host"_s] = make(u"b2b.example.com"_s, {u"b2b.example.com"_s}, true);
        m_certs[u"expired"_s] =
            make(u"localhost"_s, {u"localhost"_s, u"127.0.0.1"_s}, true, -40, 10);
        m_certs[u"self-signed"_s] = make(u"127.0.0.1"_s, {u"127.0.0.1"_s}, false);
        serve(u"valid"_s);
        test::ServiceOptions o;
        o.seed = false;
        o.extraArgs = {u"--tls-cert"_s, path(u"served.crt"_s), u"--tls-key"_s,
                       path(u"served.key"_s)};
        m_service = std::make_unique<test::ServiceProcess>(o);
        QString why;
        QVERIFY2(m_service->start(&why), qPrintable(why));
        m_served = u"valid"_s;
    }

    void certificateIsCheckedByTheClient_data()
    {
        QTest::addColumn<QString>("served");
        QTest::addColumn<QString>("trust"); // "ca", "system", or a certificate name to pin
        QTest::addColumn<bool>("accepted");
        QTest::newRow("signed by the authority") << u"valid"_s << u"ca"_s << true;
        QTest::newRow("unknown to the system") << u"valid"_s << u"system"_s << false;
        QTest::newRow("wrong host") << u"wrong host"_s << u"ca"_s << false;
        QTest::newRow("expired") << u"expired"_s << u"ca"_s << false;
        QTest::newRow("self-signed without pin") << u"self-signed"_s << u"ca"_s << false;
        QTest::newRow("self-signed, pinned") << u"self-signed"_s << u"self-signed"_s << true;
        QTest::newRow("pinned, another served") << u"valid"_s << u"self-signed"_s << false;
    }
    void certificateIsCheckedByTheClient()
    {
        QFETCH(QString, served);
        QFETCH(QString, trust);
        QFETCH(bool, accepted);
        serve(served);
        wire::Endpoint e = endpoint();
        if (trust == u"ca"_s)
            e.caFile = path(u"ca.crt"_s);
        else if (trust != u"system"_s)
            e.pin = service::tls::fingerprint(m_certs[trust].certificate).toUpper();
        wire::Channel ch(e);
        try {
            ch.open();
            QVERIFY2(accepted, "a certificate that should fail was accepted");
            QCOMPARE(echo(ch, u"merhaba"_s), u"merhaba"_s);
        } catch (const wire::UntrustedPeerError &err) {
            QVERIFY2(!accepted, qPrintable(err.message()));
            // The message names the address and says why, in Turkish.
            QVERIFY2(err.message().contains(u"127.0.0.1:%1"_s.arg(m_service->port())),
                     qPrintable(err.message()));
            QVERIFY2(err.message().contains(u"doğrulanamadı"_s), qPrintable(err.message()));
        }
    }

    void plainCallerGetsNoAnswer()
    {
        serve(u"valid"_s);
        // A plain client on the TLS port: no frame comes back, the connection just ends.
        wire::Endpoint e = m_service->endpoint();
        e.readTimeoutMs = 3000;
        wire::Channel ch(e);
        ch.open();
        QVERIFY_THROWS_EXCEPTION(wire::TransportError, echo(ch, u"x"_s));
        // Nor does a TLS client reach a plain frame when it names no TLS.
        QTcpSocket raw;
        raw.connectToHost(u"127.0.0.1"_s, m_service->port());
        QVERIFY(raw.waitForConnected(2000));
        raw.write(wire::encodeFrame(R"({"method":"TServerMethods1.EchoString","params":["x"]})"));
        raw.waitForReadyRead(3000);
        QVERIFY(!raw.readAll().contains("\"result\""));
    }

    // The web host speaks TLS with the same certificate, and answers no plain HTTP.
    void webHostSpeaksTls()
    {
        serve(u"valid"_s);
        QSslSocket s;
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setCaCertificates(QSslCertificate::fromPath(path(u"ca.crt"_s)));
        s.setSslConfiguration(c);
        s.connectToHostEncrypted(u"127.0.0.1"_s, m_service->webPort());
        QVERIFY2(s.waitForEncrypted(5000), qPrintable(s.errorString()));
        s.write("GET /ip.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        while (s.waitForReadyRead(3000))
            answer += s.readAll();
        answer += s.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
        QVERIFY(answer.mid(answer.indexOf("\r\n\r\n")).contains("127.0.0.1"));

        QTcpSocket plain;
        plain.connectToHost(u"127.0.0.1"_s, m_service->webPort());
        QVERIFY(plain.waitForConnected(2000));
        plain.write("GET /ip.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        plain.waitForReadyRead(2000);
        QVERIFY(!plain.readAll().contains("127.0.0.1"));
    }

    void reloadServesNewConnectionsWhileOldOnesGoOn()
    {
        serve(u"valid"_s);
        wire::Endpoint e = endpoint();
        e.caFile = path(u"ca.crt"_s);
        wire::Channel old(e);
        old.open();
        QCOMPARE(echo(old, u"önce"_s), u"önce"_s);
        serve(u"renewed"_s); // waits until a new connection meets the new certificate
        QCOMPARE(echo(old, u"sonra"_s), u"sonra"_s);
        // A broken file keeps the certificate in use.
        write(path(u"served.key"_s), "bozuk");
        ::kill(pid_t(m_service->pid()), SIGHUP);
        QTest::qWait(300);
        wire::Endpoint pinned = endpoint();
        pinned.pin = service::tls::fingerprint(m_certs[u"renewed"_s].certificate);
        wire::Channel fresh(pinned);
        fresh.open();
        QCOMPARE(echo(fresh, u"yine"_s), u"yine"_s);
        QCOMPARE(echo(old, u"hâlâ"_s), u"hâlâ"_s);
        m_served.clear();
        serve(u"renewed"_s); // files whole again, for the cases that follow
        m_served = u"renewed"_s;
    }
};

QTEST_GUILESS_MAIN(TestServiceTls)
#include "test_service_tls.moc"
