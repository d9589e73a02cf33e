// The representative's desk (customer search, counters, lists by state) and
// the reports (period readers, PDF reports), against a real seeded service.

#include "fixture.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvan;
using namespace korvan::test;
using namespace korvan::test::b;

namespace {

// Collects the CARINO of every row into a set, so the checks below ignore row order and repeated
// rows. A table with no rows gives an empty set, which is what the "another rep's customer" search
// row expects.
QSet<int> customersIn(const wire::Table &t)
{
    QSet<int> s;
    for (int r = 0; r < t.rowCount(); ++r)
        s.insert(t.value(r, u"CARINO"_s).toInt());
    return s;
}

} // namespace

// QTest runs the private slots in the order they are declared, and all of them share one fixture.
// The sessions logged in by initTestCase and the rows inserted by longReportHasPages therefore
// stay in place for every later slot.
class TestDeskReports : public QObject
{
    Q_OBJECT

private:
    Fixture fx;
    // The `who` column of the data tables chooses among these: 0 is the dealer, 1 the
    // representative, 2 the other dealer.
    TestSession dealer, rep, otherDealer;

private slots:
    void initTestCase()
    {
        QString err;
        // A failure here aborts the whole test case, since no later slot could call the service
        // without its session.
        QVERIFY2(fx.startAndLogin(
                     &err, {{&dealer, kDealer}, {&rep, kRepUser}, {&otherDealer, kOtherDealer}}),
                 qPrintable(err));
    }

    // The counters sum the orders of the representative's customers, or of
    // the dealer's own account, per state.
    void counters_data()
    {
        QTest::addColumn<int>("who");
        QTest::addColumn<QList<int>>("expected"); // Alindi .. SevkEdildi as the desk shows them
        QTest::addColumn<int>("baskets");
        // The representative's 3 Alindi orders are kCustomer's 2, as customerRow shows, plus
        // kSecond's 1. The dealer sees only its own account's 2. Only kSecond has a
        // ParcaliHazirlandi order and a basket, so the dealer gets 0 for both.
        QTest::newRow("representative") << 1 << QList<int>{3, 1, 1, 1, 1, 1} << 1;
        QTest::newRow("dealer") << 0 << QList<int>{2, 1, 1, 0, 1, 1} << 0;
        QTest::newRow("dealer of another representative") << 2 << QList<int>{1, 0, 0, 0, 0, 0} << 1;
    }
    void counters()
    {
        QFETCH(int, who);
        QFETCH(QList<int>, expected);
        QFETCH(int, baskets);
        // Any value other than 0 or 1 selects otherDealer.
        const TestSession &s = who == 0 ? dealer : who == 1 ? rep : otherDealer;
        const QJsonObject f = fieldsOf(s.call(u"TusSonuclariVer"_s, {Fixture::record(s)}));
        // The fields are read in the same order as the expected list, so position i of both lists
        // means the same state.
        const QList<int> got{f[u"FAlindi"_s].toInt(),     f[u"FOnaylandi"_s].toInt(),
                             f[u"FGoruldu"_s].toInt(),    f[u"FParcaliHazirlandi"_s].toInt(),
                             f[u"FHazirlandi"_s].toInt(), f[u"FSevkEdildi"_s].toInt()};
        QCOMPARE(got, expected);
        // SepetSayisi gives its count as the last of its output values.
        QCOMPARE(s.call(u"SepetSayisi"_s, {Fixture::record(s)}).values.last().toInt(), baskets);
    }

