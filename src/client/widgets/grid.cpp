/*
 * Wraps a table view over a GridModel, which in turn sits on a DataSetModel built from the
 * caller's DataSet, together with a custom header, row indicator, delegate and summary footer.
 * Column definitions live in the model, while the header holds their display order, visibility and
 * widths; applyColumnLayout brings the header back in line with the definitions. Widths are fitted
 * by measuring candidate cells through the delegate, and number columns widen as their values
 * change. The focused row is pushed into the dataset's cursor and restored from it after a model
 * reset. Sorting, filtering, grouping and summaries go through the model, and export walks its
 * view rows into a sheet.
 */
#include "widgets/grid.h"

#include "remote/datasetmodel.h"
#include "widgets/columnchooser.h"
#include "widgets/filterpopup.h"
#include "widgets/gridmodel.h"
#include "widgets/gridparts.h"
#include "widgets/xlsxexport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvan::client {

namespace {
// Width given to a column whose definition has no positive width.
constexpr int kDefaultWidth = 100;
// Caps how many view rows are measured or have their texts formed when fitting widths.
constexpr int kBestFitRows = 5000;
// Width floor for a shown column of weight 0 in proportional layout.
constexpr int kMinProportional = 20;
} // namespace

Grid::Grid(QWidget *parent) : QWidget(parent)
{
    m_model = new GridModel(this);
    m_view = new GridView(this);
    m_header = new GridHeader(this);
    m_view->setHorizontalHeader(m_header);
    m_view->setVerticalHeader(new GridIndicator(this));
    m_delegate = new GridDelegate(this);
    m_view->setItemDelegate(m_delegate);
    m_view->setModel(m_model);
    m_footer = new GridFooter(this);
    // The footer stays hidden until setSummaries gets a non-empty list or setFooterVisible shows
    // it.
    m_footer->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);

    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setTabKeyNavigation(false);
    // Rows keep the service's order until the user clicks a header.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(m_header, &QWidget::customContextMenuRequested, this, &Grid::headerContextMenu);
    connect(m_header, &QHeaderView::sectionResized, this, &Grid::updateFooter);
    connect(m_header, &QHeaderView::sectionMoved, this, &Grid::updateFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &Grid::updateFooter);
    connect(m_model, &GridModel::summariesChanged, this, &Grid::updateFooter);
    // A double click on a view row with no source row emits nothing.
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const int row = m_model->sourceRowAt(index.row());
        if (row >= 0)
            emit rowDoubleClicked(row, m_model->columns().at(index.column()).id());
    });
    // onCurrentChanged moves the dataset's cursor to the focused row and reports row changes.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Grid::onCurrentChanged);
    // A new display format, or a changed value, may need a wider number column.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl, const QModelIndex &br) {
                if (!tl.isValid() || !br.isValid())
                    return;
                // A change spanning several rows refits every number column; a single-row change
                // measures only that row in the columns it touched.
                if (br.row() > tl.row()) {
                    fitNumbers();
                    return;
                }
                const int row = m_model->sourceRowAt(tl.row());
                if (row < 0)
                    return;
                for (int l = tl.column(); l <= br.column(); ++l) {
                    if (m_header->isSectionHidden(l) || !isNumberColumn(l))
                        continue;
                    const int w = m_delegate->contentWidth(m_view->font(), row, l);
                    // Columns only ever widen here; a shorter value leaves the width alone.
                    if (w > m_header->sectionSize(l))
                        m_header->resizeSection(l, w);
                }
            });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The focused row follows the dataset's cursor, as in a data-aware grid.
        const DataSet *ds = m_model->dataSet();
        int target = ds ? ds->recNo() : -1;
        // If the dataset's record is not in the view, focus falls to the first view row's record,
        // or to the second view row's when the first has no source row.
        if (m_model->viewRowOf(target) < 0)
            target = rowAt(0) >= 0 ? rowAt(0) : (rowCount() > 0 ? rowAt(1) : -1);
        // With no row to focus, onCurrentChanged still runs, so currentRowChanged reports -1 if a
        // row was focused before.
        if (target >= 0)
            setCurrentRow(target);
        else
            onCurrentChanged();
        fitNumbers();
        m_header->viewport()->update();
    });
    applyStyle();
}

Grid::~Grid()
{
    // The view and footer read m_style while they are torn down; end them while it exists.
    delete m_view;
    // updateFooter tests m_footer, so clearing it keeps late signals during destruction away from
    // the deleted footer.
    m_view = nullptr;
    delete m_footer;
    m_footer = nullptr;
}

// ---- data ----------------------------------------------------------------------------------

