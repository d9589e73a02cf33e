/*
 * Tests Grid, the widget that shows a DataSet through a QTableView, together with its filter popup
 * and column chooser. Fixture loads fixtureTable() (eight stock rows), applies FloatFormatla and
 * the definitions from fixtureColumns(). The tests therefore see a hidden locked key column, a
 * picture column whose numbers map to descriptions, a locked check-box column, hidden OEM1 and
 * TARIH columns and a button column. Filtering, sorting and grouping change which view row maps to
 * which dataset row; rowAt() translates view to dataset and returns -1 for group header and footer
 * rows. Other tests cover footer sums, incremental search, proportional and best-fit widths, mouse
 * and keyboard toggles, painting only visible rows, and Excel export.
 */
#include "remote/dataset.h"
#include "widgets/columnchooser.h"
#include "widgets/filterpopup.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvan;
using namespace korvan::client;

namespace {

// A solid 24x24 pixmap, used as a distinct image in the picture column's image list.
QPixmap swatch(const QColor &c)
{
    QPixmap p(24, 24);
    p.fill(c);
    return p;
}

// Expected results rely on this order: BOSCH in rows 0, 1 and 4, MANN in 3 and 6, VALEO in 2 and
// 5, and row 7 with a blank maker, blank OEM1 and a null date. FIYAT sums to 4937.25 and MIKTAR to
// 43.
wire::Table fixtureTable()
{
    wire::Table t;
    t.columns = {
        {u"STOK_STOKNO"_s, wire::ColumnType::Int32, 0}, {u"DURUM"_s, wire::ColumnType::Int32, 0},
        {u"ADI"_s, wire::ColumnType::String, 60},       {u"MARKA"_s, wire::ColumnType::String, 20},
        {u"FIYAT"_s, wire::ColumnType::Double, 0},      {u"MIKTAR"_s, wire::ColumnType::Int32, 0},
        {u"SEC"_s, wire::ColumnType::Int32, 0},         {u"OEM1"_s, wire::ColumnType::String, 20},
        {u"TARIH"_s, wire::ColumnType::Date, 0}};
    t.rows = {
        {1, 1, u"Fren Balatası"_s, u"BOSCH"_s, 1234.5, 2, 0, u"A1"_s, u"2024-01-05"_s},
        {2, 0, u"Fren Diski"_s, u"BOSCH"_s, 500.0, 1, 1, u"A2"_s, u"2024-01-06"_s},
        {3, 3, u"Işık Ampulü"_s, u"VALEO"_s, 12.25, 10, 0, u"B1"_s, u"2024-02-01"_s},
        {4, 1, u"Yağ Filtresi"_s, u"MANN"_s, 80.0, 4, 0, u"C1"_s, u"2024-02-02"_s},
        {5, 2, u"Çalıştırma Motoru"_s, u"BOSCH"_s, 3000.0, 1, 0, u"A3"_s, u"2024-03-01"_s},
        {6, 1, u"Silecek"_s, u"VALEO"_s, 45.5, 2, 1, u"B2"_s, u"2024-03-02"_s},
        {7, 4, u"Hava Filtresi"_s, u"MANN"_s, 60.0, 3, 0, u"C2"_s, u"2024-03-03"_s},
        {8, 5, u"Conta"_s, u""_s, 5.0, 20, 0, u""_s, QVariant()},
    };
    return t;
}

QList<ColumnDef> fixtureColumns()
{
    // Each images entry starts with a DURUM value and ends with its description. The description
    // is the text the cell shows and what filters and the Excel export use; row 0 has DURUM 1 and
    // shows "Var".
    ColumnDef durum{
        .field = u"DURUM"_s, .caption = u"Durum"_s, .tag = 1, .kind = ColumnKind::Picture};
    durum.imageList = {swatch(Qt::green),  swatch(Qt::red),  swatch(Qt::blue),
                       swatch(Qt::yellow), swatch(Qt::gray), swatch(Qt::cyan)};
    durum.images = {{0, 4, u"Yok"_s},   {1, 0, u"Var"_s},          {2, 2, u"Telefon Açınız"_s},
                    {3, 2, u"Yolda"_s}, {4, 1, u"Özel Sipariş"_s}, {5, 5, u"Tedarik Sürecinde"_s}};
    // tag is the column's weight for proportional widths, as proportionalWidths_data shows.
    // Columns with shown false start hidden, and locked columns are left out of the chooser and
    // keep their position. The DETAY button column has no field and is addressed by its name.
    return {
        ColumnDef{.field = u"STOK_STOKNO"_s, .tag = 1, .shown = false, .locked = true},
        durum,
        ColumnDef{.field = u"ADI"_s, .caption = u"Açıklama"_s, .tag = 3, .minWidth = 100},
        ColumnDef{.field = u"MARKA"_s, .caption = u"Marka"_s, .tag = 2},
        ColumnDef{.field = u"FIYAT"_s, .caption = u"Fiyat"_s, .tag = 2},
        ColumnDef{.field = u"MIKTAR"_s, .caption = u"Miktar"_s, .tag = 1},
        ColumnDef{.field = u"SEC"_s,
                  .caption = u"Seç"_s,
                  .tag = 1,
                  .locked = true,
                  .kind = ColumnKind::CheckBox,
                  .width = 74},
        ColumnDef{.field = u"OEM1"_s, .caption = u"Oem1"_s, .tag = 2, .shown = false},
        ColumnDef{.field = u"TARIH"_s, .caption = u"Tarih"_s, .tag = 1, .shown = false},
        ColumnDef{.tag = 1,
                  .kind = ColumnKind::Button,
                  .name = u"DETAY"_s,
                  .buttonText = u"Aç"_s,
                  .filterable = false},
    };
}

struct Fixture
{
    DataSet ds;
    Grid grid;
    Fixture()
    {
        ds.loadFromTable(fixtureTable());
        FloatFormatla(ds);
        grid.setDataSet(&ds);
        grid.setColumns(fixtureColumns());
        grid.resize(900, 500);
    }
    QTableView *view() const { return grid.view(); }
    // Maps the dataset row to its current view row before asking for the cell rectangle, so the
    // result stays right after filtering or sorting.
    QRect cellRect(int row, QStringView id) const
    {
        return view()->visualRect(
            view()->model()->index(grid.viewRowOf(row), grid.columnIndex(id)));
    }
    // Walks the view rows in display order and keeps only those mapped to a dataset row, so group
    // headers and footers (rowAt -1) are skipped and the result is the dataset rows in the order
    // shown.
    QList<int> shownRows() const
    {
        QList<int> rows;
        for (int vr = 0; vr < view()->model()->rowCount(); ++vr) {
            if (grid.rowAt(vr) >= 0)
                rows << grid.rowAt(vr);
        }
        return rows;
    }
};

// Sends a press and a release carrying text only (key code 0) straight to the widget, so
// incremental search sees the characters without the window needing keyboard focus.
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

class TestGrid : public QObject
{
    Q_OBJECT
private slots:
    void columnsFromDefinitions();
    void filtersNarrowRows_data();
    void filtersNarrowRows();
    void filterPopup();
    void filterKeepsFocusedRecord();
    void columnChooserLockedStay();
    void columnChooserDialog();
    void footerSums();
    void incrementalSearch_data();
    void incrementalSearch();
    void proportionalWidths_data();
    void proportionalWidths();
    void sutunlariOrantilaNarrowScreenBestFits();
    void bestFitFindsTheWidestAnywhere();
    void amountsNeverCut();
    void groupingWithFooters();
    void sorting();
    void checkBoxClick();
    void checkBoxDoubleClickTogglesOnce();
    void checkBoxKeyboardAndManualToggle();
    void buttonColumn();
    void focusFollowsDataSet();
    void detachAttachKeepsFilters();
    void paintsOnlyVisibleRows();
    void excelExport();
    void excelExportFailure();
};

void TestGrid::columnsFromDefinitions()
{
    Fixture f;
    // STOK_STOKNO and the hidden OEM1 and TARIH are missing from the list, and the button column
    // is listed by its name.
    QCOMPARE(f.grid.visibleColumns(), QStringList({u"DURUM"_s, u"ADI"_s, u"MARKA"_s, u"FIYAT"_s,
                                                   u"MIKTAR"_s, u"SEC"_s, u"DETAY"_s}));
    QCOMPARE(f.grid.rowCount(), 8);
    QCOMPARE(f.grid.columnWidth(u"SEC"), 74);
    QVERIFY(f.grid.columnWidth(u"ADI") >= 100);
    const QAbstractItemModel *m = f.view()->model();
    QCOMPARE(m->headerData(f.grid.columnIndex(u"ADI"), Qt::Horizontal).toString(), u"Açıklama"_s);
    // A column without a caption shows its field name.
    QCOMPARE(m->headerData(f.grid.columnIndex(u"STOK_STOKNO"), Qt::Horizontal).toString(),
             u"STOK_STOKNO"_s);
    // DisplayRole uses the money format, while Qt::UserRole returns the stored double.
    QCOMPARE(m->index(0, f.grid.columnIndex(u"FIYAT")).data().toString(), u"1.234,50"_s);
    QCOMPARE(m->index(0, f.grid.columnIndex(u"FIYAT")).data(Qt::UserRole).toDouble(), 1234.5);
    // The picture column shows the description for its value: DURUM 1 gives "Var".
    QCOMPARE(m->index(0, f.grid.columnIndex(u"DURUM")).data().toString(), u"Var"_s);
    // Even rows light grey, odd rows white.
    QCOMPARE(m->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(),
             QColor(239, 239, 239));
    QCOMPARE(m->index(1, 2).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    // setRowHeight applies to every row, checked here on row 3.
    f.grid.setRowHeight(100);
    QCOMPARE(f.view()->rowHeight(3), 100);
}

void TestGrid::filtersNarrowRows_data()
{
    QTest::addColumn<QStringList>("marka");
    QTest::addColumn<QStringList>("durum");
    QTest::addColumn<QList<int>>("rows");
    // Each row gives the maker filter, the DURUM filter (matched on the descriptions) and the
    // dataset rows expected to be shown. Filters on two columns combine, so a row must pass both.
    // An empty list sets no filter, and "" matches the blank maker of row 7.
    QTest::newRow("one maker") << QStringList{u"BOSCH"_s} << QStringList{} << QList<int>{0, 1, 4};
    QTest::newRow("two makers") << QStringList{u"MANN"_s, u"VALEO"_s} << QStringList{}
                                << QList<int>{2, 3, 5, 6};
    QTest::newRow("blank cells") << QStringList{u""_s} << QStringList{} << QList<int>{7};
    QTest::newRow("picture text") << QStringList{} << QStringList{u"Var"_s} << QList<int>{0, 3, 5};
    QTest::newRow("both columns") << QStringList{u"BOSCH"_s} << QStringList{u"Var"_s}
                                  << QList<int>{0};
    QTest::newRow("nothing matches")
        << QStringList{u"BOSCH"_s} << QStringList{u"Yolda"_s} << QList<int>{};
}

void TestGrid::filtersNarrowRows()
{
    QFETCH(QStringList, marka);
    QFETCH(QStringList, durum);
    QFETCH(QList<int>, rows);
    Fixture f;
    QSignalSpy changed(&f.grid, &Grid::filterChanged);
    f.grid.setFilter(u"MARKA", marka);
    f.grid.setFilter(u"DURUM", durum);
    QCOMPARE(f.shownRows(), rows);
    QCOMPARE(f.grid.rowCount(), rows.size());
    QCOMPARE(f.grid.isFiltered(), !marka.isEmpty() || !durum.isEmpty());
    // filterChanged fires on each setFilter call, including one that sets an empty list.
    QCOMPARE(changed.count(), 2);
    f.grid.clearFilters();
    QCOMPARE(f.grid.rowCount(), 8);
    QVERIFY(!f.grid.isFiltered());
}

void TestGrid::filterPopup()
{
    Fixture f;
    // The distinct values are sorted, and the blank maker of row 7 comes first as an empty string.
    QCOMPARE(f.grid.distinctValues(u"MARKA"),
             QStringList({u""_s, u"BOSCH"_s, u"MANN"_s, u"VALEO"_s}));
    f.grid.show();
    f.grid.showFilterPopup(u"MARKA");
    auto *popup = f.grid.findChild<FilterPopup *>();
    QVERIFY(popup);
    QListWidget *list = popup->list();
    QCOMPARE(list->count(), 5); // "(Tümü)" and the four values
    // The empty value is listed under its own label.
    QCOMPARE(list->item(1)->text(), u"(Boş)"_s);
    list->item(0)->setCheckState(Qt::Unchecked); // untick all
    for (int i = 1; i < list->count(); ++i)
        QCOMPARE(list->item(i)->checkState(), Qt::Unchecked);
    list->item(3)->setCheckState(Qt::Checked); // MANN
    // With only some items ticked, the first item shows as partially checked.
    QCOMPARE(list->item(0)->checkState(), Qt::PartiallyChecked);
    popup->accept();
    // Accepting turns the ticks into a MARKA filter, leaving rows 3 and 6.
    QCOMPARE(f.shownRows(), QList<int>({3, 6}));
    QCOMPARE(f.grid.filter(u"MARKA"), QStringList({u"MANN"_s}));

    // Reopened, the list shows the current filter; ticking everything removes it.
    QTRY_VERIFY(!f.grid.findChild<FilterPopup *>()); // closed and deleted
    f.grid.showFilterPopup(u"MARKA");
    // The earlier popup is removed through the event loop, so the count is retried until only the
    // new one is left.
    QTRY_COMPARE(f.grid.findChildren<FilterPopup *>().size(), 1);
    popup = f.grid.findChild<FilterPopup *>();
    list = popup->list();
    QCOMPARE(list->item(3)->checkState(), Qt::Checked);
    QCOMPARE(list->item(2)->checkState(), Qt::Unchecked);
    // The search line hides items that do not contain the text, ignoring case: "bos" keeps BOSCH
    // (item 2) and hides MANN (item 3).
    popup->searchLine()->setText(u"bos"_s);
    QVERIFY(list->item(3)->isHidden());
    QVERIFY(!list->item(2)->isHidden());
    list->item(0)->setCheckState(Qt::Checked);
    popup->searchLine()->clear();
    list->item(1)->setCheckState(Qt::Checked);
    list->item(4)->setCheckState(Qt::Checked);
    // With every value ticked, accepting removes the filter instead of storing one that lists all
    // values.
    popup->accept();
    QVERIFY(!f.grid.isFiltered());
    QCOMPARE(f.grid.rowCount(), 8);
}

void TestGrid::filterKeepsFocusedRecord()
{
    Fixture f;
    // Row 4 is a BOSCH row, so the BOSCH filter keeps it current; the VALEO filter then excludes
    // it.
    f.grid.setCurrentRow(4);
    f.grid.setFilter(u"MARKA", {u"BOSCH"_s});
    QCOMPARE(f.grid.currentRow(), 4);
    f.grid.setFilter(u"MARKA", {u"VALEO"_s});
    // The record is filtered out: the first shown row takes the focus and the cursor.
    QCOMPARE(f.grid.currentRow(), 2);
    // The dataset cursor follows the grid's current row.
    QCOMPARE(f.ds.recNo(), 2);
}

void TestGrid::columnChooserLockedStay()
{
    Fixture f;
    QStringList offered;
    for (const ChooserEntry &e : f.grid.chooserEntries())
        offered << e.id;
    QCOMPARE(offered, QStringList({u"DURUM"_s, u"ADI"_s, u"MARKA"_s, u"FIYAT"_s, u"MIKTAR"_s,
                                   u"OEM1"_s, u"TARIH"_s, u"DETAY"_s}));
    // The visual index of SEC before the chooser is applied, used to show that the locked column
    // does not move.
    const int secVisual = f.view()->horizontalHeader()->visualIndex(f.grid.columnIndex(u"SEC"));

    // The user moves MIKTAR to the front, hides ADI, shows OEM1; the locked ids are ignored.
    f.grid.applyChooser({{u"MIKTAR"_s, {}, true},
                         {u"SEC"_s, {}, false},
                         {u"DURUM"_s, {}, true},
                         {u"ADI"_s, {}, false},
                         {u"OEM1"_s, {}, true},
                         {u"STOK_STOKNO"_s, {}, true}});
    // SEC is locked: it keeps its place among the reordered columns.
    QCOMPARE(f.grid.visibleColumns(), QStringList({u"MIKTAR"_s, u"DURUM"_s, u"OEM1"_s, u"MARKA"_s,
                                                   u"SEC"_s, u"FIYAT"_s, u"DETAY"_s}));
    QVERIFY(f.grid.isColumnShown(u"SEC"));
    QVERIFY(!f.grid.isColumnShown(u"STOK_STOKNO"));
    QCOMPARE(f.view()->horizontalHeader()->visualIndex(f.grid.columnIndex(u"SEC")), secVisual);
    QVERIFY(!f.grid.isColumnShown(u"ADI"));

    // setColumnShown changes visibility without going through the chooser.
    f.grid.setColumnShown(u"ADI", true);
    QVERIFY(f.grid.isColumnShown(u"ADI"));
}

void TestGrid::columnChooserDialog()
{
    Fixture f;
    // The dialog lists the same eight entries as chooserEntries, in column order.
    ColumnChooser chooser(f.grid.chooserEntries());
    QCOMPARE(chooser.windowTitle(), u"Sütun Seçici"_s);
    QListWidget *list = chooser.list();
    QCOMPARE(list->count(), 8);
    list->item(0)->setCheckState(Qt::Unchecked); // DURUM
    list->setCurrentRow(5);                      // OEM1, hidden so far
    list->item(5)->setCheckState(Qt::Checked);
    // Two moves up take OEM1 from position 5 to 3, ahead of FIYAT and MIKTAR. After the chooser is
    // applied, the unticked DURUM is hidden, and SEC keeps its visual index 6, which puts it
    // between FIYAT and MIKTAR.
    chooser.moveCurrent(-1);
    chooser.moveCurrent(-1);
    const QList<ChooserEntry> entries = chooser.entries();
    QCOMPARE(entries.at(3).id, u"OEM1"_s);
    f.grid.applyChooser(entries);
    QCOMPARE(f.grid.visibleColumns(), QStringList({u"ADI"_s, u"MARKA"_s, u"OEM1"_s, u"FIYAT"_s,
                                                   u"SEC"_s, u"MIKTAR"_s, u"DETAY"_s}));
}

void TestGrid::footerSums()
{
    Fixture f;
    // Setting summaries makes the footer visible: a count over ADI and sums over FIYAT and MIKTAR.
    f.grid.setSummaries({{u"ADI"_s, SummaryKind::Count},
                         {u"FIYAT"_s, SummaryKind::Sum},
                         {u"MIKTAR"_s, SummaryKind::Sum}});
    QVERIFY(f.grid.isFooterVisible());
    // All 8 rows are counted. The FIYAT total 4937.25 shows as 4.937,25, and the integer MIKTAR
    // total as 43 without decimals.
    QCOMPARE(f.grid.summaryValue(0).toInt(), 8);
    QCOMPARE(f.grid.summaryValue(1).toDouble(), 4937.25);
    QCOMPARE(f.grid.summaryText(1), u"4.937,25"_s);
    QCOMPARE(f.grid.summaryText(2), u"43"_s);

    // Summaries cover only the shown rows: the BOSCH rows give 1234.5 + 500 + 3000 = 4734.5.
    f.grid.setFilter(u"MARKA", {u"BOSCH"_s});
    QCOMPARE(f.grid.summaryText(0), u"3"_s);
    QCOMPARE(f.grid.summaryText(1), u"4.734,50"_s);

    // A value changed in the dataset shows in the footer at once.
    f.ds.moveTo(0);
    f.ds.setField(u"FIYAT", 1000.0);
    f.ds.post();
    QCOMPARE(f.grid.summaryText(1), u"4.500,00"_s);
    f.grid.clearFilters();
    QCOMPARE(f.grid.summaryText(1), u"4.702,75"_s);
}

void TestGrid::incrementalSearch_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("kept");
    // Each row gives the searched column, the typed text, the dataset row expected to be current,
    // and the search text kept. Matching is a case-insensitive prefix match that handles Turkish
    // letters and starts from the top, whatever row is current. A character that leaves no match
    // is dropped and the last hit stays, so "silx" keeps "sil" on row 5.
    QTest::newRow("first letters") << u"ADI"_s << u"ha"_s << 6 << u"ha"_s;
    QTest::newRow("first match from the top") << u"ADI"_s << u"fren"_s << 0 << u"fren"_s;
    QTest::newRow("longer prefix") << u"ADI"_s << u"fren d"_s << 1 << u"fren d"_s;
    QTest::newRow("Turkish dotless i") << u"ADI"_s << u"ış"_s << 2 << u"ış"_s;
    QTest::newRow("Turkish C cedilla") << u"ADI"_s << u"ÇA"_s << 4 << u"ÇA"_s;
    QTest::newRow("no match keeps the last hit") << u"ADI"_s << u"silx"_s << 5 << u"sil"_s;
    QTest::newRow("other column") << u"MARKA"_s << u"man"_s << 3 << u"man"_s;
}

void TestGrid::incrementalSearch()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(int, row);
    QFETCH(QString, kept);
    Fixture f;
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // Starts on the last view row, in the column to be searched; the focused column does not
    // change during the search.
    f.view()->setCurrentIndex(f.view()->model()->index(7, f.grid.columnIndex(column)));
    typeText(f.view(), typed);
    QCOMPARE(f.grid.currentRow(), row);
    QCOMPARE(f.grid.searchText(), kept);
    QCOMPARE(f.grid.focusedColumn(), column);
}

