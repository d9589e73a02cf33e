// Tab badges, opening screens and announcements, banner, ticker, pictures,
// documents, mail and the customer card of the mail forms, against a real
// seeded service.

#include "fixture.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace korvan;
using namespace korvan::test;
using namespace korvan::test::b;

namespace {

// A one-shot SMTP server on loopback that accepts one message and keeps
// what the client sent, on a thread of its own (the calls block the test).
class FakeSmtp : public QThread
{
public:
    // Written by the server thread and read by the test thread, hence atomic. It stays 0 until the
    // server listens, and also if listening fails.
    std::atomic<quint16> port = 0;
    // run() is the only code that appends to it, so it is read only once wait() has returned.
    QByteArray dialogue; // read after wait()

    // Starts the thread and returns once it listens.
    bool listen()
    {
        // run() releases the semaphore right after it has tried to listen. acquire() therefore
        // returns as soon as the port is known, whether or not listening worked.
        start();
        m_ready.acquire();
        // QTcpServer reports port 0 when it is not listening, so false means the server never came
        // up.
        return port != 0;
    }

protected:
    void run() override
    {
        // Built inside run() so that the listening socket belongs to this thread. Port 0 lets the
        // system pick any free port.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        m_ready.release();
        // Serves only the first client. With no client within 20 s the thread ends and `dialogue`
        // stays empty.
        if (!server.waitForNewConnection(20000))
            return;
        // Declared after the server, so it is destroyed before the server that created it.
        std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
        auto say = [&](const QByteArray &line) {
            s->write(line + "\r\n");
            // Each reply ends with CRLF and waits up to 5 s to be written before the next line is
            // read.
            s->waitForBytesWritten(5000);
        };
        auto readLine = [&]() -> std::optional<QByteArray> {
            // Blocks until a whole line has arrived. After 10 s of silence or a disconnect it
            // returns nullopt, which ends the command loop.
            while (!s->canReadLine())
                if (!s->waitForReadyRead(10000))
                    return std::nullopt;
            const QByteArray l = s->readLine();
            // Every received line, message body included, goes into `dialogue` untrimmed. This is
            // what lets the test search the headers and RCPT line afterwards.
            dialogue += l;
            return l.trimmed();
        };
        say("220 fake ESMTP");
        while (const auto l = readLine()) {
            // The first four characters, uppercased, decide the reply: "mail from:<x>" and "MAIL
            // FROM:<x>" both give "MAIL".
            const QByteArray verb = l->left(4).toUpper();
            if (verb == "EHLO") {
                // A multi-line EHLO reply: "250-" marks a continued line and "250 " the last one,
                // and say() adds the final CRLF.
                say("250-fake\r\n250 8BITMIME");
            } else if (verb == "MAIL" || verb == "RCPT") {
                say("250 ok");
            } else if (verb == "DATA") {
                say("354 go on");
                // Reads the message until a line that is exactly ".". A dot-stuffed "..x" line
                // does not end it.
                for (auto d = readLine(); d && *d != "."; d = readLine()) {
                }
                say("250 queued");
            } else if (verb == "QUIT") {
                say("221 bye");
                return;
            } else {
                // Any other command, such as RSET or AUTH, gets an error reply, and the loop keeps
                // reading.
                say("500 what");
            }
        }
    }

private:
    QSemaphore m_ready;
};

QByteArray unhex(const QString &s)
{
    // QByteArray::fromHex skips characters that are not hexadecimal.
    return QByteArray::fromHex(s.toLatin1());
}

} // namespace

class TestMediaMail : public QObject
{
    Q_OBJECT

private:
    Fixture fx;
    // The `who` column picks among the first three: 0 the dealer, 1 the representative, 2 type4.
    TestSession dealer, rep, type4, otherDealer;

    // Reads the first column of the first row as an int. It is used for COUNT(*) queries that give
    // the expected badge numbers.
    int count(const QString &sql, const QVariantList &binds = {})
    {
        return fx.value(sql, binds).toInt();
    }

private slots:
    void initTestCase()
    {
        QString err;
        QVERIFY2(fx.startAndLogin(&err, {{&dealer, kDealer},
                                         {&rep, kRepUser},
                                         {&type4, kType4},
                                         {&otherDealer, kOtherDealer}}),
                 qPrintable(err));
    }

