// The account statement with its running balance, invoice and collection
// details, the card-payment receipt, the payment-page balance, rates and the
// customers a user may work for, against a real seeded service.

#include "fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvan;
using namespace korvan::test;
using namespace korvan::test::b;

// Runs against one Fixture shared by every slot. Its three sessions are logged in once and reused
// throughout.
class TestAccount : public QObject
{
    Q_OBJECT

private:
    // One service and database for the whole run, so a slot that changes rows must restore them.
    Fixture fx;
    // Filled by startAndLogin. The index used in data rows is 0 for dealer, 1 for rep and 2 for
    // otherDealer.
    TestSession dealer, rep, otherDealer;

private slots:
    void initTestCase()
    {
        QString err;
        // Starts the service and logs each session in with its paired account. On failure, err
        // carries the reason shown by QVERIFY2.
        QVERIFY2(fx.startAndLogin(
                     &err, {{&dealer, kDealer}, {&rep, kRepUser}, {&otherDealer, kOtherDealer}}),
                 qPrintable(err));
        // A non-empty token is taken as a successful login. otherDealer's token is not checked
        // here.
        QVERIFY(!dealer.token.isEmpty());
        QVERIFY(!rep.token.isEmpty());
    }

    // The movements in date order with the balance carried from row to row
    // and its debit/credit mark.
    void statementRunningBalance_data()
    {
        // 0 picks the dealer's own session and 1 the representative's. Both must see the same
        // statement of kCustomer.
        QTest::addColumn<int>("who");
        QTest::newRow("dealer, own account") << 0;
        QTest::newRow("representative, a customer of his") << 1;
    }
    void statementRunningBalance()
    {
        QFETCH(int, who);
        const TestSession &s = who == 0 ? dealer : rep;
        // tableOf turns the call's result into a wire::Table of named, typed columns.
        const wire::Table t = tableOf(s.call(u"CariEkstreVer"_s, {kCustomer}));
        const QStringList names{u"CARINO"_s, u"TARIH"_s,  u"TURADI"_s,  u"EVRAK"_s,
                                u"BORC"_s,   u"ALACAK"_s, u"KUR"_s,     u"BAKIYE"_s,
                                u"D"_s,      u"IDNO"_s,   u"ACIKLAMA"_s};
        // Both the count and the exact order of the columns are fixed.
        QCOMPARE(t.columns.size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(t.columns[i].name, names[i]);
        QCOMPARE(t.columns[t.columnIndex(u"BORC"_s)].type, wire::ColumnType::Double);
        QCOMPARE(t.columns[t.columnIndex(u"TARIH"_s)].type, wire::ColumnType::Date);

        // Only kCustomer's four movements appear. kOtherCustomer's rows are excluded.
        QCOMPARE(t.rowCount(), 4);
        // 100 debit, then 100 − 30 = 70, 70 − 70 = 0 and 0 − 5 = −5. The mark is "B" while
        // positive, a blank at zero and "A" once negative.
        const QList<double> balance{100, 70, 0, -5};
        const QStringList mark{u"B"_s, u"B"_s, u" "_s, u"A"_s};
        // IDNO is the invoice id for the invoice row and the collection id for collection rows. It
        // is 0 for the transfer, which links to neither.
        const QList<int> idno{kInvoice, kCashCollection, kCardCollection, 0};
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(t.value(r, u"CARINO"_s).toInt(), kCustomer);
            QCOMPARE(t.value(r, u"BAKIYE"_s).toDouble(), balance[r]);
            QCOMPARE(t.value(r, u"D"_s).toString(), mark[r]);
            QCOMPARE(t.value(r, u"IDNO"_s).toInt(), idno[r]);
        }
        QCOMPARE(t.value(0, u"TARIH"_s).toDate(), QDate(2026, 1, 5));
        QCOMPARE(t.value(0, u"TURADI"_s).toString(), u"Toptan Satış Faturası"_s);
        QCOMPARE(t.value(1, u"ALACAK"_s).toDouble(), 30.0);
        QCOMPARE(t.value(3, u"EVRAK"_s).toString(), u"V-1"_s);
    }