void TestGrid::proportionalWidths_data()
{
    QTest::addColumn<QList<int>>("tags");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("widths");
    // Weights 1, 2, 3 among visible weights summing to 20, grid 1030 wide: unit 50.
    QTest::newRow("unit 50") << QList<int>{1, 2, 3, 14} << 1030 << QList<int>{50, 100, 150, 700};
    // Three weights of 1 in 800 pixels: (800 - 30) / 3 = 256 with integer division, and the 2
    // pixels left over are not spread.
    QTest::newRow("truncated unit") << QList<int>{1, 1, 1} << 800 << QList<int>{256, 256, 256};
    // The weights sum to 22 in 1000 pixels: 970 / 22 = 44.
    QTest::newRow("sixteen columns")
        << QList<int>{1, 2, 2, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1} << 1000
        << QList<int>{44, 88, 88, 88, 132, 44, 44, 44, 44, 44, 44, 44, 44, 44, 88, 44};
}

void TestGrid::proportionalWidths()
{
    QFETCH(QList<int>, tags);
    QFETCH(int, width);
    QFETCH(QList<int>, widths);
    DataSet ds;
    ds.loadFromTable(fixtureTable());
    Grid grid;
    grid.setDataSet(&ds);
    QList<ColumnDef> defs;
    for (int i = 0; i < tags.size(); ++i)
        defs << ColumnDef{
            .field = u"ADI"_s, .tag = tags.at(i), .name = u"C"_s + QString::number(i)};
    defs << ColumnDef{.field = u"MARKA"_s, .tag = 7, .shown = false}; // hidden: no share
    grid.setColumns(defs);
    grid.resize(width, 400);
    grid.proportionalWidths();
    QList<int> got;
    int total = 0;
    for (int i = 0; i < tags.size(); ++i) {
        got << grid.columnWidth(QString(u"C"_s + QString::number(i)));
        total += got.last();
    }
    QCOMPARE(got, widths);
    int sum = 0;
    for (int t : tags)
        sum += t;
    // The total never exceeds the width minus 30, and rounding down loses less than the sum of the
    // weights.
    QVERIFY(total <= width - 30);
    QVERIFY(total > width - 30 - sum);
    grid.setColumnShown(u"MARKA", true);
    QCOMPARE(grid.columnWidth(u"MARKA"), 100); // the hidden column kept its width
}

