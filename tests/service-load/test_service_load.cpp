// The service under many callers and hostile ones: concurrent dealers never
// see a lock error, slow or oversize senders hold back nobody, password
// guessing is braked, a lookup reveals nothing personal, odd values are
// refused, and a crash in a burst of orders leaves every order whole.

#include "catalogue.h"
#include "dealerjob.h"
#include "records.h"
#include "serviceprocess.h"
#include "table.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QtEndian>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using namespace korvan;

namespace {

// Opens a channel for a single call, so each call uses its own connection. method must name an
// entry findMethod knows, since its result is dereferenced.
wire::CallOutcome call(const wire::Endpoint &e, const QString &method, const QJsonArray &inputs,
                       const QString &token = {},
                       const std::optional<wire::Login> &login = std::nullopt)
{
    wire::Channel ch(e);
    ch.open();
    return wire::invoke(ch, *wire::findMethod(method), inputs, token, login);
}

// Turns a thrown std::exception into its message text. An empty string means f returned normally,
// which the tests read as success.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Reads one response frame from a raw socket.
QByteArray readFrame(QTcpSocket &s, int timeoutMs = 5000)
{
    // A fresh decoder for each call, so bytes after the first frame are dropped.
    wire::FrameDecoder d;
    QByteArray payload;
    QElapsedTimer t;
    t.start();
    while (d.next(&payload) != wire::FrameDecoder::Status::Frame) {
        // The overall limit ends the loop even when the peer keeps sending bytes that never
        // complete a frame.
        if (t.elapsed() > timeoutMs)
            return {};
        // Returns early only when no bytes are waiting, 200 ms brought none, and the socket is no
        // longer connected. A peer that is connected but silent is waited on until the overall
        // limit.
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(200) &&
            s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            return {};
        d.append(s.readAll());
    }
    return payload;
}

// Empty when the payload is not an object with an error text, which includes the empty payload
// readFrame returns on failure.
QString frameError(const QByteArray &payload)
{
    return QJsonDocument::fromJson(payload).object().value(u"error"_s).toString();
}

// Starts the service, then runs its loaddealers tool to create that many dealers. If the tool
// fails, its output becomes the error.
bool startWithDealers(test::ServiceProcess &svc, int dealers, QString *err)
{
    if (!svc.start(err))
        return false;
    QString out;
    if (svc.runTool({u"loaddealers"_s, QString::number(dealers)}, &out) != 0) {
        *err = out;
        return false;
    }
    return true;
}

} // namespace

// Each test starts its own service process with the options it needs, so no state carries over
// between tests.
class TestServiceLoad : public QObject
{
    Q_OBJECT

private slots:
    // Many dealers at once, each doing the daily job: not one call fails.
    void concurrentDealersNeverFail()
    {
        test::ServiceProcess svc({.items = 300, .web = false});
        QString err;
        QVERIFY2(startWithDealers(svc, 24, &err), qPrintable(err));
        const load::World world = load::discoverWorld(svc.endpoint());

        // The counters are atomics because 24 threads update them; the error list is guarded by m.
        constexpr int kDealers = 24, kRounds = 2;
        std::atomic<int> failed{0}, orders{0};
        std::mutex m;
        QStringList errors;
        std::vector<std::thread> threads;
        for (int n = 1; n <= kDealers; ++n)
            threads.emplace_back([&, n] {
                // Seeded with the dealer number, so each thread makes the same choices from run to
                // run.
                QRandomGenerator rng(n);
                for (int round = 0; round < kRounds; ++round)
                    if (load::runDealerJob(svc.endpoint(), n, world, rng,
                                           [&](const load::CallStat &s) {
                                               if (!s.ok) {
                                                   ++failed;
                                                   std::lock_guard l(m);
                                                   errors.append(s.method + u": "_s + s.error);
                                               }
                                           }))
                        ++orders;
            });
        for (auto &t : threads)
            t.join();
        // failed is checked first, so its message lists every failed call.
        QVERIFY2(failed == 0, qPrintable(errors.join(u'\n')));
        QCOMPARE(orders.load(), kDealers * kRounds);
    }