void Grid::setDataSet(DataSet *dataSet)
{
    DataSetModel *old = m_source;
    m_source = new DataSetModel(dataSet, this);
    m_model->setSource(m_source);
    // The new source is installed in the grid model before the old one is deleted.
    delete old;
}

DataSet *Grid::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void Grid::detach()
{
    // Before setDataSet there is no source model, so detach and attach do nothing.
    if (m_source)
        m_source->detach();
}

void Grid::attach()
{
    if (m_source)
        m_source->attach();
}

// ---- columns -------------------------------------------------------------------------------

void Grid::setColumns(const QList<ColumnDef> &columns)
{
    // The sort indicator is cleared so a new column set starts unsorted.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_model->setColumns(columns);
    applyColumnLayout();
}

const QList<ColumnDef> &Grid::columns() const
{
    return m_model->columns();
}

const ColumnDef *Grid::column(QStringView id) const
{
    const int i = m_model->columnIndex(id);
    return i < 0 ? nullptr : &m_model->columns().at(i);
}

int Grid::columnIndex(QStringView id) const
{
    return m_model->columnIndex(id);
}

void Grid::applyColumnLayout()
{
    const QList<ColumnDef> &defs = m_model->columns();
    for (int i = 0; i < defs.size(); ++i) {
        // Each column is moved back to its definition position, undoing any user reordering.
        const int v = m_header->visualIndex(i);
        if (v != i)
            m_header->moveSection(v, i);
        m_header->setSectionHidden(i, !defs.at(i).shown);
        // The defined width or 100 when unset is used, raised to minWidth; e.g. width 0 with
        // minWidth 120 gives 120.
        m_header->resizeSection(
            i, qMax(defs.at(i).width > 0 ? defs.at(i).width : kDefaultWidth, defs.at(i).minWidth));
    }
    fitNumbers();
    updateFooter();
}

void Grid::setColumnShown(QStringView id, bool shown)
{
    const int i = m_model->columnIndex(id);
    if (i < 0)
        return;
    // The definition and the header are both written so they stay in step.
    m_model->columnDef(i).shown = shown;
    m_header->setSectionHidden(i, !shown);
    updateFooter();
}

bool Grid::isColumnShown(QStringView id) const
{
    const int i = m_model->columnIndex(id);
    return i >= 0 && !m_header->isSectionHidden(i);
}

void Grid::setColumnCaption(QStringView id, const QString &caption)
{
    const int i = m_model->columnIndex(id);
    if (i < 0)
        return;
    m_model->columnDef(i).caption = caption;
    m_header->viewport()->update();
}

void Grid::setColumnWidth(QStringView id, int width)
{
    const int i = m_model->columnIndex(id);
    if (i >= 0)
        m_header->resizeSection(i, qMax(width, numberWidthAt(i)));
}

int Grid::columnWidth(QStringView id) const
{
    const int i = m_model->columnIndex(id);
    return i < 0 ? 0 : m_header->sectionSize(i);
}

void Grid::moveColumn(QStringView id, int visualIndex)
{
    const int i = m_model->columnIndex(id);
    // Unknown ids and visual positions outside the header's range are ignored.
    if (i < 0 || visualIndex < 0 || visualIndex >= m_header->count())
        return;
    m_header->moveSection(m_header->visualIndex(i), visualIndex);
}

QStringList Grid::visibleColumns() const
{
    QStringList out;
    // The loop walks visual positions, so ids come in display order rather than definition order.
    for (int v = 0; v < m_header->count(); ++v) {
        const int l = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(l))
            out.append(m_model->columns().at(l).id());
    }
    return out;
}

// ---- appearance ----------------------------------------------------------------------------

void Grid::setGridStyle(const GridStyle &style)
{
    m_style = style;
    applyStyle();
}

void Grid::applyStyle()
{
    QFont font = m_style.font;
    font.setPixelSize(m_style.fontPixelSize);
    m_view->setFont(font);
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Base, m_style.background);
    pal.setColor(QPalette::Window, m_style.background);
    // The text colour is fixed to black whatever the style says.
    pal.setColor(QPalette::Text, Qt::black);
    // Highlight colours are set in all three colour groups, so a selection looks the same when the
    // view loses focus or is disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Highlight, m_style.selection);
        pal.setColor(g, QPalette::HighlightedText, m_style.selectionText);
    }
    m_view->setPalette(pal);
    m_model->setEvenOddColours(m_style.evenRow, m_style.oddRow);
    setRowHeight(m_style.rowHeight);
    setHeaderHeight(m_style.headerHeight);
    QHeaderView *indicator = m_view->verticalHeader();
    indicator->setVisible(m_style.indicatorWidth > 0);
    // The width is kept at least 1 even when an indicator width of 0 hides the indicator.
    indicator->setFixedWidth(qMax(1, m_style.indicatorWidth));
    m_footer->updateGeometry();
    update();
}

