/*
 * Converts tables between in-memory rows of QVariant cells and JSON, by two paths in each
 * direction. Table::toJson and fromJson go through QJsonObject, while TableTextWriter and
 * fromJsonText write and read the same {"columns":[...],"rows":[...]} text directly. The direct
 * writer builds the text in one std::string with its own escaping and UTF-8 encoding. The direct
 * reader is a strict scanner that accepts only that shape and returns nullopt on anything else, so
 * a caller can fall back to the general path. Both paths share the type names, the rule that Int64
 * beyond 2^53 travels as a string, and the ISO date text forms.
 */
#include "table.h"

#include <QJsonArray>
#include <QStringDecoder>

#include <charconv>
#include <climits>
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
    // Reached only for a value outside the enum's cases; the name then falls back to string.
    return u"string"_s;
}

std::optional<ColumnType> columnTypeFromName(const QString &name)
{
    // Names are matched case-sensitively; any other spelling counts as unknown.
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

// Maps each column type to the QMetaType id its cells are expected to carry.
int rawTypeId(ColumnType t)
{
    switch (t) {
    case ColumnType::Int32:
        return QMetaType::Int;
    case ColumnType::Int64:
        return QMetaType::LongLong;
    case ColumnType::Double:
        return QMetaType::Double;
    case ColumnType::Bool:
        return QMetaType::Bool;
    case ColumnType::String:
        return QMetaType::QString;
    case ColumnType::Date:
        return QMetaType::QDate;
    case ColumnType::DateTime:
        return QMetaType::QDateTime;
    case ColumnType::Blob:
        return QMetaType::QByteArray;
    }
    return QMetaType::UnknownType;
}

int Table::columnIndex(const QString &name) const
{
    // A linear, case-insensitive scan; with duplicate names the first column wins.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Table::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    // An out-of-range row, an unknown column or a row too short for the column gives an invalid
    // QVariant rather than failing.
    if (row < 0 || row >= rows.size() || c < 0 || c >= rows[row].size())
        return {};
    return rows[row][c];
}

QVariant Table::coerce(const QVariant &v, ColumnType t)
{
    // Null or invalid input stays null for every type, so a missing cell is never turned into 0 or
    // empty text.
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
        // Only the first ten characters count, so a date-time text keeps only its date part; text
        // that is not an ISO date yields an invalid QDate.
        return QDate::fromString(v.toString().left(10), Qt::ISODate);
    case ColumnType::DateTime:
        if (v.metaType().id() == QMetaType::QDateTime)
            return v;
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().startOfDay();
        {
            QString s = v.toString();
            // A space separator is accepted by turning it into T; the form with milliseconds is
            // tried first, then plain ISO.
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
        // A magnitude above 2^53 (9007199254740992) goes out as a decimal string; at or below it,
        // as a JSON number.
        if (n > (1LL << 53) || n < -(1LL << 53))
            return QString::number(n);
        return double(n);
    }
    case ColumnType::Double: {
        const double d = v.toDouble();
        // A non-finite double becomes null, unlike record fields, which write 0.
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    case ColumnType::Bool:
        return v.toBool();
    case ColumnType::String:
        return v.toString();
    case ColumnType::Date:
        // Goes through coerce, so a string or date-time cell still writes as an ISO date.
        return Table::coerce(v, t).toDate().toString(Qt::ISODate);
    case ColumnType::DateTime:
        return Table::coerce(v, t).toDateTime().toString(Qt::ISODateWithMs);
    case ColumnType::Blob:
        // Bytes travel as base64 text, which cellFromJson and readCell decode again.
        return QString::fromLatin1(v.toByteArray().toBase64());
    }
    return QJsonValue::Null;
}

// A JSON number for an Int64 column: its whole part, 0 when it is beyond 64 bits.
static qlonglong int64FromDouble(double d)
{
    // The bounds are -2^63 inclusive and 2^63 exclusive, the range in which the cast is defined;
    // NaN fails both tests and gives 0.
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? qlonglong(d) : 0;
}

static QVariant cellFromJson(const QJsonValue &j, ColumnType t)
{
    if (j.isNull() || j.isUndefined())
        return {};
    switch (t) {
    case ColumnType::Int32:
        // QJsonValue::toInt gives 0 for a non-number and for a number that is not a whole int.
        return j.toInt();
    case ColumnType::Int64:
        // A string that does not parse gives 0 from toLongLong.
        return j.isString() ? j.toString().toLongLong() : int64FromDouble(j.toDouble());
    case ColumnType::Double:
        return j.toDouble();
    case ColumnType::Bool:
        return j.isBool() ? j.toBool() : j.toDouble() != 0;
    case ColumnType::String:
        // A non-string value goes through QVariant, so a number or a bool becomes its text form.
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

// An ASCII character as it stands in a JSON string: escaped where it must be.
void appendAscii(std::string &out, char16_t c)
{
    static const char hex[] = "0123456789abcdef";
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
            // Other ASCII is copied as one byte; both callers pass only code units below 0x80.
            out.push_back(char(c));
        }
    }
}

// The writer appends to a std::string (cheap single-character appends) and hands over one
// QByteArray at the end.
void appendJsonString(std::string &out, QStringView text)
{
    out.push_back('"');
    const qsizetype n = text.size();
    const char16_t *u = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        // A run of printable ASCII other than '"' and '\\' is copied at once.
        qsizetype end = i;
        while (end < n && u[end] >= 0x20 && u[end] < 0x80 && u[end] != u'"' && u[end] != u'\\')
            ++end;
        if (end > i) {
            const size_t at = out.size();
            out.resize(at + size_t(end - i));
            char *dst = out.data() + at;
            for (qsizetype k = i; k < end; ++k)
                *dst++ = char(u[k]);
            // After the run, i points at the first code unit that needs handling; if the text
            // ended with the run, nothing is left to do.
            i = end;
            if (i == n)
                break;
        }
        const char16_t c = u[i];
        if (c < 0x80) {
            appendAscii(out, c);
            continue;
        }
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A valid surrogate pair is combined into one code point, and both units are consumed.
            cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            cp = 0xFFFD; // a lone half of a pair
        }
        // Code points are encoded as UTF-8 by size: below 0x800 in two bytes, below 0x10000 in
        // three, otherwise in four; e.g. U+00E7 gives 0xC3 0xA7.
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

// The same from UTF-8: ASCII needs escaping only below 0x20 and for '"' and '\\', and valid
// multi-byte sequences are copied as they are.
void appendJsonUtf8(std::string &out, QByteArrayView text)
{
    // Invalid UTF-8 is first converted through QString, which substitutes replacement characters,
    // and is then escaped from UTF-16.
    if (!text.isValidUtf8()) {
        appendJsonString(out, QString::fromUtf8(text));
        return;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    out.push_back('"');
    const auto *run = p;
    for (; p != end; ++p) {
        const unsigned char c = *p;
        // Bytes of 0x80 and above are copied untouched, since the whole input was checked as valid
        // UTF-8.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // The pending run before the escaped byte is flushed in one append.
        out.append(reinterpret_cast<const char *>(run), size_t(p - run));
        run = p + 1;
        appendAscii(out, c);
    }
    out.append(reinterpret_cast<const char *>(run), size_t(end - run));
    out.push_back('"');
}

template <class T> void appendNumber(std::string &out, T v)
{
    char buf[32];
    // For a double, to_chars gives the shortest text that reads back to the same value, and for an
    // integer, plain decimal; 32 bytes hold either.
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

// A non-finite value writes null; a whole value below 2^53 in magnitude is written through qint64,
// so 1e15 becomes 1000000000000000 rather than 1e+15.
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
    // A null or invalid cell writes null whatever the column type.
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
        // A cell that already holds a QString is read in place, avoiding a converted copy.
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

// Writes the header and opens the rows array at construction. The reserve guesses 16 bytes per
// cell: 1000 rows of 5 columns reserve 256 + 80000 = 80256 bytes.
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
        // The size is written only when positive, as Table::toJson does.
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

// Each row is closed lazily, by the next beginRow or by finish, so callers never end a row
// themselves; the first row gets no leading comma.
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

// Pads with null up to the column count; a row with more cells than columns is left as written.
void TableTextWriter::endRow()
{
    // A short row ends in nulls.
    for (; m_cell < m_columns.size(); ++m_cell)
        m_out.append(m_cell ? ",null" : "null");
    m_out.push_back(']');
}

void TableTextWriter::nextCell()
{
    // m_cell counts the cells written so far; a comma precedes every cell but the first.
    if (m_cell++)
        m_out.push_back(',');
}

// The typed add overloads ignore the column type and write the value as given; only add(QVariant)
// converts by column.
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
    // The column is the cell index before advancing; a cell beyond the last column writes null,
    // because no type is known for it.
    const int i = m_cell;
    nextCell();
    if (i < m_columns.size())
        appendCell(m_out, v, m_columns[i].type);
    else
        m_out.append("null");
}

// Takes UTF-8 bytes directly, so an already encoded string skips decoding to QString.
void TableTextWriter::addUtf8(QByteArrayView text)
{
    nextCell();
    appendJsonUtf8(m_out, text);
}

void TableTextWriter::addNull()
{
    nextCell();
    m_out.append("null");
}

// Closes the last open row, if any, and then the document; a table with no rows gives "rows":[].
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
        // Cells beyond the column count are not passed; endRow pads short rows with nulls.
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
    // Both arrays must be present; if either is missing, the whole table fails with this message.
    if (!obj.value(u"columns"_s).isArray() || !obj.value(u"rows"_s).isArray())
        return fail(u"Tablo biçimi bozuk: columns ve rows dizileri bekleniyor"_s);
    Table t;
    for (const QJsonValue &cv : obj.value(u"columns"_s).toArray()) {
        const QJsonObject co = cv.toObject();
        const auto type = columnTypeFromName(co.value(u"type"_s).toString());
        const QString name = co.value(u"name"_s).toString();
        // A column with an unknown type or no name fails the table, and its name goes into the
        // message.
        if (!type || name.isEmpty())
            return fail(u"Tablo sütunu bozuk: %1"_s.arg(name));
        // A missing size reads as 0, which both writers then omit.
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
        // Cells are read per declared column: a.at past the end is undefined and becomes null, and
        // extra cells are ignored.
        for (int i = 0; i < t.columns.size(); ++i)
            r.append(cellFromJson(a.at(i), t.columns[i].type));
        t.rows.append(std::move(r));
    }
    return t;
}

} // namespace korvan::wire

