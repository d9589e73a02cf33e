// The client's connection on a dealer's line: a kept connection is used again, survives the
// service closing it, large answers travel compressed when asked for, and a call whose request
// was written is never sent a second time.

#include "catalogue.h"
#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "serviceprocess.h"
#include "table.h"
#include "testdb.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QtEndian>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace korvan;
using namespace korvan::test;
using namespace Qt::StringLiterals;

namespace {

const wire::MethodDef &method(const QString &name)
{
    return *wire::findMethod(name);
}

// A TCP relay in front of the service that counts the requests it forwards by method and,
// for one method, cuts the caller's connection after the service has answered: the line
// broke after the request had been written and carried out.
class CuttingRelay
{
public:
    CuttingRelay(quint16 target, QString cutMethod) : m_target(target), m_cut(std::move(cutMethod))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 8);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~CuttingRelay()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }
    int forwarded(const QString &name) const
    {
        std::lock_guard lock(m_mutex);
        return m_counts.value(name);
    }

private:
    static bool readExact(int fd, char *p, size_t n)
    {
        while (n > 0) {
            pollfd pf{fd, POLLIN, 0};
            if (::poll(&pf, 1, 10000) <= 0)
                return false;
            const ssize_t r = ::read(fd, p, n);
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    static bool readFrame(int fd, QByteArray *frame)
    {
        char head[4];
        if (!readExact(fd, head, 4))
            return false;
        const quint32 len = qFromBigEndian<quint32>(head);
        frame->resize(4 + qsizetype(len));
        memcpy(frame->data(), head, 4);
        return readExact(fd, frame->data() + 4, len);
    }
    static bool writeAll(int fd, const QByteArray &b)
    {
        return ::send(fd, b.constData(), size_t(b.size()), MSG_NOSIGNAL) == b.size();
    }
    void run()
    {
        while (!m_stop) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                return;
            const int service = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(m_target);
            if (::connect(service, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
                QByteArray request, response;
                while (readFrame(client, &request)) {
                    const QString name = QJsonDocument::fromJson(request.mid(4))
                                             .object()
                                             .value(u"method"_s)
                                             .toString()
                                             .section(u'.', 1);
                    {
                        std::lock_guard lock(m_mutex);
                        ++m_counts[name];
                    }
                    if (!writeAll(service, request) || !readFrame(service, &response))
                        break;
                    if (name == m_cut || !writeAll(client, response))
                        break;
                }
            }
            ::close(service);
            ::close(client);
        }
    }

    quint16 m_target;
    QString m_cut;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QHash<QString, int> m_counts;
    std::thread m_thread;
};

QString echo(client::Baglanti &conn, const QString &text)
{
    client::TServerMethods1Client proxy(conn);
    return proxy.EchoString(text);
}

} // namespace

class TestLineConnection : public QObject
{
    Q_OBJECT

    ServiceProcess m_service{{.items = 2000, .web = false}};
    TestSession m_dealer;

private slots:
    void initTestCase()
    {
        QString err;
        QVERIFY2(m_service.start(&err), qPrintable(err));
        m_dealer =
            TestSession::login(m_service.endpoint(), u"DEMO-BAYI-01"_s, u"bayi1"_s, u"1234"_s);
    }

    // Open, call, close and open again: the same TCP connection carries the next call, for
    // the connection and for a clone of it. After the service has gone away and come back
    // (its end of every kept connection closed), the next call opens a new one by itself.
    void keptConnectionIsReusedAndSurvivesTheServiceClosingIt()
    {
        client::Baglanti conn(m_service.endpoint());
        conn.setRetryPause([](int) {});
        QVERIFY(client::BaglantiAc(conn, 0));
        const wire::Channel *first = &conn.channel();
        QCOMPARE(echo(conn, u"bir"_s), u"bir"_s);
        // What a connection has received after one answer: a kept one has received more.
        const qint64 oneAnswer = conn.channel().bytesReceived();
        conn.close();

        QVERIFY(client::BaglantiAc(conn, 0));
        QCOMPARE(&conn.channel(), first);
        QCOMPARE(echo(conn, u"iki"_s), u"iki"_s);
        conn.close();

        // A worker's clone on another thread takes the kept connection and hands it back.
        client::Baglanti clone = conn.clone();
        const wire::Channel *onWorker = nullptr;
        QString answer;
        std::thread worker([&] {
            if (!client::BaglantiAc(clone, 0))
                return;
            onWorker = &clone.channel();
            answer = echo(clone, u"işçi"_s);
            clone.close();
        });
        worker.join();
        QCOMPARE(onWorker, first);
        QCOMPARE(answer, u"işçi"_s);
        QVERIFY(client::BaglantiAc(conn, 0));
        QCOMPARE(&conn.channel(), first);
        QCOMPARE(echo(conn, u"geri"_s), u"geri"_s);
        conn.close();

        QVERIFY(m_service.kill());
        QString err;
        QVERIFY2(m_service.restart(&err), qPrintable(err));

        // A new connection (the freed channel's memory may be handed out again, so its
        // address says nothing).
        QVERIFY(client::BaglantiAc(conn, 0));
        QCOMPARE(echo(conn, u"bir"_s), u"bir"_s);
        QCOMPARE(conn.channel().bytesReceived(), oneAnswer);
        conn.close();
        m_dealer =
            TestSession::login(m_service.endpoint(), u"DEMO-BAYI-01"_s, u"bayi1"_s, u"1234"_s);
    }

