/*
 * Turns the dataset behind a DataSetModel into the rows the grid shows. rebuild() filters dataset
 * rows by their display texts, sorts them, optionally splits them into group header, data and
 * group footer rows, and computes the summaries; m_rows maps each view row to its kind and index,
 * and m_viewRowOfSource maps dataset rows back. Column, filter, sort, grouping and summary
 * changes, and row insertions, removals or resets in the source, all go through that full rebuild
 * and model reset, while value edits only refresh cells and summaries. cellText() is the single
 * source of a cell's text, so filters, text sorting, distinct lists and grouping all agree.
 */
#include "widgets/gridmodel.h"

#include <QBrush>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace korvan::client {

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent), m_collator(displayLocale())
{
    // Case-insensitive numeric collation: "item2" sorts before "item10", and "abc" and "ABC"
    // collate equal.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
}

// Row insertions, removals and resets rebuild everything; value edits take the lighter
// sourceDataChanged() path. The old source is disconnected first so its signals stop reaching this
// model.
void GridModel::setSource(DataSetModel *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::modelReset, this, &GridModel::rebuild);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &GridModel::rebuild);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &GridModel::rebuild);
        connect(m_source, &QAbstractItemModel::dataChanged, this, &GridModel::sourceDataChanged);
    }
    rebuild();
}

const DataSet *GridModel::dataSet() const
{
    // While the source is detached (the dataset is being filled), every method sees no dataset and
    // the grid behaves as empty.
    if (!m_source || !m_source->isAttached())
        return nullptr;
    return m_source->dataSet();
}

// Filters, sort and group are kept by column position, so they are dropped here because a position
// in the new list may name a different column.
void GridModel::setColumns(const QList<ColumnDef> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_filters.clear();
    m_sortColumn = -1;
    m_groupColumn = -1;
    endResetModel();
    rebuild();
}