    // One row whose values are read by position: basket lines, new items,
    // campaign items, announcements, open order balances (a float), documents.
    void badges_data()
    {
        QTest::addColumn<int>("who");
        QTest::addColumn<int>("carino");
        QTest::addColumn<int>("basket");
        QTest::addColumn<int>("balances");
        QTest::newRow("dealer") << 0 << 0 << 0 << 4;
        // A representative must name a customer: kSecond has 2 basket lines and 1 open balance. A
        // dealer passes carino 0.
        QTest::newRow("representative for a customer") << 1 << kSecond << 2 << 1;
        QTest::newRow("dealer of type 4: no campaign") << 2 << 0 << 0 << 4;
    }
    void badges()
    {
        QFETCH(int, who);
        QFETCH(int, carino);
        QFETCH(int, basket);
        QFETCH(int, balances);
        const TestSession &s = who == 0 ? dealer : who == 1 ? rep : type4;
        const wire::Table t = tableOf(s.call(u"BalonGetir"_s, {Fixture::record(s, carino)}));
        QCOMPARE(t.rowCount(), 1);
        QStringList names;
        for (const wire::Column &c : t.columns)
            names << c.name;
        QCOMPARE(names, (QStringList{u"SEPET"_s, u"YENISTOK"_s, u"KAMPANYALI"_s, u"DUYURU"_s,
                                     u"BAKIYE"_s, u"DOSYA"_s}));
        // BAKIYE is the one Double column, though the expected values are whole numbers.
        QCOMPARE(t.columns[4].type, wire::ColumnType::Double);
        const wire::Row &r = t.rows.first();
        const int campaign =
            who == 2
                ? 0
                : count(u"SELECT COUNT(*) FROM stock_items WHERE campaign > 0 AND active = 1"_s);
        QCOMPARE(r[0].toInt(), basket);
        QCOMPARE(r[1].toInt(),
                 count(u"SELECT COUNT(*) FROM stock_items WHERE is_new = 1 AND active = 1"_s));
        QCOMPARE(r[2].toInt(), campaign);
        QCOMPARE(r[3].toInt(), count(u"SELECT COUNT(*) FROM announcements WHERE active = 1"_s));
        QCOMPARE(r[4].toDouble(), double(balances));
        QCOMPARE(r[5].toInt(), count(u"SELECT COUNT(*) FROM documents WHERE active = 1"_s));
        QVERIFY(r[1].toInt() > 0 && r[3].toInt() > 0); // the seed publishes both

        // The same figures through the outputs of the other form.
        const auto o = s.call(u"BalonGetir2"_s, {carino ? carino : kCustomer});
        QCOMPARE(o.values[0].toInt(), basket);
        QCOMPARE(o.values[2].toInt(), campaign);
        QCOMPARE(o.values[4].toInt(), balances);
        QCOMPARE(o.values[5].toInt(), r[5].toInt());
    }

    // Opening screens one by one (counted from 0) with their pictures as
    // hexadecimal text that decodes to an image.
    void openingScreens()
    {
        // The count comes back as the last output value.
        const int n = dealer.call(u"AcilisReklamAdet"_s, {}).values.last().toInt();
        QCOMPARE(n, count(u"SELECT COUNT(*) FROM opening_screens WHERE active = 1"_s));
        QVERIFY(n > 0);
        // The stored order is sira_no, then id, and the index i asked of the service follows that
        // order.
        const QList<QVariantList> stored = fx.rows(
            u"SELECT title, action, picture FROM opening_screens WHERE active = 1 ORDER BY sira_no, id"_s);
        for (int i = 0; i < n; ++i) {
            const QJsonObject f = fieldsOf(dealer.call(u"AcilisREklamVer"_s, {i}));
            QCOMPARE(f[u"FBaslik"_s].toString(), stored[i][0].toString());
            QCOMPARE(f[u"FArama"_s].toString(), stored[i][1].toString());
            // The hexadecimal text must decode to exactly the stored bytes, not just to some
            // image.
            const QByteArray bytes = unhex(f[u"FResim"_s].toString());
            QCOMPARE(bytes, stored[i][2].toByteArray());
            QImage img;
            QVERIFY2(img.loadFromData(bytes), "opening screen picture does not decode");
            QVERIFY(!img.isNull());
        }
        // Past the end: an empty screen, not an error.
        const QJsonObject past = fieldsOf(dealer.call(u"AcilisREklamVer"_s, {n}));
        QVERIFY(past[u"FResim"_s].toString().isEmpty());
        QVERIFY(past[u"FBaslik"_s].toString().isEmpty());

        // The list sits inside the last output value, under fields, then FItems.
        const QJsonArray all = dealer.call(u"AcilisEkranlarVer"_s, {})
                                   .values.last()
                                   .toObject()[u"fields"_s]
                                   .toObject()[u"FItems"_s]
                                   .toArray();
        QCOMPARE(all.size(), n);
        const wire::Table data = tableOf(dealer.call(u"AcilisEkranlariVerData"_s, {}));
        QCOMPARE(data.rowCount(), n);
        // Only the first row's picture is compared with the stored bytes.
        QCOMPARE(data.value(0, u"RESIM"_s).toByteArray(), stored[0][2].toByteArray());
    }