namespace korvan::wire {

namespace {

// A cursor over UTF-8 JSON text. Each method skips whitespace, tries to read one token and reports
// success. On failure the position may be left in the middle of a token, so callers give up on the
// whole text rather than backtrack.
class TextReader
{
public:
    explicit TextReader(QByteArrayView text)
        : m_p(text.data()), m_begin(m_p), m_end(m_p + text.size())
    {
    }

    qsizetype offset() const { return m_p - m_begin; }

    void space()
    {
        // Only JSON's four whitespace characters are skipped.
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool take(char c)
    {
        space();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    // Like take, but the character is not consumed.
    bool peek(char c)
    {
        space();
        return m_p < m_end && *m_p == c;
    }

    // Matches a literal such as null or true byte for byte and consumes it.
    bool word(QByteArrayView w)
    {
        space();
        if (m_end - m_p < w.size() || QByteArrayView(m_p, w.size()) != w)
            return false;
        m_p += w.size();
        return true;
    }

    // A member name and its colon.
    bool key(QByteArray *name)
    {
        // The name is decoded as a JSON string and then re-encoded as UTF-8, so it can be compared
        // byte for byte with names like "columns".
        QString s;
        if (!string(&s))
            return false;
        *name = s.toUtf8();
        return take(':');
    }

    bool string(QString *out)
    {
        space();
        if (m_p >= m_end || *m_p != '"')
            return false;
        const char *start = ++m_p;
        bool ascii = true;
        // Fast path: scans to the closing quote while noting whether any byte is non-ASCII; when
        // the string has no escapes, the bytes are decoded in place.
        while (m_p < m_end && *m_p != '"' && *m_p != '\\' && uchar(*m_p) >= 0x20)
            ascii &= uchar(*m_p++) < 0x80;
        if (m_p < m_end && *m_p == '"') {
            if (!utf8(start, m_p - start, ascii, out))
                return false;
            ++m_p;
            return true;
        }
        // Escapes: the rest goes through a buffer.
        std::string buf(start, size_t(m_p - start));
        // Slow path: the bytes scanned so far have been copied into buf, and each escape is
        // decoded into UTF-8 in that buffer.
        while (m_p < m_end && *m_p != '"') {
            const uchar c = uchar(*m_p++);
            // A raw control character inside a string is refused, as JSON requires.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                buf.push_back(char(c));
                continue;
            }
            if (m_p >= m_end)
                return false;
            switch (*m_p++) {
            case '"':
                buf.push_back('"');
                break;
            case '\\':
                buf.push_back('\\');
                break;
            case '/':
                buf.push_back('/');
                break;
            case 'b':
                buf.push_back('\b');
                break;
            case 'f':
                buf.push_back('\f');
                break;
            case 'n':
                buf.push_back('\n');
                break;
            case 'r':
                buf.push_back('\r');
                break;
            case 't':
                buf.push_back('\t');
                break;
            case 'u': {
                char32_t cp = 0;
                if (!hex4(&cp))
                    return false;
                if (QChar::isHighSurrogate(cp) && m_end - m_p >= 6 && m_p[0] == '\\' &&
                    m_p[1] == 'u') {
                    const char *back = m_p;
                    m_p += 2;
                    char32_t low = 0;
                    if (hex4(&low) && QChar::isLowSurrogate(low))
                        cp = QChar::surrogateToUcs4(char16_t(cp), char16_t(low));
                    else
                        m_p = back;
                }
                if (QChar::isSurrogate(cp)) // a lone half: as the general reader keeps it
                    return false;
                // The code point is appended as UTF-8, so the buffer stays all UTF-8 for the final
                // decode.
                const QByteArray u = QString::fromUcs4(&cp, 1).toUtf8();
                buf.append(u.constData(), size_t(u.size()));
                break;
            }
            default:
                return false;
            }
        }
        if (m_p >= m_end)
            return false;
        ++m_p;
        // Passed as non-ASCII, so the buffer always goes through the checking UTF-8 decoder.
        return utf8(buf.data(), qsizetype(buf.size()), false, out);
    }

    // A number: integral ones as such when they fit, others as doubles.
    bool number(bool *integral, qint64 *n, double *d)
    {
        space();
        // JSON's grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        const char *start = m_p;
        const auto digits = [this] {
            const char *from = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            return m_p - from;
        };
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        const char *integer = m_p;
        const qsizetype n0 = digits();
        // Rejects an empty integer part and a leading zero such as "01", as the grammar requires.
        if (n0 == 0 || (n0 > 1 && *integer == '0'))
            return false;
        bool fraction = false;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (digits() == 0)
                return false;
            fraction = true;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (digits() == 0)
                return false;
            // An exponent makes the number non-integral even without a fraction, so 1e2 is read as
            // the double 100.
            fraction = true;
        }
        if (!fraction) {
            // An integer is tried as qint64 first; one outside that range falls through to the
            // double parse.
            const auto r = std::from_chars(start, m_p, *n);
            if (r.ec == std::errc() && r.ptr == m_p) {
                *integral = true;
                *d = double(*n);
                return true;
            }
        }
        const auto r = std::from_chars(start, m_p, *d);
        // Overflow is refused: from_chars reports it as out of range, and an infinite result is
        // rejected as well.
        if (r.ec != std::errc() || r.ptr != m_p || !std::isfinite(*d))
            return false;
        *integral = false;
        return true;
    }

private:
    // Text that is not UTF-8 is left to the general reader, which refuses it.
    static bool utf8(const char *p, qsizetype n, bool ascii, QString *out)
    {
        if (ascii) {
            *out = QString::fromLatin1(p, n);
            return true;
        }
        // Decodes the whole span statelessly; any invalid sequence sets hasError and fails the
        // string.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        *out = decoder.decode(QByteArrayView(p, n));
        return !decoder.hasError();
    }

