// The basket (lines, amounts, ticks, owners), orders made from its ticked
// lines, their durability and atomicity, and order balances.

#include "catalogue.h"
#include "fixture.h"

#include <QScopeGuard>
#include <QtTest>

using namespace korvan;
using namespace korvan::test;
using namespace korvan::test::a;
using namespace Qt::StringLiterals;

namespace {

// Parses the session JSON as a TSonucBilgisi and returns its Sirano. This user number is what the
// basket and order calls below pass as the giver, at position 9 of the basket inputs.
int userNo(const TestSession &s)
{
    wire::TSonucBilgisi b;
    b.fromJson(s.session);
    return b.Sirano();
}

// Returns the customer's basket as this session sees it through SepetVer2. Every test starts with
// it empty, because init() clears basket_lines.
wire::Table basket(const TestSession &s, int carino)
{
    return tableOf(s.call(u"SepetVer2"_s, {carino}));
}

// Sends SepetEkle2 and returns the answer's last value, which the tests treat as 1 for success.
// The fourteen inputs follow the same layout as changeInputs, with the line-number slot at 0 and
// the giver taken from the session.
int add(const TestSession &s, int carino, int stokno, double quantity)
{
    // The client's price, discount and campaign flag are deliberately wrong:
    // the service prices the line itself.
    return s
        .call(u"SepetEkle2"_s, {Fixture::record(s, carino), carino, stokno, u""_s, u""_s, quantity,
                                20.0, 1.0, 0.0, userNo(s), 0, 0.0, 0.0, 0.0})
        .values.last()
        .toInt();
}

// Builds the fourteen SepetGuncelle2 inputs in order: record, customer, stock slot 0, two empty
// strings, quantity, 20.0, price, the first rate, giver, line number, then rates two to four.
// rates must hold at least four entries, and the first one sits apart from the other three.
QJsonArray changeInputs(const TestSession &s, int carino, int sirano, double quantity, double price,
                        const QList<double> &rates)
{
    return {Fixture::record(s, carino),
            carino,
            0,
            u""_s,
            u""_s,
            quantity,
            20.0,
            price,
            rates[0],
            userNo(s),
            sirano,
            rates[1],
            rates[2],
            rates[3]};
}

// SIRANO of the basket line holding the item.
int lineOf(const TestSession &s, int carino, int stokno)
{
    const wire::Table t = basket(s, carino);
    const int r = findRow(t, u"STOKNO"_s, stokno);
    // Gives 0 when the basket holds no line for the item, so callers always get a number to pass
    // on.
    return r < 0 ? 0 : t.value(r, u"SIRANO"_s).toInt();
}

QVariant lineValue(const TestSession &s, int carino, int stokno, const QString &column)
{
    const wire::Table t = basket(s, carino);
    const int r = findRow(t, u"STOKNO"_s, stokno);
    // An absent item gives an invalid QVariant, which reads as 0 or an empty string. A comparison
    // against an expected value then fails instead of crashing.
    return r < 0 ? QVariant() : t.value(r, column);
}

// Orders the ticked basket lines through SiparisKaydet and reads the answer's last value as a
// bool. The defaults are the fixture's delivery, its cargo kind and the company that belongs to
// that kind.
bool order(const TestSession &s, int carino, const QString &note, int delivery = kDelivery,
           int kind = kCargoKind, int company = kCargoCompany)
{
    return s
        .call(u"SiparisKaydet"_s,
              {Fixture::record(s, carino), carino, delivery, kind, note, userNo(s), company})
        .values.last()
        .toBool();
}

int lastOrder(const TestSession &s, int carino)
{
    // Returns the largest IDNO among the customer's previous orders, or 0 when there are none.
    // Orders are never cleared between tests, so tests read this before and after ordering to spot
    // the new one.
    const wire::Table t = tableOf(s.call(u"OncekiSiparisler"_s, {carino}));
    int id = 0;
    for (int r = 0; r < t.rowCount(); ++r)
        id = std::max(id, t.value(r, u"IDNO"_s).toInt());
    return id;
}

} // namespace

// One service runs for the whole case. Three sessions log in once and are shared by every test
// function.
class TestBasketOrders : public QObject
{
    Q_OBJECT

    Fixture m_fx;
    // These are the dealer of kCustomer, the dealer of kOtherCustomer and the rep of kRep.
    // m_dealer is replaced in otherVariants after it logs out.
    TestSession m_dealer, m_otherDealer, m_rep;

private slots:
    void initTestCase()
    {
        QString err;
        // Starts the service and logs in all three accounts, with err holding the reason on
        // failure. If this fails, QtTest skips every later test function.
        QVERIFY2(
            m_fx.startAndLogin(
                &err, {{&m_dealer, kDealer}, {&m_otherDealer, kOtherDealer}, {&m_rep, kRepUser}}),
            qPrintable(err));
    }

    // Runs before each test function and each data row, so every customer's basket starts empty.
    // Orders, balances and basket_deletions rows are left in place.
    void init() { m_fx.sql(u"DELETE FROM basket_lines"_s); }

