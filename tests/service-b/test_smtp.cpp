// The outbox's delivery against a mail server on loopback: TLS required when configured
// (STARTTLS or from the start) with the server's certificate checked, no password over a
// plain connection, a slow confirmation waited for, and one Message-ID for every attempt.

#include "fixture.h"

#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace korvan;
using namespace korvan::test;
using namespace korvan::test::b;

namespace {

// Fixed behaviour of one MailServer, the same for each session it serves.
struct Script
{
    bool implicitTls = false; // TLS from the first byte (port 465 style)
    // STARTTLS is advertised in the EHLO reply only while the session is still unencrypted.
    bool offerStartTls = false;
    // Any AUTH is answered with 235, whatever credentials it carries.
    bool offerAuth = false;
    int confirmDelayMs = 0; // before "250" to the end of the message
    // Compared with the zero-based session index, so 1 drops only the first session and confirms
    // the second.
    int dropAfterData = 0;  // so many sessions end without confirming the message
};

struct Session
{
    // Set once a TLS handshake has finished, whether implicit or after STARTTLS.
    bool tls = false;
    // The reply to a 334 prompt is recorded too, so credentials sent on a second line show up
    // here.
    QByteArrayList commands; // as received, one line each
    QByteArray data;         // the message
};

// Accepts descriptors, so that the session can be a QSslSocket.
class Listener : public QTcpServer
{
public:
    QList<qintptr> pending;

protected:
    // Keeping the bare descriptor instead of calling addPendingConnection lets serve wrap it in a
    // QSslSocket; waitForNewConnection calls this on the server's own thread.
    void incomingConnection(qintptr fd) override { pending.append(fd); }
};

// A mail server on its own thread, one session at a time, as the script says.
class MailServer : public QThread
{
public:
    MailServer(Script script, QSslConfiguration tls) : m_script(script), m_tls(std::move(tls)) {}
    // run checks m_stop after each 100 ms wait for a connection, but a session in progress ends
    // only when its client quits or a read times out after 15 s.
    ~MailServer() override
    {
        m_stop = true;
        wait();
    }

    // Polls until run has bound a port; if the thread ends without binding, it returns 0.
    quint16 listen()
    {
        start();
        while (m_port == 0 && isRunning())
            QThread::msleep(5);
        return m_port;
    }