void Grid::setRowHeight(int pixels)
{
    m_style.rowHeight = pixels;
    QHeaderView *rows = m_view->verticalHeader();
    // The minimum is lowered first, because the header keeps sections at or above its minimum size
    // and would otherwise refuse small row heights.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(pixels);
}

int Grid::rowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}

void Grid::setHeaderHeight(int pixels)
{
    m_style.headerHeight = pixels;
    m_header->setFixedHeight(pixels);
}

// ---- widths --------------------------------------------------------------------------------

void Grid::bestFit()
{
    const QFont font = m_view->font();
    // Picture, check box, progress and button columns look at no more than the first 5000 view
    // rows.
    const int rows = qMin(m_model->rowCount(), kBestFitRows);
    for (int l = 0; l < m_model->columnCount(); ++l) {
        if (m_header->isSectionHidden(l))
            continue;
        // Each shown column starts from the header's own size hint and ends at least at minWidth.
        int w = m_header->sectionSizeHint(l);
        const ColumnDef &def = m_model->columns().at(l);
        switch (def.kind) {
        case ColumnKind::Picture:
        case ColumnKind::CheckBox:
        case ColumnKind::Progress:
            // The same width in every row.
            if (rows > 0)
                w = qMax(w, m_delegate->contentWidth(font, m_model->sourceRowAt(0), l));
            break;
        case ColumnKind::Button:
            // Each view row up to the cap is measured, skipping rows with no source row.
            for (int vr = 0; vr < rows; ++vr) {
                const int row = m_model->sourceRowAt(vr);
                if (row >= 0)
                    w = qMax(w, m_delegate->contentWidth(font, row, l));
            }
            break;
        case ColumnKind::Text:
        case ColumnKind::Custom:
        case ColumnKind::Memo:
            // Measuring a text costs far more than forming it: of a long list only the rows
            // whose texts may be the widest are measured.
            for (const int row : widestCandidates(l))
                w = qMax(w, m_delegate->contentWidth(font, row, l));
            break;
        }
        m_header->resizeSection(l, qMax(w, def.minWidth));
    }
}

QList<int> Grid::widestCandidates(int column) const
{
    const ColumnDef &def = m_model->columns().at(column);
    const DataSet *ds = m_model->dataSet();
    const int sc = m_model->sourceColumn(column);
    const int rows = m_model->rowCount();
    // A column with def.text set skips the raw-value cases below and is judged by its formed cell
    // text.
    if (ds && sc >= 0 && !def.text) {
        const DataSet::Column &c = ds->column(sc);
        // A text shown as it is stored: judged by its length, over every row.
        if (c.type == wire::ColumnType::String)
            return longestTexts(rows,
                                [&](int row) { return ds->value(row, sc).toString().size(); });
        // A number in a pattern is widest at its largest or smallest value.
        const bool patterned = c.type == wire::ColumnType::Double ||
                               c.type == wire::ColumnType::Int32 ||
                               c.type == wire::ColumnType::Int64;
        const bool integral = c.type != wire::ColumnType::Double;
        // A double without a display format falls through to measuring formed texts.
        if (patterned && (integral || !c.displayFormat.isEmpty())) {
            // -1 marks that no row has been seen yet, so the first non-null value sets both
            // extremes.
            int largest = -1, smallest = -1;
            double high = 0, low = 0;
            for (int vr = 0; vr < rows; ++vr) {
                const int row = m_model->sourceRowAt(vr);
                if (row < 0)
                    continue;
                const QVariant &v = ds->value(row, sc);
                if (v.isNull())
                    continue;
                const double x = v.toDouble();
                // E.g. values 5, -300 and 42 give the rows of 42 and -300; both are returned
                // because either can form the wider text.
                if (largest < 0 || x > high)
                    largest = row, high = x;
                if (smallest < 0 || x < low)
                    smallest = row, low = x;
            }
            // A column with only nulls yields no candidates; a single value returns the same row
            // twice.
            return largest < 0 ? QList<int>{} : QList<int>{largest, smallest};
        }
    }
    // Any other text is formed to be judged: among the first rows only.
    return longestTexts(qMin(rows, kBestFitRows),
                        [&](int row) { return m_model->cellText(row, column).size(); });
}