int GridModel::columnIndex(QStringView id) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // Case-insensitive match on ColumnDef::id(); with duplicate ids the first one wins.
        if (m_columns.at(i).id().compare(id, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void GridModel::setEvenOddColours(const QColor &even, const QColor &odd)
{
    m_even = even;
    m_odd = odd;
    // With no rows there is nothing to repaint, and index(-1, …) would be invalid.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole});
}

void GridModel::setFilter(int column, const QSet<QString> &values)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // An empty value set removes the column's filter rather than hiding every row.
    if (values.isEmpty())
        m_filters.remove(column);
    else
        m_filters.insert(column, values);
    rebuild();
}

void GridModel::clearFilters()
{
    if (m_filters.isEmpty())
        return;
    m_filters.clear();
    rebuild();
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    // An unsortable column leaves the current sort in place; a negative column is accepted and
    // ends up as no sort, since rebuild() only sorts for column >= 0.
    if (column >= 0 && column < m_columns.size() && !m_columns.at(column).sortable)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    rebuild();
}

void GridModel::clearSort()
{
    m_sortColumn = -1;
    rebuild();
}

void GridModel::setGroupColumn(int column)
{
    // Out-of-range columns mean no grouping; a negative column is stored as is and also means
    // none.
    if (column >= m_columns.size())
        column = -1;
    m_groupColumn = column;
    rebuild();
}

void GridModel::setSummaries(const QList<Summary> &summaries)
{
    m_summaries = summaries;
    rebuild();
}

// One entry per ColumnDef, -1 for unbound columns and while detached; rebuild() calls this first
// so sourceColumn() matches the current dataset.
void GridModel::mapColumns()
{
    m_sourceColumns.clear();
    const DataSet *ds = dataSet();
    for (const ColumnDef &c : std::as_const(m_columns))
        m_sourceColumns.append(ds && !c.field.isEmpty() ? ds->columnIndex(c.field) : -1);
}

QVariant GridModel::rawValue(int sourceRow, int column) const
{
    const DataSet *ds = dataSet();
    const int sc = sourceColumn(column);
    if (!ds || sc < 0)
        return {};
    return ds->value(sourceRow, sc);
}

// Comparison order: a null value is unchecked; if either side is a bool both compare as bools; if
// both convert to numbers they compare numerically (checkedValue 1 matches "1" and 1.0); otherwise
// they compare as strings.
bool GridModel::isChecked(int sourceRow, int column) const
{
    const QVariant v = rawValue(sourceRow, column);
    const QVariant &on = m_columns.at(column).checkedValue;
    if (v.isNull())
        return false;
    if (on.metaType().id() == QMetaType::Bool || v.metaType().id() == QMetaType::Bool)
        return v.toBool() == on.toBool();
    bool ok1 = false, ok2 = false;
    const double a = v.toDouble(&ok1), b = on.toDouble(&ok2);
    if (ok1 && ok2)
        return a == b;
    return v.toString() == on.toString();
}

// The first ImageItem matching by number or by string gives the picture; a value not listed falls
// back to defaultImage.
int GridModel::imageIndex(int sourceRow, int column) const
{
    const ColumnDef &c = m_columns.at(column);
    const QVariant v = rawValue(sourceRow, column);
    for (const ImageItem &item : c.images) {
        bool ok1 = false, ok2 = false;
        const double a = v.toDouble(&ok1), b = item.value.toDouble(&ok2);
        if ((ok1 && ok2 && a == b) || (!v.isNull() && v.toString() == item.value.toString()))
            return item.imageIndex;
    }
    return c.defaultImage;
}

QString GridModel::cellText(int sourceRow, int column) const
{
    const DataSet *ds = dataSet();
    if (!ds || column < 0 || column >= m_columns.size())
        return {};
    const ColumnDef &c = m_columns.at(column);
    // A text callback overrides the field binding, also for bound columns.
    if (c.text)
        return c.text(*ds, sourceRow);
    const int sc = sourceColumn(column);
    if (sc < 0)
        return {};
    const QVariant &v = ds->value(sourceRow, sc);
    // Picture columns show the matching ImageItem's description, so filters and search work on
    // words rather than codes; an item without text falls back to the formatted value.
    if (c.kind == ColumnKind::Picture) {
        for (const ImageItem &item : c.images) {
            bool ok1 = false, ok2 = false;
            const double a = v.toDouble(&ok1), b = item.value.toDouble(&ok2);
            if ((ok1 && ok2 && a == b) || (!v.isNull() && v.toString() == item.value.toString()))
                return item.text.isEmpty() ? ds->formatValue(sc, v) : item.text;
        }
    }
    return ds->formatValue(sc, v);
}

// Runs over every dataset row, ignoring the current filters, so a filter popup still lists values
// another filter hides. Blank cells contribute an empty string.
QStringList GridModel::distinctValues(int column) const
{
    const DataSet *ds = dataSet();
    if (!ds || column < 0 || column >= m_columns.size())
        return {};
    QSet<QString> seen;
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r) {
        QString t = cellText(r, column);
        if (!seen.contains(t)) {
            seen.insert(t);
            out.append(std::move(t));
        }
    }
    // Numbers sort by value, text by the Turkish alphabet.
    std::vector<std::pair<QCollatorSortKey, int>> keys;
    keys.reserve(out.size());
    for (int i = 0; i < out.size(); ++i)
        keys.emplace_back(m_collator.sortKey(out.at(i)), i);
    std::sort(keys.begin(), keys.end(),
              [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QStringList sorted;
    sorted.reserve(out.size());
    for (const auto &k : keys)
        sorted.append(out.at(k.second));
    return sorted;
}

// Sorts the given dataset row indexes by one column's values. The sort is stable, so equal keys
// keep their incoming order.
void GridModel::sortRows(QList<int> &rows, int column, Qt::SortOrder order) const
{
    // Keys are computed once per row; comparing QVariants or collating strings inside the
    // sort is far too slow for lists of a hundred thousand rows.
    const DataSet *ds = dataSet();
    const int sc = sourceColumn(column);
    const ColumnDef &def = m_columns.at(column);
    const qsizetype n = rows.size();
    std::vector<int> order_(n);
    for (qsizetype i = 0; i < n; ++i)
        order_[i] = int(i);
    std::vector<char> null(n, 0);
    // Unbound, callback, picture, string and blob columns sort by their display text; other types
    // sort by a numeric key taken from the raw value.
    const bool byText = !ds || sc < 0 || def.text || def.kind == ColumnKind::Picture ||
                        ds->column(sc).type == wire::ColumnType::String ||
                        ds->column(sc).type == wire::ColumnType::Blob;
    const bool descending = order == Qt::DescendingOrder;
    if (byText) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            keys.push_back(m_collator.sortKey(cellText(rows.at(i), column)));
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            // Descending swaps the arguments rather than negating the result, which keeps a strict
            // ordering and leaves equal keys in their original order.
            return descending ? keys[b].compare(keys[a]) < 0 : keys[a].compare(keys[b]) < 0;
        });
    } else {
        std::vector<double> keys(n);
        const wire::ColumnType type = ds->column(sc).type;
        for (qsizetype i = 0; i < n; ++i) {
            const QVariant &v = ds->value(rows.at(i), sc);
            if (v.isNull()) {
                null[i] = 1;
                continue;
            }
            // Dates become Julian days, date-times milliseconds since the epoch, and other types a
            // double, so all of them compare as plain numbers.
            switch (type) {
            case wire::ColumnType::Date:
                keys[i] = double(v.toDate().toJulianDay());
                break;
            case wire::ColumnType::DateTime:
                keys[i] = double(v.toDateTime().toMSecsSinceEpoch());
                break;
            case wire::ColumnType::Int64:
                keys[i] = double(v.toLongLong());
                break;
            default:
                keys[i] = v.toDouble();
                break;
            }
        }
        // Nulls come before any value in ascending order and, because descending swaps the
        // arguments, after all values in descending order; two nulls count as equal.
        auto less = [&](int a, int b) {
            if (null[a] || null[b])
                return null[a] && !null[b];
            return keys[a] < keys[b];
        };
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return descending ? less(b, a) : less(a, b); });
    }
    QList<int> sorted;
    sorted.reserve(n);
    for (int i : order_)
        sorted.append(rows.at(i));
    rows = std::move(sorted);
}

