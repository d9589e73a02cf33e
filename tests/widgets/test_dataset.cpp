/*
 * Tests DataSet, the client-side table filled from a wire::Table, and DataSetModel, the item model
 * over it. Most tests load stockTable(), whose rows carry wire-form values: a number sent as a
 * string, dates as ISO text and a null date. They check that loading coerces these values to the
 * column types, that the cursor (recNo, bof, eof) moves as expected, and that edit, append, post,
 * cancel and delete change the rows. FloatFormatla, formatMoney and formatNumber are checked
 * against dot-grouped, comma-decimal text, and KayitVarmi and SecimVarmi against open, empty and
 * closed datasets. The model tests cover the display and raw roles, detaching while the dataset is
 * reloaded on another thread, signals that follow dataset edits, and a model whose dataset has
 * been deleted.
 */
#include "remote/dataset.h"
#include "remote/datasetmodel.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace korvan;
using namespace korvan::client;

namespace {

// Five columns: an int key, a 60-wide string, a double, a date and an int SEC flag. Row 1 has the
// string key "1002" and SEC 1; row 2 has a null date and a negative price. Expected indexes in
// several tests depend on this exact order.
wire::Table stockTable()
{
    wire::Table t;
    t.columns = {{u"STOK_STOKNO"_s, wire::ColumnType::Int32, 0},
                 {u"ADI"_s, wire::ColumnType::String, 60},
                 {u"FIYAT"_s, wire::ColumnType::Double, 0},
                 {u"TARIH"_s, wire::ColumnType::Date, 0},
                 {u"SEC"_s, wire::ColumnType::Int32, 0}};
    // Values arrive in wire form: numbers may be strings, dates ISO text.
    t.rows = {{1001, u"Fren Balatası"_s, 1234.5, u"2024-03-01"_s, 0},
              {u"1002"_s, u"Yağ Filtresi"_s, 0.0, u"2024-03-02"_s, 1},
              {1003, u"Işık Ampulü"_s, -87.25, QVariant(), 0}};
    return t;
}

} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT
private slots:
    void loadAndCursor();
    void reloadReplacesEverything();
    void locate();
    void editPostAppendCancel();
    void emptyAndClose();
    void floatFormatla_data();
    void floatFormatla();
    void formatNumberPatterns_data();
    void formatNumberPatterns();
    void kayitVeSecim_data();
    void kayitVeSecim();
    void modelRoles();
    void modelDetachAttach();
    void modelFollowsDataSetChanges();
    void modelOutlivesDataSet();
};

void TestDataSet::loadAndCursor()
{
    DataSet ds;
    QVERIFY(!ds.isOpen());
    QVERIFY(ds.eof());
    ds.loadFromTable(stockTable());
    QVERIFY(ds.isOpen());
    QCOMPARE(ds.recordCount(), 3);
    QCOMPARE(ds.columnCount(), 5);
    // Column lookup by name ignores case: "fiyat" finds FIYAT at index 2.
    QCOMPARE(ds.columnIndex(u"fiyat"), 2);
    // Loading puts the cursor on the first row.
    QCOMPARE(ds.recNo(), 0);

    QStringList names;
    QList<int> numbers;
    // Walking from first() until eof visits each row once. asString and asInt read the row under
    // the cursor, with the field name matched regardless of case.
    for (ds.first(); !ds.eof(); ds.next()) {
        names << ds.asString(u"ADI");
        numbers << ds.asInt(u"stok_stokno");
    }
    QCOMPARE(names, QStringList({u"Fren Balatası"_s, u"Yağ Filtresi"_s, u"Işık Ampulü"_s}));
    QCOMPARE(numbers, QList<int>({1001, 1002, 1003}));
    QCOMPARE(ds.recNo(), 2); // stays on the last row at eof

    // Wire strings were coerced to the column types.
    QCOMPARE(ds.value(1, 0).metaType().id(), QMetaType::Int);
    QCOMPARE(ds.value(0, u"TARIH"_s).toDate(), QDate(2024, 3, 1));
    // displayText shows a date as dd.MM.yyyy, here 01.03.2024.
    QCOMPARE(ds.displayText(0, u"TARIH"_s), u"01.03.2024"_s);
    QVERIFY(ds.value(2, u"TARIH"_s).isNull());
    // An unknown field name gives a null value rather than failing.
    QVERIFY(ds.field(u"YOK").isNull());

    // After last(), eof is already true, just as after next() runs off the end. prior() clears it
    // and moves back one row.
    ds.last();
    QVERIFY(ds.eof());
    ds.prior();
    QCOMPARE(ds.recNo(), 1);
    QVERIFY(!ds.bof());
    // From row 1, the first prior() reaches row 0. The second one cannot go further, so it sets
    // bof and leaves recNo at 0.
    ds.prior();
    ds.prior();
    QVERIFY(ds.bof());
    QCOMPARE(ds.recNo(), 0);
}