    // Connections that drip bytes or stop half way through a frame hold no
    // worker: with two workers, a normal call is answered at once, and the
    // slow senders are cut off after the frame deadline.
    void slowSendersHoldBackNobody()
    {
        // Two workers, far fewer than the 200 slow connections below, and a 1500 ms deadline for a
        // frame to complete.
        test::ServiceProcess svc(
            {.seed = false,
             .web = false,
             .extraArgs = {u"--workers"_s, u"2"_s, u"--frame-deadline"_s, u"1500"_s}});
        QString err;
        QVERIFY2(svc.start(&err), qPrintable(err));
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        for (int i = 0; i < 200; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(u"127.0.0.1"_s, svc.port());
            QVERIFY(s->waitForConnected(2000));
            // Odd sockets send half a length header. Even ones send the first 20 bytes of a frame:
            // a whole header and part of the payload.
            if (i % 2)
                s->write(QByteArray("\0\0", 2)); // two bytes of a header
            else
                s->write(
                    wire::encodeFrame(R"({"method":"TServerMethods1.EchoString","params":["x"]})")
                        .left(20)); // half a frame
            s->flush();
            slow.push_back(std::move(s));
        }
        // A short wait, so the service has read the partial bytes before the normal calls begin.
        QTest::qWait(100);
        wire::Endpoint e = svc.endpoint();
        // A 1 s read limit on the client: a call stuck behind the slow senders fails instead of
        // waiting.
        e.readTimeoutMs = 1000;
        for (int i = 0; i < 5; ++i)
            QCOMPARE(call(e, u"EchoString"_s, {u"geçer"_s}).values.at(0).toString(), u"geçer"_s);

        // After the deadline every slow sender has been told and closed.
        QTcpSocket &first = *slow.front();
        // Waits up to 4 s, well past the 1500 ms deadline. The first socket opened sent half a
        // frame.
        const QString why = frameError(readFrame(first, 4000));
        QVERIFY2(why.contains(u"tamamlanmadı"_s), qPrintable(why));
        QVERIFY(first.state() == QAbstractSocket::UnconnectedState ||
                first.waitForDisconnected(3000));
    }

    // A stranger's large frame is refused from its header, before its body is
    // read; a large frame that opens with a valid session token is read.
    void oversizeFramesRefusedBeforeReading()
    {
        test::ServiceProcess svc({.items = 50, .web = false});
        QString err;
        QVERIFY2(svc.start(&err), qPrintable(err));
        {
            QTcpSocket s;
            s.connectToHost(u"127.0.0.1"_s, svc.port());
            QVERIFY(s.waitForConnected(2000));
            QByteArray header(4, '\0');
            // A header announcing 60,000,000 bytes, followed by only 64 KiB, so the error must
            // come although the body never arrives in full.
            qToBigEndian<quint32>(60u * 1000 * 1000, header.data());
            s.write(header + QByteArray(64 * 1024, 'x'));
            const QString why = frameError(readFrame(s));
            QVERIFY2(why.contains(u"çok büyük"_s), qPrintable(why));
        }
        // 200,000 characters, sent first without a session and then with one.
        const QString big(200 * 1000, u'a');
        const QByteArray anon = wire::encodeFrame(
            QJsonDocument(QJsonObject{{u"method"_s, u"TServerMethods1.EchoString"_s},
                                      {u"params"_s, QJsonArray{big}}})
                .toJson(QJsonDocument::Compact));
        {
            QTcpSocket s;
            s.connectToHost(u"127.0.0.1"_s, svc.port());
            QVERIFY(s.waitForConnected(2000));
            s.write(anon);
            const QString why = frameError(readFrame(s));
            // Without a session the same large frame is refused, with an error that names the
            // missing session.
            QVERIFY2(why.contains(u"oturum açılmadan"_s), qPrintable(why));
        }
        // A dealer's login. Its token lets the same 200,000-character text go through and come
        // back whole.
        const auto session =
            test::TestSession::login(svc.endpoint(), u"DEMO-BAYI-01"_s, u"BAYI1"_s, u"1234"_s);
        QVERIFY(!session.token.isEmpty());
        QCOMPARE(session.call(u"EchoString"_s, {big}).values.at(0).toString().size(), big.size());
    }