void TestGrid::sutunlariOrantilaNarrowScreenBestFits()
{
    Fixture f;
    f.grid.setColumnWidth(u"MARKA", 10);
    // With 1152 as the screen width, SutunlariOrantila fits the columns to their content instead
    // of weighting them. MARKA grows from 10 to fit VALEO, and ADI fits its longest text. With
    // 1153 it uses the weights.
    SutunlariOrantila(f.grid, 1152);
    const QFontMetrics fm(f.view()->font());
    QVERIFY(f.grid.columnWidth(u"MARKA") >= fm.horizontalAdvance(u"VALEO"_s));
    QVERIFY(f.grid.columnWidth(u"ADI") >= fm.horizontalAdvance(u"Çalıştırma Motoru"_s));

    SutunlariOrantila(f.grid, 1153);
    // Visible weights: 1 + 3 + 2 + 2 + 1 + 1 + 1 = 11; (900 - 30) / 11 = 79.
    QCOMPARE(f.grid.columnWidth(u"MARKA"), 158);
    QCOMPARE(f.grid.columnWidth(u"ADI"), 237);
}

// A long list: the widest stored text and the widest number lie far down, beyond the rows whose
// formed texts are compared.
void TestGrid::bestFitFindsTheWidestAnywhere()
{
    wire::Table t;
    t.columns = {{u"ADI"_s, wire::ColumnType::String, 60},
                 {u"TUTAR"_s, wire::ColumnType::Double, 0},
                 {u"ADET"_s, wire::ColumnType::Int32, 0}};
    const QString longName = u"Çalıştırma Motoru Kömür Takımı, Ağır Vasıta"_s;
    for (int r = 0; r < 6000; ++r)
        t.rows.append({r == 5990 ? longName : u"Conta"_s, r == 5995 ? -1234567.5 : 1.5, r});
    DataSet ds;
    ds.loadFromTable(std::move(t));
    FloatFormatla(ds);
    Grid grid;
    grid.setDataSet(&ds);
    grid.setColumns({ColumnDef{.field = u"ADI"_s, .caption = u"Ad"_s},
                     ColumnDef{.field = u"TUTAR"_s, .caption = u"Tutar"_s},
                     ColumnDef{.field = u"ADET"_s, .caption = u"Adet"_s}});
    grid.bestFit();
    const QFontMetrics fm(grid.view()->font());
    QVERIFY(grid.columnWidth(u"ADI") > fm.horizontalAdvance(longName));
    QVERIFY(grid.columnWidth(u"TUTAR") > fm.horizontalAdvance(ds.displayText(5995, 1)));
    // ADET holds 0 to 5999, and the check only asks for room for a four-digit number.
    QVERIFY(grid.columnWidth(u"ADET") >= fm.horizontalAdvance(u"4999"_s));
}