QList<int> Grid::longestTexts(int rows, const std::function<qsizetype(int)> &length) const
{
    // At most 24 rows are handed back for measuring.
    constexpr int kMeasured = 24;
    struct Candidate
    {
        qsizetype length;
        int row;
    };
    QList<Candidate> best;
    // One slot beyond the cap is reserved for the insert that comes before removeLast.
    best.reserve(kMeasured + 1);
    for (int vr = 0; vr < rows; ++vr) {
        const int row = m_model->sourceRowAt(vr);
        if (row < 0)
            continue;
        const qsizetype n = length(row);
        // Once the list is full, a length no longer than the shortest kept one is skipped, so ties
        // keep the earlier row.
        if (best.size() == kMeasured && n <= best.last().length)
            continue;
        // In the descending list this finds the first entry shorter than n, so equal lengths keep
        // their arrival order; e.g. lengths [9,7,7,3] with n = 7 insert at index 3.
        const auto at =
            std::upper_bound(best.begin(), best.end(), n,
                             [](qsizetype v, const Candidate &c) { return v > c.length; });
        best.insert(at, Candidate{n, row});
        if (best.size() > kMeasured)
            best.removeLast();
    }
    QList<int> out;
    out.reserve(best.size());
    for (const Candidate &c : std::as_const(best))
        out.append(c.row);
    return out;
}

void Grid::proportionalWidths(int width)
{
    // A negative width means the grid's own width is used.
    if (width < 0)
        width = this->width();
    // Weights come from each shown column's tag, with negative tags counting as 0.
    int sum = 0;
    for (int l = 0; l < m_model->columnCount(); ++l) {
        if (!m_header->isSectionHidden(l))
            sum += qMax(0, m_model->columns().at(l).tag);
    }
    if (sum <= 0)
        return;
    // 30 px are held back before dividing; e.g. width 830 with weights summing to 8 gives 100 per
    // unit, so tag 3 gets 300, and integer division drops any remainder.
    const int unit = (width - 30) / sum;
    // With updates off, the grid does not repaint between the section resizes; painting resumes
    // after fitNumbers.
    setUpdatesEnabled(false);
    for (int l = 0; l < m_model->columnCount(); ++l) {
        if (m_header->isSectionHidden(l))
            continue;
        const ColumnDef &def = m_model->columns().at(l);
        // A shown column of weight 0 (a user's choice from the chooser) keeps a usable width.
        const int w = qMax(0, def.tag) * unit;
        // The width is the largest of weight times unit, minWidth, and 20 for weight 0; e.g. tag 0
        // with minWidth 0 gives 20.
        m_header->resizeSection(l, std::max({w, def.minWidth, def.tag > 0 ? 0 : kMinProportional}));
    }
    fitNumbers();
    setUpdatesEnabled(true);
}

bool Grid::isNumberColumn(int column) const
{
    const ColumnDef &def = m_model->columns().at(column);
    const DataSet *ds = m_model->dataSet();
    const int sc = m_model->sourceColumn(column);
    // Only Text-kind columns without def.text that are bound to a Double, Int32 or Int64 source
    // column count as numbers.
    if (def.kind != ColumnKind::Text || def.text || !ds || sc < 0)
        return false;
    const wire::ColumnType t = ds->column(sc).type;
    return t == wire::ColumnType::Double || t == wire::ColumnType::Int32 ||
           t == wire::ColumnType::Int64;
}

int Grid::numberWidthAt(int column) const
{
    // Unknown and non-number columns return 0, which callers treat as no lower bound.
    if (column < 0 || !isNumberColumn(column))
        return 0;
    const QFont font = m_view->font();
    int w = 0;
    for (const int row : widestCandidates(column))
        w = qMax(w, m_delegate->contentWidth(font, row, column));
    return w;
}

int Grid::numberWidth(QStringView id) const
{
    return numberWidthAt(m_model->columnIndex(id));
}

// Number columns are only ever widened; this runs after layout, reset, proportional sizing and
// multi-row data changes.
void Grid::fitNumbers()
{
    for (int l = 0; l < m_model->columnCount(); ++l) {
        if (m_header->isSectionHidden(l))
            continue;
        const int w = numberWidthAt(l);
        if (w > m_header->sectionSize(l))
            m_header->resizeSection(l, w);
    }
}

void SutunlariOrantila(Grid &grid, int screenWidth)
{
    // A screen exactly kGenisEkran wide counts as narrow and gets bestFit; wider screens share the
    // grid's own width by weight.
    if (screenWidth <= kGenisEkran)
        grid.bestFit();
    else
        grid.proportionalWidths();
}

// ---- sorting -------------------------------------------------------------------------------

