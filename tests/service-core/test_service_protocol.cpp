// Bad input of every kind gets an error response and the service keeps serving.

#include "catalogue.h"
#include "serviceprocess.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

using namespace korvan;
using namespace Qt::StringLiterals;

// Runs one shared service with a 65536-byte frame limit for most tests. It also starts a service
// behind a balancer on first use, and gives some tests a service with their own options. Each test
// talks to it over raw TCP sockets or through a wire::Channel.
class TestServiceProtocol : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ServiceProcess> m_svc;

    // Sends raw bytes and reads one response frame; empty on close or time-out.
    // The next whole frame on s as it comes; empty when none came within 5 s.
    static QByteArray nextFrame(QTcpSocket &s, wire::FrameDecoder &d)
    {
        QByteArray payload;
        // The decoder may already hold a whole frame from an earlier read, so it is asked first
        // and the socket is read only when it has none. Bytes past the returned frame stay in d
        // for the next call, which is why the pipelined tests keep one decoder across all their
        // answers.
        while (d.next(&payload) != wire::FrameDecoder::Status::Frame) {
            // The 5-second limit applies to each wait, not to the whole loop, so a slow but steady
            // stream can keep the loop going for longer.
            if (!s.waitForReadyRead(5000))
                return {};
            d.append(s.readAll());
        }
        return payload;
    }

    // Uses a fresh decoder, so any bytes that arrive beyond the first frame are dropped. The
    // result of the write wait is not checked; a send that fails only shows up as an empty answer.
    QByteArray rawExchange(QTcpSocket &s, const QByteArray &bytes)
    {
        s.write(bytes);
        s.waitForBytesWritten(2000);
        wire::FrameDecoder d;
        return nextFrame(s, d);
    }

    // Empty when the payload is not a JSON object or has no text under "error". An answer with no
    // error therefore fails every contains() check below.
    QString errorOf(const QByteArray &payload)
    {
        return QJsonDocument::fromJson(payload).object().value(u"error"_s).toString();
    }

    // A round trip through the client library instead of raw frames, used as the liveness check
    // after each kind of abuse. The non-ASCII argument also checks that the text survives encoding
    // in both directions.
    QString echo()
    {
        wire::Channel ch(m_svc->endpoint());
        ch.open();
        return wire::invoke(ch, *wire::findMethod(u"EchoString"_s), {u"çalışıyor"_s})
            .values.at(0)
            .toString();
    }

    std::unique_ptr<test::ServiceProcess> m_balanced; // behind a balancer on 127.0.0.1

    // The raw form of a call: a JSON object holding the class-qualified method name and an array
    // of parameters, compacted and framed by wire::encodeFrame. The badRequests rows show that the
    // name without the TServerMethods1. prefix is refused.
    static QByteArray echoFrame(const QString &text)
    {
        return wire::encodeFrame(QJsonDocument(QJsonObject{
                                                   {u"method"_s, u"TServerMethods1.EchoString"_s},
                                                   {u"params"_s, QJsonArray{text}},
                                               })
                                     .toJson(QJsonDocument::Compact));
    }

    // Returns the first element of the result array. It is empty when the payload is an error or
    // not JSON, so a refused call never equals the echoed text.
    static QString resultOf(const QByteArray &payload)
    {
        return QJsonDocument::fromJson(payload)
            .object()
            .value(u"result"_s)
            .toArray()
            .at(0)
            .toString();
    }

    // A version 1 text line for a TCP4 connection from source, with a fixed destination and fixed
    // ports, ended by CRLF. Callers send it in the same write as the frame that follows.
    static QByteArray proxyText(const QByteArray &source)
    {
        return "PROXY TCP4 " + source + " 127.0.0.1 40000 9090\r\n";
    }

    // Version 2, TCP over IPv4 from source (four bytes); command 0 is the balancer's own.
    static QByteArray proxyBinary(const QByteArray &source, char command = 1)
    {
        // Starts with a fixed 12-byte signature. The byte appended next carries the version in its
        // high half and the command in its low half.
        QByteArray h("\r\n\r\n\0\r\nQUIT\n", 12);
        h += char(0x20 | command);
        // The family and protocol byte. It is zero for command 0, which carries no addresses.
        h += command ? char(0x11) : char(0x00);
        h += '\0';
        // The address block length: the 4 source bytes plus the 8 bytes appended below make 12.
        // Command 0 sends none.
        h += command ? char(12) : char(0);
        if (command)
            h += source + QByteArray::fromHex("7f0000019c402382");
        return h;
    }

    // A service of the test's own, without data or web host, started with these options.
    static std::unique_ptr<test::ServiceProcess> ownService(const QStringList &options)
    {
        // Starts without seed data and without the web host. Only the given options are passed on
        // to the service's command line.
        auto svc = std::make_unique<test::ServiceProcess>(
            test::ServiceOptions{.seed = false, .web = false, .extraArgs = options});
        QString err;
        // If the service cannot start, no later test means anything, so start failure aborts the
        // whole run with its reason instead of failing a single test.
        if (!svc->start(&err))
            qFatal("%s", qPrintable(err));
        return svc;
    }

    test::ServiceProcess &balanced()
    {
        if (!m_balanced)
            m_balanced =
                ownService({u"--proxy-from"_s, u"127.0.0.1"_s, u"--max-per-address"_s, u"1"_s});
        return *m_balanced;
    }

    // A connection to the service behind the balancer, its first bytes sent with a call.
    QByteArray exchangeBehind(QTcpSocket &s, const QByteArray &header, const QString &text)
    {
        s.connectToHost(u"127.0.0.1"_s, balanced().port());
        if (!s.waitForConnected(2000))
            return {};
        // Header and frame go out in one write, so the service itself has to split them at the end
        // of the header.
        return rawExchange(s, header + echoFrame(text));
    }