// A grid too narrow for its amounts: each number column keeps the width of its widest value
// (after proportional sizing, a narrowing call and a reload with larger values) and the grid
// scrolls sideways instead.
void TestGrid::amountsNeverCut()
{
    // 50 rows in which only row 37's TUTAR changes between calls. BIRIMFIYAT rises to 336.35 at
    // row 49, and ADET to 49000.
    const auto tablo = [](double buyuk) {
        wire::Table t;
        t.columns = {{u"ADI"_s, wire::ColumnType::String, 60},
                     {u"TUTAR"_s, wire::ColumnType::Double, 0},
                     {u"BIRIMFIYAT"_s, wire::ColumnType::Double, 0},
                     {u"ADET"_s, wire::ColumnType::Int32, 0}};
        for (int r = 0; r < 50; ++r)
            t.rows.append({u"Fren Balatası"_s, r == 37 ? buyuk : 12.5, 287.35 + r, r * 1000});
        return t;
    };
    DataSet ds;
    ds.loadFromTable(tablo(460950.75));
    FloatFormatla(ds);
    Grid grid;
    grid.setDataSet(&ds);
    grid.setColumns({ColumnDef{.field = u"ADI"_s, .caption = u"Ad"_s, .tag = 6},
                     ColumnDef{.field = u"TUTAR"_s, .caption = u"Tutar"_s, .tag = 1},
                     ColumnDef{.field = u"BIRIMFIYAT"_s, .caption = u"Birim Fiyat"_s, .tag = 1},
                     ColumnDef{.field = u"ADET"_s, .caption = u"Adet"_s, .tag = 1}});
    grid.resize(260, 300);
    grid.show();
    const QFontMetrics fm(grid.view()->font());
    // Checks that a column is at least as wide as one cell's display text plus 8 pixels, and logs
    // the shortfall when it is not.
    const auto sigarMi = [&](QStringView id, int sutun, int satir) {
        const int w = grid.columnWidth(id);
        const int gereken = fm.horizontalAdvance(ds.displayText(satir, sutun)) + 8;
        if (w < gereken)
            qWarning() << id << w << "<" << gereken;
        return w >= gereken;
    };
    grid.proportionalWidths();
    QVERIFY(sigarMi(u"TUTAR", 1, 37));
    QVERIFY(sigarMi(u"BIRIMFIYAT", 2, 49));
    QVERIFY(sigarMi(u"ADET", 3, 49));
    // The columns together are wider than the 260-pixel grid, so a horizontal scroll bar appears;
    // qWaitFor lets the layout settle first.
    QVERIFY(QTest::qWaitFor([&] { return grid.view()->horizontalScrollBar()->maximum() > 0; }));
    // Even an explicit width of 20 is raised back to fit the widest amount.
    grid.setColumnWidth(u"TUTAR", 20);
    QVERIFY(sigarMi(u"TUTAR", 1, 37));
    // Reloading with a larger amount widens TUTAR again without another sizing call.
    ds.loadFromTable(tablo(-98765432.25));
    FloatFormatla(ds);
    QVERIFY(sigarMi(u"TUTAR", 1, 37));
}

