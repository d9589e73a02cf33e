// Login, access to other customers' data, stock search and the item lists.

#include "catalogue.h"
#include "fixture.h"

#include <QScopeGuard>
#include <QtTest>

using namespace korvan;
using namespace korvan::test;
using namespace korvan::test::a;
using namespace Qt::StringLiterals;

// Lets the fixture's Account type be stored in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(korvan::test::a::Account)

namespace {

// Returns the stock numbers in the table's row order, which the ordering checks (`first`,
// `exactCodeThenPrefix`, `rowCap`) depend on.
QList<int> stocknos(const wire::Table &t)
{
    QList<int> out;
    const int c = t.columnIndex(u"STOK_STOKNO"_s);
    for (const auto &r : t.rows)
        out << r.at(c).toInt();
    return out;
}

} // namespace

class TestSessionCatalogue : public QObject
{
    Q_OBJECT

    Fixture m_fx;
    // Logged in once in `initTestCase` and shared by every slot; a test that changes a session
    // works on a copy, as `callsNeedAValidToken` does.
    TestSession m_dealer, m_otherDealer, m_rep, m_type4;

    // Calls StokAraGetir with the text and the record built for `carino`; the default 0 is, per
    // `prices_data`, the session's own customer.
    wire::Table search(const TestSession &s, const QString &text, int carino = 0)
    {
        return tableOf(s.call(u"StokAraGetir"_s, {text, Fixture::record(s, carino)}));
    }

private slots:
    // Runs once before any other slot, so a failed login here stops the whole class with the
    // fixture's error text.
    void initTestCase()
    {
        QString err;
        QVERIFY2(m_fx.startAndLogin(&err, {{&m_dealer, kDealer},
                                           {&m_otherDealer, kOtherDealer},
                                           {&m_rep, kRepUser},
                                           {&m_type4, kType4}}),
                 qPrintable(err));
        QVERIFY(!m_dealer.token.isEmpty());
        QVERIFY(!m_rep.token.isEmpty());
    }

    // One row per login attempt; the last three columns give the account values the answer must
    // carry, and failed logins expect active 0, type 1 and carino 0.
    void login_data()
    {
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("known");   // Varmi
        QTest::addColumn<bool>("matches"); // FADI filled
        QTest::addColumn<bool>("token");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("carino");

        QTest::newRow("dealer") << u"PC-BAYI1"_s << u"BAYI1"_s << u"SIFRE1"_s << true << true
                                << true << 1 << 3 << kCustomer;
        QTest::newRow("representative")
            << u"PC-SATICI"_s << u"SATICI1"_s << u"SIFRE3"_s << true << true << true << 1 << 2 << 0;
        QTest::newRow("wrong password")
            << u"PC-BAYI1"_s << u"BAYI1"_s << u"SIFRE9"_s << true << false << false << 0 << 1 << 0;
        // The user name is matched without regard to case, while the password in the row two below
        // is not.
        QTest::newRow("user name in small letters") << u"PC-BAYI1"_s << u"bayi1"_s << u"SIFRE1"_s
                                                    << true << true << true << 1 << 3 << kCustomer;
        QTest::newRow("password in small letters")
            << u"PC-BAYI1"_s << u"BAYI1"_s << u"sifre1"_s << true << false << false << 0 << 1 << 0;
        QTest::newRow("another user's pair")
            << u"PC-BAYI1"_s << u"BAYI2"_s << u"SIFRE2"_s << true << false << false << 0 << 1 << 0;
        QTest::newRow("empty pair")
            << u"PC-BAYI1"_s << u""_s << u""_s << true << false << false << 0 << 1 << 0;
        // An inactive account is known and its pair matches, yet it gets no token and reports
        // AKTIF 0.
        QTest::newRow("inactive account") << u"PC-PASIF"_s << u"PASIF"_s << u"SIFRE5"_s << true
                                          << true << false << 0 << 3 << kCustomer;
        // An unknown computer fails before the user pair is looked at, so `known` is false.
        QTest::newRow("unknown computer") << u"PC-YOK-1234"_s << u"BAYI1"_s << u"SIFRE1"_s << false
                                          << false << false << 0 << 1 << 0;
        QTest::newRow("empty computer id")
            << u""_s << u"BAYI1"_s << u"SIFRE1"_s << false << false << false << 0 << 1 << 0;
    }
    // Logs in directly against the service endpoint rather than through the fixture, so failed
    // attempts can be examined.
    void login()
    {
        QFETCH(QString, computer);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, known);
        QFETCH(bool, matches);
        QFETCH(bool, token);
        QFETCH(int, active);
        QFETCH(int, type);
        QFETCH(int, carino);