    // Wrong passwords: a few free, then growing waits, then a lock that
    // refuses even the right password; once it ends the owner gets in.
    void passwordGuessingIsBraked()
    {
        // Locks after 5 wrong attempts, for 2 seconds.
        test::ServiceProcess svc(
            {.items = 20,
             .web = false,
             .extraArgs = {u"--login-lock-after"_s, u"5"_s, u"--login-lock-seconds"_s, u"2"_s}});
        QString err;
        QVERIFY2(svc.start(&err), qPrintable(err));
        const wire::Endpoint e = svc.endpoint();
        // Returns the token from a call that carries a login, together with any error text. A
        // rejected password gives an empty token and no error.
        auto attempt = [&](const QString &password) {
            QString token;
            const QString error = errorOf([&] {
                token = call(e, u"BuyukGetir"_s, {u"DEMO-BAYI-01"_s}, {},
                             wire::Login{u"BAYI1"_s, password})
                            .auth;
            });
            return std::pair{token, error};
        };
        // The first three wrong passwords pass freely, with no token and no error.
        for (int i = 0; i < 3; ++i) {
            const auto [token, error] = attempt(u"%1"_s.arg(1000 + i));
            QVERIFY2(token.isEmpty() && error.isEmpty(), qPrintable(error));
        }
        QVERIFY(attempt(u"0000"_s).second.isEmpty()); // the fourth is checked, then a wait
        // Made at once after the fourth, this one is turned away by the wait. The next, after 1.1
        // s, is the fifth that gets checked.
        QVERIFY(attempt(u"0001"_s).second.contains(u"saniye sonra"_s));
        QTest::qWait(1100);
        QVERIFY(attempt(u"0002"_s).second.isEmpty()); // the fifth: the lock
        // During the lock even the right password gets no token.
        const auto locked = attempt(u"1234"_s);
        QVERIFY2(locked.first.isEmpty() && locked.second.contains(u"saniye sonra"_s),
                 qPrintable(locked.second));
        // 2.1 s covers the 2-second lock.
        QTest::qWait(2100);
        const auto owner = attempt(u"1234"_s);
        QVERIFY2(!owner.first.isEmpty(), qPrintable(owner.second));
    }

    // Behind a balancer a guesser's attempts reach several processes: they brake alike, and
    // count mail sent without a session alike.
    void brakesAreSharedByProcesses()
    {
        const QStringList brakes{u"--login-lock-after"_s, u"5"_s, u"--login-lock-seconds"_s,
                                 u"30"_s};
        test::ServiceProcess one({.items = 20, .web = false, .extraArgs = brakes});
        QString err;
        QVERIFY2(one.start(&err), qPrintable(err));
        // A second process on the first one's database, without seeding. The attempts below cross
        // between the two, so both must see the same counts.
        test::ServiceProcess other(
            {.seed = false, .web = false, .extraArgs = brakes, .dbUrl = one.dbUrl()});
        QVERIFY2(other.start(&err), qPrintable(err));
        auto attempt = [](const wire::Endpoint &e, const QString &password) {
            return errorOf([&] {
                call(e, u"BuyukGetir"_s, {u"DEMO-BAYI-01"_s}, {},
                     wire::Login{u"BAYI1"_s, password});
            });
        };
        for (int i = 0; i < 3; ++i) // free, on the first process
            QVERIFY(attempt(one.endpoint(), u"%1"_s.arg(1000 + i)).isEmpty());
        // The fourth wrong attempt overall, made on the other process, is counted together with
        // the three on the first.
        QVERIFY(attempt(other.endpoint(), u"0000"_s).isEmpty()); // the fourth, then a wait
        // So the first process now applies the wait.
        const QString braked = attempt(one.endpoint(), u"0001"_s);
        QVERIFY2(braked.contains(u"saniye sonra"_s), qPrintable(braked));

        // Mail without a session: three per computer at once, wherever they are asked for.
        auto forgotten = [](const wire::Endpoint &e) {
            return errorOf([&] { call(e, u"SifremiUnuttum"_s, {u"DEMO-BAYI-02"_s}); });
        };
        // Two mails for DEMO-BAYI-02 from one process and one from the other pass. The fourth is
        // refused, so the limit counts across both processes.
        QVERIFY(forgotten(one.endpoint()).isEmpty());
        QVERIFY(forgotten(one.endpoint()).isEmpty());
        QVERIFY(forgotten(other.endpoint()).isEmpty());
        QVERIFY(forgotten(other.endpoint()).contains(u"Çok sık"_s));
    }