void TestGrid::groupingWithFooters()
{
    Fixture f;
    // Summary 0 is the FIYAT sum and summary 1 is the ADI count.
    f.grid.setSummaries({{u"FIYAT"_s, SummaryKind::Sum}, {u"ADI"_s, SummaryKind::Count}});
    f.grid.setGroupBy(u"MARKA");
    QCOMPARE(f.grid.groupBy(), u"MARKA"_s);
    // Groups are ordered by maker with the blank maker first: blank (row 7), BOSCH, MANN, VALEO.
    // MANN sums 80 + 60 = 140, and VALEO counts 2 rows.
    QCOMPARE(f.grid.groupCount(), 4);
    QCOMPARE(f.grid.groupText(1), u"BOSCH"_s);
    QCOMPARE(f.grid.groupRowCount(1), 3);
    QCOMPARE(f.grid.groupSummaryValue(1, 0).toDouble(), 4734.5);
    QCOMPARE(f.grid.groupSummaryValue(2, 0).toDouble(), 140.0);
    QCOMPARE(f.grid.groupSummaryValue(3, 1).toInt(), 2);
    // Each group: a header row, its rows, a footer row.
    const QAbstractItemModel *m = f.view()->model();
    QCOMPARE(m->rowCount(), 4 + 8 + 4);
    QCOMPARE(f.grid.rowAt(0), -1);
    // A header shows the caption, the group value and its row count; for the blank group nothing
    // stands between the colon and the count.
    QCOMPARE(m->index(0, 0).data().toString(), u"Marka:  (1)"_s);
    QCOMPARE(m->index(3, 0).data().toString(), u"Marka: BOSCH (3)"_s);
    // Within each group, rows keep their dataset order.
    QCOMPARE(f.shownRows(), QList<int>({7, 0, 1, 4, 3, 6, 2, 5}));
    // View rows are: blank header 0, its row 1, its footer 2, BOSCH header 3, three BOSCH rows, so
    // the BOSCH footer is view row 7.
    const int bosschFooter = 3 + 3 + 1;
    QCOMPARE(f.grid.rowAt(bosschFooter), -1);
    QCOMPARE(m->index(bosschFooter, f.grid.columnIndex(u"FIYAT")).data().toString(), u"4.734,50"_s);
    QCOMPARE(m->index(bosschFooter, f.grid.columnIndex(u"ADI")).data().toString(), u"3"_s);
    QCOMPARE(f.grid.summaryText(0), u"4.937,25"_s); // the grand total is unchanged

    // Filtering to MANN leaves a single group.
    f.grid.setFilter(u"MARKA", {u"MANN"_s});
    QCOMPARE(f.grid.groupCount(), 1);
    QCOMPARE(f.grid.groupSummaryValue(0, 0).toDouble(), 140.0);
    f.grid.setGroupBy({});
    // Without grouping, the view holds only MANN's two rows, with no header or footer.
    QCOMPARE(m->rowCount(), 2);
}