    // A date range starts from the balance carried over, and the heading row
    // of the same day says what that balance is.
    void statementPeriod()
    {
        // The heading sums the movements before the start day: 100 debit and the 30 cash credit,
        // so 70 owed, marked "B". The card collection falling on that day is left for the period
        // rows.
        const wire::Table head =
            tableOf(dealer.call(u"CariEkstreVer2Baslik"_s, {kCustomer, day("2026-01-15")}));
        QCOMPARE(head.rowCount(), 1);
        QCOMPARE(head.value(0, u"BORC"_s).toDouble(), 100.0);
        QCOMPARE(head.value(0, u"ALACAK"_s).toDouble(), 30.0);
        QCOMPARE(head.value(0, u"BAKIYE"_s).toDouble(), 70.0);
        QCOMPARE(head.value(0, u"D"_s).toString(), u"B"_s);

        // The ends are taken in either order; both days count.
        for (const auto &[a, b] :
             {std::pair{"2026-01-15", "2026-02-01"}, {"2026-02-01", "2026-01-15"}}) {
            const wire::Table t =
                tableOf(dealer.call(u"CariEkstreVer2"_s, {kCustomer, day(a), day(b)}));
            QCOMPARE(t.rowCount(), 2);
            QCOMPARE(t.value(0, u"EVRAK"_s).toString(), u"T-2"_s);
            QCOMPARE(t.value(0, u"BAKIYE"_s).toDouble(), 0.0);
            QCOMPARE(t.value(1, u"BAKIYE"_s).toDouble(), -5.0);
        }
    }

    // The invoice's lines with the header values of its first row, and its
    // totals as stored.
    void invoiceDetail()
    {
        // Takes the customer and the invoice number. One row is returned per invoice line.
        const wire::Table lines = tableOf(dealer.call(u"FaturaGetir"_s, {kCustomer, kInvoice}));
        QCOMPARE(lines.rowCount(), 2);
        // Only presence is checked here, not column order.
        for (const QString &c : {u"OEMNO"_s,
                                 u"STOKADI"_s,
                                 u"FINISHKOD"_s,
                                 u"MARKA"_s,
                                 u"BIRIM"_s,
                                 u"STOKHAR_MIKTAR"_s,
                                 u"STOKHAR_TLBIRIMFIYATI"_s,
                                 u"STOKHAR_TLTUTAR"_s,
                                 u"STOKHAR_INDIRIM1"_s,
                                 u"KDV"_s,
                                 u"STOKHAR_TOPLAMINDIRIM"_s,
                                 u"STOKHAR_NETTLTUTAR"_s,
                                 u"STOKHAR_HAREKETTARIHI"_s,
                                 u"STOKHAR_HAREKETTIPI2"_s,
                                 u"SATICIADI"_s,
                                 u"EVRAKNO"_s,
                                 u"STOKHAR_VADE"_s,
                                 u"IRSALIYEEVRAKNO"_s,
                                 u"IDNO"_s,
                                 u"STOKHAR_INDIRIM8"_s,
                                 u"BELGENO"_s})
            QVERIFY2(lines.columnIndex(c) >= 0, qPrintable(c));
        // Each row must be as wide as the header.
        for (const wire::Row &r : lines.rows)
            QCOMPARE(r.size(), lines.columns.size());
        QCOMPARE(lines.value(0, u"STOKADI"_s).toString(), u"TEST BALATA B"_s);
        QCOMPARE(lines.value(0, u"FINISHKOD"_s).toString(), u"B-STK-1"_s);
        QCOMPARE(lines.value(0, u"STOKHAR_MIKTAR"_s).toDouble(), 4.0);
        QCOMPARE(lines.value(0, u"STOKHAR_INDIRIM1"_s).toDouble(), 25.0);
        QCOMPARE(lines.value(0, u"STOKHAR_NETTLTUTAR"_s).toDouble(), 75.0);
        QCOMPARE(lines.value(0, u"STOKHAR_HAREKETTARIHI"_s).toDate(), QDate(2026, 1, 5));
        QCOMPARE(lines.value(0, u"STOKHAR_HAREKETTIPI2"_s).toString(), u"Toptan Satış Faturası"_s);
        QCOMPARE(lines.value(0, u"SATICIADI"_s).toString(), u"TEST TEMSİLCİ B"_s);
        QCOMPARE(lines.value(0, u"EVRAKNO"_s).toString(), u"F-880101"_s);
        QCOMPARE(lines.value(0, u"STOKHAR_VADE"_s).toInt(), 30);
        QCOMPARE(lines.value(1, u"STOKADI"_s).toString(), u"NAKLİYE"_s);
        QVERIFY(lines.value(1, u"STOKHAR_IRSTARIHI"_s).isNull()); // no waybill date: no date

        // Takes only the invoice number. The figures must equal the stored header values, not ones
        // recomputed from the lines.
        const wire::Table tot = tableOf(dealer.call(u"FaturaAltGetir"_s, {kInvoice}));
        QCOMPARE(tot.rowCount(), 1);
        QCOMPARE(tot.value(0, u"TOPLAM"_s).toDouble(), 110.0);
        QCOMPARE(tot.value(0, u"TOPLAMINDIRIM"_s).toDouble(), 25.0);
        QCOMPARE(tot.value(0, u"MATRAH"_s).toDouble(), 85.0);
        QCOMPARE(tot.value(0, u"KDVTUTAR"_s).toDouble(), 15.0);
        QCOMPARE(tot.value(0, u"KDVDAHIL"_s).toDouble(), 100.0);
    }