    // Without the right pair the lookup tells only that the computer is known
    // and which version it needs; mail without a session is rate-limited.
    void lookupRevealsNothingPersonal()
    {
        test::ServiceProcess svc({.items = 20, .web = false});
        QString err;
        QVERIFY2(svc.start(&err), qPrintable(err));
        // Once with no login and once with a wrong password; both must get the same bare answer.
        for (const auto &login : {std::optional<wire::Login>{},
                                  std::optional<wire::Login>{wire::Login{u"BAYI1"_s, u"9999"_s}}}) {
            const auto r = call(svc.endpoint(), u"BuyukGetir"_s, {u"DEMO-BAYI-01"_s}, {}, login);
            wire::TSonucBilgisi b;
            // The record is the last value returned.
            b.fromJson(r.values.last().toObject());
            QVERIFY(b.Varmi());
            QCOMPARE(b.Version(), 6);
            // No token, no customer or line number, and no names, mail addresses or phone numbers
            // of the customer or the seller.
            QVERIFY(r.auth.isEmpty());
            QCOMPARE(b.CARINO(), 0);
            QCOMPARE(b.Sirano(), 0);
            QVERIFY(b.CariAdi().isEmpty() && b.carikod().isEmpty() && b.Kullanicimail().isEmpty());
            QVERIFY(b.SaticiAdi().isEmpty() && b.SaticiMail().isEmpty() &&
                    b.SaticiTelefon().isEmpty());
        }
        int refused = 0;
        for (int i = 0; i < 20; ++i)
            if (errorOf([&] {
                    call(svc.endpoint(), u"SifremiUnuttum"_s, {u"DEMO-BAYI-01"_s});
                }).contains(u"Çok sık"_s))
                ++refused;
        // Of 20 requests at least 15 must be refused, so at most 5 get through.
        QVERIFY(refused >= 15);
    }

