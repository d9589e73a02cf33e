#include "table.h"

#include <QJsonArray>

#include <charconv>
#include <cmath>
#include <string>

namespace korvan::wire {

using namespace Qt::StringLiterals;

QString columnTypeName(ColumnType t)
{
    switch (t) {
    case ColumnType::Int32:
        return u"int32"_s;
    case ColumnType::Int64:
        return u"int64"_s;
    case ColumnType::Double:
        return u"double"_s;
    case ColumnType::Bool:
        return u"bool"_s;
    case ColumnType::String:
        return u"string"_s;
    case ColumnType::Date:
        return u"date"_s;
    case ColumnType::DateTime:
        return u"datetime"_s;
    case ColumnType::Blob:
        return u"blob"_s;
    }
    return u"string"_s;
}

std::optional<ColumnType> columnTypeFromName(const QString &name)
{
    static const QHash<QString, ColumnType> types = {
        {u"int32"_s, ColumnType::Int32},       {u"int64"_s, ColumnType::Int64},
        {u"double"_s, ColumnType::Double},     {u"bool"_s, ColumnType::Bool},
        {u"string"_s, ColumnType::String},     {u"date"_s, ColumnType::Date},
        {u"datetime"_s, ColumnType::DateTime}, {u"blob"_s, ColumnType::Blob}};
    auto it = types.constFind(name);
    if (it == types.constEnd())
        return std::nullopt;
    return *it;
}

int Table::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Table::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    if (row < 0 || row >= rows.size() || c < 0 || c >= rows[row].size())
        return {};
    return rows[row][c];
}

QVariant Table::coerce(const QVariant &v, ColumnType t)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (t) {
    case ColumnType::Int32:
        return v.toInt();
    case ColumnType::Int64:
        return v.toLongLong();
    case ColumnType::Double:
        return v.toDouble();
    case ColumnType::Bool:
        return v.toBool();
    case ColumnType::String:
        return v.toString();
    case ColumnType::Date:
        if (v.metaType().id() == QMetaType::QDate)
            return v;
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().date();
        return QDate::fromString(v.toString().left(10), Qt::ISODate);
    case ColumnType::DateTime:
        if (v.metaType().id() == QMetaType::QDateTime)
            return v;
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().startOfDay();
        {
            QString s = v.toString();
            s.replace(u' ', u'T');
            QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
            if (!dt.isValid())
                dt = QDateTime::fromString(s, Qt::ISODate);
            return dt;
        }
    case ColumnType::Blob:
        return v.toByteArray();
    }
    return v;
}

static QJsonValue cellToJson(const QVariant &v, ColumnType t)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (t) {
    case ColumnType::Int32:
        return v.toInt();
    case ColumnType::Int64: {
        const qlonglong n = v.toLongLong();
        if (n > (1LL << 53) || n < -(1LL << 53))
            return QString::number(n);
        return double(n);
    }
    case ColumnType::Double: {
        const double d = v.toDouble();
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    case ColumnType::Bool:
        return v.toBool();
    case ColumnType::String:
        return v.toString();
    case ColumnType::Date:
        return Table::coerce(v, t).toDate().toString(Qt::ISODate);
    case ColumnType::DateTime:
        return Table::coerce(v, t).toDateTime().toString(Qt::ISODateWithMs);
    case ColumnType::Blob:
        return QString::fromLatin1(v.toByteArray().toBase64());
    }
    return QJsonValue::Null;
}

static QVariant cellFromJson(const QJsonValue &j, ColumnType t)
{
    if (j.isNull() || j.isUndefined())
        return {};
    switch (t) {
    case ColumnType::Int32:
        return j.toInt();
    case ColumnType::Int64:
        return j.isString() ? j.toString().toLongLong() : qlonglong(j.toDouble());
    case ColumnType::Double:
        return j.toDouble();
    case ColumnType::Bool:
        return j.isBool() ? j.toBool() : j.toDouble() != 0;
    case ColumnType::String:
        return j.isString() ? j.toString() : j.toVariant().toString();
    case ColumnType::Date:
    case ColumnType::DateTime:
        return Table::coerce(j.toString(), t);
    case ColumnType::Blob:
        return QByteArray::fromBase64(j.toString().toLatin1());
    }
    return {};
}