void TestDataSet::reloadReplacesEverything()
{
    DataSet ds;
    ds.loadFromTable(stockTable());
    // The money format is applied to the first table so that the check at the end can show the
    // second load drops it.
    FloatFormatla(ds);
    ds.moveTo(2);
    wire::Table other;
    other.columns = {{u"SIRANO"_s, wire::ColumnType::Int32, 0}};
    // Loading a table without rows leaves the dataset open and at eof, with recNo -1, the cursor
    // value for a dataset that has no rows.
    ds.loadFromTable(other);
    QVERIFY(ds.isOpen());
    QCOMPARE(ds.columnCount(), 1);
    QCOMPARE(ds.recordCount(), 0);
    QVERIFY(ds.eof());
    QCOMPARE(ds.recNo(), -1);
    QVERIFY(ds.column(0).displayFormat.isEmpty());
}

void TestDataSet::locate()
{
    DataSet ds;
    ds.loadFromTable(stockTable());
    // locate moves the cursor to the first matching row and returns true.
    QVERIFY(ds.locate(u"STOK_STOKNO", 1003));
    QCOMPARE(ds.recNo(), 2);
    QVERIFY(ds.locate(u"STOK_STOKNO", u"1002"_s)); // compared in the column's type
    QCOMPARE(ds.recNo(), 1);
    // 1002.5 equals no int key. A failed locate leaves the cursor where it was, still on row 1.
    QVERIFY(!ds.locate(u"STOK_STOKNO", 1002.5));
    QCOMPARE(ds.recNo(), 1);
    // Matching is case-sensitive unless the third argument is true.
    QVERIFY(!ds.locate(u"ADI", u"fren balatası"_s));
    QVERIFY(ds.locate(u"ADI", u"fren balatası"_s, true));
    QCOMPARE(ds.recNo(), 0);
    QVERIFY(!ds.locate(u"NOPE", 1));
    // A null QVariant finds the row whose date is null (row 2).
    QVERIFY(ds.locate(u"TARIH", QVariant()));
    QCOMPARE(ds.recNo(), 2);
}

void TestDataSet::editPostAppendCancel()
{
    DataSet ds;
    ds.loadFromTable(stockTable());
    ds.moveTo(1);
    QVERIFY(ds.edit());
    // setField returns true once the value is placed in the edit buffer.
    QVERIFY(ds.setField(u"SEC", 0));
    QCOMPARE(ds.asInt(u"SEC"), 0);       // the buffer is read while editing
    QCOMPARE(ds.value(1, 4).toInt(), 1); // the row itself is unchanged until post
    QVERIFY(ds.post());
    QCOMPARE(ds.value(1, 4).toInt(), 0);

    ds.setField(u"ADI", u"Değişti"_s); // starts editing by itself
    QCOMPARE(ds.state(), DataSet::State::Edit);
    // cancel drops the buffer, so the stored name shows again.
    ds.cancel();
    QCOMPARE(ds.asString(u"ADI"), u"Yağ Filtresi"_s);

    // append opens a buffer for a new row. The row count grows only on post (3 before, 4 after),
    // and the cursor then sits on the new row.
    ds.append();
    ds.setField(u"STOK_STOKNO", u"2000"_s);
    ds.setField(u"FIYAT", 5);
    QCOMPARE(ds.recordCount(), 3);
    ds.post();
    QCOMPARE(ds.recordCount(), 4);
    QCOMPARE(ds.recNo(), 3);
    // The string "2000" posted to an Int32 column is stored as the int 2000, and the int 5 posted
    // to FIYAT is stored as a double.
    QCOMPARE(ds.value(3, 0), QVariant(2000));
    QCOMPARE(ds.value(3, 2).metaType().id(), QMetaType::Double);

    // Moving the cursor posts a pending edit.
    ds.first();
    // setField outside edit mode starts an edit by itself, so next() has a pending change to post.
    ds.setField(u"FIYAT", 10.0);
    ds.next();
    QCOMPARE(ds.value(0, 2).toDouble(), 10.0);

    QVERIFY(ds.moveTo(1));
    // After row 1 is deleted, the cursor stays at index 1, which now holds the former row 2 (key
    // 1003).
    QVERIFY(ds.deleteRecord());
    QCOMPARE(ds.recordCount(), 3);
    QCOMPARE(ds.asInt(u"STOK_STOKNO"), 1003);
}

