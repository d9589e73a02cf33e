/*
 * Implements DataSet, an in-memory table with a row cursor and a single-record edit buffer, plus
 * the number formatting used to show its values. Loading replaces columns and rows, coerces values
 * to their column types and resets the cursor. Navigation first posts any pending edit. edit(),
 * append(), setField() and post() move the set between Browse, Edit and Insert. Structural changes
 * are bracketed by observer calls, so attached views can keep their own state in step. Helpers at
 * the end apply the money format and test for records or selected rows.
 */
#include "remote/dataset.h"

#include "money.h"

#include <QThreadPool>

#include <cmath>

using namespace Qt::StringLiterals;

namespace korvan::client {

const QLocale &displayLocale()
{
    static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return locale;
}

// Digits after '.' count as required ('0') or optional ('#'), and a ',' before it turns on
// grouping. e.g. 1234.5 with "#,##0.00" gives "1.234,50". With "0.##" the same value gives
// "1234,5", and 2.0 gives "2".
QString formatNumber(double value, QStringView pattern)
{
    const QLocale &loc = displayLocale();
    const qsizetype dot = pattern.indexOf(u'.');
    const QStringView intPart = dot < 0 ? pattern : pattern.left(dot);
    const QStringView decPart = dot < 0 ? QStringView() : pattern.mid(dot + 1);
    const bool grouping = intPart.contains(u',');
    int required = 0; // "0" decimals
    int optional = 0; // "#" decimals
    for (QChar c : decPart) {
        if (c == u'0')
            ++required;
        else if (c == u'#')
            ++optional;
    }
    const int decimals = required + optional;
    // NaN and infinities skip rounding and the pattern and print as the locale renders them.
    if (!std::isfinite(value))
        return loc.toString(value);

    // The money rule at the shown precision (half away from zero, as the reader sees the
    // digits), and never "-0,00".
    const double rounded = wire::money::roundTo(value, decimals);

    // The magnitude is formatted and the sign is added back below only when rounded < 0, which is
    // false for -0.0.
    QString text = loc.toString(std::fabs(rounded), 'f', decimals);
    if (!grouping)
        text.remove(loc.groupSeparator());
    if (optional > 0) {
        const QString dec = loc.decimalPoint();
        const qsizetype at = text.lastIndexOf(dec);
        if (at >= 0) {
            qsizetype end = text.size();
            int dropped = 0;
            // Only trailing zeros are dropped, and at most the optional count: with "0.0#", 1.50
            // gives "1,5" but 1.00 keeps "1,0".
            while (dropped < optional && text.at(end - 1) == u'0') {
                --end;
                ++dropped;
            }
            text.truncate(end);
            // When every decimal was optional and zero, the bare separator goes as well.
            if (text.endsWith(dec))
                text.chop(dec.size());
        }
    }
    if (rounded < 0)
        text.prepend(loc.negativeSign());
    return text;
}

QString formatMoney(double value)
{
    return formatNumber(value, kMoneyFormat);
}

// Copies data, state and cursor but not observers, so a copy starts with none attached.
DataSet::DataSet(const DataSet &other)
    : m_columns(other.m_columns), m_rows(other.m_rows), m_state(other.m_state), m_cur(other.m_cur),
      m_eof(other.m_eof), m_bof(other.m_bof), m_buffer(other.m_buffer)
{
}

DataSet &DataSet::operator=(const DataSet &other)
{
    if (this == &other)
        return *this;
    // This set's observers stay attached and are told of the reset; the source's observers are not
    // copied.
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); });
    m_columns = other.m_columns;
    m_rows = other.m_rows;
    m_state = other.m_state;
    m_cur = other.m_cur;
    m_eof = other.m_eof;
    m_bof = other.m_bof;
    m_buffer = other.m_buffer;
    notify([](DataSetObserver *o) { o->dataSetReset(); });
    return *this;
}

DataSet::~DataSet()
{
    // The list is emptied before notifying, so an observer calling removeObserver from
    // dataSetDestroyed does not alter the list being walked.
    const QList<DataSetObserver *> observers = m_observers;
    m_observers.clear();
    for (DataSetObserver *o : observers)
        o->dataSetDestroyed();
}

template <typename F> void DataSet::notify(F &&f) const
{
    for (DataSetObserver *o : m_observers)
        f(o);
}

void DataSet::addObserver(DataSetObserver *observer)
{
    // Duplicates are ignored, so each observer is called once per event.
    if (!m_observers.contains(observer))
        m_observers.append(observer);
}

void DataSet::removeObserver(DataSetObserver *observer)
{
    m_observers.removeAll(observer);
}

void DataSet::resetCursor()
{
    // With no rows the cursor is -1 and eof is true; bof is always set.
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    m_bof = true;
}

