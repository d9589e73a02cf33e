// What a stranger on the internet meets: the packaged certificate command, no secret in any
// answer or in session_log, sessions that end (logout, a new password, another computer),
// old password hashes upgraded at login, and login brakes that a stranger cannot turn against
// the owner. Calls come over TLS through a PROXY header, so that each may claim its own address.

#include "catalogue.h"
#include "frame.h"
#include "message.h"
#include "methods/auth.h"
#include "server/certificate.h"
#include "serviceprocess.h"
#include "testdb.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlRecord>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

const QString kOwnerPc = u"DEMO-BAYI-01"_s;

struct Answer
{
    QByteArray text; // the whole response frame's JSON
    wire::Response response;
};

} // namespace

class TestServiceSecurity : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<test::ServiceProcess> m_service;
    QSqlDatabase m_db;
    QString m_fingerprint;

    // One request over TLS, from the address a balancer's PROXY header names.
    Answer send(const QString &from, const wire::Request &request)
    {
        QSslSocket s;
        post(s, from, request);
        return answer(s, request);
    }

    // Sends the request without waiting for its answer.
    void post(QSslSocket &s, const QString &from, const wire::Request &request)
    {
        s.connectToHost(u"127.0.0.1"_s, m_service->port());
        if (!s.waitForConnected(3000))
            qFatal("no connection");
        s.write(
            u"PROXY TCP4 %1 127.0.0.1 40000 %2\r\n"_s.arg(from).arg(m_service->port()).toLatin1());
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        s.setSslConfiguration(c);
        s.startClientEncryption();
        if (!s.waitForEncrypted(5000))
            qFatal("no TLS: %s", qPrintable(s.errorString()));
        if (s.peerCertificate().digest(QCryptographicHash::Sha256).toHex() !=
            m_fingerprint.mid(7).toLatin1())
            qFatal("another certificate");
        s.write(wire::encodeFrame(request.toJson()));
        s.flush();
    }

    Answer answer(QSslSocket &s, const wire::Request &request)
    {
        wire::FrameDecoder decoder(64 * 1024 * 1024);
        QByteArray payload;
        while (decoder.next(&payload) != wire::FrameDecoder::Status::Frame) {
            if (!s.waitForReadyRead(30000))
                qFatal("no answer to %s", qPrintable(request.method));
            decoder.append(s.readAll());
        }
        const auto json = wire::decodePayload(payload, 64 * 1024 * 1024);
        QString error;
        auto r = wire::Response::fromJson(*json, &error);
        if (!r)
            qFatal("bad answer: %s", qPrintable(error));
        return {*json, *r};
    }

    wire::Request request(const QString &method, const QJsonArray &params,
                          const QString &token = {}, const QString &computer = {})
    {
        wire::Request r;
        r.method = wire::commandPrefix() + method;
        r.params = params;
        r.auth = token;
        r.computer = computer;
        return r;
    }

    Answer login(const QString &from, const QString &pc, const QString &user,
                 const QString &password)
    {
        wire::Request r = request(u"BuyukGetir"_s, {pc});
        r.login = wire::Login{user, password};
        return send(from, r);
    }

    QString token(const QString &from, const QString &pc, const QString &user,
                  const QString &password)
    {
        return login(from, pc, user, password).response.auth;
    }

    QString hashOf(const QString &user)
    {
        auto q =
            test::runSql(m_db, u"SELECT password_hash FROM users WHERE user_name = ?"_s, {user});
        return q.next() ? q.value(0).toString() : QString();
    }

    int carinoOf(const QString &user)
    {
        auto q = test::runSql(m_db, u"SELECT carino FROM users WHERE user_name = ?"_s, {user});
        q.next();
        return q.value(0).toInt();
    }