void TestDataSet::emptyAndClose()
{
    DataSet ds;
    ds.loadFromTable(stockTable());
    // emptyDataSet removes the rows but keeps the columns and leaves the dataset open. With no
    // current row, field gives null and edit fails.
    ds.emptyDataSet();
    QVERIFY(ds.isOpen());
    QCOMPARE(ds.recordCount(), 0);
    QCOMPARE(ds.columnCount(), 5);
    QVERIFY(ds.field(u"ADI").isNull());
    QVERIFY(!ds.edit());
    // close drops the columns as well.
    ds.close();
    QVERIFY(!ds.isOpen());
    QCOMPARE(ds.columnCount(), 0);
    ds.append(); // ignored on a closed dataset
    // post returns false because nothing is being edited.
    QVERIFY(!ds.post());
}

void TestDataSet::floatFormatla_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    // The money text uses a dot for thousands, a comma for decimals and two decimal places, and it
    // rounds half away from zero. A negative value that rounds to zero shows no minus sign.
    QTest::newRow("grouping") << 1234.5 << u"1.234,50"_s;
    QTest::newRow("zero") << 0.0 << u"0,00"_s;
    QTest::newRow("negative") << -1234.5 << u"-1.234,50"_s;
    QTest::newRow("millions") << 1234567.891 << u"1.234.567,89"_s;
    QTest::newRow("small") << 0.5 << u"0,50"_s;
    QTest::newRow("negative rounds to zero") << -0.004 << u"0,00"_s;
    QTest::newRow("half away from zero") << 0.125 << u"0,13"_s;
    QTest::newRow("negative half") << -0.125 << u"-0,13"_s;
    QTest::newRow("negative small") << -0.5 << u"-0,50"_s;
}

void TestDataSet::floatFormatla()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    wire::Table t;
    t.columns = {{u"FIYAT"_s, wire::ColumnType::Double, 0},
                 {u"STOKNO"_s, wire::ColumnType::Int32, 0}};
    t.rows = {{value, 123456}};
    DataSet ds;
    ds.loadFromTable(t);
    // FloatFormatla sets kMoneyFormat as the display format of Double columns only.
    FloatFormatla(ds);
    QCOMPARE(ds.displayText(u"FIYAT"), shown);
    QCOMPARE(ds.column(0).displayFormat, kMoneyFormat.toString());
    // Integer columns are left alone: no grouping, no decimals.
    QCOMPARE(ds.displayText(u"STOKNO"), u"123456"_s);
    QVERIFY(ds.column(1).displayFormat.isEmpty());
    // formatMoney gives the same text as the column display, so both follow the rounding rules in
    // the table above.
    QCOMPARE(formatMoney(value), shown);
}

void TestDataSet::formatNumberPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    // Patterns use 0 and # digits, a comma for grouping and a period for decimals, while the
    // output still uses dot grouping and a comma decimal. "0.##" drops trailing zero decimals, so
    // 2.0 gives "2".
    QTest::newRow("no grouping") << u"0.00"_s << 1234.5 << u"1234,50"_s;
    QTest::newRow("integer grouping") << u"#,##0"_s << 1234567.4 << u"1.234.567"_s;
    QTest::newRow("optional decimals") << u"0.##"_s << 2.5 << u"2,5"_s;
    QTest::newRow("optional none") << u"0.##"_s << 2.0 << u"2"_s;
}

void TestDataSet::formatNumberPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QCOMPARE(formatNumber(value, pattern), shown);
}

void TestDataSet::kayitVeSecim_data()
{
    QTest::addColumn<QList<int>>("sec");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("kayit");
    QTest::addColumn<bool>("secim");
    QTest::addColumn<int>("cursor");
    // Each row gives the SEC value per record, whether the dataset is opened, the expected
    // KayitVarmi and SecimVarmi results, and the recNo left afterwards. Only the value 1 counts as
    // a selection; 2 and -1 do not. When a 1 is found, the cursor stays on the first such row (row
    // 1 even with two ticked). Otherwise it ends on the last row (2). Empty and closed datasets
    // leave it at -1.
    QTest::newRow("second ticked") << QList<int>{0, 1, 0} << true << true << true << 1;
    QTest::newRow("two ticked") << QList<int>{0, 1, 1} << true << true << true << 1;
    QTest::newRow("none ticked") << QList<int>{0, 0, 0} << true << true << false << 2;
    QTest::newRow("other values") << QList<int>{2, -1, 0} << true << true << false << 2;
    QTest::newRow("empty") << QList<int>{} << true << false << false << -1;
    QTest::newRow("closed") << QList<int>{} << false << false << false << -1;
}