namespace {

// Freeing a long list's values costs the screen tens of milliseconds while the next list
// waits to be shown: a long list is let go on a worker thread (Qt's shared values count
// their references atomically, so a copy still held elsewhere stays sound).
void releaseRows(QList<wire::Row> &&rows)
{
    // Lists under 2000 rows are freed here; longer ones are moved into a task on the global thread
    // pool and dropped there.
    constexpr qsizetype kLongList = 2000;
    if (rows.size() < kLongList) {
        rows.clear();
        return;
    }
    QThreadPool::globalInstance()->start([old = std::move(rows)]() mutable { old = {}; });
}

} // namespace

void DataSet::loadFromTable(const wire::Table &table)
{
    // Copies the table and hands the copy to the moving overload.
    loadFromTable(wire::Table(table));
}

void DataSet::loadFromTable(wire::Table &&table)
{
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); });
    m_columns.clear();
    m_columns.reserve(table.columns.size());
    for (const wire::Column &c : table.columns)
        m_columns.append(Column{c.name, c.type, c.size, {}});
    const int n = int(m_columns.size());
    QList<int> rawTypes;
    // The metatype id each column's values should already carry, so each cell needs only an
    // integer comparison below.
    for (const Column &c : std::as_const(m_columns))
        rawTypes.append(wire::rawTypeId(c.type));
    releaseRows(std::move(m_rows));
    m_rows = std::move(table.rows);
    for (wire::Row &row : m_rows) {
        // Short rows are padded with invalid values and long ones cut, so every row has exactly
        // one value per column.
        if (row.size() != n)
            row.resize(n);
        for (int i = 0; i < n; ++i) {
            QVariant &v = row[i];
            // Only valid values of another type are coerced; invalid ones, the padding included,
            // stay invalid.
            if (v.isValid() && v.metaType().id() != rawTypes.at(i))
                v = wire::Table::coerce(v, m_columns.at(i).type);
        }
    }
    // A pending edit or insert is dropped, not posted.
    m_buffer.clear();
    m_state = State::Browse;
    resetCursor();
    notify([](DataSetObserver *o) { o->dataSetReset(); });
}

wire::Table DataSet::toTable() const
{
    wire::Table t;
    // Display formats are not carried over: a column keeps only its name, type and size.
    for (const Column &c : m_columns)
        t.columns.append(wire::Column{c.name, c.type, c.size});
    t.rows = m_rows;
    return t;
}

void DataSet::createDataSet(const QList<wire::Column> &columns)
{
    wire::Table t;
    t.columns = columns;
    // An empty table with these columns leaves the set in Browse with no rows.
    loadFromTable(t);
}

void DataSet::close()
{
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); });
    m_columns.clear();
    m_rows.clear();
    m_buffer.clear();
    m_state = State::Inactive;
    resetCursor();
    notify([](DataSetObserver *o) { o->dataSetReset(); });
}

void DataSet::emptyDataSet()
{
    // A closed set is left as it is; columns and display formats stay, only the rows go.
    if (!isOpen())
        return;
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); });
    m_rows.clear();
    m_buffer.clear();
    m_state = State::Browse;
    resetCursor();
    notify([](DataSetObserver *o) { o->dataSetReset(); });
}

int DataSet::columnIndex(QStringView name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // Case-insensitive and first match wins, so duplicate names resolve to the earliest
        // column.
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DataSet::setDisplayFormat(QStringView column, const QString &format)
{
    setDisplayFormat(columnIndex(column), format);
}

void DataSet::setDisplayFormat(int column, const QString &format)
{
    // An out-of-range index, including -1 from an unknown name, or an unchanged format does
    // nothing and notifies no one.
    if (column < 0 || column >= m_columns.size() || m_columns[column].displayFormat == format)
        return;
    m_columns[column].displayFormat = format;
    notify([](DataSetObserver *o) { o->displayFormatChanged(); });
}

void DataSet::first()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    resetCursor();
}

void DataSet::last()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // On an empty set the cursor becomes -1 and both flags are true; eof is set even with rows, so
    // a forward loop started here stops at once.
    m_cur = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

void DataSet::next()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // At the last row the cursor stays put and only eof turns on; prior() below does the same with
    // bof at row 0.
    if (m_cur + 1 < m_rows.size()) {
        ++m_cur;
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (m_cur > 0) {
        --m_cur;
        m_eof = false;
        m_bof = false;
    } else {
        m_bof = true;
    }
}

bool DataSet::moveTo(int row)
{
    // An out-of-range row leaves the cursor and any pending edit untouched.
    if (row < 0 || row >= m_rows.size())
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_cur = row;
    m_eof = false;
    m_bof = false;
    return true;
}