    // Every text goes through the same NUL check, quantities and prices keep
    // to their bounds on every path (sums too), and database failures reach
    // the caller as a plain message.
    void oddValuesRefused()
    {
        test::ServiceProcess svc({.items = 50, .web = false});
        QString err;
        QVERIFY2(svc.start(&err), qPrintable(err));
        const auto dealer =
            test::TestSession::login(svc.endpoint(), u"DEMO-BAYI-01"_s, u"BAYI1"_s, u"1234"_s);
        const auto rep = test::TestSession::login(svc.endpoint(), u"DEMO-TEMSILCI-02"_s,
                                                  u"TEMSILCI2"_s, u"1234"_s);
        wire::TSonucBilgisi b;
        // The dealer's session record gives the customer number and the Sirano passed back on
        // every basket call.
        b.fromJson(dealer.session);
        const int carino = b.CARINO();
        // The first item found for FREN is used for every basket call below.
        const wire::Table found = *wire::Table::fromJson(
            dealer.call(u"StokAraGetir"_s, {u"FREN"_s, dealer.session}).values.last().toObject());
        QVERIFY(found.rowCount() > 0);
        const int stokno = found.value(0, u"STOK_STOKNO"_s).toInt();
        // Adds quantity q of that item to the dealer's basket and returns the error text, empty on
        // success.
        auto add = [&](double q) {
            return errorOf([&] {
                dealer.call(u"SepetEkle2"_s, {dealer.session, carino, stokno, u""_s, u""_s, q, 20.0,
                                              1.0, 0.0, b.Sirano(), 0, 0.0, 0.0, 0.0});
            });
        };
        QString e = errorOf([&] {
            // A NUL in the middle of the search text.
            dealer.call(u"StokAraGetir"_s, {QString(u"FR"_s + QChar(0) + u"EN"_s), dealer.session});
        });
        QVERIFY2(e.contains(u"NUL"_s), qPrintable(e));
        e = errorOf([&] {
            dealer.call(u"SiparisKaydet"_s,
                        {dealer.session, carino, 1, 1, QString(u"not"_s + QChar(0) + u"kesik"_s),
                         b.Sirano(), 1});
        });
        QVERIFY2(e.contains(u"NUL"_s), qPrintable(e));
        // 1e-300 is positive but too small and 2e6 too large, while 900000 passes.
        QVERIFY(add(1e-300).contains(u"Miktar"_s));
        QVERIFY(add(2e6).contains(u"Miktar"_s));
        QVERIFY(add(900000).isEmpty());
        e = add(900000); // the line would reach 1,800,000
        QVERIFY2(e.contains(u"toplam miktar"_s), qPrintable(e));
        // The refused addition left the line at 900000, not 1,800,000.
        const wire::Table basket =
            *wire::Table::fromJson(dealer.call(u"SepetVer2"_s, {carino}).values.last().toObject());
        int row = -1;
        for (int r = 0; r < basket.rowCount(); ++r)
            if (basket.value(r, u"STOKNO"_s).toInt() == stokno)
                row = r;
        QVERIFY(row >= 0);
        QCOMPARE(basket.value(row, u"MIKTAR"_s).toDouble(), 900000.0);

        // A user of type 2 may set prices, within bounds, for a customer of their own.
        int own = 0;
        {
            // Reads the database directly to find the first customer, by carino, of temsilci2's
            // rep.
            QSqlDatabase db = test::openServiceDatabase(svc.dbUrl(), u"odd"_s, &err);
            QVERIFY2(db.isOpen(), qPrintable(err));
            QSqlQuery q = test::runSql(db, u"SELECT c.carino FROM customers c JOIN users u ON "
                                           "u.rep_id = c.rep_id WHERE u.user_name = 'temsilci2' "
                                           "ORDER BY c.carino"_s);
            QVERIFY(q.next());
            own = q.value(0).toInt();
        }
        // Removed after db has gone out of scope with the block, so no handle to the connection is
        // still alive.
        QSqlDatabase::removeDatabase(u"odd"_s);
        wire::TSonucBilgisi rb;
        rb.fromJson(rep.session);
        // The rep's session record is pointed at that customer before it is sent.
        rb.SetCARINO(own);
        rep.call(u"SepetEkle2"_s, {rb.toJson(), own, stokno, u""_s, u""_s, 1.0, 20.0, 1.0, 0.0,
                                   rb.Sirano(), 0, 0.0, 0.0, 0.0});
        const wire::Table repBasket =
            *wire::Table::fromJson(rep.call(u"SepetVer2"_s, {own}).values.last().toObject());
        // The SIRANO of the item's basket line, which the update needs.
        int line = 0;
        for (int r = 0; r < repBasket.rowCount(); ++r)
            if (repBasket.value(r, u"STOKNO"_s).toInt() == stokno)
                line = repBasket.value(r, u"SIRANO"_s).toInt();
        QVERIFY(line > 0);
        // A price of 1e308 in an update must be refused just as in an add.
        e = errorOf([&] {
            rep.call(u"SepetGuncelle2"_s, {rb.toJson(), own, stokno, u""_s, u""_s, 1.0, 20.0, 1e308,
                                           0.0, rb.Sirano(), line, 0.0, 0.0, 0.0});
        });
        QVERIFY2(e.contains(u"fiyat"_s), qPrintable(e));
    }