    bool hex4(char32_t *out)
    {
        // Reads exactly four hex digits of either case, e.g. 00e7 gives 0xE7.
        if (m_end - m_p < 4)
            return false;
        char32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= char32_t(c - 'A' + 10);
            else
                return false;
        }
        *out = v;
        return true;
    }

    const char *m_p;
    const char *m_begin;
    const char *m_end;
};

// One cell, converted as cellFromJson converts the same JSON value.
bool readCell(TextReader &r, ColumnType t, QVariant *out)
{
    // null stands for an empty cell in any column.
    if (r.word("null")) {
        *out = QVariant();
        return true;
    }
    if (r.peek('"')) {
        QString s;
        if (!r.string(&s))
            return false;
        switch (t) {
        case ColumnType::String:
            *out = std::move(s);
            return true;
        case ColumnType::Int64:
            *out = s.toLongLong();
            return true;
        case ColumnType::Date:
        case ColumnType::DateTime:
            *out = Table::coerce(s, t);
            return true;
        case ColumnType::Blob:
            *out = QByteArray::fromBase64(s.toLatin1());
            return true;
        case ColumnType::Int32:
            *out = 0;
            return true;
        case ColumnType::Double:
            *out = 0.0;
            return true;
        case ColumnType::Bool:
            *out = false;
            return true;
        }
        return false;
    }
    const bool isTrue = r.word("true");
    // A boolean in a numeric column reads as zero, as cellFromJson gives; in a text, date or blob
    // column the reader gives up.
    if (isTrue || r.word("false")) {
        switch (t) {
        case ColumnType::Bool:
            *out = isTrue;
            return true;
        case ColumnType::Int32:
            *out = 0;
            return true;
        case ColumnType::Int64:
            *out = qlonglong(0);
            return true;
        case ColumnType::Double:
            *out = 0.0;
            return true;
        default:
            return false; // left to the general reader
        }
    }
    bool integral = false;
    qint64 n = 0;
    double d = 0;
    if (!r.number(&integral, &n, &d))
        return false;
    switch (t) {
    case ColumnType::Int32:
        // A whole number outside int range reads as 0, as does a fraction: 3000000000 and 2.5 both
        // give 0, while 2.0 gives 2.
        if (integral)
            *out = qint64(int(n)) == n ? int(n) : 0;
        else
            *out = (d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) ? int(d) : 0;
        return true;
    // A non-integral number such as 1e3 takes its whole part through int64FromDouble, giving 1000.
    case ColumnType::Int64:
        *out = integral ? qlonglong(n) : int64FromDouble(d);
        return true;
    case ColumnType::Double:
        *out = d;
        return true;
    case ColumnType::Bool:
        *out = d != 0;
        return true;
    case ColumnType::String:
    case ColumnType::Date:
    case ColumnType::DateTime:
    case ColumnType::Blob:
        return false; // a number where text belongs: left to the general reader
    }
    return false;
}

} // namespace

