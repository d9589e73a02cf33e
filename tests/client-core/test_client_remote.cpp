// The connection and the proxy: opening with retries, clones, the typed
// operations against the catalogue, results of every kind, errors, streams and
// the session token. Mechanics only; the seeded demo data is test_client_session's.

#include "frame.h"
#include "remote/baglanti.h"
#include "remote/dataset.h"
#include "remote/proxy.h"
#include "remote/tabloyukle.h"
#include "serviceprocess.h"
#include "session/utils.h"

#include <QApplication>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;
using namespace korvan::client;
namespace wire = korvan::wire;

namespace {

// A stand-in service on its own thread: answers each request frame with what
// the script returns (a response, raw bytes to send after it, and whether to
// close the connection right after).
class FakeService : public QThread
{
public:
    // One scripted reply. The response goes out as a frame, and raw is appended in the same write,
    // so raw bytes follow the frame with nothing in between. With close set, the service
    // disconnects once those bytes are flushed.
    struct Answer
    {
        wire::Response response;
        QByteArray raw;
        bool close = false;
    };
    using Script = std::function<Answer(const wire::Request &)>;

    // Blocks on m_ready until run() has a listening port, so port() and endpoint() are valid as
    // soon as construction returns.
    explicit FakeService(Script script) : m_script(std::move(script))
    {
        start();
        m_ready.acquire();
    }
    // Sets m_stop and joins the thread. run() and serve() check m_stop between waits of at most 50
    // ms, so the join ends soon after unless a write wait is still running.
    ~FakeService() override
    {
        m_stop = true;
        wait();
    }
    quint16 port() const { return m_port; }
    // Only the port and a 3000 ms read timeout are set; every other field keeps its wire::Endpoint
    // default.
    wire::Endpoint endpoint() const
    {
        wire::Endpoint e;
        e.port = m_port;
        e.readTimeoutMs = 3000;
        return e;
    }
    // Returns a copy taken under the mutex, because serve() appends on the service thread while
    // the test thread reads.
    QList<wire::Request> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

protected:
    // The server is created inside run(), so its sockets belong to this thread, which has no event
    // loop; everything below uses blocking waits. It listens on localhost on a port the system
    // picks. Connections are served one at a time: a second client waits in the pending queue
    // until serve() returns.
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        while (!m_stop) {
            if (!server.waitForNewConnection(50))
                continue;
            // The socket is deleted when serve() returns, whether the client left, the script
            // asked to close, or the request could not be parsed.
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            serve(*s);
        }
    }

private:
    void serve(QTcpSocket &s)
    {
        wire::FrameDecoder decoder;
        while (!m_stop && s.state() == QAbstractSocket::ConnectedState) {
            QByteArray payload;
            // Any status other than Frame means no complete frame is buffered yet, so more bytes
            // are read first.
            if (decoder.next(&payload) != wire::FrameDecoder::Status::Frame) {
                // Waits only when nothing is buffered, and for at most 50 ms, so the loop
                // re-checks m_stop and the socket state regularly.
                if (s.bytesAvailable() == 0 && !s.waitForReadyRead(50))
                    continue;
                decoder.append(s.readAll());
                continue;
            }
            QString error;
            const auto request = wire::Request::fromJson(payload, &error);
            // A payload that does not parse as a request ends the conversation without an answer.
            if (!request)
                return;
            {
                // Recorded before the script runs, so requests() also lists a request whose answer
                // closes the connection.
                QMutexLocker lock(&m_mutex);
                m_requests << *request;
            }
            const Answer a = m_script(*request);
            s.write(wire::encodeFrame(a.response.toJson()) + a.raw);
            // Blocking flush, needed because this thread has no event loop to drive writes. The
            // loop ends when the buffer is empty or a one-second wait fails.
            while (s.bytesToWrite() > 0 && s.waitForBytesWritten(1000)) {
            }
            // Closing right after the raw bytes lets a test deliver fewer stream bytes than
            // announced and then end the connection. The wait lets the disconnect finish before
            // the socket is destroyed.
            if (a.close) {
                s.disconnectFromHost();
                if (s.state() != QAbstractSocket::UnconnectedState)
                    s.waitForDisconnected(1000);
                return;
            }
        }
    }

