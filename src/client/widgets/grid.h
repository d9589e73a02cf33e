#pragma once
// The program's data grid: a QTableView over a DataSet, configured by a table of column
// definitions. Header filter buttons, a column chooser, footer and group summaries, incremental
// search, proportional widths and Excel export.
//
// Rows are addressed by their dataset row index ("row" below) unless a name says viewRow.

#include "remote/dataset.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QTableView;
class QPainter;

namespace korvan::client {

class DataSetModel;
class GridModel;
class GridView;
class GridHeader;
class GridFooter;
class GridDelegate;

enum class ColumnKind {
    Text,     // formatted value
    Picture,  // an image from the column's image list chosen by value (ColumnDef::images)
    CheckBox, // checkedValue / uncheckedValue; a click toggles it
    Button,   // a push button; a click emits Grid::buttonClicked
    Progress, // a bar for a value from 0 to progressMax
    Custom,   // drawn by ColumnDef::paint
    Memo,     // multi-line text, top-aligned, wrapped
};

// One value of a picture column: the image shown and the value's description (used by the
// filter, the search and the export instead of the number).
struct ImageItem
{
    QVariant value;
    int imageIndex = -1; // into ColumnDef::imageList; -1 = no picture
    QString text;
};

struct ColumnDef;

// What a custom paint callback gets for one cell.
struct CellPaintContext
{
    const DataSet *dataSet = nullptr;
    int row = -1;     // dataset row
    int viewRow = -1; // row index in the grid as shown
    bool selected = false;
    QBrush background; // the row's background (selection or even/odd colour)
    QColor textColor;
    QFont font;
    const ColumnDef *column = nullptr;
};

struct ColumnDef
{
    QString field;   // dataset column (upper case); empty for an unbound column
    QString caption; // header; the field name is shown when empty
    int tag = 1;     // width weight of the proportional layout
    bool shown = true;
    bool locked = false; // left out of the user's column chooser
    ColumnKind kind = ColumnKind::Text;
    Qt::Alignment alignment = {}; // empty: right for numbers, left otherwise; vertically centred
    int width = 0;                // initial width in pixels; 0 = a default width
    int minWidth = 0;
    bool wrap = false; // word wrap in text cells
    QString name = {}; // identifies the column; the field when empty (unbound columns need one)
    // Picture columns
    QList<QPixmap> imageList = {};
    QList<ImageItem> images = {};
    int defaultImage = -1; // image for values not listed in images; -1 = none
    // Check box columns
    QVariant checkedValue = 1;
    QVariant uncheckedValue = 0;
    bool toggleOnClick = true; // false: a click does nothing; code calls Grid::toggleCheck()
    // Button columns
    QString buttonText = {};
    // Progress columns
    double progressMax = 100;
    // Custom columns: draws the cell; the background is already filled.
    std::function<void(QPainter *, const QRect &, const CellPaintContext &)> paint = {};
    // Text of an unbound or custom column (search, filter, export, best fit).
    std::function<QString(const DataSet &, int row)> text = {};
    bool filterable = true;
    bool sortable = true;