    // The web host judges a request by its head: a body announced too large
    // is refused before it is read, "Connection: close" is honoured, single
    // line form fields lose their line breaks and the e-mail must look like one.
    void webHostJudgesTheHeadFirst()
    {
        // The web host is on here, unlike in the other tests.
        test::ServiceProcess svc({.items = 10});
        QString err;
        QVERIFY2(svc.start(&err), qPrintable(err));
        // Sends the raw request and collects everything until the peer closes or 3 s pass; *closed
        // tells whether the service ended the connection.
        auto exchange = [&](const QByteArray &request, bool *closed) {
            QTcpSocket s;
            s.connectToHost(u"127.0.0.1"_s, svc.webPort());
            if (!s.waitForConnected(2000))
                return QByteArray();
            s.write(request);
            QByteArray answer;
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 3000 && s.state() == QAbstractSocket::ConnectedState)
                if (s.waitForReadyRead(200))
                    answer += s.readAll();
            answer += s.readAll();
            *closed = s.state() != QAbstractSocket::ConnectedState;
            return answer;
        };
        bool closed = false;
        // A Content-Length of 300,000,000 with a 10-byte body, so a 413 and a close can only come
        // from the head.
        QByteArray a = exchange("POST /formmailgonder.aspx HTTP/1.1\r\nHost: k\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 300000000\r\n\r\nfirmaadi=x",
                                &closed);
        QVERIFY2(a.startsWith("HTTP/1.1 413"), a.constData());
        QVERIFY(closed);
        a = exchange("GET /ip.php HTTP/1.1\r\nHost: k\r\nConnection: close\r\n\r\n", &closed);
        QVERIFY2(a.startsWith("HTTP/1.1 200") && a.contains("Connection: close"), a.constData());
        QVERIFY(closed);