        const TestSession s =
            TestSession::login(m_fx.service().endpoint(), computer, user, password);
        wire::TSonucBilgisi b;
        QVERIFY(b.fromJson(s.session));
        QCOMPARE(b.Varmi(), known);
        // ADI is the user name as typed, so the lower-case row expects "bayi1" back and not the
        // stored capitals.
        QCOMPARE(b.ADI(), matches ? user : QString());
        // The password never comes back.
        QCOMPARE(b.SIFRE(), QString());
        QCOMPARE(!s.token.isEmpty(), token);
        QCOMPARE(b.AKTIF(), active);
        QCOMPARE(b.MusteriTipi(), type);
        QCOMPARE(b.CARINO(), carino);
        // Every answer names the version clients must run, so an unknown
        // computer reaches the request form and not the self-update.
        QCOMPARE(b.Version(), 6);
        // Without the right pair nothing but the computer and version is told.
        if (!known || !matches)
            return;
        // Every matched account, the representative included, names the same representative (kRep)
        // with his phone and mail.
        QVERIFY(b.Sirano() > 0);
        QCOMPARE(b.SaticiNo(), kRep);
        QCOMPARE(b.SaticiAdi(), u"TEST SATICI"_s);
        QCOMPARE(b.SaticiTelefon(), u"0212 555 00 01"_s);
        QCOMPARE(b.SaticiMail(), u"satici@korvan.test"_s);
        // Only accounts bound to kCustomer are checked for the customer's code and name.
        if (carino == kCustomer) {
            QCOMPARE(b.carikod(), u"T-990001"_s);
            QCOMPARE(b.CariAdi(), u"TEST OTO YEDEK PARÇA"_s);
        }
    }

    // The third row's token is empty here and is built in the test from the dealer's real token.
    void callsNeedAValidToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("no token") << QString();
        QTest::newRow("made up") << u"12.99999999999.abc"_s;
        QTest::newRow("token altered") << QString(); // filled in below
    }
    void callsNeedAValidToken()
    {
        QFETCH(QString, token);
        // A copy, so replacing its token leaves the shared dealer session usable by later slots.
        TestSession s = m_dealer;
        // Keeps everything from the first dot on and puts user number 1 in front, so the signature
        // no longer matches its number.
        if (QByteArray(QTest::currentDataTag()) == "token altered") {
            // Another user number under the dealer's signature.
            const qsizetype dot = s.token.indexOf(u'.');
            token = u"1"_s + s.token.mid(dot);
        }
        s.token = token;
        // SepetVer2 needs a login; each bad token must be refused with a message containing
        // "giriş".
        const QString err = callError(s, u"SepetVer2"_s, {kCustomer});
        QVERIFY2(err.contains(u"giriş"_s), qPrintable(err));
        // A public method still answers.
        QCOMPARE(callError(s, u"EchoString"_s, {u"x"_s}), QString());
    }

    // A dealer reaches only his own customer and a representative only his customers; every other
    // row must be refused with "yetkiniz yok".
    void customerAccess_data()
    {
        QTest::addColumn<Account>("who");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("carino");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("dealer, own basket") << kDealer << u"SepetVer2"_s << kCustomer << true;
        QTest::newRow("dealer, another basket")
            << kDealer << u"SepetVer2"_s << kOtherCustomer << false;
        QTest::newRow("dealer, another's orders")
            << kOtherDealer << u"OncekiSiparisler"_s << kCustomer << false;
        QTest::newRow("dealer, another's balances")
            << kOtherDealer << u"BakiyelerVer2"_s << kCustomer << false;
        QTest::newRow("dealer, search priced for another")
            << kDealer << u"StokAraGetir"_s << kOtherCustomer << false;
        QTest::newRow("representative, his customer")
            << kRepUser << u"SepetVer2"_s << kCustomer << true;
        QTest::newRow("representative, his second customer")
            << kRepUser << u"OncekiSiparisler"_s << kRepsSecond << true;
        QTest::newRow("representative, another rep's customer")
            << kRepUser << u"SepetVer2"_s << kOtherCustomer << false;
        QTest::newRow("representative, search for his customer")
            << kRepUser << u"StokAraGetir"_s << kRepsSecond << true;
        QTest::newRow("representative, search for another rep's customer")
            << kRepUser << u"StokAraGetir"_s << kOtherCustomer << false;
        QTest::newRow("representative, new items of another rep's customer")
            << kRepUser << u"YenilerVer2"_s << kOtherCustomer << false;
    }
    void customerAccess()
    {
        QFETCH(Account, who);
        QFETCH(QString, method);
        QFETCH(int, carino);
        QFETCH(bool, allowed);
        // Logs in afresh for each row, since the account changes from row to row.
        const TestSession s = m_fx.login(who);
        // StokAraGetir takes a search text and a customer record; the other methods take the
        // customer number alone.
        const QJsonArray inputs = method == u"StokAraGetir"_s
                                      ? QJsonArray{u"BALATA"_s, Fixture::record(s, carino)}
                                      : QJsonArray{carino};
        const QString err = callError(s, method, inputs);
        if (allowed)
            QVERIFY2(err.isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.contains(u"yetkiniz yok"_s), qPrintable(err));
    }

    // `found` lists stock numbers that must appear and `absent` those that must not; `first` is
    // checked only when it is non-zero.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("first"); // 0: any order
        QTest::addColumn<QList<int>>("found");
        QTest::addColumn<QList<int>>("absent");
        QTest::newRow("exact code first, then the longer code")
            << u"TST-BAL-001"_s << kPads << QList<int>{kPads, kPadsSet} << QList<int>{kSeal};
        QTest::newRow("code in small letters")
            << u"tst-bal-001"_s << kPads << QList<int>{kPadsSet} << QList<int>{};
        QTest::newRow("code prefix")
            << u"TST-BAL"_s << 0 << QList<int>{kPads, kPadsSet} << QList<int>{kSeal, kCampaign};
        // An OEM number finds kPads first but not kPadsSet, so it matches the whole number and not
        // its prefix.
        QTest::newRow("OEM number")
            << u"OEM-77881"_s << kPads << QList<int>{} << QList<int>{kPadsSet};
        // kInactive must never appear; inactive items are left out of every search.
        QTest::newRow("name part, small letters")
            << u"balata"_s << 0 << QList<int>{kPads, kPadsSet} << QList<int>{kInactive, kSeal};
        QTest::newRow("name part, capitals")
            << u"BALATA"_s << 0 << QList<int>{kPads, kPadsSet} << QList<int>{kInactive};
        QTest::newRow("Turkish letters") << u"şanzıman"_s << 0 << QList<int>{kSeal} << QList<int>{};
        QTest::newRow("Turkish letters folded")
            << u"SANZIMAN"_s << 0 << QList<int>{kSeal} << QList<int>{};
        QTest::newRow("Turkish capitals")
            << u"YAĞ KEÇESİ"_s << 0 << QList<int>{kSeal} << QList<int>{};
        QTest::newRow("middle of a word") << u"ANZIM"_s << 0 << QList<int>{kSeal} << QList<int>{};
        QTest::newRow("words in another order")
            << u"balata fren"_s << 0 << QList<int>{kPads, kPadsSet} << QList<int>{};
        // Extra blanks are ignored, yet "ÖN FREN" still finds only kPads, so every word must
        // match.
        QTest::newRow("blanks around and between")
            << u"  ÖN   FREN "_s << 0 << QList<int>{kPads} << QList<int>{kPadsSet};
        // `_` and `%` are taken as plain characters and not as LIKE wildcards, so this text finds
        // nothing.
        QTest::newRow("wildcards are plain text")
            << u"TST_BAL%"_s << 0 << QList<int>{} << QList<int>{kPads, kPadsSet};
        // A quote stays part of the text; kPads, whose name holds FREN, must not be found.
        QTest::newRow("quote in the text")
            << u"FREN\" OR \""_s << 0 << QList<int>{} << QList<int>{kPads};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(int, first);
        QFETCH(QList<int>, found);
        QFETCH(QList<int>, absent);
        const wire::Table t = search(m_dealer, text);
        // The discount columns must be present on every search, whatever it finds.
        QVERIFY(t.columnIndex(u"IND1"_s) >= 0);
        const QList<int> got = stocknos(t);
        if (first)
            QCOMPARE(got.value(0), first);
        for (int n : found)
            QVERIFY2(got.contains(n), qPrintable(u"%1 not found"_s.arg(n)));
        for (int n : absent)
            QVERIFY2(!got.contains(n), qPrintable(u"%1 found"_s.arg(n)));
    }

    // The exact code comes first and the longer code that starts with it comes second.
    void exactCodeThenPrefix()
    {
        const QList<int> got = stocknos(search(m_dealer, u"TST-BAL-001"_s));
        QCOMPARE(got.mid(0, 2), (QList<int>{kPads, kPadsSet}));
    }

    // Every number of words is a statement of its own, kept prepared on PostgreSQL: more of
    // them than are kept at once, then the first again.
    void manyShapesOfText()
    {
        // The one-word result every longer text must reproduce.
        const QList<int> once = stocknos(search(m_dealer, u"ÖN"_s));
        QVERIFY(once.contains(kPads));
        QString text = u"ÖN"_s;
        // Builds texts of 2 to 66 copies of the same word; repeating a word must neither narrow
        // nor widen the result.
        for (int words = 2; words <= 66; ++words) {
            text += u" ÖN"_s;
            QCOMPARE(stocknos(search(m_dealer, text)), once);
        }
        // Runs the one-word text again once all the longer shapes have been used.
        QCOMPARE(stocknos(search(m_dealer, u"ÖN"_s)), once);
    }

    // A search that finds nothing still returns the full column list, so callers can read columns
    // by name.
    void emptyResultKeepsColumns()
    {
        const wire::Table t = search(m_dealer, u"QQZZ-YOK-BOYLE"_s);
        QCOMPARE(t.rowCount(), 0);
        for (const QString &c : {u"STOK_STOKNO"_s, u"IND1"_s, u"NETFIYAT"_s, u"INDIRIMYAZI"_s})
            QVERIFY(t.columnIndex(c) >= 0);
    }

    // The 37 names are columns callers read; only five of them have their types checked.
    void stockColumns()
    {
        const wire::Table t = search(m_dealer, u"TST-"_s);
        const QStringList names = {u"STOK_STOKNO"_s,   u"BARKOD"_s,      u"ADI"_s,
                                   u"MARKA"_s,         u"FINISHKOD"_s,   u"MODEL"_s,
                                   u"KDV"_s,           u"K"_s,           u"Y"_s,
                                   u"FIYAT"_s,         u"LISTEFIYAT1"_s, u"KAMPFIYAT"_s,
                                   u"NETFIYAT"_s,      u"KDVDAHIL"_s,    u"INDIRIMYAZI"_s,
                                   u"IND1"_s,          u"IND2"_s,        u"IND3"_s,
                                   u"IND4"_s,          u"DURUM"_s,       u"RESIM"_s,
                                   u"OEM1"_s,          u"OEM2"_s,        u"OEM3"_s,
                                   u"OEM4"_s,          u"URETICIKODU"_s, u"BARKOD_BARKODNO"_s,
                                   u"DIGERADI"_s,      u"DPKOD"_s,       u"OEMNO"_s,
                                   u"BIRIM"_s,         u"ANAGRUP"_s,     u"OZELKOD"_s,
                                   u"KALAN"_s,         u"PKOD"_s,        u"ALINANSIPARIS"_s,
                                   u"VERILENSIPARIS"_s};
        for (const QString &n : names)
            QVERIFY2(t.columnIndex(n) >= 0, qPrintable(n));
        // Safe only after the loop above, because `columnIndex` gives −1 for a missing name.
        const auto type = [&](const QString &n) { return t.columns[t.columnIndex(n)].type; };
        QCOMPARE(type(u"STOK_STOKNO"_s), wire::ColumnType::Int32);
        QCOMPARE(type(u"IND1"_s), wire::ColumnType::Double);
        QCOMPARE(type(u"NETFIYAT"_s), wire::ColumnType::Double);
        QCOMPARE(type(u"K"_s), wire::ColumnType::Int32);
        QCOMPARE(type(u"INDIRIMYAZI"_s), wire::ColumnType::String);
    }

    // The screens' search: the full table less the columns no screen reads, row for row and
    // value for value; the full search keeps them for the callers that take it.
    void screenSearchIsTheFullTableLessUnreadColumns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("rows") << u"TST-"_s;
        QTest::newRow("no rows") << u"QQZZ-YOK-BOYLE"_s;
    }
    // Pairs each short column with the full column of the same name, so the two may order their
    // columns differently but must return their rows in the same order.
    void screenSearchIsTheFullTableLessUnreadColumns()
    {
        QFETCH(QString, text);
        const wire::Table full = search(m_dealer, text);
        const wire::Table kisa =
            tableOf(m_dealer.call(u"StokAraGetirKisa"_s, {text, Fixture::record(m_dealer, 0)}));
        const QStringList unread = {u"BARKOD_BARKODNO"_s, u"DPKOD"_s, u"ALTGRUP"_s,
                                    u"DEPARTMAN"_s,       u"PKOD"_s,  u"ESKIFIYAT"_s,
                                    u"INDIRIM"_s,         u"KUR"_s};
        // 42 full columns less the 8 unread ones leaves 34 in the short table.
        QCOMPARE(full.columns.size(), 42);
        QCOMPARE(kisa.columns.size(), full.columns.size() - unread.size());
        for (const QString &n : unread) {
            QVERIFY2(full.columnIndex(n) >= 0, qPrintable(n));
            QVERIFY2(kisa.columnIndex(n) < 0, qPrintable(n));
        }
        QCOMPARE(kisa.rowCount(), full.rowCount());
        for (int c = 0; c < kisa.columns.size(); ++c) {
            const QString &name = kisa.columns[c].name;
            const int fc = full.columnIndex(name);
            QVERIFY2(fc >= 0, qPrintable(name));
            QCOMPARE(kisa.columns[c].type, full.columns[fc].type);
            for (int r = 0; r < kisa.rowCount(); ++r)
                QVERIFY2(kisa.rows[r].at(c) == full.rows[r].at(fc),
                         qPrintable(name + u' ' + QString::number(r)));
        }
    }

    // Expected values are QVariants, so the column's type counts as well as its value: doubles for
    // prices and ints for flags and the VAT rate.
    void prices_data()
    {
        QTest::addColumn<Account>("who");
        QTest::addColumn<int>("carino"); // 0: the session's own
        QTest::addColumn<int>("stokno");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("list price") << kDealer << 0 << kPads << u"LISTEFIYAT1"_s << QVariant(100.0);
        QTest::newRow("price before discounts")
            << kDealer << 0 << kPads << u"FIYAT"_s << QVariant(100.0);
        QTest::newRow("first discount") << kDealer << 0 << kPads << u"IND1"_s << QVariant(10.0);
        QTest::newRow("second discount") << kDealer << 0 << kPads << u"IND2"_s << QVariant(5.0);
        QTest::newRow("third discount") << kDealer << 0 << kPads << u"IND3"_s << QVariant(0.0);
        QTest::newRow("discount text")
            << kDealer << 0 << kPads << u"INDIRIMYAZI"_s << QVariant(u"10+5"_s);
        // Compounded as in the pricing tests: 100 × 0.90 × 0.95 = 85.5.
        QTest::newRow("net after 10 then 5")
            << kDealer << 0 << kPads << u"NETFIYAT"_s << QVariant(85.5);
        // 85.5 × 1.20 = 102.6.
        QTest::newRow("with VAT 20") << kDealer << 0 << kPads << u"KDVDAHIL"_s << QVariant(102.6);
        QTest::newRow("no campaign price")
            << kDealer << 0 << kPads << u"KAMPFIYAT"_s << QVariant(0.0);
        QTest::newRow("VAT rate") << kDealer << 0 << kNew << u"KDV"_s << QVariant(10);
        QTest::newRow("new flag") << kDealer << 0 << kNew << u"Y"_s << QVariant(1);
        // 34.2, the net that `newItems` expects for this item, × 1.10 = 37.62.
        QTest::newRow("net with VAT 10")
            << kDealer << 0 << kNew << u"KDVDAHIL"_s << QVariant(37.62);
        QTest::newRow("campaign flag") << kDealer << 0 << kCampaign << u"K"_s << QVariant(1);
        QTest::newRow("campaign price")
            << kDealer << 0 << kCampaign << u"KAMPFIYAT"_s << QVariant(80.0);
        // On a campaign item FIYAT takes the campaign price 80, and the customer's discounts are
        // not applied on top of it.
        QTest::newRow("campaign item is sold at it")
            << kDealer << 0 << kCampaign << u"FIYAT"_s << QVariant(80.0);
        QTest::newRow("no discount on a campaign price")
            << kDealer << 0 << kCampaign << u"NETFIYAT"_s << QVariant(80.0);
        QTest::newRow("campaign list price")
            << kDealer << 0 << kCampaign << u"LISTEFIYAT1"_s << QVariant(120.0);
        // Type 4 accounts get no campaign: the flag is 0 and the price falls back to the list
        // price of 120.
        QTest::newRow("type 4: no campaign flag")
            << kType4 << 0 << kCampaign << u"K"_s << QVariant(0);
        QTest::newRow("type 4: list price, not the campaign's")
            << kType4 << 0 << kCampaign << u"FIYAT"_s << QVariant(120.0);
        // 102.6 is 120 × 0.855, what 10 then 5 gives on the list price.
        QTest::newRow("type 4: own discounts apply")
            << kType4 << 0 << kCampaign << u"NETFIYAT"_s << QVariant(102.6);
        QTest::newRow("customer without discounts")
            << kOtherDealer << 0 << kPads << u"NETFIYAT"_s << QVariant(100.0);
        QTest::newRow("text without discounts")
            << kOtherDealer << 0 << kPads << u"INDIRIMYAZI"_s << QVariant(u"0"_s);
        // The price follows the customer a representative names; with carino 0 the pad is sold at
        // its undiscounted 100.
        QTest::newRow("representative for his customer")
            << kRepUser << kRepsSecond << kPads << u"NETFIYAT"_s << QVariant(80.0);
        QTest::newRow("representative without a customer")
            << kRepUser << 0 << kPads << u"NETFIYAT"_s << QVariant(100.0);
    }
    void prices()
    {
        QFETCH(Account, who);
        QFETCH(int, carino);
        QFETCH(int, stokno);
        QFETCH(QString, column);
        QFETCH(QVariant, expected);
        const TestSession s = m_fx.login(who);
        // Searches "TST-", the code prefix shared by the test items, under the chosen customer.
        const wire::Table t = search(s, u"TST-"_s, carino);
        const int row = findRow(t, u"STOK_STOKNO"_s, stokno);
        QVERIFY(row >= 0);
        QCOMPARE(t.value(row, column), expected);
    }

    // A `search_limit` row in settings caps the rows; the guard deletes it if a check fails
    // midway.
    void rowCap()
    {
        m_fx.sql(u"INSERT INTO settings(name, value) VALUES ('search_limit', '2')"_s);
        auto cleanup =
            qScopeGuard([&] { m_fx.sql(u"DELETE FROM settings WHERE name = 'search_limit'"_s); });
        // With a cap of 2, the first two codes in order are kept, and the inactive item takes no
        // place.
        QCOMPARE(stocknos(search(m_dealer, u"TST-"_s)),
                 (QList<int>{kPads, kPadsSet})); // codes in order, inactive items left out
        m_fx.sql(u"UPDATE settings SET value = '1' WHERE name = 'search_limit'"_s);
        QCOMPARE(stocknos(search(m_dealer, u"BALATA"_s)).size(), 1);
        // An exact code still comes back under a cap of 1, because it sorts first.
        QCOMPARE(stocknos(search(m_dealer, u"TST-SNZ-500"_s)), QList<int>{kSeal});
        // Dismissed so the row is deleted exactly once, before the uncapped count is checked.
        cleanup.dismiss();
        m_fx.sql(u"DELETE FROM settings WHERE name = 'search_limit'"_s);
        // Uncapped, "TST-" returns five items.
        QCOMPARE(stocknos(search(m_dealer, u"TST-"_s)).size(), 5);
    }

    // The environment is read when the service starts, so a second fixture is started after
    // setting it; the variable is unset right after start so it does not leak into later slots.
    void rowCapFromEnvironment()
    {
        qputenv("KORVAN_SEARCH_LIMIT", "3");
        Fixture fx;
        QString err;
        const bool started = fx.start(&err, false);
        qunsetenv("KORVAN_SEARCH_LIMIT");
        QVERIFY2(started, qPrintable(err));
        const TestSession s = fx.login(kDealer);
        QCOMPARE(stocknos(search(s, u"TST-"_s)).size(), 3);
        // A settings row wins over the environment.
        fx.sql(u"INSERT INTO settings(name, value) VALUES ('search_limit', '4')"_s);
        QCOMPARE(stocknos(search(s, u"TST-"_s)).size(), 4);
    }

    // YenilerVer2 lists items flagged new, kNew but not kPads, and carries the same discount
    // columns as the search.
    void newItems()
    {
        const wire::Table t = tableOf(m_dealer.call(u"YenilerVer2"_s, {kCustomer}));
        QVERIFY(findRow(t, u"STOK_STOKNO"_s, kNew) >= 0);
        QCOMPARE(findRow(t, u"STOK_STOKNO"_s, kPads), -1);
        QCOMPARE(t.value(findRow(t, u"STOK_STOKNO"_s, kNew), u"NETFIYAT"_s), QVariant(34.2));
        for (const QString &c : {u"INDIRIM"_s, u"INDIRIMYAZI"_s, u"KAMPFIYAT"_s, u"IND1"_s})
            QVERIFY(t.columnIndex(c) >= 0);
    }

    // `satici` is the type the caller sends.
    void campaignItems_data()
    {
        QTest::addColumn<Account>("who");
        QTest::addColumn<int>("satici");
        QTest::addColumn<bool>("listed");
        QTest::newRow("dealer") << kDealer << 3 << true;
        QTest::newRow("representative") << kRepUser << 2 << true;
        // No list comes back when either the account or the sent type is 4, so a type 4 user
        // claiming 3 still gets nothing.
        QTest::newRow("type 4 user") << kType4 << 4 << false;
        QTest::newRow("type 4 user claiming type 3") << kType4 << 3 << false;
        QTest::newRow("dealer sending type 4") << kDealer << 4 << false;
    }
    void campaignItems()
    {
        QFETCH(Account, who);
        QFETCH(int, satici);
        QFETCH(bool, listed);
        const TestSession s = m_fx.login(who);
        const wire::Table t = tableOf(s.call(u"KampanyaliVer2"_s, {kCustomer, satici}));
        QVERIFY(t.columnIndex(u"ESKIFIYAT"_s) >= 0);
        const int row = findRow(t, u"STOK_STOKNO"_s, kCampaign);
        QCOMPARE(row >= 0, listed);
        if (!listed) {
            // Type 4 must see an empty table, not merely a table without this item.
            QCOMPARE(t.rowCount(), 0);
            return;
        }
        QCOMPARE(findRow(t, u"STOK_STOKNO"_s, kPads), -1);
        QCOMPARE(t.value(row, u"FIYAT"_s), QVariant(80.0));
        QCOMPARE(t.value(row, u"ESKIFIYAT"_s), QVariant(120.0));
        // 80 × 1.20 = 96; ESKIFIYAT carries the list price the campaign replaces.
        QCOMPARE(t.value(row, u"KDVDAHIL"_s), QVariant(96.0));
    }

    // The mobile calls return their object as the last value; the item's net, first discount and
    // VAT price match the search's 85.5, 10 and 102.6.
    void mobileSearch()
    {
        const QJsonObject rec = Fixture::record(m_dealer);
        wire::TMobilStok one;
        QVERIFY(one.fromJson(
            m_dealer.call(u"MobilStokNoAra"_s, {kPads, rec}).values.last().toObject()));
        QCOMPARE(one.Kod(), u"TST-BAL-001"_s);
        QCOMPARE(one.NetFiyat(), 85.5);
        QCOMPARE(one.Isk1(), 10.0);
        QCOMPARE(one.KDVliFiyat(), 102.6);
        // An inactive item is refused by number with "bulunamadı", just as the search leaves it
        // out.
        QVERIFY(
            callError(m_dealer, u"MobilStokNoAra"_s, {kInactive, rec}).contains(u"bulunamadı"_s));

        wire::TMobilStoklar page;
        const auto r = m_dealer.call(u"MobilStokaraAdimli"_s, {u"TST-BAL"_s, rec, 0, 0, 1, 1});
        QVERIFY(page.fromJson(r.values.last().toObject()));
        // Of the two TST-BAL matches this page holds one, kPadsSet, and reports a total of 2 with
        // `kalan` false.
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(page.items[0].StokNo(), kPadsSet);
        QCOMPARE(r.values.at(0).toBool(), false); // kalan
        QCOMPARE(r.values.at(1).toInt(), 2);      // toplam
    }

    void forgottenPassword_data()
    {
        QTest::addColumn<QString>("computer");
        QTest::addColumn<int>("mail");
        QTest::addColumn<bool>("queued");
        QTest::newRow("user with e-mail") << u"PC-BAYI1"_s << 1 << true;
        QTest::newRow("user without e-mail") << u"PC-BAYI2"_s << 0 << false;
        QTest::newRow("unknown computer") << u"PC-YOK-1234"_s << 0 << false;
    }
    // Runs without a login: the session has only the endpoint. Values 0 and 1 of the answer say
    // whether the user has an e-mail and whether a mail was queued.
    void forgottenPassword()
    {
        QFETCH(QString, computer);
        QFETCH(int, mail);
        QFETCH(bool, queued);
        const int before = m_fx.value(u"SELECT COUNT(*) FROM mail_outbox"_s).toInt();
        TestSession anonymous;
        anonymous.endpoint = m_fx.service().endpoint();
        const auto r = anonymous.call(u"SifremiUnuttum"_s, {computer});
        QCOMPARE(r.values.at(0).toInt(), mail);
        QCOMPARE(r.values.at(1).toBool(), queued);
        // The outbox grows by exactly one row when a mail is queued and by none otherwise.
        QCOMPARE(m_fx.value(u"SELECT COUNT(*) FROM mail_outbox"_s).toInt(),
                 before + (queued ? 1 : 0));
        if (queued) {
            QCOMPARE(
                m_fx.value(u"SELECT to_address FROM mail_outbox ORDER BY id DESC"_s).toString(),
                u"bayi1@korvan.test"_s);
            // The mail never carries the password.
            QVERIFY(!m_fx.value(u"SELECT body FROM mail_outbox ORDER BY id DESC"_s)
                         .toString()
                         .contains(u"SIFRE1"_s));
        }
    }

    // AramaGonderAl stores the count the caller sends (12 here) against the record's customer; it
    // does not count the search's results itself.
    void searchRecorded()
    {
        m_dealer.call(u"AramaGonderAl"_s, {Fixture::record(m_dealer), u"BALATA"_s, 12});
        QCOMPARE(
            m_fx.value(u"SELECT result_count FROM search_log WHERE carino = ? AND query_text = "
                       "'BALATA'"_s,
                       {kCustomer})
                .toInt(),
            12);
    }
};

// Same non-GUI test entry point as the pricing tests, with the moc include for the Q_OBJECT class.
QTEST_GUILESS_MAIN(TestSessionCatalogue)
#include "test_session_catalogue.moc"