    // A caller that asks for compression gets the large search answer compressed (a quarter
    // of the bytes; korvan-bench-line measures it on the 1,000-row answer) and decodes the same
    // table; a small answer travels as it is, and
    // a caller that does not ask gets plain JSON.
    void compressionIsNegotiatedAndTheTableIsTheSame()
    {
        const auto search = [this](bool compress, const QString &text, qint64 *bytes) {
            wire::Endpoint e = m_service.endpoint();
            e.compress = compress;
            wire::Channel ch(e);
            ch.open();
            const qint64 before = ch.bytesReceived();
            const auto r = wire::invoke(ch, method(u"StokAraGetir"_s), {text, m_dealer.session},
                                        m_dealer.token, std::nullopt, m_dealer.computer);
            *bytes = ch.bytesReceived() - before;
            return r.values.last().toObject();
        };
        qint64 plainBytes = 0, packedBytes = 0;
        const QJsonObject plain = search(false, u"FREN"_s, &plainBytes);
        const QJsonObject packed = search(true, u"FREN"_s, &packedBytes);
        QVERIFY(plain.value(u"rows"_s).toArray().size() > 100);
        QCOMPARE(packed, plain);
        QVERIFY2(packedBytes * 3 <= plainBytes,
                 qPrintable(u"%1 bytes compressed, %2 plain"_s.arg(packedBytes).arg(plainBytes)));

        // Nothing found: a small answer, the same bytes either way.
        qint64 smallPlain = 0, smallPacked = 0;
        QCOMPARE(search(true, u"XQZJW"_s, &smallPacked), search(false, u"XQZJW"_s, &smallPlain));
        QCOMPARE(smallPacked, smallPlain);
    }

    // The line breaks after the order request was written and carried out: the caller gets
    // the failure, the order exists once, and the request was not sent again, neither on this
    // connection nor when the connection is opened again for the next call.
    void anOrderIsNeverSentTwice()
    {
        QString err;
        QSqlDatabase db = openServiceDatabase(m_service.dbUrl(), u"orders"_s, &err);
        QVERIFY2(db.isOpen(), qPrintable(err));
        const auto guard = qScopeGuard([&] {
            db = {};
            QSqlDatabase::removeDatabase(u"orders"_s);
        });
        wire::TSonucBilgisi who;
        who.fromJson(m_dealer.session);
        const int carino = who.CARINO();
        QSqlQuery item = runSql(db, u"SELECT MIN(stokno) FROM stock_items WHERE active = 1"_s);
        QVERIFY(item.next());
        QSqlQuery ship =
            runSql(db, u"SELECT (SELECT MIN(id) FROM delivery_options), cargo_kind_id, id "
                       "FROM cargo_companies WHERE active = 1 ORDER BY id LIMIT 1"_s);
        QVERIFY(ship.next());
        const int stokno = item.value(0).toInt();
        const int delivery = ship.value(0).toInt(), kind = ship.value(1).toInt(),
                  company = ship.value(2).toInt();
        // A query left open would hold SQLite's view of the database at this moment.
        item.finish();
        ship.finish();
        m_dealer.call(u"SepetEkle2"_s, {m_dealer.session, carino, stokno, u""_s, u""_s, 2.0, 20.0,
                                        1.0, 0.0, who.Sirano(), 0, 0.0, 0.0, 0.0});
        const auto orders = [&] {
            QSqlQuery q = runSql(db, u"SELECT COUNT(*) FROM orders WHERE carino = ?"_s, {carino});
            return q.next() ? q.value(0).toInt() : -1;
        };
        const int before = orders();

        CuttingRelay relay(m_service.port(), u"SiparisKaydet"_s);
        wire::Endpoint e = m_service.endpoint();
        e.port = relay.port();
        client::Baglanti conn(e);
        conn.setRetryPause([](int) {});
        conn.setToken(m_dealer.token);
        conn.setComputer(m_dealer.computer);
        QVERIFY(client::BaglantiAc(conn, 0));
        QCOMPARE(echo(conn, u"önce"_s), u"önce"_s);
        conn.close();
        QVERIFY(client::BaglantiAc(conn, 0)); // the kept connection
        client::TServerMethods1Client proxy(conn);
        QVERIFY_THROWS_EXCEPTION(
            wire::TransportError,
            proxy.invoke(u"SiparisKaydet"_s, {m_dealer.session, carino, delivery, kind,
                                              u"hat koptu"_s, who.Sirano(), company}));
        conn.close();
        QVERIFY(client::BaglantiAc(conn, 0));
        QCOMPARE(echo(conn, u"sonra"_s), u"sonra"_s);
        conn.close();

        QCOMPARE(relay.forwarded(u"SiparisKaydet"_s), 1);
        QCOMPARE(orders(), before + 1);
    }
};

QTEST_GUILESS_MAIN(TestLineConnection)
#include "test_line_connection.moc"