// Rebuilds the whole view inside one model reset: filter, user sort, grouping, then totals;
// summariesChanged is emitted after the reset ends.
void GridModel::rebuild()
{
    beginResetModel();
    mapColumns();
    m_rows.clear();
    m_groups.clear();
    m_dataRows = 0;
    const DataSet *ds = dataSet();
    const int n = ds ? ds->recordCount() : 0;

    QList<int> rows;
    rows.reserve(n);
    if (m_filters.isEmpty()) {
        for (int r = 0; r < n; ++r)
            rows.append(r);
    } else {
        // A row passes only if, for every filtered column, its cell text is in that column's
        // chosen set; checking stops at the first column that fails.
        for (int r = 0; r < n; ++r) {
            bool pass = true;
            for (auto it = m_filters.cbegin(); pass && it != m_filters.cend(); ++it)
                pass = it.value().contains(cellText(r, it.key()));
            if (pass)
                rows.append(r);
        }
    }
    if (m_sortColumn >= 0 && m_sortColumn < m_columns.size()) {
        sortRows(rows, m_sortColumn, m_sortOrder);
    }
    // Counts data rows only; group header and footer rows are added afterwards.
    m_dataRows = int(rows.size());

    // Sized to the whole dataset, so filtered-out rows map to -1.
    m_viewRowOfSource = QList<int>(n, -1);
    if (m_groupColumn >= 0 && m_groupColumn < m_columns.size()) {
        const int g = m_groupColumn;
        // Stable sort by the group column: inside each group, the user's sort order from above is
        // kept.
        sortRows(rows, g, Qt::AscendingOrder);
        QStringList texts;
        texts.reserve(rows.size());
        for (int r : std::as_const(rows))
            texts.append(cellText(r, g));
        int i = 0;
        // A group is a run of rows with the exact same group text; in the view a header comes
        // first, then its rows, then a footer only when summaries exist. Example: groups of 3 and
        // 2 rows with one summary give 2+3+2+2 = 9 view rows.
        while (i < rows.size()) {
            Group group;
            group.text = texts.at(i);
            int j = i;
            while (j < rows.size() && texts.at(j) == group.text)
                ++j;
            const QList<int> members = rows.mid(i, j - i);
            group.rows = int(members.size());
            for (const Summary &s : std::as_const(m_summaries))
                group.summaries.append(summarize(s, members));
            const int gi = int(m_groups.size());
            m_groups.append(group);
            m_rows.append(ViewRow{GroupHeaderRow, gi});
            for (int r : members) {
                m_viewRowOfSource[r] = int(m_rows.size());
                m_rows.append(ViewRow{DataRow, r});
            }
            if (!m_summaries.isEmpty())
                m_rows.append(ViewRow{GroupFooterRow, gi});
            i = j;
        }
    } else {
        m_rows.reserve(rows.size());
        for (int r : std::as_const(rows)) {
            m_viewRowOfSource[r] = int(m_rows.size());
            m_rows.append(ViewRow{DataRow, r});
        }
    }
    // Totals are computed before endResetModel(), so views reading the footer after the reset see
    // the new values.
    computeTotals();
    endResetModel();
    emit summariesChanged();
}