    // The counters agree with the orders as stored, for the seed's own representative
    // (DEMO-TEMSILCI-01, temsilci1, as README lists it; the seed is deterministic).
    void countersMatchStoredOrders()
    {
        const QString user = u"temsilci1"_s;
        // This account is not one of the fixture's test sessions. It shows that the counters
        // follow whatever the seed stored, not only the fixture's hand-made orders.
        const TestSession seeded =
            TestSession::login(fx.service().endpoint(), u"DEMO-TEMSILCI-01"_s, user, u"1234"_s);
        QVERIFY2(!seeded.token.isEmpty(), "the seeded representative cannot log in");
        const QJsonObject f =
            fieldsOf(seeded.call(u"TusSonuclariVer"_s, {Fixture::record(seeded)}));
        const QStringList fields{u"FAlindi"_s,     u"FOnaylandi"_s,
                                 u"FGoruldu"_s,    u"FParcaliHazirlandi"_s,
                                 u"FHazirlandi"_s, u"FSevkEdildi"_s};
        int total = 0;
        // Stored status 1 to 6 maps to fields[status - 1]. The order of `fields` must therefore
        // follow the stored status numbering: status 1 is FAlindi and status 6 is FSevkEdildi.
        for (int status = 1; status <= 6; ++status) {
            const int stored =
                fx.value(
                      u"SELECT COUNT(*) FROM orders o JOIN customers c ON c.carino = o.carino "
                      "JOIN users u ON u.rep_id = c.rep_id WHERE u.user_name = ? AND o.status = ?"_s,
                      {user, status})
                    .toInt();
            QCOMPARE(f[fields[status - 1]].toInt(), stored);
            total += stored;
        }
        // Without this, the test would pass if the seed gave the representative no orders, because
        // every counter and every count would be 0.
        QVERIFY2(total > 0, "the seeded representative's customers have no orders");
    }