    Script m_script;
    // Released once by run() after the port is known; the constructor acquires it.
    QSemaphore m_ready;
    std::atomic<bool> m_stop{false};
    // Written on the service thread and read on the test thread.
    std::atomic<quint16> m_port{0};
    mutable QMutex m_mutex;
    QList<wire::Request> m_requests;
};

// Builds a deterministic buffer where byte i is i*7+3 as a char; for example, bytes 0, 1, 2 are 3,
// 10, 17. A truncated or shifted stream therefore compares unequal to the full one.
QByteArray pattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

} // namespace

// Runs one real service without seed data or web side. Messages go to m_messages instead of a
// dialog.
class TestClientRemote : public QObject
{
    Q_OBJECT

    korvan::test::ServiceProcess m_service{{.seed = false, .web = false}};
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        // The hook replaces the dialog: it records the text and answers mrOk, so a test can check
        // which messages appeared without any UI.
        setMesajKancasi([this](const MesajIstegi &m) {
            m_messages << m.metin;
            return int(mrOk);
        });
    }

    // Runs before every test function and every data row, so each row sees only its own messages.
    void init() { m_messages.clear(); }

    void baglantiAcGivesUpAfterElevenAttempts_data()
    {
        QTest::addColumn<int>("flag");
        QTest::newRow("without the message") << 0;
        QTest::newRow("with the message") << 1;
    }

    void baglantiAcGivesUpAfterElevenAttempts()
    {
        QFETCH(int, flag);
        wire::Endpoint closed = m_service.endpoint();
        // A port with no listener, so every connect attempt fails.
        closed.port = korvan::test::ServiceProcess::freePort();
        Baglanti conn(closed);
        QList<int> pauses;
        // The recorder replaces the real sleep, so the test runs instantly and still sees each
        // pause length.
        conn.setRetryPause([&](int ms) { pauses << ms; });
        QVERIFY(!BaglantiAc(conn, flag));
        QVERIFY(!conn.isOpen());
        // A pause after every failed attempt, the last one included.
        QCOMPARE(pauses, QList<int>(11, 500));
        if (flag == 1)
            QCOMPARE(m_messages, QStringList{u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s});
        else
            QVERIFY(m_messages.isEmpty());
    }

    void baglantiAcOpensAtOnceWhenTheServiceIsUp()
    {
        Baglanti conn(m_service.endpoint());
        int pauses = 0;
        conn.setRetryPause([&](int) { ++pauses; });
        QVERIFY(BaglantiAc(conn, 1));
        QVERIFY(conn.isOpen());
        // Opening again closes the earlier channel first.
        QVERIFY(BaglantiAc(conn, 1));
        TServerMethods1Client proxy(conn);
        QCOMPARE(proxy.EchoString(u"merhaba"_s), u"merhaba"_s);
        conn.close();
        QVERIFY(!conn.isOpen());
        // Zero pauses means the first attempt succeeded.
        QCOMPARE(pauses, 0);
        QVERIFY(m_messages.isEmpty());
    }

    void cloneKeepsParametersAndSharesTheSession()
    {
        wire::Endpoint e = m_service.endpoint();
        e.tls = false;
        Baglanti bagc(e);
        bagc.setRetryPauseMs(7);
        bagc.setToken(u"t1"_s);
        QVERIFY(BaglantiAc(bagc, 0));
        // A clone copies host, port, pause and token but not the open state. The token lives in a
        // session shared with the original, so setting it on either side is seen by both.
        Baglanti clone = bagc.clone();
        QVERIFY(!clone.isOpen());
        QCOMPARE(clone.hostName(), bagc.hostName());
        QCOMPARE(clone.port(), bagc.port());
        QCOMPARE(clone.retryPauseMs(), 7);
        QCOMPARE(clone.token(), u"t1"_s);
        clone.setToken(u"t2"_s); // a login on a worker's clone
        QCOMPARE(bagc.token(), u"t2"_s);
        Baglanti other(e); // an unrelated connection has a session of its own
        QVERIFY(other.token().isEmpty());
    }

    void operationsMatchTheCatalogue()
    {
        // Compares the two lists entry by entry at the same index, so the proxy's signatures must
        // keep the catalogue's order.
        const auto sigs = TServerMethods1Client::signatures();
        const auto &cat = wire::catalogue();
        QCOMPARE(sigs.size(), cat.size());
        for (int i = 0; i < cat.size(); ++i) {
            const auto &s = sigs[i];
            const wire::MethodDef &d = cat[i];
            QCOMPARE(s.method, d.name);
            QCOMPARE(s.params.size(), d.params.size());
            for (int p = 0; p < d.params.size(); ++p) {
                const QString where = d.name + u'.' + d.params[p].name;
                QVERIFY2(s.params[p].kind == d.params[p].kind, qPrintable(where));
                QVERIFY2(s.params[p].out == d.params[p].out, qPrintable(where));
                QVERIFY2(s.params[p].recordClass == d.params[p].recordClass, qPrintable(where));
            }
            // The proxy reports both Reader and DataPacket results as Reader. Every other result
            // kind must match exactly.
            const bool table = d.result == wire::Kind::Reader || d.result == wire::Kind::DataPacket;
            QVERIFY2(table ? s.result == wire::Kind::Reader : s.result == d.result,
                     qPrintable(d.name));
            QVERIFY2(s.resultClass == d.resultClass, qPrintable(d.name));
        }
    }

    void typedCallsAgainstTheService()
    {
        Baglanti conn(m_service.endpoint());
        QVERIFY(BaglantiAc(conn, 0));
        TServerMethods1Client proxy(conn);
        // A reversal with non-ASCII letters, then an empty string that must come back empty. The
        // call with nullptr must complete without throwing.
        QCOMPARE(proxy.ReverseString(u"Çalışkan"_s), u"nakşılaÇ"_s);
        QCOMPARE(proxy.EchoString(QString()), QString());
        proxy.DSServerModuleCreate(nullptr);
        // Calls by name carry the same values.
        const auto r = proxy.invoke(u"TServerMethods1.EchoString"_s, {u"ğüşiöç"_s});
        QCOMPARE(r.values, QJsonArray{u"ğüşiöç"_s});
    }

    void remoteErrorCarriesTheServiceText()
    {
        Baglanti conn(m_service.endpoint());
        QVERIFY(BaglantiAc(conn, 0));
        TServerMethods1Client proxy(conn);
        try {
            // Without a login the service refuses. The RemoteError holds its text verbatim, and
            // the empty m_messages shows that no message was shown.
            proxy.TeslimVer(); // needs a session
            QFAIL("no error");
        } catch (const RemoteError &e) {
            QCOMPARE(e.message(), u"Bu işlem için giriş yapmanız gerekiyor"_s);
        }
        // The connection stays usable after an error answer.
        QCOMPARE(proxy.EchoString(u"hâlâ"_s), u"hâlâ"_s);
        QVERIFY(m_messages.isEmpty());
    }

    void brokenConnectionIsATransportError()
    {
        Baglanti conn(m_service.endpoint());
        // A connection that was never opened fails as a transport error, and so does one whose
        // service has been killed. After a restart the same Baglanti can be opened again.
        QVERIFY_THROWS_EXCEPTION(TransportError, TServerMethods1Client(conn).EchoString(u"x"_s));
        QVERIFY(BaglantiAc(conn, 0));
        QVERIFY(m_service.kill());
        QVERIFY_THROWS_EXCEPTION(TransportError, TServerMethods1Client(conn).EchoString(u"x"_s));
        QString error;
        QVERIFY2(m_service.restart(&error), qPrintable(error));
        QVERIFY(BaglantiAc(conn, 0));
        QCOMPARE(TServerMethods1Client(conn).EchoString(u"yeniden"_s), u"yeniden"_s);
    }

    void loginSendsThePairAndKeepsTheToken()
    {
        wire::TSonucBilgisi account;
        account.SetVarmi(true);
        account.SetADI(u"BAYI1"_s);
        account.SetCARINO(120);
        // Answers BuyukGetir with the account record plus an auth token, and echoes the first
        // parameter for any other method.
        FakeService fake([&](const wire::Request &r) {
            FakeService::Answer a;
            if (r.method == u"TServerMethods1.BuyukGetir"_s) {
                a.response.result = {account.toJson()};
                a.response.auth = u"tok-1"_s;
            } else {
                a.response.result = {r.params.at(0)};
            }
            return a;
        });
        Baglanti bagc(fake.endpoint());
        // The login pair rides on the first request. The token from the answer is kept, and after
        // close the clone sends that token instead of the pair.
        bagc.setLogin(u"BAYI1"_s, u"1234"_s);
        QVERIFY(BaglantiAc(bagc, 0));
        const auto reply = TServerMethods1Client(bagc).BuyukGetir(u"DEMO-BAYI-01"_s);
        QVERIFY(reply.has_value());
        QCOMPARE(*reply, account);
        QCOMPARE(bagc.token(), u"tok-1"_s);
        bagc.close();

        Baglanti clone = bagc.clone();
        QVERIFY(BaglantiAc(clone, 0));
        QCOMPARE(TServerMethods1Client(clone).EchoString(u"a"_s), u"a"_s);

        const auto requests = fake.requests();
        QCOMPARE(requests.size(), 2);
        // The first request carries the login and no auth; the second carries the token and no
        // login.
        QVERIFY(requests[0].login.has_value());
        QCOMPARE(requests[0].login->user, u"BAYI1"_s);
        QCOMPARE(requests[0].login->password, u"1234"_s);
        QVERIFY(requests[0].auth.isEmpty());
        QCOMPARE(requests[0].params, QJsonArray{u"DEMO-BAYI-01"_s});
        QVERIFY(!requests[1].login.has_value());
        QCOMPARE(requests[1].auth, u"tok-1"_s);
    }

    void recordsTravelAsCopiesOrNull()
    {
        // Returns null for SiparisAytintisiDip and the same two-row table for every other method.
        FakeService fake([](const wire::Request &r) {
            FakeService::Answer a;
            if (r.method.endsWith(u".SiparisAytintisiDip"_s))
                a.response.result = {QJsonValue::Null};
            else
                a.response.result = {wire::Table{
                    {{u"STOKNO"_s, wire::ColumnType::Int32},
                     {u"FIYAT"_s, wire::ColumnType::Double}},
                    {{5, 1234.5},
                     {6, 7.0}}}.toJson()};
            return a;
        });
        Baglanti conn(fake.endpoint());
        QVERIFY(BaglantiAc(conn, 0));
        TServerMethods1Client proxy(conn);
        wire::TSonucBilgisi live;
        live.SetCARINO(120);
        live.SetADI(u"BAYI1"_s);
        const wire::TSonucBilgisi before = live;
        // The call is given a changed copy (CARINO 121), while live keeps 120 and must stay equal
        // to before.
        wire::TSonucBilgisi copy = live;
        copy.SetCARINO(121);
        const wire::Table t = proxy.StokAraGetir(u"fren"_s, copy);
        QCOMPARE(t.rowCount(), 2);
        QCOMPARE(t.value(1, u"STOKNO"_s).toInt(), 6);
        DataSet stok;
        // TabloyuYukle returns the number of rows loaded. The double 1234.5 is displayed with dot
        // grouping and two comma decimals, as 1.234,50, and the int is displayed as plain 5.
        QCOMPARE(TabloyuYukle(stok, t), 2);
        QCOMPARE(stok.displayText(0, u"FIYAT"), u"1.234,50"_s);
        QCOMPARE(stok.displayText(0, u"STOKNO"), u"5"_s);
        // An absent record is sent as JSON null (see requests[1]).
        proxy.StokAraGetir(u"balata"_s, std::nullopt);
        QCOMPARE(live, before);
        // A null result becomes an empty optional.
        QVERIFY(!proxy.SiparisAytintisiDip(120, 7).has_value());

        const auto requests = fake.requests();
        QCOMPARE(requests.size(), 3);
        // A record travels as an object with a type name and fields. The copy's value 121 is what
        // was sent.
        const QJsonObject sent = requests[0].params.at(1).toObject();
        QCOMPARE(sent.value(u"type"_s).toString(), u"baglantiu.TSonucBilgisi"_s);
        QCOMPARE(sent.value(u"fields"_s).toObject().value(u"FCARINO"_s).toInt(), 121);
        QVERIFY(requests[1].params.at(1).isNull());
        // Plain integer arguments go in call order.
        QCOMPARE(requests[2].params, (QJsonArray{120, 7}));
    }

    void malformedAnswerIsATransportError()
    {
        FakeService fake([](const wire::Request &) {
            FakeService::Answer a;
            // A result whose columns value is a string, not a table. The proxy must reject it as a
            // transport error rather than a remote one.
            a.response.result = {QJsonObject{{u"columns"_s, u"bozuk"_s}}};
            return a;
        });
        Baglanti conn(fake.endpoint());
        QVERIFY(BaglantiAc(conn, 0));
        QVERIFY_THROWS_EXCEPTION(TransportError, TServerMethods1Client(conn).TeslimVer());
    }

    void streamsAcceptedOnlyAtTheAnnouncedSize_data()
    {
        // A stream is accepted only when the announced size, the header count and the bytes
        // delivered all agree. Zero announced means no stream and no progress.
        QTest::addColumn<int>("announced"); // the size output
        QTest::addColumn<int>("header");    // the frame's stream count
        QTest::addColumn<int>("sent");      // bytes actually sent, then the connection closes
        QTest::addColumn<bool>("accepted");
        QTest::newRow("2048 announced, 2048 delivered") << 2048 << 2048 << 2048 << true;
        QTest::newRow("odd size") << 1500 << 1500 << 1500 << true;
        QTest::newRow("2048 announced, 1500 delivered") << 2048 << 2048 << 1500 << false;
        QTest::newRow("2048 announced, a 1500-byte stream") << 2048 << 1500 << 1500 << false;
        QTest::newRow("1500 announced, 2048 delivered") << 1500 << 2048 << 2048 << false;
        QTest::newRow("nothing announced") << 0 << 0 << 0 << false;
    }

    void streamsAcceptedOnlyAtTheAnnouncedSize()
    {
        QFETCH(int, announced);
        QFETCH(int, header);
        QFETCH(int, sent);
        QFETCH(bool, accepted);
        const QByteArray bytes = pattern(sent);
        FakeService fake([&](const wire::Request &) {
            FakeService::Answer a;
            // The result holds the size output and a null, the frame announces header stream
            // bytes, and the connection closes after sent bytes.
            a.response.result = {announced, QJsonValue::Null};
            a.response.stream = header;
            a.raw = bytes;
            a.close = true;
            return a;
        });
        Baglanti conn(fake.endpoint());
        QVERIFY(BaglantiAc(conn, 0));
        TServerMethods1Client proxy(conn);
        QList<qint64> progress;
        proxy.setProgress([&](qint64 got, qint64 total) {
            QCOMPARE(total, qint64(announced));
            progress << got;
        });
        qint64 size = -1;
        const QByteArray got = proxy.BannerResimVer(size);
        // The size output keeps the announced value even when the bytes are rejected.
        QCOMPARE(size, qint64(announced));
        QCOMPARE(got, accepted ? bytes : QByteArray());
        if (announced > 0) {
            // Read in 1024-byte chunks, progress as they arrive.
            QVERIFY(!progress.isEmpty());
            // For example, sent 1500 reports 1024 and then 1500, and sent 2048 reports 1024 and
            // then 2048. total is always the announced size.
            QCOMPARE(progress.first(), qint64(qMin(1024, sent)));
            QCOMPARE(progress.last(), qint64(sent));
        } else {
            QVERIFY(progress.isEmpty());
        }
        // A rejected stream shows no message either.
        QVERIFY(m_messages.isEmpty());
    }

    void outputsBeforeLaterInputs()
    {
        FakeService fake([](const wire::Request &) {
            FakeService::Answer a;
            // Outputs come first in the result (size 4, then the name), followed by a null, and 4
            // stream bytes follow the frame.
            a.response.result = {4, u"fiyat listesi.pdf"_s, QJsonValue::Null};
            a.response.stream = 4;
            a.raw = "%PDF";
            return a;
        });
        Baglanti conn(fake.endpoint());
        QVERIFY(BaglantiAc(conn, 0));
        qint64 size = 0;
        QString name;
        const QByteArray doc = TServerMethods1Client(conn).BelgeIndir2(9, size, name, std::nullopt);
        QCOMPARE(doc, QByteArray("%PDF"));
        QCOMPARE(size, 4);
        QCOMPARE(name, u"fiyat listesi.pdf"_s);
        // Only input arguments are sent, 9 and a null for the absent record; size and name are
        // outputs and do not appear.
        QCOMPARE(fake.requests().at(0).params, (QJsonArray{9, QJsonValue::Null}));
    }
};

QTEST_MAIN(TestClientRemote)
#include "test_client_remote.moc"