// An explicit Summary::field wins; otherwise the summary uses the bound field of the column it
// stands under, and -1 means none.
int GridModel::summaryField(const Summary &s) const
{
    const DataSet *ds = dataSet();
    if (!ds)
        return -1;
    if (!s.field.isEmpty())
        return ds->columnIndex(s.field);
    const int c = columnIndex(s.column);
    return c < 0 ? -1 : sourceColumn(c);
}

// Count counts every row, nulls included; the other kinds skip nulls. Example: values 5, null, 3
// give Sum 8, Min 3, Max 5, Average 4. With no values, Sum gives 0 while Min, Max and Average give
// a null value, which summaryText() shows as empty.
QVariant GridModel::summarize(const Summary &s, const QList<int> &rows) const
{
    if (s.kind == SummaryKind::Count)
        return int(rows.size());
    const DataSet *ds = dataSet();
    const int sc = summaryField(s);
    if (!ds || sc < 0)
        return {};
    double sum = 0;
    double lo = 0, hi = 0;
    int count = 0;
    for (int r : rows) {
        const QVariant &v = ds->value(r, sc);
        if (v.isNull())
            continue;
        const double d = v.toDouble();
        if (count == 0) {
            lo = hi = d;
        } else {
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        sum += d;
        ++count;
    }
    switch (s.kind) {
    case SummaryKind::Sum:
        return sum;
    case SummaryKind::Min:
        return count ? QVariant(lo) : QVariant();
    case SummaryKind::Max:
        return count ? QVariant(hi) : QVariant();
    case SummaryKind::Average:
        return count ? QVariant(sum / count) : QVariant();
    case SummaryKind::Count:
        break;
    }
    return {};
}

// Totals cover the data rows as shown, after filtering; their order does not matter.
void GridModel::computeTotals()
{
    m_totals.clear();
    QList<int> rows;
    rows.reserve(m_dataRows);
    for (const ViewRow &v : std::as_const(m_rows)) {
        if (v.kind == DataRow)
            rows.append(v.index);
    }
    for (const Summary &s : std::as_const(m_summaries))
        m_totals.append(summarize(s, rows));
}

// Formatting precedence: Count as a plain integer, then the summary's own pattern, then the
// field's display format; integer fields print whole values without decimals (1200.0 gives
// "1200"); anything else uses the dataset's formatting of the number.
QString GridModel::summaryText(int summary, const QVariant &value) const
{
    if (summary < 0 || summary >= m_summaries.size() || value.isNull())
        return {};
    const Summary &s = m_summaries.at(summary);
    if (s.kind == SummaryKind::Count)
        return QString::number(value.toInt());
    if (!s.format.isEmpty())
        return formatNumber(value.toDouble(), s.format);
    const DataSet *ds = dataSet();
    const int sc = summaryField(s);
    if (!ds || sc < 0)
        return QString::number(value.toDouble());
    const DataSet::Column &col = ds->column(sc);
    if (!col.displayFormat.isEmpty())
        return formatNumber(value.toDouble(), col.displayFormat);
    if (col.type == wire::ColumnType::Int32 || col.type == wire::ColumnType::Int64) {
        if (value.toDouble() == std::floor(value.toDouble()))
            return QString::number(qlonglong(value.toDouble()));
    }
    return ds->formatValue(sc, value.toDouble());
}

// Joins every summary standing under this column with two spaces. A negative group means the grand
// total; out-of-range indexes give null values, which produce no text and are skipped.
QString GridModel::footerText(int column, int group) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const QString id = m_columns.at(column).id();
    QStringList parts;
    for (int i = 0; i < m_summaries.size(); ++i) {
        if (m_summaries.at(i).column.compare(id, Qt::CaseInsensitive) != 0)
            continue;
        const QVariant v = group < 0 ? m_totals.value(i) : m_groups.value(group).summaries.value(i);
        const QString t = summaryText(i, v);
        if (!t.isEmpty())
            parts.append(t);
    }
    return parts.join(u"  "_s);
}