    void lineAmounts_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QList<double>>("rates");
        // BIRIMFIYAT, TUTAR, INDIRIMTUTAR, NETBIRIMFIYAT, NETTUTAR, VERGITUTARI (KDV 20)
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QString>("text");
        // 100 × 0.90 × 0.95 = 85.5 per unit, and × 2 gives a net of 171 against a gross of 200.
        // That is 29 off, with 20% VAT of 171 = 34.2.
        QTest::newRow("10 then 5") << 100.0 << 2.0 << QList<double>{10, 5, 0, 0}
                                   << QList<double>{100, 200, 29, 85.5, 171, 34.2} << u"10+5"_s;
        // 12.5% off 10.01 is 8.75875, rounded to 8.76 per unit before multiplying. 3 × 8.76 =
        // 26.28, the discount is 30.03 − 26.28 = 3.75, and VAT 5.256 rounds to 5.26. The text uses
        // a decimal comma.
        QTest::newRow("fraction, rounded per unit")
            << 10.01 << 3.0 << QList<double>{12.5, 0, 0, 0}
            << QList<double>{10.01, 30.03, 3.75, 8.76, 26.28, 5.26} << u"12,5"_s;
        // Rates compound rather than add: 1000 × 0.9 × 0.9 × 0.9 × 0.9 = 656.1. So 343.9 comes
        // off, not 400, and VAT is 131.22.
        QTest::newRow("four rates in a row")
            << 1000.0 << 1.0 << QList<double>{10, 10, 10, 10}
            << QList<double>{1000, 1000, 343.9, 656.1, 656.1, 131.22} << u"10+10+10+10"_s;
        // The −5 is dropped from both the amount and the text. Only 10% applies: 50 becomes 45,
        // VAT is 9 and the text is "10".
        QTest::newRow("negative rate counts as none")
            << 50.0 << 1.0 << QList<double>{-5, 10, 0, 0} << QList<double>{50, 50, 5, 45, 45, 9}
            << u"10"_s;
        // With every rate 0 the net equals the gross, 12.34 × 5 = 61.7. VAT is 12.34 and the text
        // reads "0".
        QTest::newRow("no discount") << 12.34 << 5.0 << QList<double>{0, 0, 0, 0}
                                     << QList<double>{12.34, 61.7, 0, 12.34, 61.7, 12.34} << u"0"_s;
    }
    void lineAmounts()
    {
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(QList<double>, rates);
        QFETCH(QList<double>, amounts);
        QFETCH(QString, text);
        // A type 2 user may set the price and discounts of a line.
        QCOMPARE(add(m_rep, kRepsSecond, kPads, 1), 1);
        const int line = lineOf(m_rep, kRepsSecond, kPads);
        // SepetGuncelle2 answers 1 when the line changed. The amounts are then read back from the
        // basket, not from this answer.
        QCOMPARE(m_rep
                     .call(u"SepetGuncelle2"_s,
                           changeInputs(m_rep, kRepsSecond, line, quantity, price, rates))
                     .values.last()
                     .toInt(),
                 1);
        const QStringList cols = {u"BIRIMFIYAT"_s,    u"TUTAR"_s,    u"INDIRIMTUTAR"_s,
                                  u"NETBIRIMFIYAT"_s, u"NETTUTAR"_s, u"VERGITUTARI"_s};
        // cols lists the columns in the same order as the amounts row, so index i pairs each
        // column with its expected figure.
        for (int i = 0; i < cols.size(); ++i)
            QCOMPARE(lineValue(m_rep, kRepsSecond, kPads, cols[i]).toDouble(), amounts[i]);
        QCOMPARE(lineValue(m_rep, kRepsSecond, kPads, u"MIKTAR"_s).toDouble(), quantity);
        QCOMPARE(lineValue(m_rep, kRepsSecond, kPads, u"INDIRIMYAZI"_s).toString(), text);
    }

    void dealerPricesComeFromTheService()
    {
        // Price and rates come from the item and from kCustomer (10 and 5), whatever add sent, so
        // 2 × 85.5 = 171.
        QCOMPARE(add(m_dealer, kCustomer, kPads, 2), 1);
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"BIRIMFIYAT"_s).toDouble(), 100.0);
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"INDIRIMORANI1"_s).toDouble(), 10.0);
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"INDIRIMORANI2"_s).toDouble(), 5.0);
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"NETTUTAR"_s).toDouble(), 171.0);
        // A dealer changing the quantity cannot change the price with it.
        const int line = lineOf(m_dealer, kCustomer, kPads);
        // The call sends price 1.0 and a 90% first rate and still answers 1. The three reads below
        // show that only the quantity took effect.
        QCOMPARE(m_dealer
                     .call(u"SepetGuncelle2"_s,
                           changeInputs(m_dealer, kCustomer, line, 3, 1.0, {90, 0, 0, 0}))
                     .values.last()
                     .toInt(),
                 1);
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"MIKTAR"_s).toDouble(), 3.0);
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"BIRIMFIYAT"_s).toDouble(), 100.0);
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"INDIRIMORANI1"_s).toDouble(), 10.0);
        // A campaign item goes in at its campaign price, without the discounts.
        QCOMPARE(add(m_dealer, kCustomer, kCampaign, 1), 1);
        // Campaign price 80 replaces list price 120, and the net unit equals it, so kCustomer's 10
        // and 5 are not applied to campaign lines.
        QCOMPARE(lineValue(m_dealer, kCustomer, kCampaign, u"BIRIMFIYAT"_s).toDouble(), 80.0);
        QCOMPARE(lineValue(m_dealer, kCustomer, kCampaign, u"NETBIRIMFIYAT"_s).toDouble(), 80.0);
        // A user of type 4 takes no part in campaigns: the list price and the
        // customer's discounts.
        m_fx.sql(u"DELETE FROM basket_lines"_s);
        // A fresh session for kType4, which shares kCustomer. The basket was cleared just above,
        // so its campaign line is new instead of merging into the dealer's.
        const TestSession type4 = m_fx.login(kType4);
        QCOMPARE(add(type4, kCustomer, kCampaign, 1), 1);
        QCOMPARE(lineValue(type4, kCustomer, kCampaign, u"BIRIMFIYAT"_s).toDouble(), 120.0);
        // 120 × 0.90 × 0.95 = 102.6: the list price with both customer discounts.
        QCOMPARE(lineValue(type4, kCustomer, kCampaign, u"NETBIRIMFIYAT"_s).toDouble(), 102.6);
    }

    void basketEditing()
    {
        // Built once from the dealer's session without a customer number and reused by every
        // delete call below.
        const QJsonObject rec = Fixture::record(m_dealer);
        QCOMPARE(add(m_dealer, kCustomer, kPads, 2), 1);
        // Adding the same item again raises the existing line to quantity 3 instead of opening a
        // second line.
        QCOMPARE(add(m_dealer, kCustomer, kPads, 1), 1);
        QCOMPARE(add(m_dealer, kCustomer, kSeal, 1), 1);
        wire::Table t = basket(m_dealer, kCustomer);
        QCOMPARE(t.rowCount(), 2); // one item keeps one line
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"MIKTAR"_s).toDouble(), 3.0);
        // Every column the basket answer must carry. QVERIFY2 names any missing one.
        for (const QString &c :
             {u"SEC"_s,           u"VERILISTARIHI"_s, u"SIRANO"_s,        u"SIPARISNO"_s,
              u"CARINO"_s,        u"TARIH"_s,         u"AKTAR"_s,         u"STOKNO"_s,
              u"BARKOD"_s,        u"FINISHKOD"_s,     u"OEMNO"_s,         u"STOKADI"_s,
              u"MIKTAR"_s,        u"BIRIMFIYAT"_s,    u"TUTAR"_s,         u"INDIRIMYAZI"_s,
              u"INDIRIMORANI1"_s, u"INDIRIMORANI2"_s, u"INDIRIMORANI3"_s, u"INDIRIMORANI4"_s,
              u"INDIRIMTUTAR"_s,  u"NETBIRIMFIYAT"_s, u"KDV"_s,           u"VERGITUTARI"_s,
              u"NETTUTAR"_s,      u"KUR"_s,           u"KURTL"_s,         u"VERENIDNO"_s,
              u"SAAT"_s,          u"TESLIMID"_s,      u"KARGOID"_s,       u"ACIKLAMA"_s,
              u"IDNO"_s,          u"VERENSIRANO"_s,   u"VEREN"_s,         u"CARIKOD"_s,
              u"CARIADI"_s,       u"OEM1"_s,          u"OEM4"_s,          u"STOK_STOKNO"_s,
              u"URETICIKODU"_s,   u"DIGERADI"_s,      u"DPKOD"_s,         u"MARKA"_s,
              u"MODEL"_s,         u"ANAGRUP"_s,       u"OZELKOD"_s,       u"PKOD"_s,
              u"DURUM"_s,         u"KALAN"_s})
            QVERIFY2(t.columnIndex(c) >= 0, qPrintable(c));
        QCOMPARE(lineValue(m_dealer, kCustomer, kSeal, u"STOKADI"_s).toString(),
                 u"ŞANZIMAN YAĞ KEÇESİ"_s);
        // VEREN shows the giver's full name set by the fixture for BAYI1, and a new line arrives
        // ticked (SEC 1).
        QCOMPARE(lineValue(m_dealer, kCustomer, kSeal, u"VEREN"_s).toString(), u"Bayi Bir"_s);
        QCOMPARE(lineValue(m_dealer, kCustomer, kSeal, u"SEC"_s).toInt(), 1);

        const int seal = lineOf(m_dealer, kCustomer, kSeal);
        // SepetSecimGuncelle takes a line number and the new tick value. Only its effect is
        // checked, not its answer.
        m_dealer.call(u"SepetSecimGuncelle"_s, {seal, 0});
        QCOMPARE(lineValue(m_dealer, kCustomer, kSeal, u"SEC"_s).toInt(), 0);
        m_dealer.call(u"SepetSecimGuncelle"_s, {seal, 1});
        QCOMPARE(lineValue(m_dealer, kCustomer, kSeal, u"SEC"_s).toInt(), 1);

        const int pads = lineOf(m_dealer, kCustomer, kPads);
        // The reason text passed here is stored with the deletion and read back below.
        QCOMPARE(m_dealer.call(u"SepetSatirSil"_s, {rec, pads, u"TST-BAL-001-ÖN FREN"_s})
                     .values.last()
                     .toInt(),
                 1);
        // Deleting the same line again answers 0, since it is already gone.
        QCOMPARE(m_dealer.call(u"SepetSatirSil"_s, {rec, pads, u"x"_s}).values.last().toInt(), 0);
        QCOMPARE(basket(m_dealer, kCustomer).rowCount(), 1);
        // basket_deletions survives between tests, so ORDER BY id DESC picks this test's row for
        // kPads over older ones.
        QCOMPARE(
            m_fx.value(u"SELECT reason FROM basket_deletions WHERE stokno = ? ORDER BY id DESC"_s,
                       {kPads})
                .toString(),
            u"TST-BAL-001-ÖN FREN"_s);

        // SepetHepsiniSil removes the one remaining line and answers 1.
        QCOMPARE(m_dealer.call(u"SepetHepsiniSil"_s, {rec}).values.last().toInt(), 1);
        QCOMPARE(basket(m_dealer, kCustomer).rowCount(), 0);
    }

    void rejected_data()
    {
        QTest::addColumn<QString>("expected"); // part of the error text
        // Each tag selects one branch in rejected(). The strings must match there exactly, or err
        // stays empty and the contains check fails.
        QTest::newRow("zero quantity") << u"sıfırdan büyük"_s;
        QTest::newRow("negative quantity") << u"sıfırdan büyük"_s;
        QTest::newRow("unknown item") << u"Stok bulunamadı"_s;
        QTest::newRow("item not for sale") << u"Stok bulunamadı"_s;
        QTest::newRow("line changed to zero") << u"sıfırdan büyük"_s;
        QTest::newRow("unknown line") << u"bulunamadı"_s;
        QTest::newRow("another customer's line") << u"yetkiniz yok"_s;
        QTest::newRow("tick another customer's line") << u"yetkiniz yok"_s;
        QTest::newRow("delete another customer's line") << u"yetkiniz yok"_s;
        QTest::newRow("line of the rep's other customer") << u"seçili cari hesaba ait değil"_s;
        QTest::newRow("giver is not the caller") << u"oturumdaki kullanıcı değil"_s;
    }
    void rejected()
    {
        QFETCH(QString, expected);
        // One line per owner: the dealer's, the other dealer's, and the rep's for kRepsSecond.
        // Every case tries to harm one of them, and all must come out unchanged.
        add(m_dealer, kCustomer, kPads, 1);
        add(m_otherDealer, kOtherCustomer, kPads, 1);
        add(m_rep, kRepsSecond, kSeal, 1);
        const int own = lineOf(m_dealer, kCustomer, kPads);
        const int other = lineOf(m_otherDealer, kOtherCustomer, kPads);
        const int repsSecond = lineOf(m_rep, kRepsSecond, kSeal);
        const QJsonObject rec = Fixture::record(m_dealer);
        const QList<double> none{0, 0, 0, 0};

        const QByteArray tag = QTest::currentDataTag();
        QString err;
        // SepetEkle2 inputs for the dealer's own customer. Slot 9 is the giver, which the last
        // case swaps out.
        auto addInputs = [&](int stokno, double qty) {
            return QJsonArray{rec, kCustomer, stokno,           u""_s, u""_s, qty, 20.0,
                              1.0, 0.0,       userNo(m_dealer), 0,     0.0,   0.0, 0.0};
        };
        // Quantities 0 and −2 on add, an unknown stock number, and kInactive with active 0 are
        // each turned away; the two stock cases share one message. The rep case passes kCustomer
        // while the line belongs to kRepsSecond.
        if (tag == "zero quantity")
            err = callError(m_dealer, u"SepetEkle2"_s, addInputs(kSeal, 0));
        else if (tag == "negative quantity")
            err = callError(m_dealer, u"SepetEkle2"_s, addInputs(kSeal, -2));
        else if (tag == "unknown item")
            err = callError(m_dealer, u"SepetEkle2"_s, addInputs(123456789, 1));
        else if (tag == "item not for sale")
            err = callError(m_dealer, u"SepetEkle2"_s, addInputs(kInactive, 1));
        else if (tag == "line changed to zero")
            err = callError(m_dealer, u"SepetGuncelle2"_s,
                            changeInputs(m_dealer, kCustomer, own, 0, 100, none));
        else if (tag == "unknown line")
            err = callError(m_dealer, u"SepetGuncelle2"_s,
                            changeInputs(m_dealer, kCustomer, 99999999, 1, 100, none));
        else if (tag == "another customer's line")
            err = callError(m_dealer, u"SepetGuncelle2"_s,
                            changeInputs(m_dealer, kCustomer, other, 7, 100, none));
        else if (tag == "tick another customer's line")
            err = callError(m_dealer, u"SepetSecimGuncelle"_s, {other, 0});
        else if (tag == "delete another customer's line")
            err = callError(m_dealer, u"SepetSatirSil"_s, {rec, other, u"x"_s});
        else if (tag == "line of the rep's other customer")
            err = callError(m_rep, u"SepetGuncelle2"_s,
                            changeInputs(m_rep, kCustomer, repsSecond, 7, 100, none));
        else if (tag == "giver is not the caller") {
            // The dealer names the other dealer's user number as giver, which differs from the
            // user behind the session.
            QJsonArray in = addInputs(kSeal, 1);
            in[9] = userNo(m_otherDealer);
            err = callError(m_dealer, u"SepetEkle2"_s, in);
        }
        // expected is only a fragment of the message, so the wording around it may change freely.
        QVERIFY2(err.contains(expected), qPrintable(err));

        // Nothing changed anywhere.
        QCOMPARE(basket(m_dealer, kCustomer).rowCount(), 1);
        // The dealer's line keeps quantity 1 even after the attempt to set it to zero.
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"MIKTAR"_s).toDouble(), 1.0);
        QCOMPARE(lineValue(m_otherDealer, kOtherCustomer, kPads, u"MIKTAR"_s).toDouble(), 1.0);
        // The other dealer's line is still ticked after the foreign untick attempt.
        QCOMPARE(lineValue(m_otherDealer, kOtherCustomer, kPads, u"SEC"_s).toInt(), 1);
        QCOMPARE(lineValue(m_rep, kRepsSecond, kSeal, u"MIKTAR"_s).toDouble(), 1.0);
    }

    void orderFromTickedLines()
    {
        // Three lines, with the seal unticked below, so the order should take 2 pads and 1 pad set
        // only.
        add(m_dealer, kCustomer, kPads, 2);
        add(m_dealer, kCustomer, kPadsSet, 1);
        add(m_dealer, kCustomer, kSeal, 4);
        m_dealer.call(u"SepetSecimGuncelle"_s, {lineOf(m_dealer, kCustomer, kSeal), 0});
        // Orders persist across tests, so the new order is known by an id above this one.
        const int before = lastOrder(m_dealer, kCustomer);

        QVERIFY(order(m_dealer, kCustomer, u"Acil lütfen"_s));

        const wire::Table orders = tableOf(m_dealer.call(u"OncekiSiparisler"_s, {kCustomer}));
        const int id = lastOrder(m_dealer, kCustomer);
        QVERIFY(id > before);
        const int r = findRow(orders, u"IDNO"_s, id);
        QCOMPARE(orders.value(r, u"CARINO"_s).toInt(), kCustomer);
        QCOMPARE(orders.value(r, u"TARIH"_s).toDate(), QDate::currentDate());
        QCOMPARE(orders.value(r, u"TESLIM"_s).toString(), u"TEST TESLİM"_s);
        QCOMPARE(orders.value(r, u"KARGO"_s).toString(), u"TEST KARGO TÜRÜ"_s);
        QCOMPARE(orders.value(r, u"KARGOADI"_s).toString(), u"TEST KARGO A.Ş."_s);
        QCOMPARE(orders.value(r, u"VEREN"_s).toString(), u"Bayi Bir"_s);
        QCOMPARE(orders.value(r, u"DURUM"_s).toString(), u"Alındı"_s);
        QCOMPARE(orders.value(r, u"VERENINNOTU"_s).toString(), u"Acil lütfen"_s);
        // Gross is 2 × 100 + 1 × 50 = 250. Net is 171 plus 50 × 0.855 = 42.75, giving 213.75. The
        // unticked seal line is in neither total.
        QCOMPARE(orders.value(r, u"TUTAR"_s).toDouble(), 250.0);
        QCOMPARE(orders.value(r, u"NETTUTAR"_s).toDouble(), 213.75); // 171 + 42.75
        QCOMPARE(orders.value(r, u"VERGI"_s).toDouble(), 42.75);     // 34.2 + 8.55
        for (const QString &c :
             {u"KUR"_s, u"KURTL"_s, u"VERENIDNO"_s, u"CARIKOD"_s, u"CARIADI"_s, u"ALANNOTU"_s})
            QVERIFY2(orders.columnIndex(c) >= 0, qPrintable(c));

        // The new order has two detail lines, one per ticked item. KALAN equals MIKTAR and
        // TESLIMEDILEN is 0 while nothing has been delivered.
        const wire::Table lines = tableOf(m_dealer.call(u"SiparisAyrintisi2"_s, {kCustomer, id}));
        QCOMPARE(lines.rowCount(), 2);
        const int pads = findRow(lines, u"STOKNO"_s, kPads);
        QVERIFY(pads >= 0 && findRow(lines, u"STOKNO"_s, kPadsSet) >= 0);
        QCOMPARE(lines.value(pads, u"MIKTAR"_s).toDouble(), 2.0);
        QCOMPARE(lines.value(pads, u"KALAN"_s).toDouble(), 2.0);
        QCOMPARE(lines.value(pads, u"TESLIMEDILEN"_s).toDouble(), 0.0);
        QCOMPARE(lines.value(pads, u"NETTUTAR"_s).toDouble(), 171.0);
        QCOMPARE(lines.value(pads, u"IDNO"_s).toInt(), id);
        QCOMPARE(lines.value(pads, u"INDIRIMYAZI"_s).toString(), u"10+5"_s);
        QCOMPARE(lines.value(pads, u"VERILISTARIHI"_s).toDate(), QDate::currentDate());

        wire::TSiparisDipAyrinti dip;
        // The footer call passes carino 0 with the order id. The answer's last value must parse as
        // a TSiparisDipAyrinti.
        QVERIFY(dip.fromJson(
            m_dealer.call(u"SiparisAytintisiDip"_s, {0, id}).values.last().toObject()));
        QCOMPARE(dip.SizinMesaj(), u"Acil lütfen"_s);
        QCOMPARE(dip.Durumu(), u"Alındı"_s);
        QCOMPARE(dip.TeslimCinsi(), u"TEST TESLİM"_s);
        QCOMPARE(dip.KargoCinsi(), u"TEST KARGO TÜRÜ"_s);
        QCOMPARE(dip.Kargo(), u"TEST KARGO A.Ş."_s);
        QCOMPARE(dip.Veren(), u"Bayi Bir"_s);

        // Ordered lines left the basket; the unticked line stayed as it was.
        const wire::Table left = basket(m_dealer, kCustomer);
        QCOMPARE(left.rowCount(), 1);
        QCOMPARE(left.value(0, u"STOKNO"_s).toInt(), kSeal);
        // The remaining seal line keeps tick 0 and quantity 4, so the order touched only the lines
        // it took.
        QCOMPARE(left.value(0, u"SEC"_s).toInt(), 0);
        QCOMPARE(left.value(0, u"MIKTAR"_s).toDouble(), 4.0);

        // The new order appears among the open balances. The column checks guard the shape of that
        // answer.
        const wire::Table open = tableOf(m_dealer.call(u"BakiyelerVer2"_s, {kCustomer}));
        QVERIFY(findRow(open, u"IDNO"_s, id) >= 0);
        for (const QString &c : {u"STOKHAR_NO"_s, u"ILKFIYAT"_s, u"ELDEKI"_s, u"ALINANSIPARIS"_s,
                                 u"VERILENSIPARIS"_s, u"ACIKLAMA"_s})
            QVERIFY2(open.columnIndex(c) >= 0, qPrintable(c));
        const wire::Table ofItem =
            tableOf(m_dealer.call(u"TumSiparislerVer"_s, {kCustomer, kPads}));
        // TumSiparislerVer, filtered by kPads, holds at least this order and only rows for that
        // item.
        QVERIFY(ofItem.rowCount() >= 1);
        for (int i = 0; i < ofItem.rowCount(); ++i)
            QCOMPARE(ofItem.value(i, u"STOKNO"_s).toInt(), kPads);

        // Nothing ticked any more: nothing to send, and the basket stays.
        const QString err = callError(m_dealer, u"SiparisKaydet"_s,
                                      {Fixture::record(m_dealer), kCustomer, kDelivery, kCargoKind,
                                       u""_s, userNo(m_dealer), kCargoCompany});
        // With no ticked line left, SiparisKaydet fails, no order is made, and the unticked line
        // stays in the basket.
        QVERIFY2(err.contains(u"seçili satır yok"_s), qPrintable(err));
        QCOMPARE(basket(m_dealer, kCustomer).rowCount(), 1);
        QCOMPARE(lastOrder(m_dealer, kCustomer), id);
    }

    void shippingChoices()
    {
        // KargoVer takes no inputs and lists every cargo kind.
        const wire::Table kinds = tableOf(m_dealer.call(u"KargoVer"_s, {}));
        QVERIFY(findRow(kinds, u"SIRANO"_s, kCargoKind) >= 0);
        QCOMPARE(kinds.columns.value(0).name, u"SIRANO"_s); // read by position: id, name
        QCOMPARE(kinds.columns.value(1).name, u"ADI"_s);
        const wire::Table delivery = tableOf(m_dealer.call(u"TeslimVer"_s, {}));
        QVERIFY(findRow(delivery, u"ADI"_s, u"TEST TESLİM"_s) >= 0);
        // Only companies of kind 901 appear: the fixture's company 901 with its warning, but not
        // 902, which belongs to kind 902.
        const wire::Table companies = tableOf(m_dealer.call(u"KargolarVer"_s, {kCargoKind}));
        const int r = findRow(companies, u"SIRANO"_s, kCargoCompany);
        QVERIFY(r >= 0);
        QCOMPARE(companies.value(r, u"UYARI"_s).toString(), u"Cumartesi teslim yok"_s);
        QCOMPARE(findRow(companies, u"SIRANO"_s, kOtherKindCompany), -1);
    }

    void orderWithWrongChoices_data()
    {
        QTest::addColumn<int>("delivery");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("company");
        QTest::addColumn<QString>("expected");
        // Delivery 0 matches no option and 4711 matches no cargo kind. kOtherKindCompany is a real
        // company, but of kind 902 rather than kCargoKind.
        QTest::newRow("no delivery") << 0 << kCargoKind << kCargoCompany << u"teslim durumu"_s;
        QTest::newRow("unknown cargo kind")
            << kDelivery << 4711 << kCargoCompany << u"kargo türü"_s;
        QTest::newRow("company of another kind")
            << kDelivery << kCargoKind << kOtherKindCompany << u"kargo firması"_s;
    }
    void orderWithWrongChoices()
    {
        QFETCH(int, delivery);
        QFETCH(int, kind);
        QFETCH(int, company);
        QFETCH(QString, expected);
        add(m_dealer, kCustomer, kPads, 1);
        const int before = lastOrder(m_dealer, kCustomer);
        const QString err = callError(m_dealer, u"SiparisKaydet"_s,
                                      {Fixture::record(m_dealer), kCustomer, delivery, kind, u""_s,
                                       userNo(m_dealer), company});
        QVERIFY2(err.contains(expected), qPrintable(err));
        // A rejected order creates nothing and leaves the line ticked for the next attempt.
        QCOMPARE(lastOrder(m_dealer, kCustomer), before);
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"SEC"_s).toInt(), 1);
    }

    void failedOrderLeavesBasketWhole_data()
    {
        QTest::addColumn<QStringList>("provoke");
        QTest::addColumn<QStringList>("cleanup");
        QTest::addColumn<QString>("expected");
        // The trigger is written per database: Postgres needs a PL/pgSQL function plus a trigger,
        // while the other branch raises with RAISE(ABORT) in the trigger body. Both fail an insert
        // into order_lines for stock 990103, which is kSeal, so the header and the pads line are
        // already written when it fires.
        if (m_fx.onPostgres())
            QTest::newRow("writing a line fails")
                << QStringList{u"CREATE FUNCTION test_fail_line() RETURNS trigger AS $$ BEGIN "
                               "IF NEW.stokno = 990103 THEN RAISE EXCEPTION 'deneme hatası'; END "
                               "IF; "
                               "RETURN NEW; END $$ LANGUAGE plpgsql"_s,
                               u"CREATE TRIGGER test_fail_line BEFORE INSERT ON order_lines "
                               "FOR EACH ROW EXECUTE FUNCTION test_fail_line()"_s}
                << QStringList{u"DROP TRIGGER test_fail_line ON order_lines"_s,
                               u"DROP FUNCTION test_fail_line()"_s}
                << u"beklenmeyen bir hata"_s; // the database's text stays in the log
        else
            QTest::newRow("writing a line fails")
                << QStringList{u"CREATE TRIGGER test_fail_line BEFORE INSERT ON order_lines WHEN "
                               "NEW.stokno = 990103 BEGIN SELECT RAISE(ABORT, 'deneme hatası'); END"_s}
                << QStringList{u"DROP TRIGGER test_fail_line"_s} << u"beklenmeyen bir hata"_s;
        // Here the seal is taken off sale after it was put in the basket, so the order fails
        // naming the item. The cleanup puts it back on sale.
        QTest::newRow("item withdrawn from sale")
            << QStringList{u"UPDATE stock_items SET active = 0 WHERE stokno = 990103"_s}
            << QStringList{u"UPDATE stock_items SET active = 1 WHERE stokno = 990103"_s}
            << u"ŞANZIMAN YAĞ KEÇESİ"_s;
    }
    void failedOrderLeavesBasketWhole()
    {
        QFETCH(QStringList, provoke);
        QFETCH(QStringList, cleanup);
        QFETCH(QString, expected);
        // The failing line comes second, after the header and the first line.
        add(m_dealer, kCustomer, kPads, 1);
        add(m_dealer, kCustomer, kSeal, 2);
        // The tables keep rows from earlier tests, so only differences from these counts matter.
        const int orders = m_fx.value(u"SELECT COUNT(*) FROM orders"_s).toInt();
        const int orderLines = m_fx.value(u"SELECT COUNT(*) FROM order_lines"_s).toInt();
        for (const QString &statement : provoke)
            m_fx.sql(statement);
        // If a check below fails and returns early, the guard still runs the cleanup, so later
        // tests get a working database.
        auto undo = qScopeGuard([&] {
            for (const QString &statement : cleanup)
                m_fx.sql(statement);
        });

        const QString err = callError(m_dealer, u"SiparisKaydet"_s,
                                      {Fixture::record(m_dealer), kCustomer, kDelivery, kCargoKind,
                                       u"olmayacak"_s, userNo(m_dealer), kCargoCompany});
        QVERIFY2(err.contains(expected), qPrintable(err));

        // Counts are unchanged: the header and the first line written before the failure were
        // undone along with it.
        QCOMPARE(m_fx.value(u"SELECT COUNT(*) FROM orders"_s).toInt(), orders);
        QCOMPARE(m_fx.value(u"SELECT COUNT(*) FROM order_lines"_s).toInt(), orderLines);
        const wire::Table t = basket(m_dealer, kCustomer);
        QCOMPARE(t.rowCount(), 2);
        QCOMPARE(lineValue(m_dealer, kCustomer, kPads, u"SEC"_s).toInt(), 1);
        QCOMPARE(lineValue(m_dealer, kCustomer, kSeal, u"SEC"_s).toInt(), 1);
        QCOMPARE(lineValue(m_dealer, kCustomer, kSeal, u"MIKTAR"_s).toDouble(), 2.0);

        // Once the cause is gone the same basket is ordered whole.
        undo.dismiss();
        // The guard was dismissed, so the cleanup runs exactly once, here, before the retry.
        for (const QString &statement : cleanup)
            m_fx.sql(statement);
        QVERIFY(order(m_dealer, kCustomer, u"ikinci deneme"_s));
        QCOMPARE(basket(m_dealer, kCustomer).rowCount(), 0);
        // Both lines are written now, which shows the failed attempt left no partial order behind.
        QCOMPARE(m_fx.value(u"SELECT COUNT(*) FROM order_lines"_s).toInt(), orderLines + 2);
    }

    void orderSurvivesAKill()
    {
        // kNew at quantity 3 gives one easily recognised line to look for after the restart.
        add(m_dealer, kCustomer, kNew, 3);
        const int before = lastOrder(m_dealer, kCustomer);
        QVERIFY(order(m_dealer, kCustomer, u"çökmeden önce"_s));
        // Stops the service process abruptly right after the order was answered, then restarts it,
        // with err holding the reason if that fails.
        QVERIFY(m_fx.service().kill());
        QString err;
        QVERIFY2(m_fx.service().restart(&err), qPrintable(err));

        const int id = lastOrder(m_dealer, kCustomer); // the token outlives the process
        QVERIFY(id > before);
        const wire::Table lines = tableOf(m_dealer.call(u"SiparisAyrintisi2"_s, {kCustomer, id}));
        QCOMPARE(lines.rowCount(), 1);
        QCOMPARE(lines.value(0, u"STOKNO"_s).toInt(), kNew);
        QCOMPARE(lines.value(0, u"MIKTAR"_s).toDouble(), 3.0);
        // The basket is still empty after the restart, so removing the ordered lines also
        // persisted.
        QCOMPARE(basket(m_dealer, kCustomer).rowCount(), 0);
    }

    void balances()
    {
        // Ordering 5 pads creates the balance row the rest of this test edits.
        add(m_dealer, kCustomer, kPads, 5);
        QVERIFY(order(m_dealer, kCustomer, u"bakiye"_s));
        const int id = lastOrder(m_dealer, kCustomer);
        // Finds this order's kPads row in the answer of method, or -1 when it is missing.
        // TumSiparislerVer also takes the item, while the other methods take only the customer.
        auto balanceRow = [&](const TestSession &s, const QString &method) {
            const QJsonArray in = method == u"TumSiparislerVer"_s ? QJsonArray{kCustomer, kPads}
                                                                  : QJsonArray{kCustomer};
            const wire::Table t = tableOf(s.call(method, in));
            for (int r = 0; r < t.rowCount(); ++r)
                if (t.value(r, u"IDNO"_s).toInt() == id && t.value(r, u"STOKNO"_s).toInt() == kPads)
                    return std::pair{t, r};
            return std::pair{t, -1};
        };
        auto [t, r] = balanceRow(m_dealer, u"BakiyelerVer2"_s);
        QVERIFY(r >= 0);
        // SIRANO and STOKHAR_NO identify the balance row in every change call below.
        const int line = t.value(r, u"SIRANO"_s).toInt();
        const int movement = t.value(r, u"STOKHAR_NO"_s).toInt();
        // Inputs are the record, the item, the line, the movement, the new amount n twice, and an
        // empty text.
        auto inputs = [&](const TestSession &s, double n) {
            return QJsonArray{Fixture::record(s, kCustomer), kPads, line, movement, n, n, u""_s};
        };
        // Reads one column of this order's kPads row as listed by TumSiparislerVer for the dealer.
        auto value = [&](const QString &column) {
            auto [tt, rr] = balanceRow(m_dealer, u"TumSiparislerVer"_s);
            return tt.value(rr, column).toDouble();
        };

        // Setting the balance to 3 of the ordered 5 makes KALAN 3.
        QCOMPARE(m_dealer.call(u"BakiyeDegistir"_s, inputs(m_dealer, 3)).values.last().toInt(), 1);
        QCOMPARE(value(u"KALAN"_s), 3.0);
        // With one delivered, a new balance of 4 means 5 ordered in all.
        m_fx.sql(u"UPDATE order_lines SET delivered = 1 WHERE id = ?"_s, {line});
        // KALAN follows a delivery written straight into the table: 3 − 1 = 2.
        QCOMPARE(value(u"KALAN"_s), 2.0);
        m_dealer.call(u"BakiyeDegistir"_s, inputs(m_dealer, 4));
        QCOMPARE(value(u"KALAN"_s), 4.0);
        QCOMPARE(value(u"MIKTAR"_s), 5.0);
        QCOMPARE(value(u"TESLIMEDILEN"_s), 1.0);
        // A balance of 0 is refused.
        QVERIFY(callError(m_dealer, u"BakiyeDegistir"_s, inputs(m_dealer, 0))
                    .contains(u"sıfırdan büyük"_s));

        // Prices: type 2 only.
        auto priceInputs = [&](const TestSession &s) {
            // Same layout, but with the item slot set to 0 and price 90 and rate 10 appended.
            QJsonArray in = inputs(s, 5);
            in[1] = 0;
            in.append(90.0);
            in.append(10.0);
            return in;
        };
        // A dealer may not change prices, so the price stays at 100.
        QVERIFY(callError(m_dealer, u"BakiyeFiyatDegistir"_s, priceInputs(m_dealer))
                    .contains(u"yetkiniz yok"_s));
        QCOMPARE(value(u"BIRIMFIYAT"_s), 100.0);
        QCOMPARE(m_rep.call(u"BakiyeFiyatDegistir"_s, priceInputs(m_rep)).values.last().toInt(), 1);
        QCOMPARE(value(u"BIRIMFIYAT"_s), 90.0);
        QCOMPARE(value(u"INDIRIMORANI1"_s), 10.0);
        QCOMPARE(value(u"INDIRIMORANI2"_s), 0.0);
        // 90 less 10% is 81. ILKFIYAT keeps the order's original 100.
        QCOMPARE(value(u"NETBIRIMFIYAT"_s), 81.0);
        QCOMPARE(value(u"ILKFIYAT"_s), 100.0);

        // Another dealer cannot touch it; its own dealer deletes the balance.
        QVERIFY(callError(m_otherDealer, u"BakiyeDuzenle"_s,
                          {Fixture::record(m_otherDealer), kPads, line, movement, 5.0, 4.0, u""_s})
                    .contains(u"yetkiniz yok"_s));
        // The dealer's own BakiyeDuzenle with 4 and 4 answers 1, after which the row leaves the
        // balance list and KALAN reads 0.
        QCOMPARE(m_dealer.call(u"BakiyeDuzenle"_s, inputs(m_dealer, 4)).values.last().toInt(), 1);
        QCOMPARE(balanceRow(m_dealer, u"BakiyelerVer2"_s).second, -1);
        QCOMPARE(value(u"KALAN"_s), 0.0);
    }

    // The methods no screen calls answer like their siblings.
    void otherVariants_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonArray>("inputs");
        QTest::addColumn<int>("stokno"); // expected in the answer; 0: just no error
        // Built once in the data function from the dealer's session. CikisGonder is the last row,
        // so every earlier row runs while the session this record came from is still logged in.
        const QJsonObject rec = Fixture::record(m_dealer);
        const int me = userNo(m_dealer);
        // Five search methods get the same code and record, and each is expected to find kPads.
        for (const char *m :
             {"StokAraTelmo", "StokAraMadrel", "StokAraMadrel2", "StokAraPirel", "Zermal"})
            QTest::newRow(m) << QString::fromLatin1(m) << QJsonArray{u"TST-BAL-001"_s, rec}
                             << kPads;
        QTest::newRow("StokAra") << u"StokAra"_s << QJsonArray{u"ön fren"_s, u"990001"_s, 3}
                                 << kPads;
        QTest::newRow("PireldeAra") << u"PireldeAra"_s << QJsonArray{u"TST-SNZ"_s} << kSeal;
        for (const char *m : {"YenilerVer", "PirelYenilerVer", "YenilerVerMobile"})
            QTest::newRow(m) << QString::fromLatin1(m) << QJsonArray{kCustomer} << kNew;
        for (const char *m : {"KampanyaliVer", "PirelKampanyaliVer", "KampanyaliVermMobil"})
            QTest::newRow(m) << QString::fromLatin1(m) << QJsonArray{kCustomer, 3} << kCampaign;
        QTest::newRow("MobilStokara")
            << u"MobilStokara"_s << QJsonArray{u"TST-BAL"_s, rec, 0, 10} << kPadsSet;
        QTest::newRow("MobilStokaraGeri")
            << u"MobilStokaraGeri"_s << QJsonArray{u"TST-BAL"_s, rec, 0, 0, QJsonValue::Null} << 0;
        QTest::newRow("SepetEkle")
            << u"SepetEkle"_s
            << QJsonArray{rec, kCustomer, kSeal, u""_s, u""_s, 2.0, 20.0, 1.0, 0.0, me, 0} << 0;
        QTest::newRow("SepetVer") << u"SepetVer"_s << QJsonArray{kCustomer} << kPads;
        QTest::newRow("SepetMobilVer") << u"SepetMobilVer"_s << QJsonArray{kCustomer} << kPads;
        QTest::newRow("DepartmanlariGetir") << u"DepartmanlariGetir"_s << QJsonArray{} << 0;
        QTest::newRow("OncekiSiparisler2") << u"OncekiSiparisler2"_s << QJsonArray{kCustomer} << 0;
        QTest::newRow("Oncekiler") << u"Oncekiler"_s << QJsonArray{kCustomer} << 0;
        QTest::newRow("BakiyelerVer") << u"BakiyelerVer"_s << QJsonArray{kCustomer} << 0;
        QTest::newRow("CikisGonder") << u"CikisGonder"_s << QJsonArray{rec} << 0;
    }
    void otherVariants()
    {
        QFETCH(QString, method);
        QFETCH(QJsonArray, inputs);
        QFETCH(int, stokno);
        // kPads sits in the basket so SepetVer and SepetMobilVer have a line to return.
        add(m_dealer, kCustomer, kPads, 1);
        const wire::CallOutcome o = m_dealer.call(method, inputs);
        if (method == u"CikisGonder"_s) // logging out ends the session: the next tests need one
            m_dealer = m_fx.login(kDealer);
        // For rows with stokno 0 the call is made but its answer is not inspected.
        if (!stokno)
            return;
        const QJsonObject value = o.values.last().toObject();
        QList<int> got;
        // Answers come in two shapes: a table with columns, or an object whose fields.FItems array
        // holds items carrying fields.FStokNo.
        if (value.contains(u"columns"_s)) {
            const wire::Table t = tableOf(o);
            // Only one of STOK_STOKNO and STOKNO is expected. The absent one gives -1, so max
            // picks the column that exists.
            const int c = std::max(t.columnIndex(u"STOK_STOKNO"_s), t.columnIndex(u"STOKNO"_s));
            for (const auto &r : t.rows)
                got << r.at(c).toInt();
        } else {
            for (const QJsonValue &v :
                 value.value(u"fields"_s).toObject().value(u"FItems"_s).toArray())
                got << v.toObject().value(u"fields"_s).toObject().value(u"FStokNo"_s).toInt();
        }
        QVERIFY2(got.contains(stokno), qPrintable(u"%1 not in the answer"_s.arg(stokno)));
    }

    void compactOrder()
    {
        add(m_dealer, kCustomer, kSeal, 2);
        const int before = lastOrder(m_dealer, kCustomer);
        // MobilSiparisKaydet takes only the customer and answers with the new order's id, which
        // must also be the newest in the list.
        const int id = m_dealer.call(u"MobilSiparisKaydet"_s, {kCustomer}).values.last().toInt();
        QVERIFY(id > before);
        QCOMPARE(lastOrder(m_dealer, kCustomer), id);
        QCOMPARE(basket(m_dealer, kCustomer).rowCount(), 0);
        // The other dealer may not order for kCustomer.
        QVERIFY(callError(m_otherDealer, u"MobilSiparisKaydet"_s, {kCustomer})
                    .contains(u"yetkiniz yok"_s));
    }

    void ordersOfAnotherCustomer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("carino");
        QTest::addColumn<QString>("expected");
        // The other dealer asks for the dealer's order using its own customer number, and then
        // with carino 0 for the footer.
        QTest::newRow("lines, own customer number")
            << u"SiparisAyrintisi2"_s << kOtherCustomer << u"yetkiniz yok"_s;
        QTest::newRow("footer with carino 0") << u"SiparisAytintisiDip"_s << 0 << u"yetkiniz yok"_s;
    }
    void ordersOfAnotherCustomer()
    {
        QFETCH(QString, method);
        QFETCH(int, carino);
        QFETCH(QString, expected);
        add(m_dealer, kCustomer, kSeal, 1);
        QVERIFY(order(m_dealer, kCustomer, u""_s));
        const int id = lastOrder(m_dealer, kCustomer);
        const QString err = callError(m_otherDealer, method, {carino, id});
        QVERIFY2(err.contains(expected), qPrintable(err));
        // An id with no order is reported as not found, using kCustomer for the lines call and 0
        // again for the footer.
        const QString unknown = callError(m_dealer, method, {carino ? kCustomer : 0, 987654321});
        QVERIFY2(unknown.contains(u"bulunamadı"_s), qPrintable(unknown));
    }
};

// Supplies a main() without a GUI application. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestBasketOrders)
#include "test_basket_orders.moc"