    // Sessions are appended by the server thread only when they end, so a session still running is
    // missing from this copy.
    QList<Session> sessions() const
    {
        QMutexLocker lock(&m_mutex);
        return m_sessions;
    }

protected:
    void run() override
    {
        Listener server;
        // Port 0 lets the system pick a free loopback port, which listen() hands to the test.
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        m_port = server.serverPort();
        // Index of each accepted session, checked against dropAfterData.
        int count = 0;
        while (!m_stop) {
            // A 100 ms wait, so the loop rechecks m_stop regularly.
            if (server.pending.isEmpty() && !server.waitForNewConnection(100))
                continue;
            // Sessions are served one after another; a second client waits until the first ends.
            while (!server.pending.isEmpty())
                serve(server.pending.takeFirst(), count++);
        }
    }

private:
    void serve(qintptr fd, int index)
    {
        // A QSslSocket over the plain descriptor lets the same connection start encrypted or turn
        // encrypted after STARTTLS.
        QSslSocket s;
        s.setSslConfiguration(m_tls);
        s.setSocketDescriptor(fd);
        Session session;
        // Stores a copy of the session under the mutex; every way out of serve goes through it, a
        // failed implicit handshake included.
        const auto keep = [&] {
            QMutexLocker lock(&m_mutex);
            m_sessions.append(session);
        };
        // Waits for the write, so each reply has gone out before the next read or before
        // encryption starts.
        const auto say = [&](const QByteArray &line) {
            s.write(line + "\r\n");
            s.waitForBytesWritten(3000);
        };
        // Gives nullopt when no complete line arrives within 15 s, which also covers a closed
        // connection.
        const auto readLine = [&]() -> std::optional<QByteArray> {
            while (!s.canReadLine())
                if (!s.waitForReadyRead(15000))
                    return std::nullopt;
            return s.readLine();
        };
        // With implicit TLS the handshake comes before the greeting; if it fails, the session is
        // kept with tls false and no commands.
        if (m_script.implicitTls) {
            s.startServerEncryption();
            if (!s.waitForEncrypted(5000))
                return keep();
            session.tls = true;
        }
        say("220 test ESMTP");
        while (const auto line = readLine()) {
            const QByteArray l = line->trimmed();
            session.commands.append(l);
            // First word in upper case, e.g. "mail FROM:<a@b>" gives "MAIL".
            const QByteArray verb = l.split(' ').first().toUpper();
            if (verb == "EHLO") {
                // Every line of the multi-line EHLO reply but the last uses "250-"; say adds the
                // final CRLF after "250 8BITMIME".
                QByteArray r = "250-test\r\n";
                if (m_script.offerStartTls && !session.tls)
                    r += "250-STARTTLS\r\n";
                if (m_script.offerAuth)
                    r += "250-AUTH PLAIN LOGIN\r\n";
                say(r + "250 8BITMIME");
            } else if (verb == "STARTTLS" && m_script.offerStartTls && !session.tls) {
                say("220 go ahead");
                s.startServerEncryption();
                if (!s.waitForEncrypted(5000))
                    break;
                session.tls = true;
            } else if (verb == "AUTH") {
                // An AUTH with only a mechanism, such as "AUTH LOGIN", gets one 334 prompt and its
                // answer is recorded; "AUTH PLAIN <data>" carries the credentials on the same
                // line.
                if (l.count(' ') < 2) {
                    say("334 ");
                    session.commands.append(readLine().value_or(QByteArray()).trimmed());
                }
                say("235 ok");
            } else if (verb == "MAIL" || verb == "RCPT" || verb == "RSET" || verb == "NOOP") {
                say("250 ok");
            } else if (verb == "DATA") {
                say("354 go on");
                // Lines are kept with their CRLF up to the lone dot, which is what the "\r$" in
                // messageId relies on.
                for (auto d = readLine(); d && *d != ".\r\n"; d = readLine())
                    session.data += *d;
                // Aborting without a reply leaves the client with a message sent but never
                // confirmed.
                if (index < m_script.dropAfterData) {
                    s.abort();
                    break;
                }
                // Sleeps before the confirmation; the default of 0 confirms at once.
                QThread::msleep(m_script.confirmDelayMs);
                say("250 queued");
            } else if (verb == "QUIT") {
                say("221 bye");
                break;
            } else {
                say("502 not here");
            }
        }
        keep();
    }

    Script m_script;
    QSslConfiguration m_tls;
    // Atomic because the server thread writes it and the test thread reads it.
    std::atomic<quint16> m_port = 0;
    std::atomic<bool> m_stop = false;
    // Mutable so that the const sessions() can lock it.
    mutable QMutex m_mutex;
    QList<Session> m_sessions;
};

// Reads the Message-ID header in any letter case; "\r$" matches because each line ends in CRLF
// and, with MultilineOption, $ stands before the "\n". An empty array means no such header.
QByteArray messageId(const QByteArray &data)
{
    static const QRegularExpression re(u"^Message-ID: (\\S+)\\r$"_s,
                                       QRegularExpression::MultilineOption |
                                           QRegularExpression::CaseInsensitiveOption);
    return re.match(QString::fromLatin1(data)).captured(1).toLatin1();
}

} // namespace

class TestSmtp : public QObject
{
    Q_OBJECT

    Fixture fx;
    TestSession dealer;
    QTemporaryDir m_dir;
    QSslConfiguration m_tls;

    // Delete then insert, so each name always has exactly one row.
    void setting(const QString &name, const QString &value)
    {
        fx.sql(u"DELETE FROM settings WHERE name = ?"_s, {name});
        fx.sql(u"INSERT INTO settings(name, value) VALUES (?, ?)"_s, {name, value});
    }

    void sendMail()
    {
        const auto r =
            dealer.call(u"MailGonserCariNormal"_s,
                        {QString::fromUtf16(kDealer.computer), u"Sipariş sorusu"_s, u"ÇAĞLAR OTO"_s,
                         u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"BBAYI"_s,
                         u""_s, u"ayse@bayi.test"_s, u""_s, u"Merhaba"_s});
        // A last value of 1 means the service accepted the mail; the checks below expect it as the
        // only row of mail_outbox.
        QCOMPARE(r.values.last().toInt(), 1);
    }