    // A collection shows under the names its window uses as headers; only a
    // card payment has a receipt number.
    void collectionDetail()
    {
        const wire::Table t = tableOf(dealer.call(u"Tahsilat"_s, {kCardCollection}));
        QStringList names;
        for (const wire::Column &c : t.columns)
            names << c.name;
        // The full list, in order, including names with spaces and non-ASCII letters.
        QCOMPARE(names, (QStringList{u"Tarih"_s, u"Türü"_s, u"Cins"_s, u"Vade"_s, u"Tutar"_s,
                                     u"Açıklama"_s, u"EvrakNo"_s, u"Ref"_s, u"Saat"_s, u"Kur"_s,
                                     u"KurTL"_s, u"Döviz Tutar"_s}));
        QCOMPARE(t.rowCount(), 1);
        QCOMPARE(t.value(0, u"Tutar"_s).toDouble(), 70.0);
        QCOMPARE(t.value(0, u"Cins"_s).toString(), u"Kredi Kartı"_s);
        QCOMPARE(t.value(0, u"Tarih"_s).toDate(), QDate(2026, 1, 15));

        // The last returned value is the payment id linked to the collection. It is 0 for the cash
        // collection, which has no payment row.
        QCOMPARE(dealer.call(u"SanalposSiranoVer"_s, {kCardCollection}).values.last().toInt(),
                 kPayment);
        QCOMPARE(dealer.call(u"SanalposSiranoVer"_s, {kCashCollection}).values.last().toInt(), 0);
    }

    void receiptPdf()
    {
        // callStream gathers the streamed bytes, the returned values and the announced length. All
        // three must agree on the size.
        const StreamCall r = callStream(dealer, u"SAnalPosPdfVer"_s, {kPayment});
        QVERIFY(r.bytes.startsWith("%PDF-"));
        QVERIFY(r.bytes.trimmed().endsWith("%%EOF"));
        QCOMPARE(r.values.first().toInteger(), r.bytes.size()); // boy
        QCOMPARE(r.announced, r.bytes.size());
        // A receipt stored with the payment is handed out as it is.
        const QByteArray stored = "%PDF-1.4 stored receipt\n%%EOF\n";
        // The column is reset straight after the call, before any QCOMPARE can return from the
        // slot, so later slots still see no stored receipt.
        fx.sql(u"UPDATE pos_payments SET receipt_pdf = ? WHERE id = ?"_s, {stored, kPayment});
        const StreamCall again = callStream(dealer, u"SAnalPosPdfVer"_s, {kPayment});
        fx.sql(u"UPDATE pos_payments SET receipt_pdf = NULL WHERE id = ?"_s, {kPayment});
        QCOMPARE(again.bytes, stored);
        QCOMPARE(again.values.first().toInteger(), stored.size());
    }