private slots:
    void initTestCase()
    {
        // Sets a 65536-byte frame limit, which oversizeFrameIsRefusedAndClosed crosses with a
        // 70000-byte payload.
        m_svc = ownService({u"--frame-limit"_s, u"65536"_s});
        QCOMPARE(echo(), u"çalışıyor"_s);
    }

    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected"); // part of the error text
        // Builds a well-formed request, so the rows that use it differ only in method name and
        // parameters.
        auto req = [](const char *method, QJsonArray params) {
            return QJsonDocument(QJsonObject{{u"method"_s, QString::fromLatin1(method)},
                                             {u"params"_s, params}})
                .toJson(QJsonDocument::Compact);
        };
        QTest::newRow("not json") << QByteArray("merhaba{") << u"Geçersiz JSON"_s;
        QTest::newRow("json array") << QByteArray("[1,2]") << u"JSON nesnesi"_s;
        // Rows up to "params not array" are wrong JSON or the wrong shape. From "unknown method"
        // on, the JSON is well formed, and the method lookup or the argument checks must refuse
        // it.
        QTest::newRow("method not text")
            << QByteArray("{\"method\":12,\"params\":[]}") << u"method"_s;
        QTest::newRow("params not array")
            << QByteArray("{\"method\":\"TServerMethods1.EchoString\",\"params\":{}}")
            << u"params"_s;
        QTest::newRow("unknown method")
            << req("TServerMethods1.YokBoyle", {}) << u"Bilinmeyen yöntem"_s;
        QTest::newRow("no class prefix") << req("EchoString", {u"a"_s}) << u"Bilinmeyen yöntem"_s;
        QTest::newRow("wrong case")
            << req("TServerMethods1.echostring", {u"a"_s}) << u"Bilinmeyen yöntem"_s;
        // EchoString takes one parameter. The expected text includes the number received: 0 here,
        // 2 in the next row.
        QTest::newRow("too few") << req("TServerMethods1.EchoString", {})
                                 << u"1 parametre bekler, 0 geldi"_s;
        QTest::newRow("too many") << req("TServerMethods1.EchoString", {u"a"_s, u"b"_s})
                                  << u"2 geldi"_s;
        QTest::newRow("number for text")
            << req("TServerMethods1.EchoString", {5}) << u"metin bekleniyor"_s;
        QTest::newRow("text for integer")
            << req("TServerMethods1.SepetVer2", {u"12"_s}) << u"tamsayı"_s;
        QTest::newRow("fraction for integer")
            << req("TServerMethods1.SepetVer2", {1.5}) << u"tamsayı"_s;
        // 1e12 has no fractional part, so this row passes only if the size of the value is checked
        // as well.
        QTest::newRow("integer overflow")
            << req("TServerMethods1.SepetVer2", {1e12}) << u"tamsayı"_s;
        QTest::newRow("null for integer")
            << req("TServerMethods1.SepetVer2", {QJsonValue::Null}) << u"tamsayı"_s;
        QTest::newRow("text for double")
            << req("TServerMethods1.CariEkstreVer2", {1, u"dün"_s, 2.0}) << u"sayı bekleniyor"_s;
        // The record's type names a different class; at this parameter only a TSonucBilgisi record
        // is accepted.
        QTest::newRow("record of another class")
            << req("TServerMethods1.StokAraGetir",
                   {u"FREN"_s, QJsonObject{{u"type"_s, u"mobilstokunit.TMobilStok"_s},
                                           {u"fields"_s, QJsonObject{}}}})
            << u"TSonucBilgisi kaydı bekleniyor"_s;
        QTest::newRow("record fields not object")
            << req("TServerMethods1.StokAraGetir",
                   {u"FREN"_s,
                    QJsonObject{{u"type"_s, u"baglantiu.TSonucBilgisi"_s}, {u"fields"_s, 3}}})
            << u"fields"_s;
        QTest::newRow("text for record")
            << req("TServerMethods1.StokAraGetir", {u"FREN"_s, u"x"_s}) << u"kaydı ya da null"_s;
        // The argument is valid here, so the refusal can come only from the call having no auth
        // field at all.
        QTest::newRow("no token") << req("TServerMethods1.SepetVer2", {1})
                                  << u"giriş yapmanız gerekiyor"_s;
        // A token in the auth field that the service never issued; the call must be refused for
        // its session, not for its argument.
        QTest::newRow("forged token")
            << QJsonDocument(QJsonObject{{u"method"_s, u"TServerMethods1.SepetVer2"_s},
                                         {u"params"_s, QJsonArray{1}},
                                         {u"auth"_s, u"1.99999999999.sahte"_s}})
                   .toJson(QJsonDocument::Compact)
            << u"Oturum geçersiz"_s;
    }

    // Every bad request is answered on the same connection, which stays usable.
    void badRequests()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QTcpSocket s;
        s.connectToHost(u"127.0.0.1"_s, m_svc->port());
        QVERIFY(s.waitForConnected(2000));
        // Each row gets its own connection. The second exchange on the same socket, after the
        // error, shows that the service kept the connection open.
        const QString err = errorOf(rawExchange(s, wire::encodeFrame(json)));
        QVERIFY2(err.contains(expected), qPrintable(err));
        const QByteArray good = rawExchange(
            s, wire::encodeFrame(R"({"method":"TServerMethods1.EchoString","params":["tekrar"]})"));
        QCOMPARE(
            QJsonDocument::fromJson(good).object().value(u"result"_s).toArray().at(0).toString(),
            u"tekrar"_s);
    }

    void oversizeFrameIsRefusedAndClosed()
    {
        QTcpSocket s;
        s.connectToHost(u"127.0.0.1"_s, m_svc->port());
        QVERIFY(s.waitForConnected(2000));
        // 70000 payload bytes exceed the 65536 limit set in initTestCase. The error frame is read
        // before the service closes the connection.
        const QString err = errorOf(rawExchange(s, wire::encodeFrame(QByteArray(70000, 'x'))));
        QVERIFY2(err.contains(u"çok büyük"_s), qPrintable(err));
        // The socket may already be unconnected by the time the error has been read, so either
        // state passes.
        QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(3000));

        // A header announcing 4 GiB is refused before anything is read.
        QTcpSocket h;
        h.connectToHost(u"127.0.0.1"_s, m_svc->port());
        QVERIFY(h.waitForConnected(2000));
        // Only a 4-byte length header with all bits set and no body, so the refusal must rest on
        // the announced size alone.
        QVERIFY(
            errorOf(rawExchange(h, QByteArray("\xff\xff\xff\xff", 4))).contains(u"çok büyük"_s));
        // The shared service still answers after both refusals.
        QCOMPARE(echo(), u"çalışıyor"_s);
    }

    void brokenConnectionsDoNotHurt()
    {
        // A truncated frame, then the peer goes away.
        {
            QTcpSocket s;
            s.connectToHost(u"127.0.0.1"_s, m_svc->port());
            QVERIFY(s.waitForConnected(2000));
            // The frame of a 500-byte payload is cut to its first 100 bytes, so the service holds
            // a frame that can never complete when abort() drops the connection.
            s.write(wire::encodeFrame(QByteArray(500, '{')).left(100));
            s.waitForBytesWritten(1000);
            s.abort();
        }
        // Garbage bytes with no sensible header.
        {
            QTcpSocket s;
            s.connectToHost(u"127.0.0.1"_s, m_svc->port());
            QVERIFY(s.waitForConnected(2000));
            // 14 bytes: a 4-byte length announcing a 3-byte payload, those 3 bytes, and 7 more
            // after them. The 100 ms wait lets the service act on the bytes before the reset.
            s.write(QByteArray("\x00\x00\x00\x03\x01\x02\x03GARBAGE", 14));
            s.waitForBytesWritten(1000);
            QTest::qWait(100);
            s.abort();
        }
        // Checks that the process is still running, not only that a new call gets through.
        QVERIFY(m_svc->isRunning());
        QCOMPARE(echo(), u"çalışıyor"_s);
    }

    // The caller a balancer names is the one whose connections are counted (at most one per
    // address here), not the balancer.
    void callerNamedByBalancer_data()
    {
        // first and againFirst name the same source address and other names a different one. With
        // one connection allowed per address, the third connection must be refused while the
        // second is not.
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<QByteArray>("againFirst");
        QTest::newRow("text") << proxyText("203.0.113.7") << proxyText("203.0.113.8")
                              << proxyText("203.0.113.7");
        // The same three callers given as four raw bytes each; the first and third are equal.
        QTest::newRow("binary") << proxyBinary(QByteArray::fromHex("cb007109"))
                                << proxyBinary(QByteArray::fromHex("cb00710a"))
                                << proxyBinary(QByteArray::fromHex("cb007109"));
    }
    void callerNamedByBalancer()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, other);
        QFETCH(QByteArray, againFirst);
        // All three sockets stay open until the test ends, so a and b still count against their
        // addresses when c connects.
        QTcpSocket a, b, c;
        QCOMPARE(resultOf(exchangeBehind(a, first, u"bir"_s)), u"bir"_s);
        QCOMPARE(resultOf(exchangeBehind(b, other, u"iki"_s)), u"iki"_s);
        const QString err = errorOf(exchangeBehind(c, againFirst, u"üç"_s));
        QVERIFY2(err.contains(u"meşgul"_s), qPrintable(err));
        // Further calls on a connection need no header.
        QCOMPARE(resultOf(rawExchange(a, echoFrame(u"dört"_s))), u"dört"_s);
    }

    void badBalancerHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a frame without a header") << echoFrame(u"x"_s);
        QTest::newRow("not a header") << QByteArray("HELLO WORLD\r\n");
        QTest::newRow("unknown protocol") << QByteArray("PROXY TCP5 1.2.3.4 5.6.7.8 1 2\r\n");
        QTest::newRow("address of another family")
            << QByteArray("PROXY TCP4 ::1 127.0.0.1 1 2\r\n");
        QTest::newRow("port out of range")
            << QByteArray("PROXY TCP4 1.2.3.4 127.0.0.1 99999 2\r\n");
        // 200 digits and no CRLF: the service must answer with an error even though the line never
        // ends.
        QTest::newRow("no end of line") << QByteArray("PROXY TCP4 ") + QByteArray(200, '1');
        QByteArray version3 = proxyBinary(QByteArray::fromHex("01020304"));
        // Byte 12 is the version and command byte that proxyBinary writes; 0x31 keeps command 1
        // but changes the version.
        version3[12] = char(0x31);
        QTest::newRow("binary, version 3") << version3;
        QByteArray shortAddresses = proxyBinary(QByteArray::fromHex("01020304"));
        // Byte 15 is the address block length; it now says 4 while 12 address bytes still follow.
        shortAddresses[15] = char(4);
        QTest::newRow("binary, addresses cut short") << shortAddresses;
    }
    void badBalancerHeaders()
    {
        QFETCH(QByteArray, bytes);
        QTcpSocket s;
        s.connectToHost(u"127.0.0.1"_s, balanced().port());
        QVERIFY(s.waitForConnected(2000));
        const QString err = errorOf(rawExchange(s, bytes));
        QVERIFY2(err.contains(u"Geçersiz bağlantı başlığı"_s), qPrintable(err));
        // The balancer's own connection (its health check) still gets through, once the
        // service has seen the previous one go: at a cap of one per address a check made at
        // that very moment is told "busy", and the balancer checks again.
        QString answer;
        // Tries for up to 5 s, with a fresh socket each time and a 50 ms pause after each empty
        // answer.
        for (QDeadlineTimer deadline(5000); answer.isEmpty() && !deadline.hasExpired();) {
            QTcpSocket local;
            // Command 0 with no addresses: the balancer's own connection, which must be answered
            // even though it names no caller.
            answer = resultOf(exchangeBehind(local, proxyBinary({}, 0), u"sağlam"_s));
            if (answer.isEmpty())
                QTest::qWait(50);
        }
        QCOMPARE(answer, u"sağlam"_s);
    }

    void manyCallsOnOneConnection()
    {
        wire::Channel ch(m_svc->endpoint());
        ch.open();
        // Looked up once and reused for all 50 calls on the same open channel.
        const auto *def = wire::findMethod(u"ReverseString"_s);
        for (int i = 0; i < 50; ++i) {
            QString digits = QString::number(i);
            // The expected answer is the whole argument reversed: for i = 12 the argument is abc12
            // and the answer 21cba.
            std::reverse(digits.begin(), digits.end());
            QCOMPARE(wire::invoke(ch, *def, {u"abc%1"_s.arg(i)}).values.at(0).toString(),
                     digits + u"cba"_s);
        }
    }

    // Calls answered on the spot and calls that go to a worker, sent back to back on one
    // connection, are answered in their order.
    void pipelinedCallsInOrder()
    {
        QTcpSocket s;
        s.connectToHost(u"127.0.0.1"_s, m_svc->port());
        QVERIFY(s.waitForConnected(2000));
        // StokAraGetir with no parameters. Its answer is an error about parameters; all the test
        // needs is an answer in that call's slot.
        const QByteArray toWorker = wire::encodeFrame(
            QJsonDocument(QJsonObject{{u"method"_s, u"TServerMethods1.StokAraGetir"_s},
                                      {u"params"_s, QJsonArray{}}})
                .toJson(QJsonDocument::Compact));
        // Every fifth call, i = 4, 9, …, 59, is the worker call: 12 of the 61.
        constexpr int kCalls = 61;
        QByteArray all;
        for (int i = 0; i < kCalls; ++i)
            all += i % 5 == 4 ? toWorker : echoFrame(u"ç%1"_s.arg(i));
        // All 61 frames go out in one write before any answer is read, so the service sees them
        // back to back.
        s.write(all);
        // One decoder for all the answers: several may arrive in one read, and a fresh decoder
        // would lose the extra ones.
        wire::FrameDecoder d;
        for (int i = 0; i < kCalls; ++i) {
            const QByteArray payload = nextFrame(s, d);
            QVERIFY2(!payload.isEmpty(), qPrintable(u"answer %1"_s.arg(i)));
            if (i % 5 == 4)
                QVERIFY2(errorOf(payload).contains(u"parametre"_s), payload.constData());
            else
                QCOMPARE(resultOf(payload), u"ç%1"_s.arg(i));
        }
    }

    // A caller that sends many large calls at once and reads late gets every answer whole and
    // in order: what the kernel cannot take waits in the service, which reads the caller's next
    // calls only once it is sent. Meanwhile another caller on the same event loop is answered.
    void answersWaitForASlowReader()
    {
        // One event loop, so the slow reader and the second caller share it. The 65536 frame limit
        // admits each call of about 60000 characters.
        const auto own = ownService({u"--loops"_s, u"1"_s, u"--frame-limit"_s, u"65536"_s});
        test::ServiceProcess &svc = *own;
        QTcpSocket s;
        // A small receive buffer fills quickly, so the service is left holding answers it cannot
        // yet send.
        s.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        s.connectToHost(u"127.0.0.1"_s, svc.port());
        QVERIFY(s.waitForConnected(2000));
        constexpr int kCalls = 64;
        const QString big(60000, u'x');
        QByteArray all;
        for (int i = 0; i < kCalls; ++i)
            all += echoFrame(u"%1:"_s.arg(i) + big);
        s.write(all);
        s.flush();
        // Nothing is read for half a second, so the service's sends back up before the other
        // caller connects.
        QThread::msleep(500);
        QTcpSocket other;
        other.connectToHost(u"127.0.0.1"_s, svc.port());
        QVERIFY(other.waitForConnected(2000));
        // Answered while s still has its answers unread.
        QCOMPARE(resultOf(rawExchange(other, echoFrame(u"yanında"_s))), u"yanında"_s);
        wire::FrameDecoder d;
        for (int i = 0; i < kCalls; ++i) {
            const QByteArray payload = nextFrame(s, d);
            QVERIFY2(!payload.isEmpty(), qPrintable(u"answer %1"_s.arg(i)));
            // Each answer must carry its own index prefix and the full text, so a cut or reordered
            // answer fails.
            QCOMPARE(resultOf(payload), u"%1:"_s.arg(i) + big);
        }
    }

    // At the per-address cap the connection idle the longest gives way, whichever event loop
    // holds it.
    void perAddressCapOverLoops()
    {
        const auto own = ownService({u"--loops"_s, u"4"_s, u"--max-per-address"_s, u"3"_s});
        test::ServiceProcess &svc = *own;
        QTcpSocket c[4];
        // Connects socket i on first use, or after it has been closed, then makes one echo call on
        // it.
        const auto call = [&](int i) {
            if (c[i].state() != QAbstractSocket::ConnectedState) {
                c[i].connectToHost(u"127.0.0.1"_s, svc.port());
                if (!c[i].waitForConnected(2000))
                    return QString();
            }
            return resultOf(rawExchange(c[i], echoFrame(u"k%1"_s.arg(i))));
        };
        // c[0] to c[2] reach the cap, with c[0] used first.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(call(i), u"k%1"_s.arg(i));
        QTest::qWait(1200); // only a connection idle for a while gives way
        // c[1] and c[2] are used again, which leaves c[0] as the connection idle longest when c[3]
        // connects.
        QCOMPARE(call(1), u"k1"_s);
        QCOMPARE(call(2), u"k2"_s);
        QCOMPARE(call(3), u"k3"_s);
        // c[0] is the connection closed to make room.
        QVERIFY(c[0].state() == QAbstractSocket::UnconnectedState ||
                c[0].waitForDisconnected(3000));
        // The three remaining connections, c[3] included, all still answer.
        for (int i = 1; i < 4; ++i)
            QCOMPARE(call(i), u"k%1"_s.arg(i));
    }

    void concurrentCallers()
    {
        // 32 callers numbered 0 to 31 by iota, each run on a QtConcurrent pool thread.
        QList<int> callers(32);
        std::iota(callers.begin(), callers.end(), 0);
        // The endpoint is copied into the lambda, so the pool threads never touch m_svc.
        const wire::Endpoint e = m_svc->endpoint();
        const QList<bool> ok = QtConcurrent::blockingMapped(callers, [e](int i) {
            for (int n = 0; n < 20; ++n) {
                // A new channel for every call: 32 × 20 = 640 connections, opened as fast as the
                // threads can go.
                wire::Channel ch(e);
                ch.open();
                const auto r = wire::invoke(ch, *wire::findMethod(u"EchoString"_s),
                                            {u"c%1-%2"_s.arg(i).arg(n)});
                // Each argument names its caller and round, so an answer delivered to the wrong
                // caller fails the check.
                if (r.values.at(0).toString() != u"c%1-%2"_s.arg(i).arg(n))
                    return false;
            }
            return true;
        });
        // blockingMapped returns one bool per caller, and any false fails the test.
        QVERIFY(!ok.contains(false));
    }
};

QTEST_GUILESS_MAIN(TestServiceProtocol)
#include "test_service_protocol.moc"
