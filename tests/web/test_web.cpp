// The web host of a real service: every route, its content type, escaping,
// the stored request form and the answers to bad input.

#include "serviceprocess.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

// What send() collected from one reply. status stays 0 when the reply carried no HTTP status, e.g.
// when it had not finished in time.
struct HttpResult
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// A 1x1 PNG picture.
const QByteArray kPng = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUl"
                                               "EQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

} // namespace

// Starts one service for the whole run and reaches its web port three ways: QNetworkAccessManager
// for ordinary requests, raw sockets for malformed requests or a chosen source address, and a
// direct database connection to prepare and check rows.
class TestWeb : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ServiceProcess> m_svc;
    QNetworkAccessManager m_net;
    // The connection named "webtest" to the service's own database; cleanupTestCase() removes it.
    QSqlDatabase m_db;

    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_svc->webPort()).arg(pathAndQuery));
    }

    HttpResult send(const QByteArray &verb, const QUrl &u, const QByteArray &body = {},
                    const QByteArray &contentType = {},
                    const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest req(u);
        for (const auto &[name, value] : headers)
            req.setRawHeader(name, value);
        if (!contentType.isEmpty())
            req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        // sendCustomRequest serves every verb, so GET, POST and DELETE take one path.
        QNetworkReply *reply = m_net.sendCustomRequest(req, verb, body);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The local loop ends when the reply finishes or after 15 s, whichever comes first. A
        // timed-out reply is read unfinished, giving status 0 and whatever body had arrived.
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        loop.exec();
        HttpResult r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        r.body = reply->readAll();
        r.error = reply->error();
        // deleteLater frees the reply on a later pass of an event loop, after its fields were
        // copied.
        reply->deleteLater();
        return r;
    }

    HttpResult get(const QString &pathAndQuery) { return send("GET", url(pathAndQuery)); }

    // Every key and value is percent-encoded as UTF-8, e.g. ("firmaadi", "A & B") gives
    // firmaadi=A%20%26%20B.
    HttpResult postForm(const QList<QPair<QString, QString>> &fields)
    {
        QByteArrayList parts;
        for (const auto &[k, v] : fields)
            parts << QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
        return send("POST", url(u"/formmailgonder.aspx"_s), parts.join('&'),
                    "application/x-www-form-urlencoded");
    }

    // Counts stored form rows for one computer id straight from the table. -1 marks a failed
    // query, so comparisons with 0 or a count then fail.
    int countRequests(const QString &computerId)
    {
        QSqlQuery q(m_db);
        q.prepare(u"SELECT COUNT(*) FROM web_requests WHERE computer_id = ?"_s);
        q.addBindValue(computerId);
        if (!q.exec() || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // A form that passes every check, with non-ASCII text, an ampersand, a newline and empty
    // optional fields. Tests change one field at a time to make it fail.
    static QList<QPair<QString, QString>> completeForm(const QString &computerId)
    {
        return {{u"carino"_s, u"0"_s},
                {u"id"_s, computerId},
                {u"firmaadi"_s, u"Öztürk Oto & Yedek Parça"_s},
                {u"adres1"_s, u"Atatürk Cad. No: 5"_s},
                {u"adres2"_s, QString()},
                {u"ilce"_s, u"Çankaya"_s},
                {u"sehir"_s, u"Ankara"_s},
                {u"telefon"_s, u"0312 555 44 33"_s},
                {u"fax"_s, QString()},
                {u"vd"_s, u"Kavaklıdere"_s},
                {u"vn"_s, u"1234567890"_s},
                {u"yetkili"_s, u"Ayşe Öztürk"_s},
                {u"kullaniciadi"_s, u"OZTURK"_s},
                {u"sifre"_s, u"gizli şifre"_s},
                {u"mail"_s, u"ayse@ornek.com.tr"_s},
                {u"kargoambar"_s, u"Yurtiçi"_s},
                {u"mesaj"_s, u"İki şube için hesap istiyoruz.\nTeşekkürler"_s}};
    }

    // Sends bytes on a connection of its own from the given loopback address and reads
    // until the host closes it (or nothing more comes for waitMs).
    QByteArray raw(const QByteArray &bytes, const QString &from = u"127.0.0.1"_s, int waitMs = 3000)
    {
        QTcpSocket s;
        // Binding first sets the source address the host sees. On Linux every 127.x.y.z address is
        // local, which lets tests act as different callers.
        if (!s.bind(QHostAddress(from)))
            return "bind failed";
        s.connectToHost(u"127.0.0.1"_s, m_svc->webPort());
        if (!s.waitForConnected(3000))
            return "no connection";
        s.write(bytes);
        QByteArray got;
        // Reads until the host closes or stays silent for waitMs. The last readAll picks up bytes
        // that arrived together with the close.
        while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(waitMs))
            got += s.readAll();
        return got + s.readAll();
    }

    // Same encoding as postForm(), but only the body, for hand-built requests sent with raw().
    static QByteArray formBody(const QList<QPair<QString, QString>> &fields)
    {
        QByteArrayList parts;
        for (const auto &[k, v] : fields)
            parts << QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
        return parts.join('&');
    }

    // A complete HTTP/1.1 POST with Connection: close, so the host ends the connection after
    // answering and raw() need not wait out its timeout. Content-Length counts the encoded bytes.
    static QByteArray post(const QByteArray &path, const QByteArray &body)
    {
        return "POST " + path +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    // Reads the three digits after "HTTP/1.x ", e.g. "HTTP/1.1 431 ..." gives 431. An empty or
    // non-HTTP reply gives 0.
    static int statusOf(const QByteArray &reply)
    {
        return reply.startsWith("HTTP/1.") ? reply.mid(9, 3).toInt() : 0;
    }

private slots:
    // All tests share this one service and its state: rows stored and rate-limit buckets filled by
    // one test stay for the next.
    void initTestCase()
    {
        // 127.0.0.2 plays the proxy in front of the host; other loopback addresses are callers.
        m_svc = std::make_unique<test::ServiceProcess>(
            test::ServiceOptions{.items = 200, .extraArgs = {u"--proxy-from"_s, u"127.0.0.2"_s}});
        QString err;
        QVERIFY2(m_svc->start(&err), qPrintable(err));
        // ServiceOptions turns the web host on by default, so 0 here would mean no web port was
        // assigned.
        QVERIFY(m_svc->webPort() != 0);
        // The service's own database, SQLite file or PostgreSQL.
        QString error;
        m_db = test::openServiceDatabase(m_svc->dbUrl(), u"webtest"_s, &error);
        QVERIFY2(m_db.isOpen(), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_db.close();
        // The copy in m_db is released before removeDatabase; otherwise Qt reports the connection
        // as still in use.
        m_db = {};
        QSqlDatabase::removeDatabase(u"webtest"_s);
    }

    // Status, content type and a piece of the body for each route and for bad input.
    void routes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("bodyPart");

        QTest::newRow("home") << u"/"_s << 200 << QByteArray("text/html; charset=utf-8")
                              << u"<!DOCTYPE html>"_s;
        QTest::newRow("ip") << u"/ip.php"_s << 200 << QByteArray("text/plain; charset=utf-8")
                            << u"127.0.0.1"_s;
        // kullanici=%20 is a blank user name.
        QTest::newRow("form") << u"/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-1"_s << 200
                              << QByteArray("text/html; charset=utf-8") << u"name=\"firmaadi\""_s;
        QTest::newRow("payment") << u"/velkart.html?carino=7&sube=MERKEZ&firmasi=X&bakiye=0"_s
                                 << 200 << QByteArray("text/html; charset=utf-8") << u"Sanal POS"_s;
        // A mixed-case path must reach the same page as velkart.html.
        QTest::newRow("page names ignore case")
            << u"/VelKart.HTML?carino=7"_s << 200 << QByteArray("text/html; charset=utf-8")
            << u"Sanal POS"_s;
        // The setup download is a shell script; setupProgramRuns() executes it.
        QTest::newRow("setup") << u"/exe/KorvanSetup.exe"_s << 200
                               << QByteArray("application/octet-stream") << u"#!/bin/sh"_s;

        // Every refusal is plain text, so the rows below share one content type.
        const QByteArray text = "text/plain; charset=utf-8";
        QTest::newRow("unknown page") << u"/yok.aspx"_s << 404 << text << u"Sayfa bulunamadı"_s;
        QTest::newRow("photo without id")
            << u"/resimgoster.ashx"_s << 400 << text << u"stok numarası"_s;
        QTest::newRow("photo id text")
            << u"/resimgoster.ashx?id=abc"_s << 400 << text << u"stok numarası"_s;
        QTest::newRow("photo id negative")
            << u"/resimgoster.ashx?id=-4"_s << 400 << text << u"stok numarası"_s;
        // Twenty nines exceed even a 64-bit integer. The expected answer is the same 400 as for
        // text, not a lookup of a wrapped number.
        QTest::newRow("photo id overflow")
            << u"/resimgoster.ashx?id=99999999999999999999"_s << 400 << text << u"stok numarası"_s;
        // A well-formed id that no item has gives 404, unlike the 400 for a malformed id.
        QTest::newRow("photo of no item")
            << u"/resimgoster.ashx?id=987654321"_s << 404 << text << u"resmi yok"_s;
        QTest::newRow("payment without carino")
            << u"/velkart.html?sube=MERKEZ"_s << 400 << text << u"cari"_s;
        QTest::newRow("payment carino text")
            << u"/velkart.html?carino=12a"_s << 400 << text << u"cari"_s;
        // %FF%FE is not valid UTF-8, and %01 in the next row is a control character; both are
        // refused with 400.
        QTest::newRow("payment bad utf-8")
            << u"/velkart.html?carino=1&firmasi=%FF%FE"_s << 400 << text << u"Geçersiz"_s;
        QTest::newRow("payment control char")
            << u"/velkart.html?carino=1&firmasi=a%01b"_s << 400 << text << u"Geçersiz"_s;
        QTest::newRow("form carino text")
            << u"/formmailgonder.aspx?carino=x&id=1"_s << 400 << text << u"cari"_s;
        // A 300-character computer id is refused with 400.
        QTest::newRow("form id too long")
            << u"/formmailgonder.aspx?id="_s + QString(300, u'A') << 400 << text << u"Geçersiz"_s;
    }

    void routes()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, bodyPart);
        const HttpResult r = get(path);
        QCOMPARE(r.status, status);
        QCOMPARE(r.contentType, contentType);
        // On failure the message shows the first 400 bytes of the body.
        QVERIFY2(QString::fromUtf8(r.body).contains(bodyPart), r.body.left(400).constData());
    }

    void photo()
    {
        QSqlQuery q(m_db);
        // Takes the two lowest item numbers without a picture. The first gets a picture inserted
        // below; the second stays without one for the 404 check.
        QVERIFY(q.exec(u"SELECT stokno FROM stock_items WHERE stokno NOT IN (SELECT stokno FROM "
                       u"stock_pictures) "
                       "ORDER BY stokno LIMIT 2"_s));
        QVERIFY(q.next());
        const int withPicture = q.value(0).toInt();
        QVERIFY(q.next());
        const int without = q.value(0).toInt();
        // finish() releases the result set before other statements run on the same connection.
        q.finish();

        QCOMPARE(get(u"/resimgoster.ashx?id=%1"_s.arg(without)).status, 404);

        // The stored type says JPEG, the bytes are PNG: the bytes win.
        QSqlQuery ins(m_db);
        ins.prepare(
            u"INSERT INTO stock_pictures(stokno, seq, content_type, data) VALUES (?, 1, 'image/jpeg', ?)"_s);
        ins.addBindValue(withPicture);
        ins.addBindValue(kPng);
        QVERIFY2(ins.exec(), qPrintable(ins.lastError().text()));
        const HttpResult r = get(u"/resimgoster.ashx?id=%1"_s.arg(withPicture));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.contentType, QByteArray("image/png"));
        QCOMPARE(r.body, kPng);

        // Pictures the seed made are served with a picture type that matches their bytes.
        QSqlQuery seeded(m_db);
        // The seed may have stored no pictures, so this part only runs when one is found.
        QVERIFY(seeded.exec(
            u"SELECT stokno FROM stock_pictures WHERE stokno <> %1 LIMIT 1"_s.arg(withPicture)));
        if (seeded.next()) {
            const HttpResult s = get(u"/resimgoster.ashx?id=%1"_s.arg(seeded.value(0).toInt()));
            QCOMPARE(s.status, 200);
            QVERIFY2(s.contentType.startsWith("image/"), s.contentType.constData());
            QVERIFY(!s.body.isEmpty());
        }
    }

    void paymentEscaping_data()
    {
        QTest::addColumn<QString>("firmasi");
        QTest::addColumn<QString>("expected");
        // Each row gives a raw firm name and how it must appear between the td tags: <, >, &, "
        // and ' are escaped, and Turkish letters pass unchanged.
        QTest::newRow("script") << u"<script>alert(1)</script>"_s
                                << u"&lt;script&gt;alert(1)&lt;/script&gt;"_s;
        QTest::newRow("ampersand and quotes")
            << u"A&B \"Oto\" 'Yedek'"_s << u"A&amp;B &quot;Oto&quot; &#39;Yedek&#39;"_s;
        QTest::newRow("turkish") << u"ŞİŞLİ ÖZGÜR OTO ÇAĞ"_s << u"ŞİŞLİ ÖZGÜR OTO ÇAĞ"_s;
        QTest::newRow("attribute break") << u"\"><img src=x onerror=alert(1)>"_s
                                         << u"&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"_s;
    }

    void paymentEscaping()
    {
        QFETCH(QString, firmasi);
        QFETCH(QString, expected);
        QUrlQuery q;
        q.addQueryItem(u"carino"_s, u"42"_s);
        q.addQueryItem(u"sube"_s, u"<b>MERKEZ</b>"_s);
        q.addQueryItem(u"firmasi"_s, QString::fromLatin1(QUrl::toPercentEncoding(firmasi)));
        q.addQueryItem(u"bakiye"_s, u"1.234,56 <i>"_s);
        QUrl u = url(u"/velkart.html"_s);
        u.setQuery(q);
        const HttpResult r = send("GET", u);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.contentType, QByteArray("text/html; charset=utf-8"));
        const QString body = QString::fromUtf8(r.body);
        QVERIFY2(body.contains(u"<td id=\"firmasi\">"_s + expected + u"</td>"_s), qPrintable(body));
        // The branch and balance values must also appear escaped, and no raw "<script" or
        // "<b>MERKEZ" may remain anywhere in the page.
        QVERIFY(body.contains(u"<td id=\"carino\">42</td>"_s));
        QVERIFY(body.contains(u"&lt;b&gt;MERKEZ&lt;/b&gt;"_s));
        QVERIFY(body.contains(u"1.234,56 &lt;i&gt;"_s));
        QVERIFY(!body.contains(u"<script"_s));
        QVERIFY(!body.contains(u"<b>MERKEZ"_s));
    }

    void formPrefill_data()
    {
        QTest::addColumn<QString>("query");
        // Each row lists fragments the served form must contain for the query, i.e. query values
        // echoed into input attributes.
        QTest::addColumn<QStringList>("expected");
        // The client's own address: a blank user name and the computer identifier.
        QTest::newRow("new computer")
            << u"carino=0&kullanici=%20&id=WD-WCC4N1234567"_s
            << QStringList{u"name=\"id\" value=\"WD-WCC4N1234567\""_s,
                           u"name=\"kullaniciadi\" type=\"text\" maxlength=\"200\" value=\"\""_s,
                           u"name=\"carino\" value=\"0\""_s};
        QTest::newRow("user and account")
            << u"carino=15&kullanici=AHMET&id=PC9"_s
            << QStringList{u"value=\"AHMET\""_s, u"name=\"carino\" value=\"15\""_s};
        // %22%3E%3Cscript%3E decodes to "><script>, which must come back escaped inside the value
        // attribute.
        QTest::newRow("escaped id")
            << u"id=%22%3E%3Cscript%3E"_s << QStringList{u"value=\"&quot;&gt;&lt;script&gt;\""_s};
    }

    void formPrefill()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const HttpResult r = get(u"/formmailgonder.aspx?"_s + query);
        QCOMPARE(r.status, 200);
        const QString body = QString::fromUtf8(r.body);
        for (const QString &e : expected)
            QVERIFY2(body.contains(e), qPrintable(e + u"\n"_s + body));
        QVERIFY(!body.contains(u"<script>"_s));
    }

    void formIsStored()
    {
        const QString id = u"FORM-STORED-1"_s;
        // No row for this id may exist yet, so the single row read below is the one this post
        // stored.
        QCOMPARE(countRequests(id), 0);
        const HttpResult r = postForm(completeForm(id));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.contentType, QByteArray("text/html; charset=utf-8"));
        QVERIFY(QString::fromUtf8(r.body).contains(u"Teşekkür"_s));

        QSqlQuery q(m_db);
        q.prepare(
            u"SELECT kind, carino, firm_name, address1, address2, district, city, phone, "
            u"tax_office, tax_no, "
            "contact, user_name, password_hash, email, cargo_depot, message FROM web_requests "
            "WHERE computer_id = ?"_s);
        q.addBindValue(id);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        // Columns are read by position, in the order of the SELECT above.
        QCOMPARE(q.value(0).toString(), u"yeni"_s);
        QVERIFY(q.value(1).isNull()); // 0 = no customer account yet
        QCOMPARE(q.value(2).toString(), u"Öztürk Oto & Yedek Parça"_s);
        QCOMPARE(q.value(3).toString(), u"Atatürk Cad. No: 5"_s);
        QCOMPARE(q.value(4).toString(), QString());
        QCOMPARE(q.value(5).toString(), u"Çankaya"_s);
        QCOMPARE(q.value(6).toString(), u"Ankara"_s);
        QCOMPARE(q.value(7).toString(), u"0312 555 44 33"_s);
        QCOMPARE(q.value(8).toString(), u"Kavaklıdere"_s);
        QCOMPARE(q.value(9).toString(), u"1234567890"_s);
        QCOMPARE(q.value(10).toString(), u"Ayşe Öztürk"_s);
        QCOMPARE(q.value(11).toString(), u"OZTURK"_s);
        // This only checks that something other than the typed text is stored; the hash scheme is
        // not pinned down.
        const QString hash = q.value(12).toString();
        QVERIFY(!hash.isEmpty());
        QVERIFY2(!hash.contains(u"gizli"_s), "the password must not be stored as typed");
        QCOMPARE(q.value(13).toString(), u"ayse@ornek.com.tr"_s);
        QCOMPARE(q.value(14).toString(), u"Yurtiçi"_s);
        QCOMPARE(q.value(15).toString(), u"İki şube için hesap istiyoruz.\nTeşekkürler"_s);
        // Exactly one row: the post was stored once.
        QVERIFY(!q.next());
    }

    void formIsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Each row spoils one field of the complete form and names the message the 400 page must
        // show. A value of only spaces counts as empty.
        QTest::newRow("no firm name") << u"firmaadi"_s << u"   "_s << u"Firma Adı boş olamaz !"_s;
        QTest::newRow("no city") << u"sehir"_s << QString() << u"Şehir Adı boş olamaz !"_s;
        QTest::newRow("no password") << u"sifre"_s << QString() << u"Şifre  boş olamaz !"_s;
        QTest::newRow("no mail") << u"mail"_s << u" "_s << u"Mail  boş olamaz !"_s;
        // 201 characters, one above the maxlength of 200 the form shows for its text inputs.
        QTest::newRow("too long") << u"yetkili"_s << QString(201, u'x') << u"çok uzun"_s;
        QTest::newRow("bad carino") << u"carino"_s << u"-1"_s << u"Geçersiz cari numarası"_s;
    }

    void formIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Each row gets its own computer id from its data tag, e.g. "no city" gives
        // FORM-REFUSED-no-city, so countRequests() sees only this row's attempt.
        const QString id =
            u"FORM-REFUSED-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        auto fields = completeForm(id);
        for (auto &f : fields)
            if (f.first == field)
                f.second = value;
        const HttpResult r = postForm(fields);
        QCOMPARE(r.status, 400);
        const QString body = QString::fromUtf8(r.body);
        // The message is compared HTML-escaped, matching how the page writes it.
        QVERIFY2(body.contains(message.toHtmlEscaped()), qPrintable(body));
        QVERIFY2(!body.contains(u"gizli şifre"_s), "a typed password is never sent back");
        QCOMPARE(countRequests(id), 0);
    }

    void malformedPosts_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // %ZZ is not a valid percent escape.
        QTest::newRow("broken escape") << QByteArray("POST") << u"/formmailgonder.aspx"_s
                                       << QByteArray("application/x-www-form-urlencoded")
                                       << QByteArray("firmaadi=%ZZ&id=1") << 400;
        QTest::newRow("not utf-8") << QByteArray("POST") << u"/formmailgonder.aspx"_s
                                   << QByteArray("application/x-www-form-urlencoded")
                                   << QByteArray("firmaadi=%FF%FE") << 400;
        // JSON on the form route gives 415, while the same route accepts the urlencoded type.
        QTest::newRow("json body") << QByteArray("POST") << u"/formmailgonder.aspx"_s
                                   << QByteArray("application/json") << QByteArray("{}") << 415;
        // A message field of 100 KiB exceeds the body limit and gives 413.
        QTest::newRow("huge body") << QByteArray("POST") << u"/formmailgonder.aspx"_s
                                   << QByteArray("application/x-www-form-urlencoded")
                                   << QByteArray("mesaj=") + QByteArray(100 * 1024, 'a') << 413;
        // The payment page takes GET only, so POST gives 405, as does DELETE on /ip.php.
        QTest::newRow("post to payment")
            << QByteArray("POST") << u"/velkart.html?carino=1"_s
            << QByteArray("application/x-www-form-urlencoded") << QByteArray("a=b") << 405;
        QTest::newRow("delete") << QByteArray("DELETE") << u"/ip.php"_s << QByteArray()
                                << QByteArray() << 405;
    }

    void malformedPosts()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const HttpResult r = send(verb, url(path), body, contentType);
        QCOMPARE(r.status, status);
        // Every refusal here is plain text with a non-blank explanation.
        QCOMPARE(r.contentType, QByteArray("text/plain; charset=utf-8"));
        QVERIFY(!r.body.trimmed().isEmpty());
    }

    // X-Forwarded-For names the caller only when the proxy sends it.
    void ipEcho_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QByteArray>("forwardedFor");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("direct") << u"127.0.0.1"_s << QByteArray() << QByteArray("127.0.0.1");
        QTest::newRow("stranger names another")
            << u"127.0.0.1"_s << QByteArray("6.6.6.6") << QByteArray("127.0.0.1");
        QTest::newRow("behind the proxy")
            << u"127.0.0.2"_s << QByteArray("10.1.2.3, 203.0.113.7") << QByteArray("203.0.113.7");
        QTest::newRow("ipv6 client")
            << u"127.0.0.2"_s << QByteArray("2001:db8::5") << QByteArray("2001:db8::5");
        // A value that is not an address falls back to the proxy's own address, so none of it is
        // echoed.
        QTest::newRow("not an address")
            << u"127.0.0.2"_s << QByteArray("<b>x</b>") << QByteArray("127.0.0.2");
    }

    void ipEcho()
    {
        QFETCH(QString, from);
        QFETCH(QByteArray, forwardedFor);
        QFETCH(QByteArray, expected);
        // Written by hand so that both the X-Forwarded-For header and the source address can be
        // chosen.
        QByteArray head = "GET /ip.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!forwardedFor.isEmpty())
            head += "X-Forwarded-For: " + forwardedFor + "\r\n";
        const QByteArray reply = raw(head + "\r\n", from);
        QCOMPARE(statusOf(reply), 200);
        QVERIFY2(reply.contains("\r\nContent-Type: text/plain; charset=utf-8\r\n"),
                 reply.constData());
        // The whole body must equal the address, with nothing around it.
        QCOMPARE(reply.mid(reply.indexOf("\r\n\r\n") + 4), expected);
    }

    // Requests a proxy in front may read otherwise are refused, and what they carry after
    // them never runs as a request of its own.
    void ambiguousRequests_data()
    {
        // raw() completes each head with a blank line and a 40-byte request. A host that read the
        // head another way would take those bytes as a body or as a second request.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        // <NUL> marks where a zero byte goes, because a literal one would end the C string before
        // QByteArray saw the rest.
        const auto nul = [](QByteArray b) { return b.replace("<NUL>", QByteArray(1, '\0')); };
        // clang-format off
        QTest::newRow("two lengths, the last 0") << QByteArray("POST /ip.php HTTP/1.1\r\nHost: h\r\nContent-Length: 40\r\nContent-Length: 0\r\n") << 400;
        QTest::newRow("two lengths, the first 0") << QByteArray("POST /ip.php HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\nContent-Length: 40\r\n") << 400;
        QTest::newRow("blank before the colon") << QByteArray("POST /ip.php HTTP/1.1\r\nHost: h\r\nContent-Length : 40\r\n") << 400;
        QTest::newRow("tab before the colon") << QByteArray("POST /ip.php HTTP/1.1\r\nHost: h\r\nContent-Length\t: 40\r\n") << 400;
        QTest::newRow("folded line") << QByteArray("GET /ip.php HTTP/1.1\r\nHost: h\r\nX-Note: a\r\n b\r\nAccept: */*\r\n") << 400;
        QTest::newRow("folded length") << QByteArray("POST /ip.php HTTP/1.1\r\nHost: h\r\nContent-Length:\r\n 40\r\n") << 400;
        QTest::newRow("folded last line") << QByteArray("GET /ip.php HTTP/1.1\r\nHost: h\r\nX-Note: a\r\n\tb\r\n") << 400;
        QTest::newRow("plus sign") << QByteArray("POST /ip.php HTTP/1.1\r\nHost: h\r\nContent-Length: +40\r\n") << 400;
        // HTTP/1.1 requires exactly one Host header, so a missing Host and a repeated Host both
        // give 400.
        QTest::newRow("no host") << QByteArray("GET /ip.php HTTP/1.1\r\n") << 400;
        QTest::newRow("two hosts") << QByteArray("GET /ip.php HTTP/1.1\r\nHost: h\r\nHost: evil\r\n") << 400;
        QTest::newRow("NUL in a value") << nul("GET /ip.php HTTP/1.1\r\nHost: h\r\nX-Note: a<NUL>b\r\nAccept: */*\r\n") << 400;
        QTest::newRow("NUL in the last value") << nul("GET /ip.php HTTP/1.1\r\nHost: h\r\nX-Note: a<NUL>b\r\n") << 400;
        QTest::newRow("NUL in the target") << nul("GET /ip.php<NUL>x HTTP/1.1\r\nHost: h\r\n") << 400;
        QTest::newRow("CR in a value") << QByteArray("GET /ip.php HTTP/1.1\r\nHost: h\r\nX-Note: a\rb\r\n") << 400;
        // Content-Length together with chunked is refused as ambiguous. Chunked alone gets 411,
        // which asks for a length instead.
        QTest::newRow("length and chunked") << QByteArray("POST /ip.php HTTP/1.1\r\nHost: h\r\nContent-Length: 40\r\nTransfer-Encoding: chunked\r\n") << 400;
        QTest::newRow("chunked") << QByteArray("POST /ip.php HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n") << 411;
        // clang-format on
    }

    void ambiguousRequests()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        // 40 bytes that are a whole request of their own.
        const QByteArray inner = "GET /exe/KorvanSetup.exe?x= HTTP/1.0\r\n\r\n";
        // Exactly 40 bytes, matching the Content-Length: 40 in the heads, so a host honouring that
        // length would take the inner request as the body.
        QCOMPARE(inner.size(), 40);
        // No Connection: close is sent here, so raw() waits up to 3 s of silence unless the host
        // closes first.
        const QByteArray reply = raw(head + "\r\n" + inner);
        QCOMPARE(statusOf(reply), status);
        // Neither the setup script's first line nor a 200 status may appear, which shows the inner
        // request was never served.
        QVERIFY2(!reply.contains("#!/bin/sh"), reply.constData());
        QVERIFY2(reply.count("HTTP/1.1 200") == 0, reply.constData());
    }

    // The head has a limit wherever its size comes from; a body announced too large is refused
    // before it is sent.
    void headAndBodyLimits()
    {
        const QByteArray get = "GET /ip.php HTTP/1.1\r\nHost: h\r\nConnection: close\r\n";
        // Three heads are too large in different ways: one 70 KiB line, one 20 KiB line, and 400
        // short headers of about 55 bytes each (about 22 KiB). A 4 KiB header still passes, so the
        // limit lies between 4 and 20 KiB.
        QCOMPARE(statusOf(raw(get + "X-Long: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n")), 431);
        QCOMPARE(statusOf(raw(get + "X-Long: " + QByteArray(20 * 1024, 'a') + "\r\n\r\n")), 431);
        QByteArray many = get;
        for (int i = 0; i < 400; ++i)
            many += "X-Header-" + QByteArray::number(i) + ": " + QByteArray(40, 'v') + "\r\n";
        QCOMPARE(statusOf(raw(many + "\r\n")), 431);
        QCOMPARE(statusOf(raw(get + "X-Ok: " + QByteArray(4 * 1024, 'a') + "\r\n\r\n")), 200);

        // "Expect: 100-continue" and a body too large: the answer comes at once.
        const QByteArray big = "POST /formmailgonder.aspx HTTP/1.1\r\nHost: h\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\n"
                               "Content-Length: 10000000\r\nExpect: 100-continue\r\n\r\n";
        QElapsedTimer t;
        t.start();
        // No body is sent. The raw() call may wait up to 5 s, but the check requires an answer
        // within 3 s, so the 413 must follow from the head alone.
        QCOMPARE(statusOf(raw(big, u"127.0.0.1"_s, 5000)), 413);
        QVERIFY2(t.elapsed() < 3000, QByteArray::number(t.elapsed()).constData());
    }

    // A caller that asks first is told to go on, and its body is then read and answered.
    void continueIsAnswered()
    {
        QTcpSocket s;
        s.connectToHost(u"127.0.0.1"_s, m_svc->webPort());
        QVERIFY(s.waitForConnected(3000));
        const QByteArray body = "firmaadi=x&id=1";
        // The content type is JSON, which the route answers with 415. Getting that answer only
        // after the body was written shows the body was read after the 100 Continue.
        s.write("POST /formmailgonder.aspx HTTP/1.1\r\nHost: h\r\nConnection: close\r\n"
                "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n");
        QElapsedTimer t;
        t.start();
        QByteArray got;
        // Reads only up to the end of the interim response, so its status line is checked before
        // any body goes out.
        while (!got.contains("\r\n\r\n") && s.waitForReadyRead(5000))
            got += s.readAll();
        QVERIFY2(got.startsWith("HTTP/1.1 100 Continue\r\n"), got.constData());
        // Under 2 s shows the 100 was sent at once rather than after a wait.
        QVERIFY2(t.elapsed() < 2000, QByteArray::number(t.elapsed()).constData());
        got.clear();
        s.write(body);
        while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
            got += s.readAll();
        got += s.readAll();
        QCOMPARE(statusOf(got), 415); // the route's own answer: the body was read
    }

    // One address holds only a small share of the connections; others are still served.
    void connectionsPerAddress()
    {
        std::vector<std::unique_ptr<QTcpSocket>> held;
        // 200 connections from 127.0.0.5. Each sends only a request line with no end of head, so
        // none of them completes a request.
        for (int i = 0; i < 200; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            QVERIFY(s->bind(QHostAddress(u"127.0.0.5"_s)));
            s->connectToHost(u"127.0.0.1"_s, m_svc->webPort());
            if (s->waitForConnected(1000)) {
                s->write("GET / HTTP/1.1\r\n");
                s->flush();
            }
            held.push_back(std::move(s));
        }
        QTest::qWait(500);
        int open = 0;
        for (auto &s : held) {
            // waitForReadyRead(1) lets each socket notice a close by the host before its state is
            // read.
            s->waitForReadyRead(1);
            if (s->state() == QAbstractSocket::ConnectedState)
                ++open;
        }
        // The host must keep between 32 and 64 of them open and close the rest.
        QVERIFY2(open >= 32 && open <= 64, QByteArray::number(open).constData());
        // A normal request, from this machine's own address, at once.
        QElapsedTimer t;
        t.start();
        const QByteArray reply =
            raw("GET /ip.php HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
        QCOMPARE(statusOf(reply), 200);
        QVERIFY2(t.elapsed() < 1000, QByteArray::number(t.elapsed()).constData());
    }

    // The form is stored a few times per computer and per address, then refused until the
    // buckets fill again; a refused form keeps what was typed, but never the password.
    void formIsRateLimited()
    {
        // A 10 s wait, since each post must be answered and closed before the next one counts.
        const auto postFrom = [&](const QString &from, const QString &id) {
            return raw(post("/formmailgonder.aspx", formBody(completeForm(id))), from, 10000);
        };
        // The first three posts for one computer from one address are stored. The fourth gets 429
        // with Retry-After, echoes the typed contact name but not the password, and leaves the
        // count at 3.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(statusOf(postFrom(u"127.0.0.6"_s, u"RATE-PC"_s)), 200);
        QByteArray refused = postFrom(u"127.0.0.6"_s, u"RATE-PC"_s);
        QCOMPARE(statusOf(refused), 429);
        QVERIFY2(QString::fromUtf8(refused).contains(u"Çok sık istek"_s), refused.constData());
        QVERIFY(refused.contains("Retry-After: "));
        QVERIFY(refused.contains("Ayşe Öztürk"_ba));
        QVERIFY(!refused.contains("gizli"));
        QCOMPARE(countRequests(u"RATE-PC"_s), 3);

        // From one address, each computer new: ten, then no more.
        int stored = 0;
        for (int i = 0; i < 12; ++i)
            stored += statusOf(postFrom(u"127.0.0.7"_s, u"RATE-ADDR-%1"_s.arg(i))) == 200;
        QCOMPARE(stored, 10);
        // Another address is not affected.
        QCOMPARE(statusOf(postFrom(u"127.0.0.8"_s, u"RATE-OTHER"_s)), 200);
    }

    // Garbage on the socket costs the sender its connection, nothing more.
    void garbageRequest()
    {
        QTcpSocket s;
        s.connectToHost(u"127.0.0.1"_s, m_svc->webPort());
        QVERIFY(s.waitForConnected(3000));
        // Bytes that do not form an HTTP request line.
        s.write("\x16\x03\x01 not http at all\r\n\r\n");
        s.waitForBytesWritten(2000);
        s.waitForReadyRead(2000);
        // abort() drops the connection at once. A new ordinary request must then succeed, and the
        // service must still be running.
        s.abort();
        const HttpResult r = get(u"/ip.php"_s);
        QCOMPARE(r.status, 200);
        QVERIFY(m_svc->isRunning());
    }

    // The downloaded setup program runs on Linux: with /silent it leaves its marker and ends with
    // 0.
    void setupProgramRuns()
    {
        const HttpResult r = get(u"/exe/KorvanSetup.exe"_s);
        QCOMPARE(r.status, 200);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString exe = dir.filePath(u"KorvanSetup.exe"_s);
        QFile f(exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(r.body);
        f.close();
        // The owner execute bit is added to the permissions the file already has.
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME points at the temporary folder and XDG_DATA_HOME is removed, so the script's marker
        // lands under dir/.local/share and not in the user's home.
        env.insert(u"HOME"_s, dir.path());
        env.remove(u"XDG_DATA_HOME"_s);
        const QString marker = dir.filePath(u".local/share/korvan/setup-ran"_s);

        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, {});
        // Without /silent the program must end with a non-zero code and leave no marker.
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(!QFile::exists(marker));

        // The second run reuses the same QProcess and environment.
        p.start(exe, {u"/silent"_s});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QFile m(marker);
        QVERIFY(m.open(QIODevice::ReadOnly));
        const QByteArray content = m.readAll();
        // The marker must hold both version= and time= entries.
        QVERIFY2(content.contains("version=") && content.contains("time="), content.constData());
    }
};

QTEST_MAIN(TestWeb)
#include "test_web.moc"
