// Password-change requests from the request form, stored by the service and
// applied by an operator with "korvan-service apply-request", run as a program
// against the database of a real service.

#include "servicefixture.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using korvan::test::Account;
using korvan::test::ServiceFixture;
using korvan::test::TestSession;

namespace {

// Each account serves one group of cases only, so a password changed by one row never affects
// another: kDealer, kRepUser and kCounter belong to applied() rows 0, 1 and 2, kGone to the "gone"
// refusal, and kDone to the "done" and "empty" refusals, whose old password must still log in at
// the end.
inline constexpr Account kDealer{u"PC-R-BAYI", u"RBAYI", u"ESKI1"};
inline constexpr Account kRepUser{u"PC-R-TEMSILCI", u"RTEMSILCI", u"ESKI2"};
inline constexpr Account kCounter{u"PC-R-TEZGAH", u"RTEZGAH", u"ESKI3"};
inline constexpr Account kGone{u"PC-R-GIDEN", u"RGIDEN", u"ESKI4"};
inline constexpr Account kDone{u"PC-R-BITTI", u"RBITTI", u"ESKI5"};
inline constexpr int kCarino = 990001;

class Fixture : public ServiceFixture
{
protected:
    void writeData() override
    {
        addUser(kDealer, 3, kCarino, 0);
        addUser(kRepUser, 1, 0, 0);
        addUser(kCounter, 4, kCarino, 0);
        addUser(kGone, 3, kCarino, 0);
        addUser(kDone, 3, kCarino, 0);
    }
};

// Account fields are zero-terminated char16_t literals; fromUtf16 with no size reads up to the
// terminating zero.
QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

class TestRequests : public QObject
{
    Q_OBJECT

private:
    Fixture fx;

    TestSession login(const Account &a, const QString &password)
    {
        // A rejected login is not an error here: the tests read an empty token as "this password
        // does not log in".
        return TestSession::login(fx.service().endpoint(), text(a.computer), text(a.user),
                                  password);
    }

    // MailGonserCari with the values the request window sends; the id of the stored request.
    qint64 request(const TestSession &s, const QString &computer, const QString &user,
                   const QString &password)
    {
        // The values are positional: the computer is the 1st, the user the 13th and the new
        // password the 14th of the 16.
        const auto r =
            s.call(u"MailGonserCari"_s,
                   {computer, u"Şifre Değiştirme İsteği"_s, u"ÇAĞLAR OTO"_s, u"Sanayi Sitesi 1"_s,
                    u""_s, u"Ümraniye"_s, u"İSTANBUL"_s, u"0216 111 22 33"_s, u""_s, u""_s, u""_s,
                    u"Ayşe Çağlar"_s, user, password, u"ayse@bayi.test"_s, u""_s});
        // Any last value other than 1 is a refusal and gives 0, which the callers' QVERIFY(id > 0)
        // turns into a failure.
        if (r.values.last().toInt() != 1)
            return 0;
        // Taken as the id of the request just stored, which holds only while no other request is
        // stored between the call and this query.
        return fx.value(u"SELECT MAX(id) FROM web_requests"_s).toLongLong();
    }

    // Exit codes the tests expect: 0 for success, 1 for a refused request, 2 for a usage error.
    int tool(const QStringList &args, QString *out) { return fx.service().runTool(args, out); }

private slots:
    void initTestCase()
    {
        QString err;
        // One service serves every test of the class, so users and requests left by earlier rows
        // stay in the database.
        QVERIFY2(fx.start(&err, false), qPrintable(err));
    }

    // The request is listed without its hash, applied once to the account it
    // came from: the new password logs in, the old one no longer does.
    void applied_data()
    {
        // Picks the account at the top of applied(): 0 the dealer, 1 the representative, 2 the
        // counter account.
        QTest::addColumn<int>("who");
        // Whether the request goes through the account's own session or an anonymous one; the
        // listing must then show "session" or "computer".
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("dealer, signed in") << 0 << true;
        QTest::newRow("representative, signed in") << 1 << true;
        QTest::newRow("dealer's computer, no session") << 2 << false;
    }
    void applied()
    {
        QFETCH(int, who);
        QFETCH(bool, signedIn);
        const Account a = who == 0 ? kDealer : who == 1 ? kRepUser : kCounter;
        const QString old = text(a.password);
        // Each row gets its own new password with non-ASCII letters, e.g. who 1 gives
        // "YENİ-ŞİFRE-1".
        const QString neu = u"YENİ-ŞİFRE-%1"_s.arg(who);
        // The old password must work first; this session also sends the request in the signed-in
        // rows.
        const TestSession before = login(a, old);
        QVERIFY(!before.token.isEmpty());

        const qint64 id =
            request(signedIn ? before : fx.anonymous(), text(a.computer), text(a.user), neu);
        QVERIFY(id > 0);
        const QString hash =
            fx.value(u"SELECT password_hash FROM web_requests WHERE id = ?"_s, {id}).toString();
        QVERIFY(!hash.isEmpty());

        QString out;
        QCOMPARE(tool({u"requests"_s}, &out), 0);
        // The listing line begins with the id and whitespace; with no such line value(0) is empty
        // and the check below fails, printing the whole output.
        const QString line =
            out.split(u'\n').filter(QRegularExpression(u"^%1\\s"_s.arg(id))).value(0);
        QVERIFY2(line.contains(text(a.computer)) && line.contains(text(a.user)) &&
                     line.contains(u" sifre "_s) &&
                     line.contains(signedIn ? u" session "_s : u" computer "_s),
                 qPrintable(out));
        // section('$', 1) is the text after the first '$' (for "tuz$abc" it is "abc"), so neither
        // the stored value, its tail nor the plain new password may appear.
        QVERIFY2(!out.contains(hash) && !out.contains(hash.section(u'$', 1)) && !out.contains(neu),
                 qPrintable(out));
        // Nothing changes before the operator applies it.
        QVERIFY(!login(a, old).token.isEmpty());

        QCOMPARE(tool({u"apply-request"_s, QString::number(id)}, &out), 0);
        QVERIFY2(out.contains(text(a.user)), qPrintable(out));
        QVERIFY(!login(a, neu).token.isEmpty());
        QVERIFY(login(a, old).token.isEmpty());
        const QList<QVariantList> row =
            fx.rows(u"SELECT status, applied_at FROM web_requests WHERE id = ?"_s, {id});
        // Status 1 with an ISO timestamp marks a request the tool applied.
        QCOMPARE(row[0][0].toInt(), 1);
        QVERIFY(QDateTime::fromString(row[0][1].toString(), Qt::ISODate).isValid());

        // A second apply exits with 1, and the request leaves the listing; the anchor on the start
        // of a line keeps id 7 from matching a line of id 17.
        QCOMPARE(tool({u"apply-request"_s, QString::number(id)}, &out), 1);
        QVERIFY2(out.contains(u"already applied"_s), qPrintable(out));
        QCOMPARE(tool({u"requests"_s}, &out), 0);
        QVERIFY2(!out.contains(QRegularExpression(u"(^|\\n)%1\\s"_s.arg(id))), qPrintable(out));
    }