void TestDataSet::kayitVeSecim()
{
    QFETCH(QList<int>, sec);
    QFETCH(bool, open);
    QFETCH(bool, kayit);
    QFETCH(bool, secim);
    QFETCH(int, cursor);
    DataSet ds;
    if (open) {
        wire::Table t;
        t.columns = {{u"SIRANO"_s, wire::ColumnType::Int32, 0},
                     {u"SEC"_s, wire::ColumnType::Int32, 0}};
        // SIRANO counts from 1. An empty list still gives an open dataset, with no rows.
        for (int i = 0; i < sec.size(); ++i)
            t.rows.append({i + 1, sec.at(i)});
        ds.loadFromTable(t);
    }
    QCOMPARE(KayitVarmi(ds), kayit);
    QCOMPARE(SecimVarmi(ds), secim);
    QCOMPARE(ds.recNo(), cursor);
}

void TestDataSet::modelRoles()
{
    DataSet ds;
    ds.loadFromTable(stockTable());
    FloatFormatla(ds);
    // DisplayRole gives the text in the column's display format, and RawValueRole gives the stored
    // value.
    DataSetModel model(&ds);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"FIYAT"_s);
    const QModelIndex price = model.index(0, 2);
    QCOMPARE(price.data(Qt::DisplayRole).toString(), u"1.234,50"_s);
    QCOMPARE(price.data(DataSetModel::RawValueRole).toDouble(), 1234.5);
    QCOMPARE(model.index(2, 2).data().toString(), u"-87,25"_s);
    // The null date has a null raw value and an empty display string.
    QVERIFY(model.index(2, 3).data(DataSetModel::RawValueRole).isNull());
    QCOMPARE(model.index(2, 3).data().toString(), QString());
    // Number columns are right-aligned and centred vertically.
    QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));

    // setData parses the period-decimal text "99.5" for the double column and writes it to the
    // dataset; the display then shows 99,50.
    QVERIFY(model.setData(model.index(1, 2), u"99.5"_s));
    QCOMPARE(ds.value(1, 2).toDouble(), 99.5);
    QCOMPARE(model.index(1, 2).data().toString(), u"99,50"_s);
}

void TestDataSet::modelDetachAttach()
{
    DataSet ds;
    ds.loadFromTable(stockTable());
    DataSetModel model(&ds);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // detach resets the model to zero rows with one modelReset, so the dataset can then change
    // without the model reading it.
    model.detach();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(resets.count(), 1);
    // While detached the dataset changes without the model hearing of it.
    wire::Table bigger = stockTable();
    bigger.rows.append({1004, u"Silecek"_s, 10.0, u"2024-03-04"_s, 0});
    // The reload runs on another thread while the model is detached. The unchanged reset count and
    // the invalid data show the model neither reacted nor exposed any rows.
    QThread *worker = QThread::create([&] {
        ds.loadFromTable(bigger);
        FloatFormatla(ds);
    });
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).data().isValid());
    // attach resets once more and picks up all four rows.
    model.attach();
    QCOMPARE(resets.count(), 2);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(3, 1).data().toString(), u"Silecek"_s);
}

void TestDataSet::modelFollowsDataSetChanges()
{
    DataSet ds;
    ds.loadFromTable(stockTable());
    DataSetModel model(&ds);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // A posted edit emits dataChanged for that row alone (row 2), append followed by post emits
    // rowsInserted, and a reload emits modelReset.
    ds.moveTo(2);
    ds.edit();
    ds.setField(u"SEC", 1);
    ds.post();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
    ds.append();
    ds.post();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 4);
    // Formatting applied after the model exists still shows in DisplayRole, and it is not a reset:
    // the reset count reaches 1 only with the reload.
    FloatFormatla(ds);
    QCOMPARE(model.index(0, 2).data().toString(), u"1.234,50"_s);
    ds.loadFromTable(stockTable());
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 3);
}

void TestDataSet::modelOutlivesDataSet()
{
    auto *ds = new DataSet;
    ds->loadFromTable(stockTable());
    DataSetModel model(ds);
    // The model notices the deletion: it reports no rows and dataSet() becomes null.
    delete ds;
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.dataSet() == nullptr);

    // Also when it goes while the model is detached (a worker held the last reference).
    auto *other = new DataSet;
    other->loadFromTable(stockTable());
    auto *detached = new DataSetModel(other);
    detached->detach();
    // The dataset is deleted while the model is detached, so attach must find it gone and stay
    // empty.
    delete other;
    detached->attach();
    QCOMPARE(detached->rowCount(), 0);
    delete detached;
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "test_dataset.moc"