    // A button lists the customers with something in that state; n counts
    // from 1 (basket) to 7 (shipped).
    void listsByState_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("customers");
        // n = 2..7 follow the order of the six counters, so each one is one above the stored
        // status used in countersMatchStoredOrders.
        QTest::newRow("basket") << 1 << QList<int>{kSecond};
        QTest::newRow("Alındı") << 2 << QList<int>{kCustomer, kSecond};
        QTest::newRow("Onaylandı") << 3 << QList<int>{kCustomer};
        QTest::newRow("Görüldü") << 4 << QList<int>{kCustomer};
        QTest::newRow("Parçalı Hazırlandı") << 5 << QList<int>{kSecond};
        QTest::newRow("Hazırlandı") << 6 << QList<int>{kCustomer};
        QTest::newRow("Sevk Edildi") << 7 << QList<int>{kCustomer};
    }
    void listsByState()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, customers);
        const wire::Table t = tableOf(rep.call(u"CariSepetVer"_s, {Fixture::record(rep), n}));
        QCOMPARE(customersIn(t), QSet<int>(customers.cbegin(), customers.cend()));
    }

    void listByUnknownStateRefused()
    {
        // 0 and 8 lie just outside the accepted range 1..7. Each call must come back with a
        // non-empty error.
        QVERIFY(!callError(rep, u"CariSepetVer"_s, {Fixture::record(rep), 8}).isEmpty());
        QVERIFY(!callError(rep, u"CariSepetVer"_s, {Fixture::record(rep), 0}).isEmpty());
    }

    // Search by code, name or city, blind to case and to the Turkish dotted
    // and dotless i; only the caller's own customers.
    void customerSearch_data()
    {
        QTest::addColumn<int>("who");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("customers");
        QTest::newRow("everything") << 1 << u""_s << QList<int>{kCustomer, kSecond};
        // Text made only of spaces counts as no filter, so the result matches the empty search.
        QTest::newRow("blanks are everything") << 1 << u"   "_s << QList<int>{kCustomer, kSecond};
        QTest::newRow("code") << 1 << u"B-880002"_s << QList<int>{kSecond};
        // Lowercase dotted "i" must match a name written with the dotless "ı", so the comparison
        // cannot be a plain lowercase match.
        QTest::newRow("name, dotted i for dotless") << 1 << u"isik"_s << QList<int>{kSecond};
        QTest::newRow("name in capitals") << 1 << u"ÇAĞLAR"_s << QList<int>{kCustomer};
        QTest::newRow("city") << 1 << u"istanbul"_s << QList<int>{kCustomer};
        QTest::newRow("another rep's customer") << 1 << u"BAŞKA BAYİ"_s << QList<int>{};
        QTest::newRow("dealer sees only himself") << 0 << u""_s << QList<int>{kCustomer};
    }
    void customerSearch()
    {
        QFETCH(int, who);
        QFETCH(QString, text);
        QFETCH(QList<int>, customers);
        // Only 0 and 1 occur in this table, and any nonzero value selects the representative.
        const TestSession &s = who == 0 ? dealer : rep;
        const wire::Table t = tableOf(s.call(u"CariAra"_s, {Fixture::record(s), text}));
        QCOMPARE(customersIn(t), QSet<int>(customers.cbegin(), customers.cend()));
    }

    // The customer row carries what the desk's grid and information panel read.
    void customerRow()
    {
        const wire::Table t =
            tableOf(rep.call(u"CariAra"_s, {Fixture::record(rep), u"B-880001"_s}));
        // The search by an exact customer code must return one row. Its ALINDI of 2 agrees with
        // the dealer's counter in counters.
        QCOMPARE(t.rowCount(), 1);
        const QStringList first{
            u"CARIKOD"_s, u"CARIADI"_s,    u"SATICISI"_s,         u"TLBAKIYE"_s,
            u"DURUM"_s,   u"SEPET"_s,      u"ALINDI"_s,           u"ONAYLANDI"_s,
            u"GORULDU"_s, u"HAZIRLANDI"_s, u"PARCALIHAZIRLANDI"_s};
        // The first eleven columns are checked by position, because the grid reads them that way.
        // The rest need only exist, in any position.
        for (int i = 0; i < first.size(); ++i)
            QCOMPARE(t.columns[i].name, first[i]);
        for (const QString &c :
             {u"CARINO"_s, u"OZELKOD"_s, u"KOD5"_s, u"TEL1"_s, u"ILCE"_s, u"IL"_s, u"YETKILI"_s,
              u"INDIRIM"_s, u"VADE"_s, u"VADEKONTROLGUN"_s, u"VERGIDAIRESI"_s, u"VERGINO"_s,
              u"ADRES1"_s, u"ANAGRUP"_s, u"ALTGRUP"_s, u"FAX2"_s, u"EMAIL"_s})
            QVERIFY2(t.columnIndex(c) >= 0, qPrintable(c));
        QCOMPARE(t.value(0, u"SATICISI"_s).toString(), u"TEST TEMSİLCİ B"_s);
        // A negative balance comes through with its sign.
        QCOMPARE(t.value(0, u"TLBAKIYE"_s).toDouble(), -5.0);
        QCOMPARE(t.value(0, u"DURUM"_s).toString(), u"A"_s);
        QCOMPARE(t.value(0, u"ALINDI"_s).toInt(), 2);
        QCOMPARE(t.value(0, u"SEPET"_s).toInt(), 0);
        QCOMPARE(t.value(0, u"IL"_s).toString(), u"İSTANBUL"_s);
        QCOMPARE(t.value(0, u"VADE"_s).toInt(), 30);
    }

    // Orders received in March by the representative's customers: the
    // April order and the other representative's customer stay out.
    void receivedOrdersReport()
    {
        const wire::Table t =
            tableOf(rep.call(u"RaporAlinanSiparisler"_s,
                             {Fixture::record(rep), day("2026-03-01"), day("2026-03-31")}));
        const QStringList names{
            u"SATICIADI"_s, u"IDNO"_s,     u"CARINO"_s, u"TARIH"_s,    u"KUR"_s,     u"KURTL"_s,
            u"VERENIDNO"_s, u"KARGO"_s,    u"TESLIM"_s, u"VEREN"_s,    u"CARIKOD"_s, u"CARIADI"_s,
            u"DURUM"_s,     u"KARGOADI"_s, u"VERGI"_s,  u"NETTUTAR"_s, u"TUTAR"_s};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(t.columns[i].name, names[i]);
        QCOMPARE(t.columns[t.columnIndex(u"IDNO"_s)].type, wire::ColumnType::Double);
        QCOMPARE(t.columns[t.columnIndex(u"TARIH"_s)].type, wire::ColumnType::Date);
        QCOMPARE(t.rowCount(), 7);
        QSet<int> ids;
        for (int r = 0; r < t.rowCount(); ++r)
            ids.insert(int(t.value(r, u"IDNO"_s).toDouble()));
        // Seven distinct ids in seven rows show that no order was listed twice.
        QCOMPARE(ids, (QSet<int>{880401, 880402, 880403, 880404, 880405, 880407, 880408}));
        // Order 880403: three at 100 less 10 %, 20 % tax.
        for (int r = 0; r < t.rowCount(); ++r) {
            // The ids check above guarantees that 880403 is present, so the checks in this loop
            // cannot be skipped without notice.
            if (int(t.value(r, u"IDNO"_s).toDouble()) != 880403)
                continue;
            QCOMPARE(t.value(r, u"SATICIADI"_s).toString(), u"TEST TEMSİLCİ B"_s);
            QCOMPARE(t.value(r, u"DURUM"_s).toString(), u"Onaylandı"_s);
            // 3 × 100 = 300, less 10 % gives NETTUTAR 270, and 20 % of 270 gives VERGI 54. TUTAR
            // is the 300 before the discount, not net plus tax.
            QCOMPARE(t.value(r, u"NETTUTAR"_s).toDouble(), 270.0);
            QCOMPARE(t.value(r, u"VERGI"_s).toDouble(), 54.0);
            QCOMPARE(t.value(r, u"TUTAR"_s).toDouble(), 300.0);
        }
    }

    // Items of the same orders: quantities 1+2+3+4+5 of kCustomer, 8 of
    // kSecond and, of the line whose balance was deleted, the 2 delivered.
    void soldItemsReport()
    {
        const wire::Table t =
            tableOf(rep.call(u"RaporEnCokSatilanStoklar"_s,
                             {Fixture::record(rep), day("2026-03-31"), day("2026-03-01")}));
        const QStringList names{u"BARKOD"_s, u"KOD"_s,      u"ADI"_s,     u"DEPARTMAN"_s,
                                u"MIKTAR"_s, u"NETTUTAR"_s, u"TLVERGI"_s, u"TUTAR"_s};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(t.columns[i].name, names[i]);
        QCOMPARE(t.rowCount(), 1);
        QCOMPARE(t.value(0, u"KOD"_s).toString(), u"B-STK-1"_s);
        QCOMPARE(t.value(0, u"DEPARTMAN"_s).toString(), u"FREN"_s);
        // 1+2+3+4+5 = 15, plus 8 makes 23, plus the 2 delivered makes 25. All of them are one
        // item, hence the single row.
        QCOMPARE(t.value(0, u"MIKTAR"_s).toDouble(), 25.0);
        // 25 × 100 less 10 % = 2250, and 20 % of 2250 gives TLVERGI 450. Here TUTAR is 2250 + 450
        // = 2700, unlike the order report above.
        QCOMPARE(t.value(0, u"NETTUTAR"_s).toDouble(), 2250.0);
        QCOMPARE(t.value(0, u"TLVERGI"_s).toDouble(), 450.0);
        QCOMPARE(t.value(0, u"TUTAR"_s).toDouble(), 2700.0);
    }

    // The printed reports of the desk are whole PDF files, announced with
    // their exact length.
    void pdfReports_data()
    {
        QTest::addColumn<int>("who");
        QTest::addColumn<int>("raporno");
        QTest::addColumn<int>("carino");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("customer summary")
            << 1 << 6 << kCustomer << u"2026-03-31"_s << u"2026-03-31"_s;
        QTest::newRow("sales table") << 1 << 7 << kCustomer << u"2026-01-01"_s << u"2026-02-28"_s;
        // carino 0 asks for the report over all customers rather than one.
        QTest::newRow("receivables of all customers")
            << 1 << 6 << 0 << u"2026-02-01"_s << u"2026-02-01"_s;
        QTest::newRow("dealer, own summary")
            << 0 << 6 << kCustomer << u"2026-02-01"_s << u"2026-02-01"_s;
        // Even a period with nothing in it must produce a whole PDF file.
        QTest::newRow("empty period") << 1 << 7 << kSecond << u"2020-01-01"_s << u"2020-01-31"_s;
    }
    void pdfReports()
    {
        QFETCH(int, who);
        QFETCH(int, raporno);
        QFETCH(int, carino);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const TestSession &s = who == 0 ? dealer : rep;
        const StreamCall r =
            callStream(s, u"RaporGetir"_s,
                       {raporno, raporno, s.session[u"fields"_s].toObject()[u"FSirano"_s].toInt(),
                        carino, u"TEST TEMSİLCİ B"_s, day(from.toLatin1().constData()),
                        day(to.toLatin1().constData())});
        QVERIFY(r.bytes.startsWith("%PDF-"));
        // trimmed() allows trailing whitespace or a line break after the end marker.
        QVERIFY(r.bytes.trimmed().endsWith("%%EOF"));
        // The first output value announces the length, and it must equal the number of bytes
        // actually streamed.
        QCOMPARE(r.values.first().toInteger(), r.bytes.size());
        QVERIFY(r.bytes.contains("/Type /Page"));
    }

    // A long report runs over several pages.
    void longReportHasPages()
    {
        // 120 movements for kSecond in May 2026, each with its own document number S-0 … S-119, so
        // the sales table has enough lines to spill over one page. The rows stay in the database
        // for the slots that follow.
        for (int i = 0; i < 120; ++i)
            fx.sql(u"INSERT INTO account_movements(carino, move_date, type_name, doc_no, debit, "
                   u"credit) "
                   "VALUES (?, '2026-05-10', 'Satış Faturası', ?, 10, 0)"_s,
                   {kSecond, u"S-%1"_s.arg(i)});
        const StreamCall r = callStream(
            rep, u"RaporGetir"_s, {7, 7, 0, kSecond, u"."_s, day("2026-05-01"), day("2026-05-31")});
        QVERIFY(r.bytes.startsWith("%PDF-"));
        // fromLatin1 maps each byte to one character, so binary streams inside the PDF cannot
        // break the match. The pattern reads /Count of the page tree root.
        const auto m = QRegularExpression(u"/Type /Pages\\s+/Kids[^/]*/Count (\\d+)"_s)
                           .match(QString::fromLatin1(r.bytes));
        QVERIFY(m.hasMatch());
        QVERIFY2(m.captured(1).toInt() >= 2, qPrintable(m.captured(1)));
    }

    void reportsRefused_data()
    {
        QTest::addColumn<int>("who");
        QTest::addColumn<QJsonArray>("inputs");
        QTest::newRow("unknown report")
            << 1 << QJsonArray{9, 9, 0, kCustomer, u"."_s, 46000.0, 46000.0};
        QTest::newRow("section not of the report")
            << 1 << QJsonArray{6, 7, 0, kCustomer, u"."_s, 46000.0, 46000.0};
        // The representative asks about a customer who belongs to another representative.
        QTest::newRow("another rep's customer")
            << 1 << QJsonArray{6, 6, 0, kOtherCustomer, u"."_s, 46000.0, 46000.0};
        // The dealer asks about kSecond, which is not its own account.
        QTest::newRow("dealer, another customer")
            << 0 << QJsonArray{7, 7, 0, kSecond, u"."_s, 46000.0, 46000.0};
    }
    void reportsRefused()
    {
        QFETCH(int, who);
        QFETCH(QJsonArray, inputs);
        // Each row must be refused with a non-empty error.
        QVERIFY(!callError(who == 0 ? dealer : rep, u"RaporGetir"_s, inputs).isEmpty());
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here.
QTEST_MAIN(TestDeskReports)
#include "test_desk_reports.moc"