namespace {

// The writer appends to a std::string (cheap single-character appends) and hands over one
// QByteArray at the end.
void appendJsonString(std::string &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case u'"':
                out.append("\\\"");
                break;
            case u'\\':
                out.append("\\\\");
                break;
            case u'\n':
                out.append("\\n");
                break;
            case u'\r':
                out.append("\\r");
                break;
            case u'\t':
                out.append("\\t");
                break;
            case u'\b':
                out.append("\\b");
                break;
            case u'\f':
                out.append("\\f");
                break;
            default:
                if (c < 0x20) {
                    out.append("\\u00");
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 0xF]);
                } else {
                    out.push_back(char(c));
                }
            }
            continue;
        }
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            cp = 0xFFFD; // a lone half of a pair
        }
        if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    out.push_back('"');
}

template <class T> void appendNumber(std::string &out, T v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Beyond 2^53 a number travels as a string, so that no reader loses digits to a double.
void appendInt64(std::string &out, qint64 n)
{
    if (n > (1LL << 53) || n < -(1LL << 53)) {
        out.push_back('"');
        appendNumber(out, n);
        out.push_back('"');
    } else {
        appendNumber(out, n);
    }
}

void appendJsonNumber(std::string &out, double d)
{
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    // Whole numbers as integers, as Qt's own writer does; others in their shortest form.
    if (std::abs(d) < 9007199254740992.0 && d == std::floor(d))
        appendNumber(out, qint64(d));
    else
        appendNumber(out, d);
}

void appendCell(std::string &out, const QVariant &v, ColumnType t)
{
    if (!v.isValid() || v.isNull()) {
        out.append("null");
        return;
    }
    switch (t) {
    case ColumnType::Int32:
        appendNumber(out, v.toInt());
        return;
    case ColumnType::Int64:
        appendInt64(out, v.toLongLong());
        return;
    case ColumnType::Double:
        appendJsonNumber(out, v.toDouble());
        return;
    case ColumnType::Bool:
        out.append(v.toBool() ? "true" : "false");
        return;
    case ColumnType::String:
        if (v.metaType().id() == QMetaType::QString)
            appendJsonString(out, *static_cast<const QString *>(v.constData()));
        else
            appendJsonString(out, v.toString());
        return;
    case ColumnType::Date:
        appendJsonString(out, Table::coerce(v, t).toDate().toString(Qt::ISODate));
        return;
    case ColumnType::DateTime:
        appendJsonString(out, Table::coerce(v, t).toDateTime().toString(Qt::ISODateWithMs));
        return;
    case ColumnType::Blob: {
        const QByteArray b = v.toByteArray().toBase64();
        out.push_back('"');
        out.append(b.constData(), size_t(b.size()));
        out.push_back('"');
        return;
    }
    }
    out.append("null");
}

} // namespace

TableTextWriter::TableTextWriter(QList<Column> columns, qsizetype rowsHint)
    : m_columns(std::move(columns))
{
    m_out.reserve(256 + size_t(rowsHint) * size_t(m_columns.size()) * 16);
    m_out.append("{\"columns\":[");
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column &c = m_columns[i];
        if (i)
            m_out.push_back(',');
        m_out.append("{\"name\":");
        appendJsonString(m_out, c.name);
        if (c.size > 0) {
            m_out.append(",\"size\":");
            appendNumber(m_out, c.size);
        }
        m_out.append(",\"type\":");
        appendJsonString(m_out, columnTypeName(c.type));
        m_out.push_back('}');
    }
    m_out.append("],\"rows\":[");
}