static bool sameValue(const QVariant &stored, const QVariant &wanted, wire::ColumnType type,
                      bool caseInsensitive)
{
    // Null matches only null, whatever the column type.
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() && wanted.isNull();
    const QVariant w = wire::Table::coerce(wanted, type);
    switch (type) {
    case wire::ColumnType::String:
        return stored.toString().compare(w.toString(), caseInsensitive ? Qt::CaseInsensitive
                                                                       : Qt::CaseSensitive) == 0;
    case wire::ColumnType::Double:
        return stored.toDouble() == w.toDouble();
    case wire::ColumnType::Int32:
    // Integer columns compare the wanted value as given, as a double, not its coerced form.
    case wire::ColumnType::Int64:
        // A wanted 2.5 must not match 2.
        return wanted.toDouble() == stored.toDouble();
    default:
        return stored == w;
    }
}

int DataSet::find(QStringView column, const QVariant &value, bool caseInsensitive) const
{
    const int c = columnIndex(column);
    if (c < 0)
        return -1;
    const wire::ColumnType type = m_columns.at(c).type;
    // A linear scan from row 0; the cursor does not move.
    for (int r = 0; r < m_rows.size(); ++r) {
        if (sameValue(m_rows.at(r).at(c), value, type, caseInsensitive))
            return r;
    }
    return -1;
}

bool DataSet::locate(QStringView column, const QVariant &value, bool caseInsensitive)
{
    const int r = find(column, value, caseInsensitive);
    // moveTo can still fail, but only for an index find() could not return.
    return r >= 0 && moveTo(r);
}

QVariant DataSet::field(QStringView column) const
{
    const int c = columnIndex(column);
    if (c < 0)
        return {};
    // While editing or inserting, reads come from the buffer, so an unposted setField shows here.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(c);
    if (m_cur < 0 || m_cur >= m_rows.size())
        return {};
    return m_rows.at(m_cur).at(c);
}

bool DataSet::asBool(QStringView column) const
{
    const QVariant v = field(column);
    // A string is true only as "true" in any case or exactly "1"; e.g. "yes" and "2" read false.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().compare(u"true"_s, Qt::CaseInsensitive) == 0 || v.toString() == u"1";
    return v.toBool();
}

QString DataSet::asString(QStringView column) const
{
    const QVariant v = field(column);
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(u"dd.MM.yyyy");
    case QMetaType::QDateTime:
        return v.toDateTime().toString(u"dd.MM.yyyy HH:mm:ss");
    default:
        return v.toString();
    }
}

QDate DataSet::asDate(QStringView column) const
{
    // Coerced through the Date column rules, so a string or date-time value is converted the same
    // way as on load.
    return wire::Table::coerce(field(column), wire::ColumnType::Date).toDate();
}

QDateTime DataSet::asDateTime(QStringView column) const
{
    return wire::Table::coerce(field(column), wire::ColumnType::DateTime).toDateTime();
}

QString DataSet::displayText(QStringView column) const
{
    const int c = columnIndex(column);
    // Goes through field(), so it shows the unposted buffer value while editing.
    return c < 0 ? QString() : formatValue(c, field(column));
}

const QVariant &DataSet::value(int row, int column) const
{
    // A static invalid value is returned for out-of-range cells, so the returned reference always
    // refers to a live object.
    static const QVariant null;
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return null;
    return m_rows.at(row).at(column);
}

QVariant DataSet::value(int row, QStringView column) const
{
    return value(row, columnIndex(column));
}

QString DataSet::displayText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    return formatValue(column, value(row, column));
}

QString DataSet::displayText(int row, QStringView column) const
{
    return displayText(row, columnIndex(column));
}

QString DataSet::formatValue(int column, const QVariant &v) const
{
    // A null value shows as empty text in every column type.
    if (v.isNull() || column < 0 || column >= m_columns.size())
        return {};
    const Column &c = m_columns.at(column);
    switch (c.type) {
    case wire::ColumnType::Double:
        if (!c.displayFormat.isEmpty())
            return formatNumber(v.toDouble(), c.displayFormat);
        {
            QLocale loc = displayLocale();
            loc.setNumberOptions(QLocale::OmitGroupSeparator);
            // Without a format a double shows up to 15 significant digits and no grouping, e.g.
            // 1234.5 shows as "1234,5".
            return loc.toString(v.toDouble(), 'g', 15);
        }
    case wire::ColumnType::Int32:
    case wire::ColumnType::Int64:
        if (!c.displayFormat.isEmpty())
            return formatNumber(v.toDouble(), c.displayFormat);
        // Without a format an integer shows as plain digits with no grouping.
        return QString::number(v.toLongLong());
    case wire::ColumnType::Bool:
        return v.toBool() ? u"True"_s : u"False"_s;
    case wire::ColumnType::Date:
        return v.toDate().toString(u"dd.MM.yyyy");
    case wire::ColumnType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time exactly at midnight shows as a date alone.
        if (dt.time() == QTime(0, 0))
            return dt.toString(u"dd.MM.yyyy");
        return dt.toString(u"dd.MM.yyyy HH:mm:ss");
    }
    case wire::ColumnType::Blob:
        return u"(BLOB)"_s;
    case wire::ColumnType::String:
        return v.toString();
    }
    // Reached only for a type value outside the listed cases.
    return v.toString();
}