// Totals are recomputed from the current view rows, and each group's summaries from the data rows
// between its header and the next one. The flush lambda stores the members gathered since the last
// header and runs once more at the end for the final group.
void GridModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Edited rows stay where they are until the next rebuild; only the shown values and the
    // summaries follow.
    const QList<QVariant> before = m_totals;
    computeTotals();
    if (!m_groups.isEmpty()) {
        // Recompute group summaries from the view rows.
        int g = -1;
        QList<int> members;
        auto flush = [&] {
            if (g < 0)
                return;
            m_groups[g].summaries.clear();
            for (const Summary &s : std::as_const(m_summaries))
                m_groups[g].summaries.append(summarize(s, members));
        };
        for (const ViewRow &v : std::as_const(m_rows)) {
            if (v.kind == GroupHeaderRow) {
                flush();
                g = v.index;
                members.clear();
            } else if (v.kind == DataRow) {
                members.append(v.index);
            }
        }
        flush();
    }
    // The changed range is in dataset rows; each one that is shown is mapped to its view row, and
    // hidden rows are skipped.
    const int first = topLeft.row();
    const int last = bottomRight.row();
    const int cols = columnCount();
    if (cols > 0) {
        for (int r = first; r <= last; ++r) {
            const int vr = viewRowOf(r);
            if (vr >= 0)
                emit dataChanged(index(vr, 0), index(vr, cols - 1));
        }
        // With grouping, every row is refreshed for display so that group footers pick up their
        // new summaries.
        if (!m_groups.isEmpty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, cols - 1), {Qt::DisplayRole});
    }
    // Groups may have new values even when the grand totals are unchanged, so any grouped view
    // always signals.
    if (before != m_totals || !m_groups.isEmpty())
        emit summariesChanged();
}

// Gives "caption: value (row count)", e.g. "City: Ankara (12)"; empty when not grouped or the
// group index is out of range.
QString GridModel::groupHeaderText(int group) const
{
    if (group < 0 || group >= m_groups.size() || m_groupColumn < 0)
        return {};
    const Group &g = m_groups.at(group);
    QString text = m_columns.at(m_groupColumn).headerText();
    text += u": "_s;
    text += g.text;
    text += u" ("_s;
    text += QString::number(g.rows);
    text += u")"_s;
    return text;
}

int GridModel::viewRowOf(int sourceRow) const
{
    // value() with a default makes out-of-range dataset rows map to -1 as well.
    return m_viewRowOfSource.value(sourceRow, -1);
}

int GridModel::sourceRowAt(int viewRow) const
{
    if (viewRow < 0 || viewRow >= m_rows.size())
        return -1;
    const ViewRow &v = m_rows.at(viewRow);
    // -1 for group header and footer rows and for out-of-range view rows.
    return v.kind == DataRow ? v.index : -1;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ViewRow &v = m_rows.at(index.row());
    const int col = index.column();
    switch (role) {
    // The custom roles are answered for every row kind. RowKindRole gives the kind, SourceRowRole
    // gives -1 on group rows, and GroupRole gives -1 on data rows.
    case RowKindRole:
        return int(v.kind);
    case SourceRowRole:
        return v.kind == DataRow ? v.index : -1;
    case GroupRole:
        return v.kind == DataRow ? -1 : v.index;
    case Qt::BackgroundRole:
        // Stripes follow the view row number, so group rows count in the even/odd alternation.
        return QBrush((index.row() % 2) == 0 ? m_even : m_odd);
    default:
        break;
    }
    // Group header rows show only their text; group footer rows show the column's group summaries,
    // right-aligned.
    if (v.kind == GroupHeaderRow) {
        if (role == Qt::DisplayRole) {
            return groupHeaderText(v.index);
        }
        return {};
    }
    if (v.kind == GroupFooterRow) {
        if (role == Qt::DisplayRole)
            return footerText(col, v.index);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return cellText(v.index, col);
    case Qt::EditRole:
    case RawValueRole:
        return rawValue(v.index, col);
    case Qt::TextAlignmentRole: {
        const ColumnDef &c = m_columns.at(col);
        // The column's own alignment wins; otherwise integer and double fields are right-aligned
        // and everything else left-aligned.
        if (c.alignment)
            return int(c.alignment);
        const DataSet *ds = dataSet();
        const int sc = sourceColumn(col);
        if (ds && sc >= 0) {
            switch (ds->column(sc).type) {
            case wire::ColumnType::Int32:
            case wire::ColumnType::Int64:
            case wire::ColumnType::Double:
                return int(Qt::AlignRight | Qt::AlignVCenter);
            default:
                break;
            }
        }
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns.at(section).headerText();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    // Empty text in the vertical header.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group header and footer rows are enabled but cannot be selected.
    if (m_rows.at(index.row()).kind != DataRow)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace korvan::client