private slots:
    void initTestCase()
    {
        // The certificate of a first install: the key the owner's alone, the fingerprint printed.
        const QString tls = m_dir.filePath(u"tls"_s);
        QProcess cert;
        cert.start(test::ServiceProcess::serviceBinary(),
                   {u"cert"_s, u"--out"_s, tls, u"--name"_s, u"localhost,127.0.0.1"_s});
        QVERIFY(cert.waitForFinished(30000));
        QCOMPARE(cert.exitCode(), 0);
        const QString printed = QString::fromUtf8(cert.readAllStandardOutput());
        const QString crt = QDir(tls).filePath(u"korvan.crt"_s);
        const QString key = QDir(tls).filePath(u"korvan.key"_s);
        QFile crtFile(crt);
        QVERIFY(crtFile.open(QIODevice::ReadOnly));
        m_fingerprint = service::tls::fingerprint(crtFile.readAll());
        QVERIFY2(printed.contains(u"fingerprint "_s + m_fingerprint), qPrintable(printed));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(QFile::permissions(key) & QFile::ReadOwner);
        QVERIFY(!(QFile::permissions(key) & others));
        // A second run does not overwrite them.
        cert.start(test::ServiceProcess::serviceBinary(), {u"cert"_s, u"--out"_s, tls});
        QVERIFY(cert.waitForFinished(30000));
        QCOMPARE(cert.exitCode(), 1);

        test::ServiceOptions o;
        o.web = false;
        o.items = 50;
        o.extraArgs = {u"--tls-cert"_s,   crt,           u"--tls-key"_s, key,
                       u"--proxy-from"_s, u"127.0.0.1"_s};
        m_service = std::make_unique<test::ServiceProcess>(o);
        QString why;
        QVERIFY2(m_service->start(&why), qPrintable(why));
        QString dbError;
        m_db = test::openServiceDatabase(m_service->dbUrl(), u"security"_s, &dbError);
        QVERIFY2(m_db.isOpen(), qPrintable(dbError));
    }

    void noSecretInAnyAnswer()
    {
        const QString pw = u"1234"_s;
        const Answer a = login(u"10.1.0.1"_s, kOwnerPc, u"BAYI1"_s, pw);
        QVERIFY(!a.response.auth.isEmpty());
        const QJsonObject fields =
            a.response.result.last().toObject().value(u"fields"_s).toObject();
        QCOMPARE(fields.value(u"FSIFRE"_s).toString(), QString());
        QCOMPARE(fields.value(u"FADI"_s).toString(), u"BAYI1"_s);
        QVERIFY2(!a.text.contains(QByteArray("\"" + pw.toLatin1() + "\"")), a.text.constData());

        // Every reading method a dealer may call, with the dealer's own numbers.
        QByteArrayList answers{a.text};
        const QJsonObject session = a.response.result.last().toObject();
        const int carino = carinoOf(u"bayi1"_s);
        static const QStringList writers = {u"Sepet"_s,       u"Siparis"_s, u"Bakiye"_s,
                                            u"Mail"_s,        u"Cikis"_s,   u"Sifremi"_s,
                                            u"AramaGonder"_s, u"Mobil"_s,   u"BuyukGetir"_s};
        for (const wire::MethodDef &def : wire::catalogue()) {
            if (std::any_of(writers.begin(), writers.end(),
                            [&](const QString &w) { return def.name.startsWith(w); }) &&
                !def.name.endsWith(u"Ver"_s) && !def.name.endsWith(u"Ver2"_s))
                continue;
            QJsonArray params;
            for (const wire::ParamDef &p : def.inputs()) {
                if (p.kind == wire::Kind::Integer)
                    params << (p.name.contains(u"car"_s) ? carino : 0);
                else if (p.kind == wire::Kind::String)
                    params << (p.name.contains(u"car"_s) ? QString::number(carino) : u""_s);
                else if (p.kind == wire::Kind::Double)
                    params << 0.0;
                else if (p.kind == wire::Kind::Record)
                    params << session;
                else
                    params << QJsonValue();
            }
            answers
                << send(u"10.1.0.1"_s, request(def.name, params, a.response.auth, kOwnerPc)).text;
        }
        QStringList hashes;
        auto q = test::runSql(m_db, u"SELECT password_hash FROM users"_s);
        while (q.next())
            hashes << q.value(0).toString();
        for (const QByteArray &text : answers) {
            QVERIFY2(!text.contains("$argon2"), text.left(300).constData());
            for (const QString &h : hashes)
                QVERIFY2(h.isEmpty() || !text.contains(h.toUtf8()), text.left(300).constData());
            if (text != a.text)
                QVERIFY(!text.contains(a.response.auth.toLatin1()));
            const QByteArray lower = text.toLower();
            QVERIFY2(!lower.contains("\"password") && !lower.contains("hash\""),
                     text.left(300).constData());
        }

        // A failed login is logged, its password is not.
        login(u"10.1.0.2"_s, kOwnerPc, u"BAYI1"_s, u"GIZLI-YANLIS-987"_s);
        auto log = test::runSql(m_db, u"SELECT * FROM session_log"_s);
        int rows = 0;
        while (log.next()) {
            ++rows;
            for (int i = 0; i < log.record().count(); ++i) {
                const QString v = log.value(i).toString();
                QVERIFY(!v.contains(u"GIZLI-YANLIS"_s));
                QVERIFY(v != pw);
            }
        }
        QVERIFY(rows >= 2);
    }

    void sessionsEnd()
    {
        const int carino = carinoOf(u"bayi4"_s);
        const QString pc = u"DEMO-BAYI-TIP4"_s;
        QJsonValue record;
        // The search first: on PostgreSQL it may start from the caller as lately found and
        // confirm the session in its own statement. The basket reads the session before its
        // handler runs. Both must see a session end at once.
        const auto calls = [&](const QString &token, const QString &computer) {
            return QStringList{
                send(u"10.4.0.1"_s,
                     request(u"StokAraGetir"_s, {u"FREN"_s, record}, token, computer))
                    .response.error,
                send(u"10.4.0.1"_s, request(u"SepetVer2"_s, {carino}, token, computer))
                    .response.error};
        };
        const QString ended = QString::fromUtf16(wire::kSessionEnded);
        const QStringList ok{QString(), QString()};
        const QStringList refused{ended, ended};

        Answer a = login(u"10.4.0.1"_s, pc, u"BAYI4"_s, u"1234"_s);
        QString t = a.response.auth;
        QVERIFY(!t.isEmpty());
        record = a.response.result.last();
        QCOMPARE(calls(t, pc), ok);
        // Bound to the computer it was issued to: another one, or none named, is refused.
        for (const QString &other : {u"BASKA-BILGISAYAR"_s, QString(), u" "_s})
            QCOMPARE(calls(t, other), refused);
        QCOMPARE(calls(t, pc), ok);

        // Logout ends it.
        const Answer out = send(u"10.4.0.1"_s, request(u"CikisGonder"_s, {record}, t, pc));
        QVERIFY2(out.response.ok(), qPrintable(out.response.error));
        QCOMPARE(calls(t, pc), refused);

        // A new password ends every session opened with the old one, set in the database too.
        t = token(u"10.4.0.1"_s, pc, u"BAYI4"_s, u"1234"_s);
        const QString t2 = token(u"10.4.0.2"_s, pc, u"BAYI4"_s, u"1234"_s);
        QCOMPARE(calls(t, pc), ok);
        QCOMPARE(calls(t2, pc), ok);
        const QString old = hashOf(u"bayi4"_s);
        test::runSql(m_db, u"UPDATE users SET password_hash = ? WHERE user_name = 'bayi4'"_s,
                     {service::auth::hashPassword(u"YENI5678"_s)});
        QCOMPARE(calls(t, pc), refused);
        QCOMPARE(calls(t2, pc), refused);
        t = token(u"10.4.0.1"_s, pc, u"BAYI4"_s, u"YENI5678"_s);
        QCOMPARE(calls(t, pc), ok);
        // An account closed in the database refuses its session at the next call.
        test::runSql(m_db, u"UPDATE users SET active = 0 WHERE user_name = 'bayi4'"_s);
        QCOMPARE(calls(t, pc), refused);
        test::runSql(m_db, u"UPDATE users SET active = 1 WHERE user_name = 'bayi4'"_s);
        test::runSql(m_db, u"UPDATE users SET password_hash = ? WHERE user_name = 'bayi4'"_s,
                     {old});
    }

    // A short read whose session is due to move on has a write to make: while another holds
    // the write lock it waits for it and is answered once the lock goes, with its session moved
    // on; a call that needs no database is answered meanwhile.
    void sessionMovesOnAfterTheWriteLock()
    {
        const QString pc = u"DEMO-TEMSILCI-01"_s;
        const QString t = token(u"10.8.0.1"_s, pc, u"TEMSILCI1"_s, u"1234"_s);
        QVERIFY(!t.isEmpty());
        const QString ofUser =
            u" WHERE ended_ms = 0 AND user_id = (SELECT id FROM users WHERE user_name = "
            "'temsilci1')"_s;
        const qint64 stale = QDateTime::currentMSecsSinceEpoch() - 10 * 60 * 1000;
        test::runSql(m_db, u"UPDATE sessions SET last_used_ms = ?"_s + ofUser, {stale});
        // The write lock: SQLite's on the file, PostgreSQL's on the session's row.
        QVERIFY(m_db.transaction());
        test::runSql(m_db, u"UPDATE sessions SET last_used_ms = last_used_ms"_s + ofUser);
        QSslSocket waiting;
        const wire::Request ticker = request(u"KayanYaziGetir"_s, {}, t, pc);
        post(waiting, u"10.8.0.1"_s, ticker);
        const Answer echo = send(u"10.8.0.2"_s, request(u"EchoString"_s, {u"beklemeden"_s}));
        QCOMPARE(echo.response.result.at(0).toString(), u"beklemeden"_s);
        QVERIFY(m_db.commit());
        const Answer a = answer(waiting, ticker);
        QVERIFY2(a.response.ok(), qPrintable(a.response.error));
        auto q = test::runSql(m_db, u"SELECT MIN(last_used_ms) FROM sessions"_s + ofUser);
        QVERIFY(q.next());
        QVERIFY(q.value(0).toLongLong() > stale);
    }

    void oldHashIsUpgradedAtLogin()
    {
        const QByteArray salt = "0123456789abcdef";
        const QString oldForm = QString::fromLatin1(
            salt + '$' +
            QCryptographicHash::hash(QByteArray(salt + "ESKI42"), QCryptographicHash::Sha256)
                .toHex());
        test::runSql(m_db, u"UPDATE users SET password_hash = ? WHERE user_name = 'bayi0'"_s,
                     {oldForm});
        QVERIFY(login(u"10.5.0.1"_s, u"DEMO-BAYI-TIP0"_s, u"BAYI0"_s, u"YANLIS"_s)
                    .response.auth.isEmpty());
        QCOMPARE(hashOf(u"bayi0"_s), oldForm);
        QVERIFY(!token(u"10.5.0.1"_s, u"DEMO-BAYI-TIP0"_s, u"BAYI0"_s, u"ESKI42"_s).isEmpty());
        const QString now = hashOf(u"bayi0"_s);
        QVERIFY2(now.startsWith(u"$argon2id$"_s), qPrintable(now));
        QVERIFY(!token(u"10.5.0.1"_s, u"DEMO-BAYI-TIP0"_s, u"BAYI0"_s, u"ESKI42"_s).isEmpty());
        QVERIFY(login(u"10.5.0.1"_s, u"DEMO-BAYI-TIP0"_s, u"BAYI0"_s, u"YANLIS"_s)
                    .response.auth.isEmpty());
    }

    void strangerCannotLockOutTheOwner()
    {
        const QString owner = u"10.2.0.1"_s;
        const QString stranger = u"10.2.0.66"_s;
        QVERIFY(!token(owner, kOwnerPc, u"BAYI1"_s, u"1234"_s).isEmpty());
        // Twenty guesses over six seconds, with any user name: the brakes' waits grow.
        int braked = 0;
        for (int i = 0; i < 20; ++i) {
            const Answer a =
                login(stranger, kOwnerPc, i % 2 ? u"BAYI1"_s : u"X"_s, u"TAHMIN%1"_s.arg(i));
            QVERIFY(a.response.auth.isEmpty());
            braked += a.response.error.contains(u"saniye"_s);
            QTest::qWait(300);
        }
        QVERIFY(braked > 0);
        // The address that failed is braked hardest: even the right password waits there.
        QVERIFY(
            login(stranger, kOwnerPc, u"BAYI1"_s, u"1234"_s).response.error.contains(u"saniye"_s));
        // The owner, at the owner's address, with the right password: in at once.
        QVERIFY(!token(owner, kOwnerPc, u"BAYI1"_s, u"1234"_s).isEmpty());
    }

    void identifiersCannotBeLookedUp()
    {
        // Without a password the answer is the same for a known and an unknown identifier.
        const auto bare = [&](const QString &pc) {
            return send(u"10.6.0.1"_s, request(u"BuyukGetir"_s, {pc})).response.result;
        };
        QCOMPARE(bare(kOwnerPc), bare(u"BOYLE-BIR-BILGISAYAR-YOK"_s));
        // With one, unknown identifiers count against the address that tries them.
        QString error;
        for (int i = 0; i < 40 && error.isEmpty(); ++i)
            error = login(u"10.6.0.2"_s, u"YOK-%1"_s.arg(i), u"A"_s, u"B"_s).response.error;
        QVERIFY2(error.contains(u"saniye"_s), qPrintable(error));
        // Other addresses go on.
        QVERIFY(!token(u"10.6.0.3"_s, kOwnerPc, u"BAYI1"_s, u"1234"_s).isEmpty());
    }

    // Last: the global brake stays on for a while.
    void sprayingMeetsTheGlobalBrake()
    {
        QVERIFY(!token(u"10.7.0.1"_s, kOwnerPc, u"BAYI1"_s, u"1234"_s).isEmpty());
        // Unknown identifiers from many addresses, each address below its own brake.
        for (int n = 0; n < 360; ++n)
            login(u"10.8.%1.%2"_s.arg(n / 10).arg(n % 10 + 1), u"SPREY-%1"_s.arg(n), u"A"_s,
                  u"B"_s);
        const QString error = login(u"10.9.0.1"_s, kOwnerPc, u"BAYI1"_s, u"1234"_s).response.error;
        // From an address new to the account even the right password waits,
        QVERIFY2(error.contains(u"saniye"_s), qPrintable(error));
        // while the owner's own address does not.
        QVERIFY(!token(u"10.7.0.1"_s, kOwnerPc, u"BAYI1"_s, u"1234"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServiceSecurity)
#include "test_service_security.moc"