bool DataSet::edit()
{
    // Already editing or inserting counts as success; otherwise it needs Browse and a current row,
    // whose values are copied into the buffer.
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (m_state != State::Browse || m_cur < 0 || m_cur >= m_rows.size())
        return false;
    m_buffer = m_rows.at(m_cur);
    m_state = State::Edit;
    return true;
}

void DataSet::append()
{
    if (!isOpen())
        return;
    // A pending edit is posted before the new record starts.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The new buffer holds one invalid value per column until fields are set.
    m_buffer = wire::Row(m_columns.size());
    m_state = State::Insert;
}

bool DataSet::setField(QStringView column, const QVariant &value)
{
    const int c = columnIndex(column);
    if (c < 0)
        return false;
    // Setting a field in Browse starts an edit of the current row on its own.
    if (m_state == State::Browse && !edit())
        return false;
    if (m_state != State::Edit && m_state != State::Insert)
        return false;
    // The value is stored coerced to the column type, as loaded values are.
    m_buffer[c] = wire::Table::coerce(value, m_columns.at(c).type);
    return true;
}

bool DataSet::post()
{
    if (m_state == State::Edit) {
        // The state returns to Browse before the row check, so if the cursor no longer points at a
        // row the buffer is kept and false is returned.
        m_state = State::Browse;
        if (m_cur < 0 || m_cur >= m_rows.size())
            return false;
        m_rows[m_cur] = std::move(m_buffer);
        m_buffer.clear();
        const int row = m_cur;
        notify([row](DataSetObserver *o) { o->rowChanged(row); });
        return true;
    }
    if (m_state == State::Insert) {
        m_state = State::Browse;
        // An insert always appends at the end, whatever the cursor, and the cursor moves to the
        // new row.
        const int row = int(m_rows.size());
        notify([row](DataSetObserver *o) { o->rowsAboutToBeInserted(row, row); });
        m_rows.append(std::move(m_buffer));
        m_buffer.clear();
        m_cur = row;
        m_eof = false;
        m_bof = false;
        notify([](DataSetObserver *o) { o->rowsInserted(); });
        return true;
    }
    return false;
}

void DataSet::cancel()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        m_buffer.clear();
    }
}

bool DataSet::deleteRecord()
{
    // A pending edit or insert is discarded, not posted, before the delete.
    cancel();
    if (m_state != State::Browse || m_cur < 0 || m_cur >= m_rows.size())
        return false;
    const int row = m_cur;
    notify([row](DataSetObserver *o) { o->rowsAboutToBeRemoved(row, row); });
    m_rows.removeAt(row);
    // Deleting the last row moves the cursor to the new last one; deleting the only row leaves it
    // at -1 with both flags set.
    if (m_cur >= m_rows.size())
        m_cur = int(m_rows.size()) - 1;
    m_eof = m_rows.isEmpty();
    m_bof = m_rows.isEmpty();
    notify([](DataSetObserver *o) { o->rowsRemoved(); });
    return true;
}

bool DataSet::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return false;
    m_rows[row][column] = wire::Table::coerce(value, m_columns.at(column).type);
    // While editing this row the buffer is updated too, so a later post does not write back the
    // old value; an insert buffer is not touched.
    if ((m_state == State::Edit) && row == m_cur)
        m_buffer[column] = m_rows[row][column];
    notify([row](DataSetObserver *o) { o->rowChanged(row); });
    return true;
}

void FloatFormatla(DataSet &dataSet)
{
    // Every Double column gets the money display format; other columns keep theirs.
    for (int c = 0; c < dataSet.columnCount(); ++c) {
        if (dataSet.column(c).type == wire::ColumnType::Double)
            dataSet.setDisplayFormat(c, kMoneyFormat.toString());
    }
}

bool KayitVarmi(const DataSet &dataSet)
{
    return dataSet.isOpen() && dataSet.recordCount() > 0;
}

bool SecimVarmi(DataSet &dataSet)
{
    if (!KayitVarmi(dataSet))
        return false;
    // A row counts as selected when its SEC value converts to exactly 1.
    const int sec = dataSet.columnIndex(u"SEC");
    if (sec < 0)
        return false;
    // The scan moves the real cursor, posting any pending edit. It stops on the first selected
    // row, or ends on the last row with eof set.
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
        bool ok = false;
        const double v = dataSet.value(dataSet.recNo(), sec).toDouble(&ok);
        if (ok && v == 1)
            return true;
    }
    return false;
}

} // namespace korvan::client