void TableTextWriter::beginRow()
{
    if (m_rows > 0) {
        endRow();
        m_out.push_back(',');
    }
    m_out.push_back('[');
    ++m_rows;
    m_cell = 0;
}

void TableTextWriter::endRow()
{
    // A short row ends in nulls.
    for (; m_cell < m_columns.size(); ++m_cell)
        m_out.append(m_cell ? ",null" : "null");
    m_out.push_back(']');
}

void TableTextWriter::nextCell()
{
    if (m_cell++)
        m_out.push_back(',');
}

void TableTextWriter::add(int v)
{
    nextCell();
    appendNumber(m_out, v);
}

void TableTextWriter::add(qint64 v)
{
    nextCell();
    appendInt64(m_out, v);
}

void TableTextWriter::add(double v)
{
    nextCell();
    appendJsonNumber(m_out, v);
}

void TableTextWriter::add(const QString &v)
{
    nextCell();
    appendJsonString(m_out, v);
}

void TableTextWriter::add(const QVariant &v)
{
    const int i = m_cell;
    nextCell();
    if (i < m_columns.size())
        appendCell(m_out, v, m_columns[i].type);
    else
        m_out.append("null");
}

QByteArray TableTextWriter::finish()
{
    if (m_rows > 0)
        endRow();
    m_out.append("]}");
    QByteArray text(m_out.data(), qsizetype(m_out.size()));
    m_out.clear();
    return text;
}

QByteArray Table::toJsonText() const
{
    TableTextWriter w(columns, rows.size());
    for (const Row &row : rows) {
        w.beginRow();
        for (int i = 0; i < columns.size() && i < row.size(); ++i)
            w.add(row[i]);
    }
    return w.finish();
}

QJsonObject Table::toJson() const
{
    QJsonArray cols;
    for (const Column &c : columns) {
        QJsonObject o{{u"name"_s, c.name}, {u"type"_s, columnTypeName(c.type)}};
        if (c.size > 0)
            o.insert(u"size"_s, c.size);
        cols.append(o);
    }
    QJsonArray rs;
    for (const Row &r : rows) {
        QJsonArray a;
        for (int i = 0; i < columns.size(); ++i)
            a.append(i < r.size() ? cellToJson(r[i], columns[i].type) : QJsonValue::Null);
        rs.append(a);
    }
    return {{u"columns"_s, cols}, {u"rows"_s, rs}};
}

std::optional<Table> Table::fromJson(const QJsonObject &obj, QString *error)
{
    auto fail = [error](const QString &m) {
        if (error)
            *error = m;
        return std::nullopt;
    };
    if (!obj.value(u"columns"_s).isArray() || !obj.value(u"rows"_s).isArray())
        return fail(u"Tablo biçimi bozuk: columns ve rows dizileri bekleniyor"_s);
    Table t;
    for (const QJsonValue &cv : obj.value(u"columns"_s).toArray()) {
        const QJsonObject co = cv.toObject();
        const auto type = columnTypeFromName(co.value(u"type"_s).toString());
        const QString name = co.value(u"name"_s).toString();
        if (!type || name.isEmpty())
            return fail(u"Tablo sütunu bozuk: %1"_s.arg(name));
        t.columns.append({name, *type, co.value(u"size"_s).toInt()});
    }
    const QJsonArray rows = obj.value(u"rows"_s).toArray();
    t.rows.reserve(rows.size());
    for (const QJsonValue &rv : rows) {
        if (!rv.isArray())
            return fail(u"Tablo satırı dizi değil"_s);
        const QJsonArray a = rv.toArray();
        Row r;
        r.reserve(t.columns.size());
        for (int i = 0; i < t.columns.size(); ++i)
            r.append(cellFromJson(a.at(i), t.columns[i].type));
        t.rows.append(std::move(r));
    }
    return t;
}

} // namespace korvan::wire
