// The discount text, line amounts and rate checks of the service's prices.

#include "domain/pricing.h"

#include <QtTest>

using namespace korvan::service;
using namespace Qt::StringLiterals;

// Data-driven tests of the pricing helpers: each `_data` slot fills a table of rows, and the slot
// of the same name without `_data` runs once per row, reading the row's columns with QFETCH.
class TestPricing : public QObject
{
    Q_OBJECT

private slots:
    // The net prices themselves are checked with the shared money rules (tests/wire).
    void discountText_data()
    {
        // Every row must give exactly four rates, because the test reads `rates[0]` to `rates[3]`
        // by index and passes them as the four discount steps.
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<QString>("text");
        QTest::newRow("10 then 5") << QList<double>{10, 5, 0, 0} << u"10+5"_s;
        QTest::newRow("no discount") << QList<double>{0, 0, 0, 0} << u"0"_s;
        // Zero rates between non-zero ones leave no empty step in the text: {0,10,0,50} gives
        // "10+50".
        QTest::newRow("gaps are skipped") << QList<double>{0, 10, 0, 50} << u"10+50"_s;
        // A negative rate is dropped from the text just as a zero is.
        QTest::newRow("negative rate ignored") << QList<double>{-5, 10, 0, 0} << u"10"_s;
        // The decimal separator in the text is a comma, so 12.5 reads "12,5".
        QTest::newRow("fraction") << QList<double>{12.5, 0, 0, 0} << u"12,5"_s;
        QTest::newRow("all four") << QList<double>{10, 10, 10, 10} << u"10+10+10+10"_s;
        // A single full discount of 100 is written like any other rate.
        QTest::newRow("full discount") << QList<double>{100, 0, 0, 0} << u"100"_s;
    }
    void discountText()
    {
        QFETCH(QList<double>, rates);
        QFETCH(QString, text);
        QCOMPARE(pricing::discountText({rates[0], rates[1], rates[2], rates[3]}), text);
    }

    void lineAmounts_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("vat");
        QTest::addColumn<QList<double>>("rates");
        // gross, discount, net unit, net, vat, with vat
        QTest::addColumn<QList<double>>("expected");
        // The discounts compound, so 10 then 5 is not 15 off: 100 × 0.90 = 90, × 0.95 = 85.5 net
        // unit; net 85.5 × 2 = 171; discount 200 − 171 = 29; VAT 171 × 0.18 = 30.78; with VAT 171
        // + 30.78 = 201.78.
        QTest::newRow("two at 100 less 10+5, vat 18")
            << 100.0 << 2.0 << 18.0 << QList<double>{10, 5, 0, 0}
            << QList<double>{200, 29, 85.5, 171, 30.78, 201.78};
        // Rounding to cents shows here: 10.01 × 0.875 = 8.75875, so the net unit is 8.76; net
        // 26.28; discount 30.03 − 26.28 = 3.75; VAT 26.28 × 0.20 = 5.256, so 5.26; with VAT 31.54.
        QTest::newRow("three at 10.01 less 12.5, vat 20")
            << 10.01 << 3.0 << 20.0 << QList<double>{12.5, 0, 0, 0}
            << QList<double>{30.03, 3.75, 8.76, 26.28, 5.26, 31.54};
        // With no discount and VAT 0, every amount falls back to price × quantity, 7.5 × 4 = 30.
        QTest::newRow("no discount, vat 0") << 7.5 << 4.0 << 0.0 << QList<double>{0, 0, 0, 0}
                                            << QList<double>{30, 0, 7.5, 30, 0, 30};
    }
    void lineAmounts()
    {
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(double, vat);
        QFETCH(QList<double>, rates);
        QFETCH(QList<double>, expected);
        const auto a =
            pricing::lineAmounts(price, quantity, vat, {rates[0], rates[1], rates[2], rates[3]});
        // QCOMPARE on doubles compares with a relative tolerance, so an expected value needs to
        // match only after rounding to cents, not bit for bit.
        QCOMPARE(a.tutar, expected[0]);
        QCOMPARE(a.indirimTutar, expected[1]);
        QCOMPARE(a.netBirimFiyat, expected[2]);
        QCOMPARE(a.netTutar, expected[3]);
        QCOMPARE(a.vergiTutari, expected[4]);
        QCOMPARE(a.kdvliTutar, expected[5]);
        // The totals of the screens subtract the discount from the gross amount.
        QCOMPARE(pricing::round2(a.tutar - a.indirimTutar), a.netTutar);
    }

    void rates_data()
    {
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<bool>("valid");
        QTest::newRow("usual") << QList<double>{10, 5, 0, 0} << true;
        // The upper bound is inclusive: 100 is valid, while 101 in the next row is not.
        QTest::newRow("hundred") << QList<double>{100, 0, 0, 0} << true;
        QTest::newRow("above hundred") << QList<double>{0, 101, 0, 0} << false;
        // NaN fails the check even though it is neither above 100 nor below 0 in any comparison.
        QTest::newRow("not a number") << QList<double>{0, 0, qQNaN(), 0} << false;
    }
    void rates()
    {
        QFETCH(QList<double>, rates);
        QFETCH(bool, valid);
        QCOMPARE(pricing::validRates({rates[0], rates[1], rates[2], rates[3]}), valid);
    }
};

// Runs the tests with a non-GUI application object; the `.moc` include is needed because the
// Q_OBJECT class is declared in this `.cpp` file.
QTEST_GUILESS_MAIN(TestPricing)
#include "test_pricing.moc"