    // Numbers of another customer's rows are refused, whoever asks.
    void othersDocumentsRefused_data()
    {
        QTest::addColumn<int>("who");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonArray>("inputs");
        // The first row names the caller's own customer with a foreign invoice. The second names
        // the foreign customer outright. Both must fail.
        QTest::newRow("invoice of another customer")
            << 0 << u"FaturaGetir"_s << QJsonArray{kCustomer, kOtherInvoice};
        QTest::newRow("invoice asked for as the other customer")
            << 0 << u"FaturaGetir"_s << QJsonArray{kOtherCustomer, kOtherInvoice};
        QTest::newRow("invoice totals") << 0 << u"FaturaAltGetir"_s << QJsonArray{kOtherInvoice};
        QTest::newRow("representative, another rep's invoice")
            << 1 << u"FaturaAltGetir"_s << QJsonArray{kOtherInvoice};
        QTest::newRow("collection") << 0 << u"Tahsilat"_s << QJsonArray{kOtherCollection};
        QTest::newRow("receipt number")
            << 0 << u"SanalposSiranoVer"_s << QJsonArray{kOtherCollection};
        QTest::newRow("receipt") << 0 << u"SAnalPosPdfVer"_s << QJsonArray{kOtherPayment};
        // otherDealer asking for kCustomer's payment.
        QTest::newRow("the other way round") << 2 << u"SAnalPosPdfVer"_s << QJsonArray{kPayment};
        QTest::newRow("statement") << 0 << u"CariEkstreVer"_s << QJsonArray{kOtherCustomer};
        QTest::newRow("balance text") << 1 << u"CariDurumVer"_s << QJsonArray{kOtherCustomer};
        // An unknown number is refused the same way as a foreign one.
        QTest::newRow("invoice that does not exist")
            << 0 << u"FaturaAltGetir"_s << QJsonArray{987654};
    }
    void othersDocumentsRefused()
    {
        QFETCH(int, who);
        QFETCH(QString, method);
        QFETCH(QJsonArray, inputs);
        const TestSession &s = who == 0 ? dealer : who == 1 ? rep : otherDealer;
        // callError returns the error text of a refused call, so any non-empty text counts as
        // refusal.
        QVERIFY(!callError(s, method, inputs).isEmpty());
    }

    void paymentPageBalance()
    {
        // The balance comes back as text with two decimals. kSecond has no movements, so it reads
        // zero.
        QCOMPARE(dealer.call(u"CariDurumVer"_s, {kCustomer}).values.last().toString(), u"-5.00"_s);
        QCOMPARE(rep.call(u"CariDurumVer"_s, {kSecond}).values.last().toString(), u"0.00"_s);
    }

    void ratesAndCustomers()
    {
        // Values 0 and 1 must equal the stored USD and EUR rates, whatever the seed put there.
        // Value 2 is expected to be 1.
        const auto k = dealer.call(u"KurlariAl"_s, {});
        QCOMPARE(
            k.values.at(0).toDouble(),
            fx.value(u"SELECT rate_tl FROM exchange_rates WHERE currency = 'USD'"_s).toDouble());
        QCOMPARE(
            k.values.at(1).toDouble(),
            fx.value(u"SELECT rate_tl FROM exchange_rates WHERE currency = 'EUR'"_s).toDouble());
        QCOMPARE(k.values.at(2).toInt(), 1);

        // The representative sees exactly his two customers, kCustomer and then kSecond, and not
        // kOtherCustomer.
        const QJsonArray mine = rep.call(u"CarileriVer"_s, {}).values.last().toArray();
        QCOMPARE(mine.size(), 2);
        QCOMPARE(mine[0].toObject().value(u"CARINO"_s).toInt(), kCustomer);
        QCOMPARE(mine[1].toObject().value(u"CARIKOD"_s).toString(), u"B-880002"_s);
        // A dealer sees only the customer his user is linked to.
        const QJsonArray own = dealer.call(u"CarileriVer"_s, {}).values.last().toArray();
        QCOMPARE(own.size(), 1);
        QCOMPARE(own[0].toObject().value(u"CARIADI"_s).toString(), u"ÇAĞLAR OTO YEDEK PARÇA"_s);
    }
};

// Supplies main. The moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestAccount)
#include "test_account.moc"