        // Builds a urlencoded form with every field percent-encoded, so CR and LF reach the
        // service as data.
        auto post = [&](const QString &firm, const QString &mail) {
            QUrlQuery form;
            const QList<QPair<QString, QString>> fields = {{u"carino"_s, u"0"_s},
                                                           {u"id"_s, u"PC-SATIR"_s},
                                                           {u"firmaadi"_s, firm},
                                                           {u"adres1"_s, u"Cad. 5"_s},
                                                           {u"ilce"_s, u"Çankaya"_s},
                                                           {u"sehir"_s, u"Ankara"_s},
                                                           {u"telefon"_s, u"0312"_s},
                                                           {u"yetkili"_s, u"Ayşe"_s},
                                                           {u"kullaniciadi"_s, u"AYSE"_s},
                                                           {u"sifre"_s, u"x"_s},
                                                           {u"mail"_s, mail}};
            QByteArrayList parts;
            for (const auto &[k, v] : fields)
                parts << QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
            const QByteArray body = parts.join('&');
            bool c = false;
            return exchange("POST /formmailgonder.aspx HTTP/1.1\r\nHost: k\r\nConnection: "
                            "close\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                            "Content-Length: " +
                                QByteArray::number(body.size()) + "\r\n\r\n" + body,
                            &c);
        };
        // A firm name with CRLF, and a mail address with nothing after the @. The bad address
        // alone must decide the 400.
        a = post(u"Oto\r\nBcc: x@y.z"_s, u"ayse@"_s);
        QVERIFY2(a.startsWith("HTTP/1.1 400") &&
                     QString::fromUtf8(a).contains(u"Mail adresi geçersiz"_s),
                 a.constData());
        // The same firm name with a valid address is accepted. The query below shows it stored
        // with the CRLF turned into a single space.
        a = post(u"Oto\r\nBcc: x@y.z"_s, u"ayse@ornek.com.tr"_s);
        QVERIFY2(a.startsWith("HTTP/1.1 200"), a.constData());
        {
            QSqlDatabase db = test::openServiceDatabase(svc.dbUrl(), u"web"_s, &err);
            QVERIFY2(db.isOpen(), qPrintable(err));
            QSqlQuery q =
                test::runSql(db, u"SELECT firm_name FROM web_requests WHERE computer_id = "
                                 "'PC-SATIR'"_s);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), u"Oto Bcc: x@y.z"_s);
        }
        QSqlDatabase::removeDatabase(u"web"_s);
    }

    // A crash in the middle of a burst of orders: every acknowledged order is
    // whole, no order is half written and no line is both ordered and still
    // in a basket.
    void killDuringOrderBurst()
    {
        test::ServiceProcess svc({.items = 200, .web = false});
        QString err;
        QVERIFY2(startWithDealers(svc, 8, &err), qPrintable(err));
        const load::World world = load::discoverWorld(svc.endpoint());
        // stop ends each dealer loop after its current job; acknowledged counts jobs whose order
        // was confirmed.
        std::atomic<bool> stop{false};
        std::atomic<int> acknowledged{0};
        std::vector<std::thread> threads;
        for (int n = 1; n <= 8; ++n)
            threads.emplace_back([&, n] {
                QRandomGenerator rng(100 + n);
                while (!stop)
                    if (load::runDealerJob(svc.endpoint(), n, world, rng,
                                           [](const load::CallStat &) {}))
                        ++acknowledged;
            });
        QElapsedTimer t;
        t.start();
        // Waits until at least 8 orders are confirmed, for up to 30 s, so the kill lands in the
        // middle of the burst.
        while (acknowledged < 8 && t.elapsed() < 30000)
            QThread::msleep(20);
        // Killed while the dealers are still running. stop is set only afterwards, so the threads
        // keep calling the dead service until each finishes its current job.
        QVERIFY(svc.kill());
        stop = true;
        for (auto &th : threads)
            th.join();
        const int acked = acknowledged;
        QVERIFY(acked >= 8);
        // Restarted on the same database, so the checks below see what survived the kill.
        QVERIFY2(svc.restart(&err), qPrintable(err));

        QSqlDatabase db = test::openServiceDatabase(svc.dbUrl(), u"burst"_s, &err);
        QVERIFY2(db.isOpen(), qPrintable(err));
        // The customer numbers of users whose names start with yuk.
        const QString yuk = u"(SELECT carino FROM users WHERE user_name LIKE 'yuk%')"_s;
        QSqlQuery q = test::runSql(db, u"SELECT COUNT(*) FROM orders WHERE carino IN "_s + yuk);
        q.next();
        // At least every acknowledged order is stored. There may be more, written but not
        // acknowledged before the kill.
        QVERIFY(q.value(0).toInt() >= acked);
        q = test::runSql(
            db, u"SELECT COUNT(*) FROM orders o WHERE carino IN "_s + yuk +
                    u" AND NOT EXISTS (SELECT 1 FROM order_lines l WHERE l.order_id = o.id)"_s);
        q.next();
        // No order without lines.
        QCOMPARE(q.value(0).toInt(), 0);
        q = test::runSql(db, u"SELECT COUNT(*) FROM order_lines l JOIN basket_lines b "
                             "ON b.id = l.basket_line_id"_s);
        q.next();
        // No line both in an order and still in a basket.
        QCOMPARE(q.value(0).toInt(), 0);
        q = test::runSql(db,
                         u"SELECT COUNT(*) FROM order_lines l WHERE l.line_no > "
                         "(SELECT COUNT(*) FROM order_lines m WHERE m.order_id = l.order_id)"_s);
        q.next();
        QCOMPARE(q.value(0).toInt(), 0);
        // Closed and dropped before removeDatabase, so the connection is no longer in use when it
        // is removed.
        db.close();
        db = {};
        QSqlDatabase::removeDatabase(u"burst"_s);
        // And the service takes orders again.
        QRandomGenerator rng(7);
        // After the restart, a dealer job goes through again.
        QVERIFY(load::runDealerJob(svc.endpoint(), 1, world, rng, [](const load::CallStat &) {}));
    }
};

QTEST_GUILESS_MAIN(TestServiceLoad)
#include "test_service_load.moc"