    void announcements()
    {
        const QJsonObject rec = dealer.call(u"AcilisEkranlarVer2"_s, {}).values.last().toObject();
        QCOMPARE(rec[u"type"_s].toString(), u"mobilstokunit.TAcilisEkranlariki"_s);
        const QJsonArray list = rec[u"fields"_s].toObject()[u"FEkranlar"_s].toArray();
        QCOMPARE(list.size(), count(u"SELECT COUNT(*) FROM announcements WHERE active = 1"_s));
        for (const QJsonValue &v : list) {
            const QJsonObject f = v.toObject()[u"fields"_s].toObject();
            const QString hex = f[u"FResim"_s].toString();
            QVERIFY(!hex.isEmpty());
            // Only uppercase hexadecimal digits are accepted, with nothing else in the text.
            QVERIFY(QRegularExpression(u"^[0-9A-F]+$"_s).match(hex).hasMatch());
            QImage img;
            // On failure, the message shows the announcement's title.
            QVERIFY2(img.loadFromData(unhex(hex)), qPrintable(f[u"FBaslik"_s].toString()));
        }
        const wire::Table plain = tableOf(dealer.call(u"DuyuruVer"_s, {}));
        QCOMPARE(plain.rowCount(), list.size());
        // DuyuruVer leaves the picture out, while DuyuruVer2 carries it as a Blob in its last
        // column.
        QCOMPARE(plain.columnIndex(u"RESIM"_s), -1);
        QCOMPARE(tableOf(dealer.call(u"DuyuruVer2"_s, {})).columns.last().type,
                 wire::ColumnType::Blob);
    }

    void bannerAndTicker()
    {
        const StreamCall b = callStream(dealer, u"BannerResimVer"_s, {});
        // The banner is streamed as raw GIF bytes. The first output value announces their count.
        QVERIFY(b.bytes.startsWith("GIF8"));
        QCOMPARE(b.values.first().toInteger(), b.bytes.size());
        QCOMPARE(b.bytes,
                 fx.value(u"SELECT data FROM media_files WHERE name = 'banner'"_s).toByteArray());
        QCOMPARE(dealer.call(u"KayanYaziGetir"_s, {}).values.last().toString(),
                 fx.value(u"SELECT value FROM settings WHERE name = 'ticker_text'"_s).toString());
    }