    QString id() const { return name.isEmpty() ? field : name; }
    QString headerText() const { return caption.isEmpty() ? id() : caption; }
};

enum class SummaryKind { Count, Sum, Min, Max, Average };

// A footer (and group footer) value shown under a column.
struct Summary
{
    QString column; // id of the column it stands under
    SummaryKind kind = SummaryKind::Count;
    QString field = {};  // dataset column summed; the column's field when empty
    QString format = {}; // number pattern; empty: the field's display format (plain for Count)
};

struct GridStyle
{
    QColor evenRow = QColor(239, 239, 239);
    QColor oddRow = Qt::white;
    QColor background = QColor(239, 239, 239);
    QColor headerBackground = QColor(251, 129, 2);
    QColor headerText = Qt::white;
    QColor selection = QColor(210, 240, 249);
    QColor selectionText = Qt::black;
    QColor indicator = QColor(66, 66, 66);
    QColor gridLine = Qt::white;
    QColor groupBackground = QColor(220, 220, 220);
    QColor footerBackground = QColor(245, 245, 245);
    QFont font = QFont(QStringLiteral("Arial"), -1);
    QFont headerFont = QFont(QStringLiteral("Arial"), -1, QFont::Bold);
    int fontPixelSize = 13;
    int rowHeight = 40;
    int headerHeight = 40;
    int indicatorWidth = 5; // 0 hides the row indicator
};

// One entry of the column chooser (non-locked columns only), in display order.
struct ChooserEntry
{
    QString id;
    QString caption;
    bool shown = false;
};

class Grid : public QWidget
{
    Q_OBJECT
public:
    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    // Data. setDataSet() makes (and owns) a DataSetModel over the dataset.
    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;
    DataSetModel *dataSetModel() const { return m_source; }
    // Empties the grid while the dataset is being filled (also on a worker); attach() shows the
    // new content and keeps the filters, sorting and grouping that still apply.
    void detach();
    void attach();

    // Columns, in their initial order.
    void setColumns(const QList<ColumnDef> &columns);
    const QList<ColumnDef> &columns() const;
    const ColumnDef *column(QStringView id) const;
    int columnIndex(QStringView id) const; // logical index; -1 when absent
    void setColumnShown(QStringView id, bool shown);
    bool isColumnShown(QStringView id) const;
    void setColumnCaption(QStringView id, const QString &caption);
    void setColumnWidth(QStringView id, int width);
    int columnWidth(QStringView id) const;
    void moveColumn(QStringView id, int visualIndex);
    QStringList visibleColumns() const; // ids in display order

    // Appearance
    void setGridStyle(const GridStyle &style);
    const GridStyle &gridStyle() const { return m_style; }
    void setRowHeight(int pixels);
    int rowHeight() const;
    void setHeaderHeight(int pixels);

    // Widths
    void bestFit();
    // Each visible column gets tag * ((width - 30) / sum of visible tags); nothing changes when
    // the sum is 0. width < 0 uses the grid's own width. Number columns never get less than
    // their widest value needs (fitNumbers): the grid scrolls sideways instead.
    void proportionalWidths(int width = -1);
    // Widens every shown number column (a bound, plain text column of a numeric dataset column)
    // that is narrower than its widest formatted value. Runs after each load, layout and
    // proportional sizing, so an amount is never shrunk or cut.
    void fitNumbers();
    // The width the widest value of a number column needs; 0 for any other column.
    int numberWidth(QStringView id) const;

