// korvan-call against a real seeded service: login, tables, streams, and the
// messages and exit codes of each kind of failure.

#include "catalogue.h"
#include "serviceprocess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

// The outcome of one korvan-call process. exitCode stays -1 when the process timed out or did not
// end normally.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The --login value: computer, user and password, separated by colons.
const QString kLogin = u"DEMO-BAYI-01:bayi1:1234"_s;

} // namespace

class TestCall : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ServiceProcess> m_svc;

    // KORVAN_CALL_BIN overrides the binary. Otherwise QProcess looks up korvan-call on PATH.
    static QString callBinary()
    {
        const QString env = qEnvironmentVariable("KORVAN_CALL_BIN");
        return env.isEmpty() ? u"korvan-call"_s : env;
    }

    // Prepends the service's port unless withPort is false, which tests with their own --port use.
    // After 60 seconds the process is killed, and an empty Run with exit code -1 is returned.
    Run call(const QStringList &args, bool withPort = true)
    {
        QProcess p;
        QStringList all;
        if (withPort)
            all << u"--port"_s << QString::number(m_svc->port());
        all += args;
        p.start(callBinary(), all);
        Run r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        // A crash counts as -1, so it can never match an expected exit code.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void initTestCase()
    {
        // The service holds 400 items and has no web part.
        m_svc = std::make_unique<test::ServiceProcess>(
            test::ServiceOptions{.items = 400, .web = false});
        QString err;
        QVERIFY2(m_svc->start(&err), qPrintable(err));
    }

    // The command of the README: rows of the search as aligned columns.
    void searchAsTable()
    {
        // Options may also follow the arguments.
        const Run t = call(
            {u"--login"_s, kLogin, u"StokAraGetir"_s, u"\"FREN\""_s, u"@session"_s, u"--table"_s});
        QCOMPARE(t.exitCode, 0);
        const QStringList lines = t.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 4, qPrintable(t.out));
        QVERIFY2(lines[0].startsWith(u"result: "_s) && lines[0].endsWith(u" rows"_s),
                 qPrintable(lines[0]));
        // The first line reads "result: N rows". Section 1 is N, so with 12 rows the output has 12
        // + 3 = 15 non-empty lines.
        const int rows = lines[0].section(u' ', 1, 1).toInt();
        QVERIFY(rows > 0);
        QCOMPARE(lines.size(), rows + 3); // title, header, rule, rows
        QVERIFY(lines[1].contains(u"STOK"_s));
        QVERIFY(lines[2].startsWith(u"-"_s));
        // The rule under the header marks the columns: every row keeps its
        // cells inside them, with the two-blank gaps at the same places.
        const QString rule = lines[2];
        // The blanks in the dashed rule mark the column gaps. Every line must hold a blank at each
        // gap, or end before it.
        QList<int> gaps;
        for (int i = 0; i < rule.size(); ++i)
            if (rule[i] == u' ')
                gaps << i;
        QVERIFY(!gaps.isEmpty());
        for (int i = 1; i < lines.size(); ++i) {
            QVERIFY2(lines[i].size() <= rule.size(), qPrintable(lines[i]));
            for (int g : std::as_const(gaps))
                QVERIFY2(g >= lines[i].size() || lines[i][g] == u' ', qPrintable(lines[i]));
        }
        bool found = false;
        // At least one data row must match the search text, compared without regard to case.
        for (int i = 3; i < lines.size(); ++i)
            found = found || lines[i].contains(u"FREN"_s, Qt::CaseInsensitive);
        QVERIFY2(found, qPrintable(t.out));
    }

    void searchAsJson()
    {
        const Run r = call({u"--login"_s, kLogin, u"StokAraGetir"_s, u"\"FREN\""_s, u"@session"_s});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        // The JSON answer holds the result as an array whose first element is a table with columns
        // and rows.
        const QJsonObject table = o.value(u"result"_s).toArray().at(0).toObject();
        QVERIFY(table.value(u"columns"_s).isArray());
        QVERIFY(!table.value(u"rows"_s).toArray().isEmpty());
    }

    void failures_data()
    {
        // Per the rows, exit code 2 marks errors caught before any call is made, and exit code 1
        // marks errors from the service or the login.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        QTest::newRow("too few arguments") << QStringList{u"StokAraGetir"_s, u"\"FREN\""_s} << 2
                                           << u"StokAraGetir takes 2 arguments, 1 given"_s;
        QTest::newRow("too many arguments") << QStringList{u"EchoString"_s, u"\"a\""_s, u"\"b\""_s}
                                            << 2 << u"EchoString takes 1 argument, 2 given"_s;
        QTest::newRow("unknown option") << QStringList{u"EchoString"_s, u"\"a\""_s, u"--tabel"_s}
                                        << 2 << u"unknown option --tabel"_s;
        QTest::newRow("unknown method")
            << QStringList{u"StokBul"_s} << 2 << u"unknown method \"StokBul\""_s;
        QTest::newRow("string without quotes")
            << QStringList{u"EchoString"_s, u"FREN"_s} << 2 << u"write strings in double quotes"_s;
        QTest::newRow("session without login")
            << QStringList{u"StokAraGetir"_s, u"\"FREN\""_s, u"@session"_s} << 2
            << u"@session needs --login"_s;
        QTest::newRow("out for a table")
            << QStringList{u"--out"_s, u"x.bin"_s, u"EchoString"_s, u"\"a\""_s} << 2
            << u"--out is for methods that return a stream"_s;
        // null in place of the session sends the call without a login, and the service's own
        // message is passed through.
        QTest::newRow("error response")
            << QStringList{u"StokAraGetir"_s, u"\"FREN\""_s, u"null"_s} << 1
            << u"error from the service: Bu işlem için giriş yapmanız gerekiyor"_s;
        QTest::newRow("kind refused by the service")
            << QStringList{u"SepetVer"_s, u"\"12\""_s} << 1 << u"error from the service:"_s;
        QTest::newRow("wrong password")
            << QStringList{u"--login"_s, u"DEMO-BAYI-01:bayi1:yanlis"_s, u"EchoString"_s,
                           u"\"a\""_s}
            << 1 << u"login refused: user name or password does not match"_s;
        QTest::newRow("unknown computer")
            << QStringList{u"--login"_s, u"NO-SUCH-PC:bayi1:1234"_s, u"EchoString"_s, u"\"a\""_s}
            << 1 << u"login refused: no account is bound"_s;
        QTest::newRow("inactive account")
            << QStringList{u"--login"_s, u"DEMO-PASIF-01:pasif1:1234"_s, u"EchoString"_s,
                           u"\"a\""_s}
            << 1 << u"login refused: the account is not active"_s;
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run r = call(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A failure writes nothing to standard output.
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    }

    void refusedConnection()
    {
        // The test expects no listener on this port, so the connection is refused.
        const quint16 closed = test::ServiceProcess::freePort();
        const Run r =
            call({u"--port"_s, QString::number(closed), u"EchoString"_s, u"\"a\""_s}, false);
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains(u"cannot connect to 127.0.0.1:%1"_s.arg(closed)),
                 qPrintable(r.err));
    }

    // A port that takes the frame and closes without a word, as a TLS port does with a plain
    // caller: the message suggests TLS.
    void closedWithoutAnswer()
    {
        // Binds to port 0 on loopback so the kernel picks a free port. getsockname then reads that
        // port back into a.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        QCOMPARE(::listen(listener, 4), 0);
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len), 0);
        // Accepts one connection, reads once up to 256 bytes, and closes without answering.
        std::thread closer([listener] {
            const int c = ::accept(listener, nullptr, nullptr);
            char buf[256];
            if (c >= 0) {
                [[maybe_unused]] const auto n = ::read(c, buf, sizeof buf);
                ::close(c);
            }
        });
        const Run r = call(
            {u"--port"_s, QString::number(ntohs(a.sin_port)), u"EchoString"_s, u"\"a\""_s}, false);
        // The thread is joined before the listener is closed, so accept never runs on a closed
        // descriptor.
        closer.join();
        ::close(listener);
        // Exit code 3 marks connection problems. The message must point to the --ca option.
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains(u"connection failed"_s) && r.err.contains(u"--ca FILE"_s),
                 qPrintable(r.err));
    }

    void turkishText()
    {
        // Turkish letters must survive the argument parsing, the wire and the output unchanged.
        const Run r = call({u"--table"_s, u"EchoString"_s, u"\"Şişli Çağrı Ödül\""_s});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.trimmed(), u"result: \"Şişli Çağrı Ödül\""_s);
    }

    // A stream saved with --out: the file holds exactly the announced bytes.
    void streamToFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"banner.bin"_s);
        const Run r = call({u"--login"_s, kLogin, u"--out"_s, file, u"BannerResimVer"_s});
        QCOMPARE(r.exitCode, 0);
        // The output ends with the write report and a trailing newline. section(0, -3) drops the
        // last two sections, the report and the empty end, which leaves only the JSON.
        const QJsonObject o =
            QJsonDocument::fromJson(r.out.section(u'\n', 0, -3).toUtf8()).object();
        // The first result value is the announced size, and the stream field must repeat it.
        const qint64 announced = qint64(o.value(u"result"_s).toArray().at(0).toDouble());
        QVERIFY(announced > 0);
        QCOMPARE(qint64(o.value(u"stream"_s).toDouble()), announced);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), announced);
        QVERIFY2(r.out.contains(
                     u"%1: %2 bytes written, announced %2 (matches)"_s.arg(file).arg(announced)),
                 qPrintable(r.out));

        // The same bytes as a direct call on the wire.
        test::TestSession s =
            test::TestSession::login(m_svc->endpoint(), u"DEMO-BAYI-01"_s, u"bayi1"_s, u"1234"_s);
        // Makes the same call on a fresh channel with the session's token and computer, then reads
        // the announced stream. The file was opened but not yet read, so readAll returns its whole
        // content.
        wire::Channel ch(m_svc->endpoint());
        ch.open();
        const auto outcome = wire::invoke(ch, *wire::findMethod(u"BannerResimVer"_s), {}, s.token,
                                          std::nullopt, s.computer);
        QCOMPARE(wire::readAnnouncedStream(ch, outcome.stream), f.readAll());
    }
};

QTEST_MAIN(TestCall)
#include "test_call.moc"
