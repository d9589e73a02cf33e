// The web host with a certificate: HTTPS only, the certificate read from PEM files, and a
// new certificate taken up by connections opened after a reload.

#include "web/webhost.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvan::service;
using namespace Qt::StringLiterals;

// Each slot builds its own WebHost on port 0 and reads the port in use back through host.port().
// The temporary directory holds the certificate pairs made once in initTestCase and lives as long
// as the test object.
class TestWebTls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    bool makeCertificate(const QString &name)
    {
        QProcess openssl;
        openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                                     u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s,
                                     path(name + u".key"_s), u"-out"_s, path(name + u".pem"_s),
                                     u"-days"_s, u"2"_s, u"-subj"_s, u"/CN="_s + name, u"-addext"_s,
                                     u"subjectAltName=IP:127.0.0.1"_s});
        // If openssl cannot be started, waitForFinished returns false, so the caller gets false
        // rather than reading an exit code from a process that never ran.
        return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
    }

    static QSslCertificate certificate(const QString &file)
    {
        QFile f(file);
        // A file that cannot be opened yields a null QSslCertificate instead of an error.
        return f.open(QIODevice::ReadOnly) ? QSslCertificate(f.readAll()) : QSslCertificate();
    }

    // GET /ip.php over TLS, trusting only the given certificate; the answer and the
    // certificate the host showed.
    QPair<QByteArray, QSslCertificate> get(quint16 port, const QList<QSslCertificate> &trusted)
    {
        QSslSocket s;
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        // Replacing the CA list means only the listed certificates pass verification. A host
        // showing any other certificate fails the handshake, and httpsWithReload uses that to tell
        // which certificate is being served.
        c.setCaCertificates(trusted);
        s.setSslConfiguration(c);
        s.connectToHostEncrypted(u"127.0.0.1"_s, port);
        // A failed handshake is returned as reply text starting with "no TLS", which the last
        // check of httpsWithReload matches.
        if (!s.waitForEncrypted(5000))
            return {"no TLS: " + s.errorString().toUtf8(), QSslCertificate()};
        // Connection: close makes the host end the connection after the response, so the loop
        // below stops when the socket leaves ConnectedState instead of waiting out the five-second
        // timeout.
        s.write("GET /ip.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray got;
        while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
            got += s.readAll();
        // The final readAll collects bytes that arrived together with the disconnect and were not
        // read inside the loop.
        return {got + s.readAll(), s.peerCertificate()};
    }

private slots:
    void initTestCase()
    {
        // Both pairs are made up front. Without openssl, QSKIP here skips every test instead of
        // failing them.
        if (!makeCertificate(u"first"_s) || !makeCertificate(u"second"_s))
            QSKIP("openssl cannot make test certificates");
    }

    void httpsWithReload()
    {
        // The host is configured with the fixed names host.pem and host.key, so copying other
        // files under those names and calling reloadCertificate stands for a renewed certificate.
        // QFile::copy does not overwrite, which is why each later copy is preceded by a remove.
        QFile::copy(path(u"first.pem"_s), path(u"host.pem"_s));
        QFile::copy(path(u"first.key"_s), path(u"host.key"_s));
        WebOptions o;
        o.port = 0;
        o.tlsCertificate = path(u"host.pem"_s);
        o.tlsKey = path(u"host.key"_s);
        WebHost host(o);
        QString error;
        QVERIFY2(host.start(&error), qPrintable(error));

        const QSslCertificate first = certificate(path(u"first.pem"_s));
        const QSslCertificate second = certificate(path(u"second.pem"_s));
        auto [reply, shown] = get(host.port(), {first});
        QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.constData());
        QVERIFY(reply.endsWith("\r\n\r\n127.0.0.1"));
        QCOMPARE(shown, first);

        // Plain HTTP on the TLS port gets no page.
        QTcpSocket plain;
        plain.connectToHost(u"127.0.0.1"_s, host.port());
        QVERIFY(plain.waitForConnected(3000));
        plain.write("GET /ip.php HTTP/1.1\r\nHost: h\r\n\r\n");
        plain.waitForReadyRead(2000);
        QVERIFY(!plain.readAll().contains("200 OK"));

        // A key that is not the certificate's is refused; the host keeps the one it has.
        QFile::remove(path(u"host.key"_s));
        QFile::copy(path(u"second.key"_s), path(u"host.key"_s));
        // second.key does not belong to first.pem, which is still in host.pem, so the reload must
        // fail and fill error.
        QVERIFY(!host.reloadCertificate(&error));
        QVERIFY2(error.contains(u"ait değil"_s), qPrintable(error));
        // A fresh connection still gets the first certificate, so the failed reload left the
        // running configuration in place.
        QCOMPARE(get(host.port(), {first}).second, first);

        // The new pair: new connections get it.
        QFile::remove(path(u"host.pem"_s));
        QFile::copy(path(u"second.pem"_s), path(u"host.pem"_s));
        QVERIFY2(host.reloadCertificate(&error), qPrintable(error));
        std::tie(reply, shown) = get(host.port(), {second});
        QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.constData());
        QCOMPARE(shown, second);
        // A client that trusts only the old certificate now fails the handshake, so the new
        // certificate replaced the old one rather than being added beside it.
        QVERIFY(get(host.port(), {first}).first.startsWith("no TLS"));
    }

    void missingFilesAreReported()
    {
        WebOptions o;
        o.port = 0;
        o.tlsCertificate = path(u"yok.pem"_s);
        o.tlsKey = path(u"yok.key"_s);
        WebHost host(o);
        QString error;
        // start fails when the files are absent, and the message names the certificate path.
        QVERIFY(!host.start(&error));
        QVERIFY2(error.contains(u"yok.pem"_s), qPrintable(error));
    }
};

QTEST_MAIN(TestWebTls)
#include "test_web_tls.moc"