void TestGrid::sorting()
{
    Fixture f;
    // Descending by price: 3000, 1234.5, 500, 80, 60, 45.5, 12.25, 5.
    f.grid.sortBy(u"FIYAT", Qt::DescendingOrder);
    QCOMPARE(f.shownRows(), QList<int>({4, 0, 1, 3, 6, 5, 2, 7}));
    // Without an order argument the sort is ascending.
    f.grid.sortBy(u"ADI");
    // Turkish alphabetical order: C < Ç, H < I.
    QCOMPARE(f.shownRows(), QList<int>({7, 4, 0, 1, 6, 2, 5, 3}));
    f.grid.sortBy(u"TARIH");
    QCOMPARE(f.shownRows().first(), 7); // null first
    // clearSort returns the rows to dataset order.
    f.grid.clearSort();
    QCOMPARE(f.shownRows(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));
}

void TestGrid::checkBoxClick()
{
    Fixture f;
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QSignalSpy toggled(&f.grid, &Grid::checkToggled);
    // A single click on a SEC cell toggles it when toggleOnClick is left unset. checkToggled
    // carries the dataset row, the column id and the new state, and the value is written to the
    // dataset: row 0 goes from 0 to 1, row 1 from 1 to 0.
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, f.cellRect(0, u"SEC").center());
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.at(0).at(0).toInt(), 0);
    QCOMPARE(toggled.at(0).at(1).toString(), u"SEC"_s);
    QCOMPARE(toggled.at(0).at(2).toBool(), true);
    QCOMPARE(f.ds.value(0, u"SEC"_s).toInt(), 1);
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, f.cellRect(1, u"SEC").center());
    QCOMPARE(toggled.count(), 2);
    QCOMPARE(toggled.at(1).at(2).toBool(), false);
    QCOMPARE(f.ds.value(1, u"SEC"_s).toInt(), 0);
    // A click elsewhere toggles nothing.
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, f.cellRect(2, u"ADI").center());
    QCOMPARE(toggled.count(), 2);
    // The click still moves the current row.
    QCOMPARE(f.grid.currentRow(), 2);
}