    // status, attempts, error, message_id of the one mail in the outbox
    QVariantList outbox()
    {
        const auto rows = fx.rows(u"SELECT status, attempts, error, message_id FROM mail_outbox"_s);
        // Anything but exactly one row gives -1 as status and attempts, so the checks fail instead
        // of indexing an empty list.
        return rows.size() == 1 ? rows[0] : QVariantList{-1, -1, u""_s, u""_s};
    }

private slots:
    void initTestCase()
    {
        QString err;
        QVERIFY2(fx.startAndLogin(&err, {{&dealer, kDealer}}), qPrintable(err));
        // A certificate for 127.0.0.1, made for this run.
        QProcess openssl;
        openssl.setWorkingDirectory(m_dir.path());
        openssl.start(u"openssl"_s,
                      {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                       u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s, u"key.pem"_s,
                       u"-out"_s, u"cert.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s,
                       u"-addext"_s, u"subjectAltName=IP:127.0.0.1,DNS:localhost"_s});
        // Without openssl every test of the class is skipped, since the TLS cases need this
        // certificate.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            QSKIP("openssl cannot make a test certificate");
        QFile cert(m_dir.filePath(u"cert.pem"_s)), key(m_dir.filePath(u"key.pem"_s));
        QVERIFY(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.setLocalCertificate(QSslCertificate(cert.readAll()));
        m_tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        // The server does not ask the client for a certificate; only the client checks the
        // server's.
        m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    }

    void init()
    {
        // Each test starts with an empty outbox and no smtp settings, and a one-second retry keeps
        // repeated attempts within the timeouts used here.
        fx.sql(u"DELETE FROM mail_outbox"_s);
        fx.sql(u"DELETE FROM settings WHERE name LIKE 'smtp%'"_s);
        setting(u"smtp_retry_seconds"_s, u"1"_s);
    }

    void cleanup() { fx.sql(u"DELETE FROM settings WHERE name LIKE 'smtp%'"_s); }

    void security_data()
    {
        QTest::addColumn<QString>("security");
        QTest::addColumn<bool>("offerStartTls");
        QTest::addColumn<bool>("trusted"); // smtp_ca_file names the server's certificate
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("refusal"); // empty: delivered
        // clang-format off
        QTest::newRow("plain") << u""_s << false << false << false << QString();
        QTest::newRow("starttls with an account") << u"starttls"_s << true << true << true << QString();
        QTest::newRow("ssl with an account") << u"ssl"_s << false << true << true << QString();
        // The server does not advertise STARTTLS, so a client that requires it must stop before
        // MAIL FROM.
        QTest::newRow("starttls not offered") << u"starttls"_s << false << true << true << u"STARTTLS"_s;
        // No smtp_ca_file is set, so the self-signed certificate cannot be verified.
        QTest::newRow("certificate not trusted") << u"starttls"_s << true << false << true << u"sertifika"_s;
        // The server offers STARTTLS, but no security is configured while an account is, so the
        // password would go in clear.
        QTest::newRow("no password in clear") << u""_s << true << true << true << u"şifresiz"_s;
        // "tls" is not one of the values the other rows use; the error is expected to name the
        // setting.
        QTest::newRow("unknown security") << u"tls"_s << true << true << false << u"smtp_security"_s;
        // clang-format on
    }

    void security()
    {
        QFETCH(QString, security);
        QFETCH(bool, offerStartTls);
        QFETCH(bool, trusted);
        QFETCH(bool, account);
        QFETCH(QString, refusal);
        Script script;
        // Only "ssl" means TLS from the first byte; "starttls" needs the server to offer it.
        script.implicitTls = security == u"ssl"_s;
        script.offerStartTls = offerStartTls;
        // AUTH is always offered, so whether credentials are sent is up to the client alone.
        script.offerAuth = true;
        MailServer server(script, m_tls);
        const quint16 port = server.listen();
        QVERIFY(port != 0);
        setting(u"smtp_host"_s, u"127.0.0.1"_s);
        setting(u"smtp_port"_s, QString::number(port));
        setting(u"smtp_security"_s, security);
        if (trusted)
            setting(u"smtp_ca_file"_s, m_dir.filePath(u"cert.pem"_s));
        if (account) {
            setting(u"smtp_user"_s, u"b2b@firma.test"_s);
            setting(u"smtp_password"_s, u"gizli-parola"_s);
        }
        sendMail();

        if (refusal.isEmpty()) {
            // Delivered means status 1 and an empty error, within 20 s to leave room for retries.
            QTRY_COMPARE_WITH_TIMEOUT(outbox().value(0).toInt(), 1, 20000);
            QVERIFY2(outbox().value(2).toString().isEmpty(),
                     qPrintable(outbox().value(2).toString()));
        } else {
            // A refusal is seen as an error text while the status stays 0.
            QTRY_VERIFY_WITH_TIMEOUT(!outbox().value(2).toString().isEmpty(), 20000);
            QCOMPARE(outbox().value(0).toInt(), 0);
            QVERIFY2(outbox().value(2).toString().contains(refusal),
                     qPrintable(outbox().value(2).toString()));
        }
        for (const Session &s : server.sessions()) {
            const QByteArray all = s.commands.join('\n');
            // Nothing of the mail, and no password, leaves without the TLS asked for.
            if (!refusal.isEmpty())
                QVERIFY2(!all.contains("MAIL FROM"), all.constData());
            if (!s.tls)
                QVERIFY2(!all.contains("AUTH"), all.constData());
            if (account && refusal.isEmpty())
                QVERIFY2(s.tls && all.contains("AUTH"), all.constData());
        }
        // These two refusals follow from the settings alone, so no connection may be made at all.
        if (refusal == u"şifresiz"_s || refusal == u"smtp_security"_s)
            QCOMPARE(server.sessions().size(), 0);
    }

    // The server confirms the message only after 12 s (a busy server may take minutes): the
    // mail is sent once, not again.
    void slowConfirmationIsWaitedFor()
    {
        Script script;
        // Confirmation comes 12 s after the data; status 1 with a single attempt shows the client
        // waited rather than giving up and retrying.
        script.confirmDelayMs = 12000;
        MailServer server(script, m_tls);
        setting(u"smtp_host"_s, u"127.0.0.1"_s);
        setting(u"smtp_port"_s, QString::number(server.listen()));
        sendMail();
        QTRY_COMPARE_WITH_TIMEOUT(outbox().value(0).toInt(), 1, 40000);
        QCOMPARE(outbox().value(1).toInt(), 1);
        // Three seconds more, well over the one-second retry, to catch a second session opened
        // after the slow confirmation.
        QTest::qWait(3000);
        QCOMPARE(server.sessions().size(), 1);
    }

    // A session cut short after the message was sent is tried again with the same message:
    // the receiver can tell the copy by its Message-ID.
    void sameMessageIdOnEveryAttempt()
    {
        Script script;
        // The first session is cut after the data, the second is confirmed, so two sessions and
        // two attempts are expected.
        script.dropAfterData = 1;
        MailServer server(script, m_tls);
        setting(u"smtp_host"_s, u"127.0.0.1"_s);
        setting(u"smtp_port"_s, QString::number(server.listen()));
        sendMail();
        QTRY_COMPARE_WITH_TIMEOUT(outbox().value(0).toInt(), 1, 30000);
        const QList<Session> sessions = server.sessions();
        QCOMPARE(sessions.size(), 2);
        const QByteArray first = messageId(sessions[0].data);
        // A Message-ID in the usual "<local@domain>" form.
        QVERIFY2(first.startsWith('<') && first.endsWith('>') && first.contains('@'),
                 sessions[0].data.constData());
        QCOMPARE(messageId(sessions[1].data), first);
        QCOMPARE(outbox().value(1).toInt(), 2);
        // The outbox keeps the same Message-ID that went out in both sessions.
        QCOMPARE(outbox().value(3).toString().toLatin1(), first);
    }
};

QTEST_MAIN(TestSmtp)
#include "test_smtp.moc"
