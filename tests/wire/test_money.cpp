// The money rules of both sides: the client's IkiHaneYuvarla and discount chain and the
// service's round2 and cascade are these functions.

#include "money.h"

#include <QtTest>

#include <array>
#include <limits>

using Lines = QList<std::array<double, 3>>;
using Expected = std::array<double, 5>;
// QTest::addColumn and QFETCH need these types registered. Each Lines entry holds gross, discount
// and VAT rate in that order, the order the add() call below passes them in.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(Expected)

using namespace korvan::wire;

// Data-driven checks of the money helpers: two-decimal rounding, the discount cascade and the
// per-rate order totals. Each check is a pair of a _data slot that builds rows and a slot that
// runs once per row.
class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void round2_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // 0.125 is exact in binary, so this row and the next test the half itself: up for
        // positives, away from zero for negatives.
        QTest::newRow("exact half up") << 0.125 << 0.13;
        QTest::newRow("exact half negative, away from zero") << -0.125 << -0.13;
        // 1.005 and 0.285 are stored slightly below the written half, so a plain
        // multiply-and-round would give 1.00 and 0.28. These rows require the decimal half to win.
        QTest::newRow("decimal half stored low: 1.005") << 1.005 << 1.01;
        QTest::newRow("decimal half stored low: 0.285") << 0.285 << 0.29;
        QTest::newRow("four decimals") << 1234.5678 << 1234.57;
        QTest::newRow("below the half") << 2.344999 << 2.34;
        QTest::newRow("below one") << 0.994 << 0.99;
        // 0.1 + 0.2 is 0.30000000000000004 as a double, and that noise must not survive rounding.
        QTest::newRow("sum noise") << (0.1 + 0.2) << 0.3;
        QTest::newRow("small value") << 0.004 << 0.0;
        QTest::newRow("negative below half, no negative zero") << -0.004 << 0.0;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("integral") << 159.0 << 159.0;
        // 85.5 x 2 x 1.18 is 201.78 in decimal but is not exact as a double, so this is the
        // product a VAT line really produces.
        QTest::newRow("vat of 85.5 x 2") << 85.5 * 2 * 1.18 << 201.78;
        // Rounding up carries through every digit: 9999999.995 becomes 10000000.00.
        QTest::newRow("large, carries") << 9999999.995 << 10000000.0;
        QTest::newRow("large") << 12345678.905 << 12345678.91;
        // Not finite: kept as it is, never a plausible amount such as 0.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity()
                                  << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity")
            << -std::numeric_limits<double>::infinity() << -std::numeric_limits<double>::infinity();
    }
    void round2()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        const double r = money::round2(x);
        QCOMPARE(r, expected);
        // QCOMPARE finds -0.0 equal to 0.0, so this line is what rejects a negative zero. The sign
        // bit may be set only on a result below zero, which is why -0.004 must come back as a
        // plain 0.
        QVERIFY(!std::signbit(r) || r < 0);
    }

    // round2 must pass NaN through, like the infinities in the data rows, rather than turn it into
    // a number. It is checked with isnan instead of a value.
    void notANumberStays()
    {
        QVERIFY(std::isnan(money::round2(std::numeric_limits<double>::quiet_NaN())));
    }

    void cascade_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<double>("net");
        // Each positive rate applies to the price left by the earlier ones: 100 less 10 % is 90,
        // then less 5 % is 85.5.
        QTest::newRow("10 then 5") << 100.0 << QList<double>{10, 5, 0, 0} << 85.5;
        QTest::newRow("no discount") << 42.42 << QList<double>{0, 0, 0, 0} << 42.42;
        QTest::newRow("gaps are skipped") << 200.0 << QList<double>{0, 10, 0, 50} << 90.0;
        QTest::newRow("zero and negative skipped")
            << 100.0 << QList<double>{0, -5, 0, -100} << 100.0;
        // 200 is halved four times, to 100, 50, 25 and then 12.5. Adding the rates up instead
        // would give a negative price.
        QTest::newRow("each on the reduced price")
            << 200.0 << QList<double>{50, 50, 50, 50} << 12.5;
        // 1000 becomes 900, then 810, then 729, then 656.1.
        QTest::newRow("all four") << 1000.0 << QList<double>{10, 10, 10, 10} << 656.1;
        // 10.01 x 0.875 = 8.75875, which rounds to 8.76. On the next row, 9.99 x 0.67 = 6.6933
        // gives 6.69.
        QTest::newRow("fraction, rounded") << 10.01 << QList<double>{12.5, 0, 0, 0} << 8.76;
        QTest::newRow("rounded net") << 9.99 << QList<double>{33, 0, 0, 0} << 6.69;
        QTest::newRow("full discount") << 80.0 << QList<double>{100, 0, 0, 0} << 0.0;
    }
    void cascade()
    {
        QFETCH(double, price);
        QFETCH(QList<double>, rates);
        QFETCH(double, net);
        const money::Discounts d{rates[0], rates[1], rates[2], rates[3]};
        // netPrice must equal cascade passed through round2, so the test expects cascade to return
        // the unrounded value and netPrice the rounded one.
        QCOMPARE(money::netPrice(price, d), net);
        QCOMPARE(money::round2(money::cascade(price, d)), net);
    }

    // The order totals: each rate group's net taxed once; lines given as gross, discount, rate.
    void totalsByRate_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<Expected>("expected"); // gross, discount, net, vat, grand
        // Net is gross less discount, 150.50 - 15.05 = 135.45. VAT is 135.45 x 0.18 = 24.381,
        // rounded to 24.38, and grand is net plus VAT.
        QTest::newRow("worked example at 18 %") << Lines{{100.50, 10.05, 18}, {50.00, 5.00, 18}}
                                                << Expected{150.50, 15.05, 135.45, 24.38, 159.83};
        QTest::newRow("the same lines at 20 %") << Lines{{100.50, 10.05, 20}, {50.00, 5.00, 20}}
                                                << Expected{150.50, 15.05, 135.45, 27.09, 162.54};
        // Taxed per line the three 20 % lines would give 3 x 0.67 = 2.01; the group gives 2.00.
        QTest::newRow("one group rounded once")
            << Lines{{3.33, 0, 20}, {3.33, 0, 20}, {3.34, 0, 20}}
            << Expected{10.00, 0, 10.00, 2.00, 12.00};
        // Per group: 20 % on a net of 90.45 gives 18.09, 18 % on 45.00 gives 8.10, and 1 % on 10
        // gives 0.10. That makes VAT 26.29 and grand 145.45 + 26.29 = 171.74.
        QTest::newRow("mixed rates") << Lines{{100.50, 10.05, 20}, {50.00, 5.00, 18}, {10, 0, 1}}
                                     << Expected{160.50, 15.05, 145.45, 26.29, 171.74};
        QTest::newRow("no lines") << Lines{} << Expected{0, 0, 0, 0, 0};
        // A NaN gross makes its line's amount 0, and an infinite rate is taxed at 0, so only 10
        // net with no VAT remains.
        QTest::newRow("broken values count as 0")
            << Lines{{std::numeric_limits<double>::quiet_NaN(), 0, 20},
                     {10, 0, std::numeric_limits<double>::infinity()}}
            << Expected{10, 0, 10, 0, 10};
    }
    void totalsByRate()
    {
        QFETCH(Lines, lines);
        QFETCH(Expected, expected);
        // Lines are fed one at a time through add(gross, discount, rate), and totals() is read
        // once after all of them are in.
        money::TotalsByRate sums;
        for (const auto &l : lines)
            sums.add(l[0], l[1], l[2]);
        const money::Totals t = sums.totals();
        QCOMPARE(t.gross, expected[0]);
        QCOMPARE(t.discount, expected[1]);
        QCOMPARE(t.net, expected[2]);
        QCOMPARE(t.vat, expected[3]);
        QCOMPARE(t.grand, expected[4]);
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
