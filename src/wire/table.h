#pragma once
// A tabular result (reader or data packet): named, typed columns and rows of
// raw values. On the wire: {"columns": [{"name", "type"}], "rows": [[...]]},
// dates as ISO 8601 strings and blobs as base64.

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <string>

namespace korvan::wire {

enum class ColumnType { Int32, Int64, Double, Bool, String, Date, DateTime, Blob };

QString columnTypeName(ColumnType t);
std::optional<ColumnType> columnTypeFromName(const QString &name);

struct Column
{
    QString name;
    ColumnType type = ColumnType::String;
    int size = 0; // string width where known; 0 = unknown

    bool operator==(const Column &) const = default;
};

// Row values are held as: int (Int32), qlonglong (Int64), double, bool,
// QString, QDate, QDateTime, QByteArray; a null QVariant is a null value.
using Row = QVariantList;
// The QMetaType id a column's values are held as, by the list above.
int rawTypeId(ColumnType t);

struct Table
{
    QList<Column> columns;
    QList<Row> rows;

    int columnIndex(const QString &name) const; // case-insensitive; -1 when absent
    int rowCount() const { return int(rows.size()); }
    QVariant value(int row, const QString &column) const;

    QJsonObject toJson() const;
    // The same object as compact JSON text, written straight from the rows: a large result
    // costs a fraction of building the QJsonObject and serialising it.
    QByteArray toJsonText() const;
    static std::optional<Table> fromJson(const QJsonObject &obj, QString *error = nullptr);
    // Reads a table straight from its JSON text as the writer produces it, without a
    // QJsonValue per cell: a list of many thousand rows reads in a fraction of the time.
    // *used gets the length of the object read. Anything it does not expect gives nullopt
    // (the caller then reads the text the general way, which also reports what is wrong).
    static std::optional<Table> fromJsonText(QByteArrayView text, qsizetype *used);

    // Converts a value to the column's raw type (numbers from strings and so on).
    static QVariant coerce(const QVariant &v, ColumnType t);
};

// Writes a table as the same compact JSON text, row by row, for results too large to build
// as a Table first. Values are written as given; each add() fills the next column.
class TableTextWriter
{
public:
    explicit TableTextWriter(QList<Column> columns, qsizetype rowsHint = 0);

    void beginRow();
    void add(int v);
    void add(qint64 v);
    void add(double v); // not finite: null
    void add(const QString &v);
    void add(const QVariant &v);       // converted by its column's type, as Table::toJson does
    void addUtf8(QByteArrayView text); // a string given as UTF-8 (invalid bytes replaced)
    void addNull();
    QByteArray finish();

private:
    void nextCell();
    void endRow();

    QList<Column> m_columns;
    std::string m_out;
    int m_rows = 0;
    int m_cell = 0;
};

} // namespace korvan::wire