    // Each request that cannot be applied is refused with its reason, a
    // non-zero exit code, and no password changed.
    void refused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown id") << u"unknown"_s << u"no request with id"_s;
        QTest::newRow("new-account request") << u"yeni"_s << u"not a password change"_s;
        QTest::newRow("computer bound to no one") << u"unbound"_s << u"names no user account"_s;
        QTest::newRow("account removed") << u"gone"_s << u"no longer exists"_s;
        QTest::newRow("marked done by hand") << u"done"_s << u"already marked done"_s;
        QTest::newRow("no password") << u"empty"_s << u"carries no password"_s;
    }
    void refused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        qint64 id = 0;
        if (kind == u"unknown"_s) {
            // An id above every stored one, e.g. 1012 when the highest is 12, or 1000 on an empty
            // table.
            id = fx.value(u"SELECT COALESCE(MAX(id), 0) + 1000 FROM web_requests"_s).toLongLong();
        } else if (kind == u"yeni"_s) {
            // Written straight into the table with a hash, so its kind alone is what the tool can
            // refuse.
            fx.sql(u"INSERT INTO web_requests(created_at, kind, computer_id, firm_name, "
                   "password_hash) VALUES ('2026-12-12T10:00:00', 'yeni', 'PC-R-YENI', "
                   "'YENİ BAYİ', 'tuz$abc')"_s);
            id = fx.value(u"SELECT MAX(id) FROM web_requests"_s).toLongLong();
        } else if (kind == u"unbound"_s) {
            // This computer belongs to no account in writeData, so the request names no user.
            id = request(fx.anonymous(), u"PC-R-KAYITSIZ"_s, u"KIMSE"_s, u"YENI9"_s);
        } else if (kind == u"gone"_s) {
            // Stored while the account still exists, then the user is deleted, so only the apply
            // step finds it gone.
            id = request(login(kGone, text(kGone.password)), text(kGone.computer), text(kGone.user),
                         u"YENI8"_s);
            fx.sql(u"DELETE FROM users WHERE user_name = ?"_s, {text(kGone.user)});
        } else if (kind == u"done"_s) {
            id = request(fx.anonymous(), text(kDone.computer), text(kDone.user), u"YENI7"_s);
            // Status 1 set by hand leaves applied_at empty, unlike a request the tool applied; the
            // expected message differs accordingly.
            fx.sql(u"UPDATE web_requests SET status = 1 WHERE id = ?"_s, {id});
        } else if (kind == u"empty"_s) {
            id = request(fx.anonymous(), text(kDone.computer), text(kDone.user), u""_s);
        }
        QVERIFY(id > 0);
        // Only kDone's hash is compared: it is the target of the "done" and "empty" requests, and
        // for the other kinds an account the request does not name.
        const QVariant hashBefore =
            fx.value(u"SELECT password_hash FROM users WHERE user_name = ?"_s, {text(kDone.user)});

        QString out;
        QCOMPARE(tool({u"apply-request"_s, QString::number(id)}, &out), 1);
        QVERIFY2(out.contains(message), qPrintable(out));
        QCOMPARE(
            fx.value(u"SELECT password_hash FROM users WHERE user_name = ?"_s, {text(kDone.user)}),
            hashBefore);
        if (kind == u"done"_s || kind == u"empty"_s)
            QVERIFY(!login(kDone, text(kDone.password)).token.isEmpty());
        // A refused request keeps an empty applied_at; an unknown id has no row to read.
        if (kind != u"unknown"_s)
            QCOMPARE(fx.value(u"SELECT applied_at FROM web_requests WHERE id = ?"_s, {id}),
                     QVariant(u""_s));
    }

    // An id that is not a number is a usage error.
    void badArguments()
    {
        QString out;
        // Both a non-numeric id and a missing one give exit code 2.
        QCOMPARE(tool({u"apply-request"_s, u"bir"_s}, &out), 2);
        QCOMPARE(tool({u"apply-request"_s}, &out), 2);
    }
};

QTEST_MAIN(TestRequests)
#include "test_requests.moc"