void Grid::setSortingEnabled(bool enabled)
{
    // m_sortingEnabled also decides whether the context menu offers Sıralamayı Kaldır.
    m_sortingEnabled = enabled;
    if (!enabled) {
        m_view->setSortingEnabled(false);
        m_header->setSortIndicatorShown(false);
        // Disabling also drops any sort already applied in the model, not only the header
        // indicator.
        m_model->clearSort();
    } else {
        // The indicator is set to -1 before sorting is enabled, so the view starts with no column
        // sorted.
        m_header->setSortIndicator(-1, Qt::AscendingOrder);
        m_view->setSortingEnabled(true);
    }
}

void Grid::sortBy(QStringView id, Qt::SortOrder order)
{
    const int i = m_model->columnIndex(id);
    if (i < 0)
        return;
    // The indicator is shown again here, since setSortingEnabled(false) hides it.
    m_header->setSortIndicatorShown(true);
    m_view->sortByColumn(i, order);
}

void Grid::clearSort()
{
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_model->clearSort();
}

// ---- filters -------------------------------------------------------------------------------

void Grid::setFilterButtonsVisible(bool visible)
{
    m_header->setFilterButtonsVisible(visible);
}

QStringList Grid::distinctValues(QStringView id) const
{
    return m_model->distinctValues(m_model->columnIndex(id));
}

void Grid::setFilter(QStringView id, const QStringList &values)
{
    const int i = m_model->columnIndex(id);
    if (i < 0)
        return;
    // clearFilter passes an empty list here, and FilterPopup likewise sends an empty list when
    // every value is ticked.
    m_model->setFilter(i, QSet<QString>(values.cbegin(), values.cend()));
    m_header->viewport()->update();
    // filterChanged is emitted even when the values are the same as before.
    emit filterChanged();
}

QStringList Grid::filter(QStringView id) const
{
    const QSet<QString> values = m_model->filter(m_model->columnIndex(id));
    // The list is sorted because the set's order is arbitrary.
    QStringList out(values.cbegin(), values.cend());
    out.sort();
    return out;
}

void Grid::clearFilter(QStringView id)
{
    setFilter(id, {});
}

void Grid::clearFilters()
{
    // Nothing is emitted when no filter was set.
    if (!m_model->isFiltered())
        return;
    m_model->clearFilters();
    m_header->viewport()->update();
    emit filterChanged();
}

bool Grid::isFiltered() const
{
    return m_model->isFiltered();
}

void Grid::showFilterPopup(QStringView id)
{
    const int i = m_model->columnIndex(id);
    if (i < 0)
        return;
    auto *popup = new FilterPopup(m_model->distinctValues(i), m_model->filter(i), this);
    // The id is captured by value, so applying the popup looks the column up again by id.
    const QString key = m_model->columns().at(i).id();
    connect(popup, &FilterPopup::applied, this,
            [this, key](const QStringList &values) { setFilter(key, values); });
    const int x = m_header->sectionViewportPosition(i);
    // The popup opens under the column's section start, clamped to the viewport's left edge when
    // the section is scrolled partly out of view.
    popup->move(m_header->viewport()->mapToGlobal(QPoint(qMax(0, x), m_header->height())));
    popup->show();
    popup->searchLine()->setFocus();
}

// ---- column chooser ------------------------------------------------------------------------

void Grid::setColumnChooserEnabled(bool enabled)
{
    m_chooserEnabled = enabled;
}

QList<ChooserEntry> Grid::chooserEntries() const
{
    QList<ChooserEntry> out;
    for (int v = 0; v < m_header->count(); ++v) {
        const int l = m_header->logicalIndex(v);
        const ColumnDef &def = m_model->columns().at(l);
        // Locked columns are left out, so the chooser can neither hide nor move them.
        if (!def.locked)
            out.append(ChooserEntry{def.id(), def.headerText(), !m_header->isSectionHidden(l)});
    }
    return out;
}

void Grid::applyChooser(const QList<ChooserEntry> &entries)
{
    // Display order of all columns; the non-locked slots are refilled in the chooser's order.
    QList<int> order;
    QList<int> free;
    for (int v = 0; v < m_header->count(); ++v) {
        const int l = m_header->logicalIndex(v);
        order.append(l);
        if (!m_model->columns().at(l).locked)
            free.append(v);
    }
    // Entries come first in the chooser's order, skipping unknown, locked or repeated ids, and
    // each applied entry also sets its visibility.
    QList<int> chosen;
    for (const ChooserEntry &e : entries) {
        const int l = m_model->columnIndex(e.id);
        if (l < 0 || m_model->columns().at(l).locked || chosen.contains(l))
            continue;
        chosen.append(l);
        m_model->columnDef(l).shown = e.shown;
        m_header->setSectionHidden(l, !e.shown);
    }
    // Non-locked columns the chooser did not list follow in their current order, so chosen ends
    // with one column per free slot.
    for (int v : std::as_const(free)) {
        if (!chosen.contains(order.at(v)))
            chosen.append(order.at(v));
    }
    // E.g. display order [0, 1, 2, 3] with 0 locked gives free slots [1, 2, 3]; a chooser order of
    // 3, 1, 2 gives order [0, 3, 1, 2].
    for (int k = 0; k < free.size(); ++k)
        order[free.at(k)] = chosen.at(k);
    // Slots are settled from the front; the column for slot v always lies at v or later, so each
    // move leaves the earlier slots in place.
    for (int v = 0; v < order.size(); ++v) {
        const int from = m_header->visualIndex(order.at(v));
        if (from != v)
            m_header->moveSection(from, v);
    }
    updateFooter();
}