void TestGrid::checkBoxDoubleClickTogglesOnce()
{
    Fixture f;
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QSignalSpy toggled(&f.grid, &Grid::checkToggled);
    QSignalSpy doubled(&f.grid, &Grid::rowDoubleClicked);
    const QPoint at = f.cellRect(2, u"SEC").center();
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.view()->viewport(), Qt::LeftButton, {}, at);
    // rowDoubleClicked carries the dataset row and the column id.
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(doubled.at(0).at(0).toInt(), 2);
    QCOMPARE(doubled.at(0).at(1).toString(), u"SEC"_s);
    // A double click is a click (which toggles) followed by a second press that does not.
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(f.ds.value(2, u"SEC"_s).toInt(), 1);
}

void TestGrid::checkBoxKeyboardAndManualToggle()
{
    Fixture f;
    QList<ColumnDef> defs = fixtureColumns();
    // defs[6] is SEC in the order of fixtureColumns.
    defs[6].toggleOnClick = false; // the basket toggles SEC on a double click instead
    f.grid.setColumns(defs);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QSignalSpy toggled(&f.grid, &Grid::checkToggled);
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, f.cellRect(0, u"SEC").center());
    QCOMPARE(toggled.count(), 0);
    // toggleCheck works even with toggleOnClick off, and it returns false for a column that is not
    // a check box.
    QVERIFY(f.grid.toggleCheck(0, u"SEC"));
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(f.ds.value(0, u"SEC"_s).toInt(), 1);
    QVERIFY(!f.grid.toggleCheck(0, u"ADI")); // not a check box

    // With the definitions restored, Space on the current SEC cell toggles it: row 5 goes from 1
    // to 0.
    f.grid.setColumns(fixtureColumns());
    f.view()->setCurrentIndex(f.view()->model()->index(5, f.grid.columnIndex(u"SEC")));
    QTest::keyClick(f.view(), Qt::Key_Space);
    QCOMPARE(toggled.count(), 2);
    QCOMPARE(f.ds.value(5, u"SEC"_s).toInt(), 0);
}

void TestGrid::buttonColumn()
{
    Fixture f;
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QSignalSpy clicked(&f.grid, &Grid::buttonClicked);
    // A click on a button cell emits buttonClicked with the dataset row and the button column's
    // name.
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, f.cellRect(3, u"DETAY").center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 3);
    QCOMPARE(clicked.at(0).at(1).toString(), u"DETAY"_s);
}

void TestGrid::focusFollowsDataSet()
{
    Fixture f;
    // A freshly loaded grid starts on row 0.
    QCOMPARE(f.grid.currentRow(), 0);
    QSignalSpy current(&f.grid, &Grid::currentRowChanged);
    // setCurrentRow emits currentRowChanged once and moves the dataset cursor too, so grid.value
    // and ds.asString read the same record.
    f.grid.setCurrentRow(3);
    QCOMPARE(current.count(), 1);
    QCOMPARE(f.ds.recNo(), 3);
    QCOMPARE(f.grid.value(u"ADI").toString(), u"Yağ Filtresi"_s);
    QCOMPARE(f.ds.asString(u"ADI"), u"Yağ Filtresi"_s);
    f.view()->setCurrentIndex(f.view()->model()->index(3, f.grid.columnIndex(u"SEC")));
    // focusedCaption gives the caption of the column that holds the current index.
    QCOMPARE(f.grid.focusedCaption(), u"Seç"_s);
}

void TestGrid::detachAttachKeepsFilters()
{
    Fixture f;
    f.grid.setFilter(u"MARKA", {u"BOSCH"_s});
    // detach empties the view, and a reload made meanwhile is not seen. attach then applies the
    // kept BOSCH filter to the new rows, including the new row 8, and puts the focus on the first
    // shown row.
    f.grid.detach();
    QCOMPARE(f.view()->model()->rowCount(), 0);
    wire::Table t = fixtureTable();
    t.rows.append({9, 1, u"Buji"_s, u"BOSCH"_s, 30.0, 4, 0, u"A9"_s, u"2024-04-01"_s});
    f.ds.loadFromTable(t); // as a worker would, while detached
    QCOMPARE(f.view()->model()->rowCount(), 0);
    f.grid.attach();
    QCOMPARE(f.shownRows(), QList<int>({0, 1, 4, 8}));
    QCOMPARE(f.grid.currentRow(), 0);
}