    // An item's picture in the four forms the service offers.
    void itemPictures()
    {
        // Takes the smallest stokno that has a first picture, so the test does not depend on a
        // fixed item number.
        const int stokno =
            fx.value(u"SELECT stokno FROM stock_pictures WHERE seq = 1 ORDER BY stokno LIMIT 1"_s)
                .toInt();
        QVERIFY(stokno > 0);
        const QByteArray stored =
            fx.value(u"SELECT data FROM stock_pictures WHERE stokno = ? AND seq = 1"_s, {stokno})
                .toByteArray();
        const StreamCall s5 = callStream(dealer, u"ResimVer5"_s, {stokno});
        QCOMPARE(s5.bytes, stored);
        QCOMPARE(s5.values.first().toInteger(), stored.size());

        const auto r6 = dealer.call(u"ResimVer6"_s, {stokno});
        // ResimVer6 announces the size and then sends one JSON number per byte. char() keeps the
        // low 8 bits of each number when rebuilding.
        QCOMPARE(r6.values.first().toInteger(), stored.size());
        const QJsonArray arr = r6.values.last().toArray();
        QByteArray rebuilt;
        for (const QJsonValue &v : arr)
            rebuilt.append(char(v.toInt()));
        QCOMPARE(rebuilt, stored);

        const auto big = dealer.call(u"BuyukResimVer"_s, {stokno});
        QCOMPARE(big.values.first().toInt(), stored.size());
        // BuyukResimVer sends the size and then the same bytes in Base64.
        QCOMPARE(QByteArray::fromBase64(big.values.last().toString().toLatin1()), stored);

        QImage small;
        QVERIFY(small.loadFromData(QByteArray::fromBase64(
            dealer.call(u"KucukResimVer"_s, {stokno}).values.last().toString().toLatin1())));
        // The small form is not compared with the stored bytes. It must decode and fit within 200
        // × 200.
        QVERIFY(small.width() <= 200 && small.height() <= 200);

        // An item without a picture: an empty stream announced as 0.
        const StreamCall none = callStream(dealer, u"ResimVer5"_s, {kItem});
        QCOMPARE(none.values.first().toInteger(), 0);
        QVERIFY(none.bytes.isEmpty());
    }

    // The published documents, each downloadable with its exact size and a
    // plain file name; withdrawn or unknown documents are refused.
    void documents()
    {
        const wire::Table t = tableOf(dealer.call(u"DosyaListesi2"_s, {}));
        for (const QString &c : {u"SIRANO"_s, u"ACIKLAMA"_s, u"DOSYAYOL"_s, u"TUR"_s, u"ILERI"_s})
            QVERIFY2(t.columnIndex(c) >= 0, qPrintable(c));
        QCOMPARE(t.rowCount(), count(u"SELECT COUNT(*) FROM documents WHERE active = 1"_s));
        // At least two documents, so the loop checks more than one download.
        QVERIFY(t.rowCount() >= 2);
        for (int r = 0; r < t.rowCount(); ++r) {
            const int id = t.value(r, u"SIRANO"_s).toInt();
            // The withdrawn document must never appear in the list.
            QVERIFY(id != kHiddenDocument);
            const StreamCall d = callStream(dealer, u"BelgeIndir"_s, {id});
            QCOMPARE(d.bytes,
                     fx.value(u"SELECT data FROM documents WHERE id = ?"_s, {id}).toByteArray());
            QCOMPARE(d.values.at(0).toInteger(), d.bytes.size());
            const QString name = d.values.at(1).toString();
            QVERIFY(!name.isEmpty());
            // The name must not contain either path separator or start with a dot.
            QVERIFY2(!name.contains(u'/') && !name.contains(u'\\') && !name.startsWith(u'.'),
                     qPrintable(name));
            if (id == kDocument) {
                QCOMPARE(name, u"fiyat listesi.pdf"_s);
                QCOMPARE(t.value(r, u"TUR"_s).toInt(), 4);
            }
        }
        // The withdrawn document is refused even when asked for by its known id. An id with no
        // document at all is refused too.
        QVERIFY(!callError(dealer, u"BelgeIndir"_s, {kHiddenDocument}).isEmpty());
        QVERIFY(!callError(dealer, u"BelgeIndir"_s, {999999}).isEmpty());
        const StreamCall two =
            callStream(dealer, u"BelgeIndir2"_s, {kDocument, Fixture::record(dealer)});
        QCOMPARE(two.values.at(1).toString(), u"fiyat listesi.pdf"_s);
        QCOMPARE(two.values.at(0).toInteger(), two.bytes.size());
    }