void Grid::showColumnChooser()
{
    if (!m_chooserEnabled)
        return;
    // The dialog runs modally, and its changes are applied only when it is accepted.
    ColumnChooser chooser(chooserEntries(), this);
    if (chooser.exec() == QDialog::Accepted)
        applyChooser(chooser.entries());
}

void Grid::headerContextMenu(const QPoint &pos)
{
    // Off any section this is -1, which leaves out the grouping action.
    const int logical = m_header->logicalIndexAt(pos);
    QMenu menu(this);
    if (m_chooserEnabled) {
        menu.addAction(u"Sütun Seçici..."_s, this, &Grid::showColumnChooser);
        // The quick menu toggles visibility through setColumnShown, one column at a time, without
        // reordering.
        QMenu *quick = menu.addMenu(u"Sütunlar"_s);
        for (const ChooserEntry &e : chooserEntries()) {
            QAction *a = quick->addAction(e.caption);
            a->setCheckable(true);
            a->setChecked(e.shown);
            const QString id = e.id;
            connect(a, &QAction::toggled, this, [this, id](bool on) { setColumnShown(id, on); });
        }
    }
    menu.addAction(u"En Uygun Genişlik"_s, this, &Grid::bestFit);
    menu.addSeparator();
    if (m_groupingEnabled && logical >= 0) {
        const ColumnDef &def = m_model->columns().at(logical);
        const QString id = def.id();
        menu.addAction(u"Bu Sütuna Göre Grupla"_s, this, [this, id] { setGroupBy(id); });
    }
    // These actions appear only when there is something to undo: a group column, a sort column in
    // the model, or a filter.
    if (!groupBy().isEmpty())
        menu.addAction(u"Gruplamayı Kaldır"_s, this, [this] { setGroupBy({}); });
    if (m_sortingEnabled && m_model->sortColumn() >= 0)
        menu.addAction(u"Sıralamayı Kaldır"_s, this, &Grid::clearSort);
    if (isFiltered())
        menu.addAction(u"Filtreleri Temizle"_s, this, &Grid::clearFilters);
    // exec blocks until the menu closes; the menu and its actions are owned by the stack and go
    // away afterwards.
    menu.exec(m_header->mapToGlobal(pos));
}

// ---- footer and groups ---------------------------------------------------------------------

void Grid::setSummaries(const QList<Summary> &summaries)
{
    m_model->setSummaries(summaries);
    // A non-empty list shows the footer, while an empty one leaves its visibility as it was.
    if (!summaries.isEmpty())
        m_footer->show();
    updateFooter();
}

const QList<Summary> &Grid::summaries() const
{
    return m_model->summaries();
}

void Grid::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
}

bool Grid::isFooterVisible() const
{
    // isHidden reflects only the footer's own hidden state, so this is true even while the grid
    // itself is not on screen.
    return !m_footer->isHidden();
}

QVariant Grid::summaryValue(int index) const
{
    return m_model->summaryValue(index);
}

QString Grid::summaryText(int index) const
{
    return m_model->summaryText(index, m_model->summaryValue(index));
}

void Grid::updateFooter()
{
    // Only a visible footer is repainted, and m_footer is null once destruction has begun.
    if (m_footer && m_footer->isVisible())
        m_footer->update();
}

void Grid::setGroupBy(QStringView id)
{
    // An empty id clears grouping; an unknown id passes columnIndex's negative result on to the
    // model.
    m_model->setGroupColumn(id.isEmpty() ? -1 : m_model->columnIndex(id));
}

QString Grid::groupBy() const
{
    const int g = m_model->groupColumn();
    return g < 0 ? QString() : m_model->columns().at(g).id();
}

int Grid::groupCount() const
{
    return int(m_model->groups().size());
}