void TestGrid::paintsOnlyVisibleRows()
{
    wire::Table t;
    t.columns = {{u"STOK_STOKNO"_s, wire::ColumnType::Int32, 0},
                 {u"FIYAT"_s, wire::ColumnType::Double, 0}};
    // 20000 rows, so painting every row would show up clearly in the paint callback's record.
    for (int i = 0; i < 20000; ++i)
        t.rows.append({i, i * 1.5});
    DataSet ds;
    ds.loadFromTable(t);
    FloatFormatla(ds);
    Grid grid;
    grid.setDataSet(&ds);
    QSet<int> painted;
    ColumnDef info{.caption = u"Fiyat Bilgisi"_s,
                   .tag = 2,
                   .kind = ColumnKind::Custom,
                   .width = 150,
                   .name = u"FiyatBilgisi"_s};
    // A Custom column draws through its paint callback, which gets the painter, the cell rectangle
    // and a context with the row and the dataset; this one records each row it is asked to draw.
    info.paint = [&painted](QPainter *p, const QRect &r, const CellPaintContext &c) {
        painted.insert(c.row);
        p->drawText(r, Qt::AlignRight | Qt::AlignVCenter,
                    u"Liste Fiyatı: "_s + c.dataSet->displayText(c.row, u"FIYAT"_s));
    };
    grid.setColumns({ColumnDef{.field = u"STOK_STOKNO"_s}, ColumnDef{.field = u"FIYAT"_s}, info});
    grid.resize(600, 400);
    grid.setSummaries({{u"FIYAT"_s, SummaryKind::Sum}});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Rows painted while the window was being shown are discarded, so only the grab below is
    // counted.
    painted.clear();
    QCOMPARE(grid.rowCount(), 20000);
    grid.grab();
    QVERIFY(!painted.isEmpty());
    // The bound 400 / 40 + 1 = 11 rows keeps painting to about what fits in the grid's height, far
    // below 20000.
    QVERIFY2(painted.size() <= 400 / 40 + 1, qPrintable(QString::number(painted.size())));
    QVERIFY(painted.contains(0));

    painted.clear();
    // Moving to row 15000 scrolls it into view, so that row is among those painted.
    grid.setCurrentRow(15000);
    grid.grab();
    QVERIFY(painted.contains(15000));
    QVERIFY(painted.size() <= 400 / 40 + 1);
}

void TestGrid::excelExport()
{
    QTemporaryDir dir;
    Fixture f;
    f.grid.setSummaries({{u"FIYAT"_s, SummaryKind::Sum}});
    // Filtering to BOSCH and VALEO leaves five rows, and showing TARIH puts a date into the sheet.
    f.grid.setFilter(u"MARKA", {u"BOSCH"_s, u"VALEO"_s});
    f.grid.setColumnShown(u"TARIH", true);
    const QString path = dir.filePath(u"sepet.xlsx"_s);
    QString error;
    QVERIFY2(f.grid.exportToExcel(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An xlsx workbook is a zip archive, and zip archives start with "PK".
    QCOMPARE(file.read(2), QByteArray("PK"));
    file.close();
    // Only the finished file remains in the folder, with no temporary file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({u"sepet.xlsx"_s}));

    QVERIFY2(!QStandardPaths::findExecutable(u"unzip"_s).isEmpty(),
             "unzip is needed to check the workbook (scripts/install-deps)");
    // unzip -p writes the named entry of the archive to standard output.
    auto part = [&](const QString &name) {
        QProcess unzip;
        unzip.start(u"unzip"_s, {u"-p"_s, path, name});
        unzip.waitForFinished();
        return QString::fromUtf8(unzip.readAllStandardOutput());
    };
    const QString sheet = part(u"xl/worksheets/sheet1.xml"_s);
    const QString strings = part(u"xl/sharedStrings.xml"_s);
    const QString styles = part(u"xl/styles.xml"_s);
    QVERIFY(strings.contains(u"Açıklama"_s));
    QVERIFY(strings.contains(u"Fren Balatası"_s));
    QVERIFY(strings.contains(u"Var"_s));           // picture column as its description
    QVERIFY(!strings.contains(u"Yağ Filtresi"_s)); // filtered out
    QVERIFY(sheet.contains(u"<v>1234.5</v>"_s));   // a number, not a text
    // 1234.5 + 500 + 12.25 + 3000 + 45.5 = 4792.25.
    QVERIFY(sheet.contains(u"<v>4792.25</v>"_s));  // footer sum of the shown rows
    QVERIFY(sheet.contains(u"<v>45296</v>"_s));    // 2024-01-05 as an Excel date
    QVERIFY(styles.contains(u"#,###,##0.00"_s));
    QVERIFY(styles.contains(u"dd.mm.yyyy"_s));
    // Header plus five rows plus the footer.
    QVERIFY(sheet.contains(u"<row r=\"7\""_s));
    QVERIFY(!sheet.contains(u"<row r=\"8\""_s));
}

void TestGrid::excelExportFailure()
{
    QTemporaryDir dir;
    Fixture f;
    // The folders yok/klasor do not exist, so saving fails and no file is left behind.
    const QString path = dir.filePath(u"yok/klasor/liste.xlsx"_s);
    QString error;
    QVERIFY(!f.grid.exportToExcel(path, &error));
    QVERIFY(error.startsWith(u"Excel dosyası kaydedilemedi"_s));
    QVERIFY(!QFile::exists(path));

    // An existing file is not touched when the new workbook cannot be written.
    const QString existing = dir.filePath(u"eski.xlsx"_s);
    // A folder with the target's name makes the write fail, and the check afterwards shows the
    // folder was not replaced.
    QVERIFY(QDir(dir.path()).mkdir(u"eski.xlsx"_s)); // a folder in the file's place
    QVERIFY(!f.grid.exportToExcel(existing, &error));
    QVERIFY(QFileInfo(existing).isDir());
}

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