    // Sorting by clicking a header
    void setSortingEnabled(bool enabled);
    bool isSortingEnabled() const { return m_sortingEnabled; }
    void sortBy(QStringView id, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSort();

    // Header filters: a row is shown when, for every filtered column, its display text is one of
    // the chosen values (an empty string stands for blank cells).
    void setFilterButtonsVisible(bool visible);
    QStringList distinctValues(QStringView id) const; // over all rows, sorted
    void setFilter(QStringView id, const QStringList &values);
    QStringList filter(QStringView id) const;
    void clearFilter(QStringView id);
    void clearFilters();
    bool isFiltered() const;
    void showFilterPopup(QStringView id); // the header button's list

    // Column chooser
    void setColumnChooserEnabled(bool enabled);
    QList<ChooserEntry> chooserEntries() const;
    // Applies a chooser result: the listed columns take the listed order and visibility among
    // the non-locked positions; locked columns keep theirs; unknown or locked ids are ignored.
    void applyChooser(const QList<ChooserEntry> &entries);
    void showColumnChooser();

    // Footer and group footers
    void setSummaries(const QList<Summary> &summaries);
    const QList<Summary> &summaries() const;
    void setFooterVisible(bool visible);
    bool isFooterVisible() const;
    QVariant summaryValue(int index) const; // over the rows that pass the filters
    QString summaryText(int index) const;

    // Grouping (empty id: none). setGroupingEnabled() offers "group by this column" in the
    // header menu; setGroupBy() works either way.
    void setGroupingEnabled(bool enabled) { m_groupingEnabled = enabled; }
    void setGroupBy(QStringView id);
    QString groupBy() const;
    int groupCount() const;
    QString groupText(int group) const;
    int groupRowCount(int group) const;
    QVariant groupSummaryValue(int group, int summary) const;

    // Incremental search
    void setIncrementalSearch(bool enabled);
    bool incrementalSearch() const { return m_incrementalSearch; }
    QString searchText() const;
    // Jumps to the first row whose focused-column text starts with text (case-insensitive).
    bool searchFor(const QString &text);

    // Rows
    int rowCount() const;         // data rows shown (after filtering)
    int rowAt(int viewRow) const; // dataset row; -1 for group rows
    int viewRowOf(int row) const; // -1 when not shown
    int currentRow() const;       // dataset row of the focused row; -1 when none
    void setCurrentRow(int row);
    QString focusedColumn() const; // id of the focused column
    QString focusedCaption() const;
    QVariant value(QStringView field) const; // the focused row's raw value
    // Flips a check box cell: writes checkedValue / uncheckedValue into the dataset and emits
    // checkToggled(). A click on the cell does the same when the column's toggleOnClick is set.
    bool toggleCheck(int row, QStringView id);

    // Excel workbook (.xlsx) of what the grid shows: visible columns in display order with
    // their captions, the rows as filtered, sorted and grouped, and the footer. Written to a
    // temporary file first and renamed, so a failure never leaves a partial file. On failure
    // returns false and a Turkish message in *error.
    bool exportToExcel(const QString &path, QString *error = nullptr) const;
    // The save dialog of the "Excel Kaydet" buttons; empty when cancelled. The name always ends
    // in ".xlsx" (added when missing, replacing a typed ".xls").
    static QString askExcelFileName(QWidget *parent);

    QTableView *view() const;

signals:
    void rowDoubleClicked(int row, const QString &column);
    void checkToggled(int row, const QString &column, bool checked);
    void buttonClicked(int row, const QString &column);
    void currentRowChanged(int row);
    void filterChanged();

private:
    friend class GridDelegate;
    friend class GridHeader;
    friend class GridFooter;
    friend class GridView;

    void applyColumnLayout();
    bool isNumberColumn(int column) const;
    int numberWidthAt(int column) const;
    // Source rows whose texts in a column may be the widest, for best fit.
    QList<int> widestCandidates(int column) const;
    // Source rows, among the first rows in view order, with the longest texts by length(row).
    QList<int> longestTexts(int rows, const std::function<qsizetype(int)> &length) const;
    void applyStyle();
    void updateFooter();
    void onCurrentChanged();
    void cellClicked(int viewRow, int column, bool onBox);
    void headerContextMenu(const QPoint &pos);

    DataSetModel *m_source = nullptr;
    GridModel *m_model = nullptr;
    GridView *m_view = nullptr;
    GridHeader *m_header = nullptr;
    GridFooter *m_footer = nullptr;
    GridDelegate *m_delegate = nullptr;
    GridStyle m_style;
    bool m_sortingEnabled = true;
    bool m_incrementalSearch = true;
    bool m_chooserEnabled = true;
    bool m_groupingEnabled = false;
    int m_lastRow = -1;
};

// Wide layout threshold: screens wider than this size columns by weight, narrower ones best-fit.
inline constexpr int kGenisEkran = 1152;

// The whole proportional rule: best fit when screenWidth <= 1152, otherwise
// grid.proportionalWidths() over the grid's width.
void SutunlariOrantila(Grid &grid, int screenWidth);

} // namespace korvan::client