QString Grid::groupText(int group) const
{
    // value() on an out-of-range group gives a default-constructed entry rather than failing.
    return m_model->groups().value(group).text;
}

int Grid::groupRowCount(int group) const
{
    return m_model->groups().value(group).rows;
}

QVariant Grid::groupSummaryValue(int group, int summary) const
{
    return m_model->groups().value(group).summaries.value(summary);
}

// ---- search --------------------------------------------------------------------------------

void Grid::setIncrementalSearch(bool enabled)
{
    m_incrementalSearch = enabled;
    // Turning search off also clears any search text the view is holding.
    if (!enabled)
        m_view->clearSearch();
}

QString Grid::searchText() const
{
    return m_view->searchText();
}

bool Grid::searchFor(const QString &text)
{
    if (text.isEmpty())
        return false;
    // The search runs in the focused column, or in the first shown column in display order when
    // nothing is focused or that column is hidden.
    int col = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
    if (col < 0 || m_header->isSectionHidden(col)) {
        const QStringList shown = visibleColumns();
        if (shown.isEmpty())
            return false;
        col = m_model->columnIndex(shown.first());
    }
    const QLocale &loc = displayLocale();
    const QString wanted = loc.toLower(text);
    const QList<GridModel::ViewRow> &rows = m_model->viewRows();
    // Only data rows are checked, in view order, and the first whose text starts with the search
    // text under the locale's lower case wins; e.g. "an" matches "Ankara" but not "Kazan".
    for (int vr = 0; vr < rows.size(); ++vr) {
        if (rows.at(vr).kind != GridModel::DataRow)
            continue;
        if (loc.toLower(m_model->cellText(rows.at(vr).index, col)).startsWith(wanted)) {
            const QModelIndex index = m_model->index(vr, col);
            m_view->setCurrentIndex(index);
            m_view->scrollTo(index);
            return true;
        }
    }
    return false;
}

// ---- rows ----------------------------------------------------------------------------------

int Grid::rowCount() const
{
    return m_model->dataRowCount();
}

int Grid::rowAt(int viewRow) const
{
    return m_model->sourceRowAt(viewRow);
}

int Grid::viewRowOf(int row) const
{
    return m_model->viewRowOf(row);
}

int Grid::currentRow() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() ? m_model->sourceRowAt(index.row()) : -1;
}

void Grid::setCurrentRow(int row)
{
    // A row that has no view row is ignored.
    const int vr = m_model->viewRowOf(row);
    if (vr < 0)
        return;
    int col = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
    if (col < 0 || m_header->isSectionHidden(col)) {
        const QStringList shown = visibleColumns();
        // With no shown columns, column 0 is used.
        col = shown.isEmpty() ? 0 : m_model->columnIndex(shown.first());
    }
    const QModelIndex index = m_model->index(vr, col);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

QString Grid::focusedColumn() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() ? m_model->columns().at(index.column()).id() : QString();
}

QString Grid::focusedCaption() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() ? m_model->columns().at(index.column()).caption : QString();
}

QVariant Grid::value(QStringView field) const
{
    const DataSet *ds = m_model->dataSet();
    const int row = currentRow();
    return ds && row >= 0 ? ds->value(row, field) : QVariant();
}

void Grid::onCurrentChanged()
{
    const int row = currentRow();
    if (row >= 0) {
        // The dataset's cursor follows the focused row only when both the grid and the model
        // report a dataset.
        if (DataSet *ds = dataSet(); ds && m_model->dataSet())
            ds->moveTo(row);
    }
    // currentRowChanged fires only when the row differs from the last one reported, so moving
    // between columns of a row stays silent.
    if (row != m_lastRow) {
        m_lastRow = row;
        emit currentRowChanged(row);
    }
}

bool Grid::toggleCheck(int row, QStringView id)
{
    const int col = m_model->columnIndex(id);
    DataSet *ds = dataSet();
    // row is a dataset row, not a view row; it must lie within the dataset's record count.
    if (col < 0 || !ds || !m_model->dataSet() || row < 0 || row >= ds->recordCount())
        return false;
    const ColumnDef &def = m_model->columns().at(col);
    const int sc = m_model->sourceColumn(col);
    if (def.kind != ColumnKind::CheckBox || sc < 0)
        return false;
    // The new state is the opposite of what the model reads now, and it is stored as the column's
    // checkedValue or uncheckedValue.
    const bool checked = !m_model->isChecked(row, col);
    ds->setValue(row, sc, checked ? def.checkedValue : def.uncheckedValue);
    emit checkToggled(row, def.id(), checked);
    return true;
}