    // The dealer's own card for the mail forms, never with a password and
    // never another customer's.
    void customerCard()
    {
        const QJsonObject f = fieldsOf(
            dealer.call(u"MobilCariBilgisiGetir"_s, {0, QString::fromUtf16(kDealer.computer)}));
        QCOMPARE(f[u"FCARINO"_s].toInt(), kCustomer);
        QCOMPARE(f[u"FCARIADI"_s].toString(), u"ÇAĞLAR OTO YEDEK PARÇA"_s);
        QCOMPARE(f[u"FSEHIR"_s].toString(), u"İSTANBUL"_s);
        QCOMPARE(f[u"FKULLANICIADI"_s].toString(), QString::fromUtf16(kDealer.user));
        QCOMPARE(f[u"FSATICIADI"_s].toString(), u"TEST TEMSİLCİ B"_s);
        QCOMPARE(f[u"FTLBAKIYE"_s].toDouble(), -5.0);
        QCOMPARE(f[u"FTLBORC"_s].toDouble(), 100.0);
        QVERIFY(f[u"FSIFRE"_s].toString().isEmpty());

        const QJsonObject forRep = fieldsOf(
            rep.call(u"MobilCariBilgisiGetir"_s, {kSecond, QString::fromUtf16(kRepUser.computer)}));
        QCOMPARE(forRep[u"FCARIKOD"_s].toString(), u"B-880002"_s);

        // Refused: another customer, another dealer's computer value, and a call with no session.
        QVERIFY(!callError(dealer, u"MobilCariBilgisiGetir"_s, {kOtherCustomer, u""_s}).isEmpty());
        QVERIFY(!callError(dealer, u"MobilCariBilgisiGetir"_s,
                           {0, QString::fromUtf16(kOtherDealer.computer)})
                     .isEmpty());
        QVERIFY(!callError(fx.anonymous(), u"MobilCariBilgisiGetir"_s, {0, u""_s}).isEmpty());
    }

    // A mail is kept in the outbox with the message lines undone from their
    // comma text; without an SMTP server it stays queued.
    void mailQueued()
    {
        const int before = count(u"SELECT COUNT(*) FROM mail_outbox"_s);
        // Comma text with quoted fields: "Merhaba, siparişim" keeps its comma because it is
        // quoted, and each doubled quote in the second field becomes one. The three fields become
        // three message lines.
        const QString konu = u"\"Merhaba, siparişim\",\"\"\"acil\"\" değil\",tamam"_s;
        const auto r =
            dealer.call(u"MailGonserCariNormal"_s,
                        {QString::fromUtf16(kDealer.computer), u"Sipariş sorusu"_s, u"ÇAĞLAR OTO"_s,
                         u"Adres 1"_s, u""_s, u"Ümraniye"_s, u"İSTANBUL"_s, u"0216 111 22 33"_s,
                         u""_s, u"Kozyatağı"_s, u"1234567890"_s, u"Ayşe Çağlar"_s, u"BBAYI"_s,
                         u"gizli-sifre"_s, u"ayse@bayi.test"_s, u""_s, konu});
        QCOMPARE(r.values.last().toInt(), 1);
        // Exactly one new row in the outbox.
        QCOMPARE(count(u"SELECT COUNT(*) FROM mail_outbox"_s), before + 1);
        const QList<QVariantList> row = fx.rows(
            u"SELECT kind, carino, subject, body, status, reply_to, to_address FROM mail_outbox "
            "ORDER BY id DESC LIMIT 1"_s);
        QCOMPARE(row[0][0].toString(), u"mail"_s);
        QCOMPARE(row[0][1].toInt(), kCustomer);
        QCOMPARE(row[0][2].toString(), u"Sipariş sorusu"_s);
        const QString body = row[0][3].toString();
        QVERIFY2(body.contains(u"Merhaba, siparişim\n\"acil\" değil\ntamam"_s), qPrintable(body));
        QVERIFY(!body.contains(u"gizli-sifre"_s));
        // Status 0 is the queued state, since no SMTP server is configured here.
        QCOMPARE(row[0][4].toInt(), 0);
        QCOMPARE(row[0][5].toString(), u"ayse@bayi.test"_s);
        // The mail goes to the address in the firm_email setting. The customer's address is used
        // only as Reply-To.
        QCOMPARE(row[0][6].toString(),
                 fx.value(u"SELECT value FROM settings WHERE name = 'firm_email'"_s).toString());

        QVERIFY(!callError(dealer, u"MailGonserCariNormal"_s,
                           {u"x"_s, u"   "_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s,
                            u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"metin"_s})
                     .isEmpty());
    }

