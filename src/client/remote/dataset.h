#pragma once
// A client dataset: named, typed columns and rows of raw values held in memory, with a cursor
// and an edit buffer. Filled whole from a wire::Table; one thread at a time (a worker may fill it
// only while no model is attached, see DataSetModel::detach()).

#include "table.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace korvan::client {

// The money display format of floating-point columns.
inline constexpr QStringView kMoneyFormat = u"#,###,##0.00";

// The locale every dataset value is shown in (Turkish: "1.234,50", "31.12.2024").
const QLocale &displayLocale();

// Formats a number with a pattern of the form "#,##0.00" / "0.###" / "0": grouping when the
// pattern holds ",", as many decimals as the pattern has after "." (trailing "#" decimals are
// dropped when zero). Separators come from displayLocale().
QString formatNumber(double value, QStringView pattern);
// formatNumber(value, kMoneyFormat): 1234.5 -> "1.234,50", -0.004 -> "0,00".
QString formatMoney(double value);

// Receives change notices from a DataSet (DataSetModel is one). Called on the thread that changes
// the dataset.
class DataSetObserver
{
public:
    virtual ~DataSetObserver() = default;
    virtual void dataSetAboutToReset() = 0;
    virtual void dataSetReset() = 0;
    virtual void rowsAboutToBeInserted(int first, int last) = 0;
    virtual void rowsInserted() = 0;
    virtual void rowsAboutToBeRemoved(int first, int last) = 0;
    virtual void rowsRemoved() = 0;
    virtual void rowChanged(int row) = 0;
    virtual void displayFormatChanged() = 0;
    // The dataset is being destroyed; drop every pointer to it.
    virtual void dataSetDestroyed() = 0;
};

class DataSet
{
public:
    enum class State { Inactive, Browse, Edit, Insert };

    struct Column
    {
        QString name;
        wire::ColumnType type = wire::ColumnType::String;
        int size = 0;
        QString displayFormat; // number pattern, e.g. kMoneyFormat; empty = general format
    };

    DataSet() = default;
    // Copies columns, rows and cursor; never the observers.
    DataSet(const DataSet &other);
    DataSet &operator=(const DataSet &other);
    ~DataSet();

    // Replaces structure and data with the table's (a data packet or a reader copy). The dataset
    // is open afterwards, on its first row. Values are coerced to the column types.
    void loadFromTable(const wire::Table &table);
    void loadFromTable(wire::Table &&table); // takes the rows over instead of copying them
    wire::Table toTable() const;
    // Defines an empty, open dataset with these columns.
    void createDataSet(const QList<wire::Column> &columns);
    // Drops columns and rows; isOpen() is false afterwards.
    void close();
    // Removes every row, keeps the columns; the dataset stays open.
    void emptyDataSet();

    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // Columns
    int columnCount() const { return int(m_columns.size()); }
    const Column &column(int index) const { return m_columns.at(index); }
    const QList<Column> &columns() const { return m_columns; }
    int columnIndex(QStringView name) const; // case-insensitive; -1 when absent
    bool hasColumn(QStringView name) const { return columnIndex(name) >= 0; }
    void setDisplayFormat(QStringView column, const QString &format);
    void setDisplayFormat(int column, const QString &format);

    // Cursor. recNo() is the 0-based index of the current row (-1 when there is none).
    // A loop reads: for (ds.first(); !ds.eof(); ds.next()) { ... }
    void first();
    void last();
    void next();  // past the last row eof() becomes true and the cursor stays on the last row
    void prior(); // before the first row bof() becomes true
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recNo() const { return m_cur; }
    bool moveTo(int row); // false (cursor unchanged) when row is out of range
    // Moves to the first row whose column equals value (compared in the column's type; strings
    // exactly, or ignoring case). False, cursor unchanged, when there is none.
    bool locate(QStringView column, const QVariant &value, bool caseInsensitive = false);
    int find(QStringView column, const QVariant &value, bool caseInsensitive = false) const;

    // Current row's fields (the edit buffer while editing). A missing column or no current row
    // gives a null QVariant.
    QVariant field(QStringView column) const;
    bool isNull(QStringView column) const { return field(column).isNull(); }
    int asInt(QStringView column) const { return field(column).toInt(); }
    qlonglong asLongLong(QStringView column) const { return field(column).toLongLong(); }
    double asDouble(QStringView column) const { return field(column).toDouble(); }
    bool asBool(QStringView column) const;
    QString asString(QStringView column) const;
    QDate asDate(QStringView column) const;
    QDateTime asDateTime(QStringView column) const;
    // The current row's value as shown (display format, Turkish locale).
    QString displayText(QStringView column) const;

    // Any row, by index.
    const QVariant &value(int row, int column) const;
    QVariant value(int row, QStringView column) const;
    QString displayText(int row, int column) const;
    QString displayText(int row, QStringView column) const;
    // Formats a raw value as the column shows it.
    QString formatValue(int column, const QVariant &value) const;

    // Editing: edit() starts changing the current row, append() starts a new row at the end;
    // setField() writes to the buffer (and starts edit() when browsing); post() stores it,
    // cancel() drops it. post() after append() leaves the cursor on the new row.
    bool edit();
    void append();
    bool setField(QStringView column, const QVariant &value);
    bool post();
    void cancel();
    // Removes the current row; the cursor moves to the next row (or the new last one).
    bool deleteRecord();
    // Writes one value directly (no buffer), as a grid edit does.
    bool setValue(int row, int column, const QVariant &value);

    void addObserver(DataSetObserver *observer);
    void removeObserver(DataSetObserver *observer);

private:
    void resetCursor();
    template <typename F> void notify(F &&f) const;

    QList<Column> m_columns;
    QList<wire::Row> m_rows;
    State m_state = State::Inactive;
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    wire::Row m_buffer;
    QList<DataSetObserver *> m_observers;
};

// Gives every floating-point column the money display format.
void FloatFormatla(DataSet &dataSet);
// True when the dataset is open and holds at least one row.
bool KayitVarmi(const DataSet &dataSet);
// True when some row has SEC = 1; the cursor is left on the first such row. False (cursor at the
// end) otherwise, also for a closed or empty dataset or one without a SEC column.
bool SecimVarmi(DataSet &dataSet);

} // namespace korvan::client