void Grid::cellClicked(int viewRow, int column, bool onBox)
{
    // Whether the click hit the box itself is not consulted.
    Q_UNUSED(onBox);
    const int row = m_model->sourceRowAt(viewRow);
    if (row < 0 || column < 0 || column >= m_model->columnCount())
        return;
    const ColumnDef &def = m_model->columns().at(column);
    // A check box column toggles only when toggleOnClick is set, button columns emit
    // buttonClicked, and other kinds do nothing.
    if (def.kind == ColumnKind::CheckBox && def.toggleOnClick)
        toggleCheck(row, def.id());
    else if (def.kind == ColumnKind::Button)
        emit buttonClicked(row, def.id());
}

QTableView *Grid::view() const
{
    return m_view;
}

// ---- export --------------------------------------------------------------------------------

bool Grid::exportToExcel(const QString &path, QString *error) const
{
    const DataSet *ds = m_model->dataSet();
    Sheet sheet;
    QList<int> cols;
    // Only shown columns are exported, in display order, with their header texts.
    for (const QString &id : visibleColumns()) {
        const int l = m_model->columnIndex(id);
        const ColumnDef &def = m_model->columns().at(l);
        SheetColumn sc;
        sc.caption = def.headerText();
        const int src = m_model->sourceColumn(l);
        if (ds && src >= 0) {
            const DataSet::Column &c = ds->column(src);
            if (!c.displayFormat.isEmpty())
                sc.numberFormat = c.displayFormat;
        }
        // The sheet width is the section's pixel width divided by 7, kept within 6 to 80; e.g. 140
        // px gives 20 and 30 px gives 6.
        sc.width = qBound(6, m_header->sectionSize(l) / 7, 80);
        sheet.columns.append(sc);
        cols.append(l);
    }

    auto cellValue = [&](int row, int l) -> QVariant {
        const ColumnDef &def = m_model->columns().at(l);
        const int src = m_model->sourceColumn(l);
        // Columns with def.text, with no source column, or pictures mapped through images export
        // their shown text; other columns export raw values, and Blob columns export an empty
        // cell.
        if (def.text || src < 0 || (def.kind == ColumnKind::Picture && !def.images.isEmpty()))
            return m_model->cellText(row, l);
        const QVariant &v = ds->value(row, src);
        if (ds->column(src).type == wire::ColumnType::Blob)
            return {};
        return v;
    };
    auto summaryRow = [&](int group) {
        SheetRow out;
        out.bold = true;
        for (int l : std::as_const(cols)) {
            QVariant value;
            const QString id = m_model->columns().at(l).id();
            for (int s = 0; s < m_model->summaries().size(); ++s) {
                // The first summary whose column matches the id, ignoring case, fills the cell;
                // columns without a summary stay empty.
                if (m_model->summaries().at(s).column.compare(id, Qt::CaseInsensitive) != 0)
                    continue;
                // A group of -1 means the grand total from the footer.
                value = group < 0 ? m_model->summaryValue(s)
                                  : m_model->groups().value(group).summaries.value(s);
                break;
            }
            out.values.append(value);
        }
        return out;
    };

    for (const GridModel::ViewRow &vr : m_model->viewRows()) {
        switch (vr.kind) {
        case GridModel::DataRow: {
            SheetRow out;
            for (int l : std::as_const(cols))
                out.values.append(cellValue(vr.index, l));
            sheet.rows.append(std::move(out));
            break;
        }
        case GridModel::GroupHeaderRow: {
            SheetRow out;
            out.bold = true;
            // A group header row holds its header text in the first cell only.
            out.values.append(m_model->groupHeaderText(vr.index));
            sheet.rows.append(std::move(out));
            break;
        }
        case GridModel::GroupFooterRow:
            sheet.rows.append(summaryRow(vr.index));
            break;
        }
    }
    // The grand-total row is added only when summaries exist and the footer is shown.
    if (!m_model->summaries().isEmpty() && isFooterVisible())
        sheet.rows.append(summaryRow(-1));
    return writeXlsx(path, sheet, error);
}

QString Grid::askExcelFileName(QWidget *parent)
{
    QString path =
        QFileDialog::getSaveFileName(parent, u"Excel Kaydet"_s, QString(), u"Excel (*.xls*)"_s);
    // A cancelled dialog yields an empty path.
    if (path.isEmpty())
        return {};
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A ".xls" suffix becomes ".xlsx", and any other suffix gets ".xlsx" appended; e.g.
    // "rapor.xls" gives "rapor.xlsx" and "rapor.csv" gives "rapor.csv.xlsx".
    if (suffix == u"xls")
        path += u"x"_s;
    else if (suffix != u"xlsx")
        path += u".xlsx"_s;
    return path;
}

} // namespace korvan::client
