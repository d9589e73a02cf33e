#pragma once
// The grid's own view of a DataSetModel: one column per ColumnDef, the rows that pass the
// filters in sort order, with group header and footer rows when grouped. Summaries are kept here
// so that the footer and tests read the same numbers.

#include "remote/datasetmodel.h"
#include "widgets/grid.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QHash>
#include <QPointer>
#include <QSet>

namespace korvan::client {

class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        RawValueRole = Qt::UserRole,
        RowKindRole,
        SourceRowRole,
        GroupRole,
    };
    enum RowKind { DataRow, GroupHeaderRow, GroupFooterRow };

    struct ViewRow
    {
        RowKind kind = DataRow;
        int index = -1; // dataset row, or group number
    };
    struct Group
    {
        QString text;
        int rows = 0;
        QList<QVariant> summaries;
    };

    explicit GridModel(QObject *parent = nullptr);

    void setSource(DataSetModel *source);
    DataSetModel *source() const { return m_source; }
    const DataSet *dataSet() const;

    void setColumns(const QList<ColumnDef> &columns);
    const QList<ColumnDef> &columns() const { return m_columns; }
    ColumnDef &columnDef(int column) { return m_columns[column]; }
    int columnIndex(QStringView id) const;
    int sourceColumn(int column) const { return m_sourceColumns.value(column, -1); }

    void setEvenOddColours(const QColor &even, const QColor &odd);

    // Filtering, sorting and grouping; each rebuilds the rows (a model reset).
    void setFilter(int column, const QSet<QString> &values); // empty set: no filter
    QSet<QString> filter(int column) const { return m_filters.value(column); }
    bool isFiltered() const { return !m_filters.isEmpty(); }
    void clearFilters();
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void clearSort();
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setGroupColumn(int column);
    int groupColumn() const { return m_groupColumn; }

    void setSummaries(const QList<Summary> &summaries);
    const QList<Summary> &summaries() const { return m_summaries; }
    QVariant summaryValue(int summary) const { return m_totals.value(summary); }
    QString summaryText(int summary, const QVariant &value) const;
    // Text of all summaries standing under a column, for the footer or a group footer.
    QString footerText(int column, int group = -1) const;

    const QList<ViewRow> &viewRows() const { return m_rows; }
    const QList<Group> &groups() const { return m_groups; }
    QString groupHeaderText(int group) const;
    int dataRowCount() const { return m_dataRows; }
    int viewRowOf(int sourceRow) const;
    int sourceRowAt(int viewRow) const;

    // Text of a cell as shown, searched, filtered and exported.
    QString cellText(int sourceRow, int column) const;
    QVariant rawValue(int sourceRow, int column) const;
    bool isChecked(int sourceRow, int column) const;
    int imageIndex(int sourceRow, int column) const;
    QStringList distinctValues(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void summariesChanged();

private:
    void rebuild();
    void mapColumns();
    void computeTotals();
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void sortRows(QList<int> &rows, int column, Qt::SortOrder order) const;
    QVariant summarize(const Summary &s, const QList<int> &rows) const;
    int summaryField(const Summary &s) const;

    QPointer<DataSetModel> m_source;
    QList<ColumnDef> m_columns;
    QList<int> m_sourceColumns;
    QHash<int, QSet<QString>> m_filters;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_groupColumn = -1;
    QList<Summary> m_summaries;
    QList<QVariant> m_totals;
    QList<ViewRow> m_rows;
    QList<Group> m_groups;
    QList<int> m_viewRowOfSource;
    int m_dataRows = 0;
    QColor m_even = QColor(239, 239, 239);
    QColor m_odd = Qt::white;
    QCollator m_collator;
};

} // namespace korvan::client