// Reads only the exact shape the writer produces: columns before rows, no other members, and only
// the keys name, type and size in each column; any deviation returns nullopt. On success *used is
// set to the number of bytes consumed, so the caller can continue after the table.
std::optional<Table> Table::fromJsonText(QByteArrayView text, qsizetype *used)
{
    TextReader r(text);
    QByteArray name;
    if (!r.take('{') || !r.key(&name) || name != "columns" || !r.take('['))
        return std::nullopt;
    Table t;
    // An empty columns array is allowed; a table with no columns then reads rows with no cells.
    if (!r.take(']')) {
        do {
            if (!r.take('{'))
                return std::nullopt;
            Column c;
            bool typed = false;
            do {
                if (!r.key(&name))
                    return std::nullopt;
                if (name == "name") {
                    if (!r.string(&c.name))
                        return std::nullopt;
                } else if (name == "type") {
                    QString type;
                    if (!r.string(&type))
                        return std::nullopt;
                    const auto ct = columnTypeFromName(type);
                    if (!ct)
                        return std::nullopt;
                    c.type = *ct;
                    typed = true;
                } else if (name == "size") {
                    bool integral = false;
                    qint64 n = 0;
                    double d = 0;
                    if (!r.number(&integral, &n, &d) || !integral || n < 0 || n > INT_MAX)
                        return std::nullopt;
                    c.size = int(n);
                } else {
                    return std::nullopt;
                }
            } while (r.take(','));
            // A column needs a type and a non-empty name; a repeated key simply overwrites the
            // earlier value.
            if (!r.take('}') || !typed || c.name.isEmpty())
                return std::nullopt;
            t.columns.append(std::move(c));
        } while (r.take(','));
        if (!r.take(']'))
            return std::nullopt;
    }
    if (!r.take(',') || !r.key(&name) || name != "rows" || !r.take('['))
        return std::nullopt;
    const qsizetype n = t.columns.size();
    if (!r.take(']')) {
        do {
            if (!r.take('['))
                return std::nullopt;
            // Each row starts with one null cell per column, so a short row is padded with nulls.
            Row row(n);
            qsizetype i = 0;
            if (!r.take(']')) {
                do {
                    QVariant ignored;
                    // A cell past the last column is read as if it were in a string column and
                    // then discarded, so an extra numeric cell makes the whole read fail.
                    if (!readCell(r, i < n ? t.columns[i].type : ColumnType::String,
                                  i < n ? &row[i] : &ignored))
                        return std::nullopt;
                    ++i;
                } while (r.take(','));
                if (!r.take(']'))
                    return std::nullopt;
            }
            t.rows.append(std::move(row));
        } while (r.take(','));
        if (!r.take(']'))
            return std::nullopt;
    }
    // Text after the closing brace is not read; used reports where the table ended.
    if (!r.take('}'))
        return std::nullopt;
    *used = r.offset();
    return t;
}

} // namespace korvan::wire