    // The password-change request works without a session; the wanted
    // password is kept only as a hash and never put into the mail.
    void passwordRequest()
    {
        // The session with no login is used, since this request works without a session. It takes
        // 16 inputs, with no message text at the end.
        const auto r = fx.anonymous().call(
            u"MailGonserCari"_s,
            {QString::fromUtf16(kDealer.computer), u"Şifre Değiştirme İsteği"_s, u"ÇAĞLAR OTO"_s,
             u"Adres 1"_s, u""_s, u"Ümraniye"_s, u"İSTANBUL"_s, u"0216"_s, u""_s, u""_s, u""_s,
             u"Ayşe"_s, u"BBAYI"_s, u"YeniSifre42"_s, u"ayse@bayi.test"_s, u""_s});
        QCOMPARE(r.values.last().toInt(), 1);
        const QList<QVariantList> req = fx.rows(
            u"SELECT kind, carino, password_hash, user_name FROM web_requests ORDER BY id DESC LIMIT 1"_s);
        QCOMPARE(req[0][0].toString(), u"sifre"_s);
        QCOMPARE(req[0][1].toInt(), kCustomer);
        const QString hash = req[0][2].toString();
        QVERIFY(!hash.isEmpty());
        // The stored value must not contain the wanted password in plain text.
        QVERIFY(!hash.contains(u"YeniSifre42"_s));
        const QString body =
            fx.value(
                  u"SELECT body FROM mail_outbox WHERE kind = 'istek' ORDER BY id DESC LIMIT 1"_s)
                .toString();
        QVERIFY(body.contains(u"ÇAĞLAR OTO"_s));
        QVERIFY(!body.contains(u"YeniSifre42"_s));
    }

    // With an SMTP server configured the mail goes out at once, and a
    // subject cannot smuggle in headers of its own.
    void mailSentThroughSmtp()
    {
        // Mail the tests before left waiting would go to the server first: this one is alone.
        fx.sql(u"DELETE FROM mail_outbox WHERE status = 0"_s);
        // Declared before the cleanup guard, so the guard runs first at scope exit and removes the
        // settings while the thread object still exists.
        FakeSmtp smtp;
        QVERIFY(smtp.listen());
        // The port goes in as text because settings keep their values as strings.
        fx.sql(u"INSERT INTO settings(name, value) VALUES ('smtp_host', '127.0.0.1')"_s);
        fx.sql(u"INSERT INTO settings(name, value) VALUES ('smtp_port', ?)"_s,
               {QString::number(smtp.port)});
        // The guard removes the settings even when a check returns early, so later slots never
        // find a server configured.
        const auto cleanup = qScopeGuard(
            [&] { fx.sql(u"DELETE FROM settings WHERE name IN ('smtp_host', 'smtp_port')"_s); });
        const auto r =
            dealer.call(u"MailGonserCariNormal"_s,
                        {QString::fromUtf16(kDealer.computer), u"Soru\r\nBcc: kotu@example.test"_s,
                         u"ÇAĞLAR OTO"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s,
                         u""_s, u"BBAYI"_s, u""_s, u"ayse@bayi.test"_s, u""_s, u"Merhaba"_s});
        QCOMPARE(r.values.last().toInt(), 1);
        // wait() returns once run() has ended, after QUIT or a timeout. Only then is `dialogue`
        // read.
        QVERIFY(smtp.wait(20000));
        QVERIFY2(smtp.dialogue.contains("RCPT TO:<"), smtp.dialogue.constData());
        QVERIFY(smtp.dialogue.contains("Reply-To: <ayse@bayi.test>"));
        for (const QByteArray &line : smtp.dialogue.split('\n'))
            QVERIFY2(!line.trimmed().toLower().startsWith("bcc:"), line.constData());
        // The service marks the mail sent once the server has said goodbye: a moment after.
        const auto last = [&] {
            return fx.rows(
                u"SELECT status, sent_at, error FROM mail_outbox ORDER BY id DESC LIMIT 1"_s);
        };
        // Polls for up to 10 s until status becomes 1. The sent time must then be set and the
        // error empty.
        QTRY_COMPARE_WITH_TIMEOUT(last()[0][0].toInt(), 1, 10000);
        const QList<QVariantList> row = last();
        QVERIFY(!row[0][1].toString().isEmpty());
        QVERIFY(row[0][2].toString().isEmpty());
    }
};

QTEST_MAIN(TestMediaMail)
#include "test_media_mail.moc"
