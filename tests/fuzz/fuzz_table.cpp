// The table reader that reads JSON text straight (Table::fromJsonText), against Qt's JSON
// and Table::fromJson as the reference: whatever the fast reader takes, Qt's parser must
// take too, and both must give the same table. Where the fast reader declines, the caller
// falls back to the reference, so declining is always allowed.

#include "fuzzdriver.h"

#include "table.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace korvan;

namespace {

// Counts of texts the fast reader took and declined, for the closing line.
qint64 g_taken = 0, g_declined = 0;

// Both null counts as equal and one null does not; different stored types differ even where their
// values would compare equal.
bool sameCell(const QVariant &fast, const QVariant &slow, wire::ColumnType type)
{
    if (fast.isNull() || slow.isNull())
        return fast.isNull() == slow.isNull();
    if (fast.metaType() != slow.metaType())
        return false;
    switch (type) {
    case wire::ColumnType::Double: {
        const double a = fast.toDouble(), b = slow.toDouble();
        // NaN never equals itself, so two NaNs count as the same.
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    // For example, 9007199254740993 from the fast reader and 9007199254740992 from the reference
    // both become 9007199254740992.0 and pass.
    case wire::ColumnType::Int64:
        // Qt's JSON holds numbers as doubles: beyond 2^53 the fast reader is the exact one.
        return fast == slow || double(fast.toLongLong()) == double(slow.toLongLong());
    default:
        return fast == slow;
    }
}

// Only a text the fast reader takes is checked; declining ends the check at once.
void oneInput(const QByteArray &text)
{
    // Starts at -1 so a length left unset by the reader shows up as out of range.
    qsizetype used = -1;
    const auto fast = wire::Table::fromJsonText(text, &used);
    if (!fast) {
        ++g_declined;
        return;
    }
    ++g_taken;
    if (used <= 0 || used > text.size())
        fuzz::fault("fromJsonText: the length read is outside the text", text);
    QJsonParseError error;
    // Only the part the fast reader consumed goes to Qt, since text after it, as in the " tail"
    // seed, is not part of the table.
    const QJsonDocument doc = QJsonDocument::fromJson(text.left(used), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        fuzz::fault("fromJsonText took a text Qt's JSON refuses", text);
    QString why;
    const auto slow = wire::Table::fromJson(doc.object(), &why);
    if (!slow)
        fuzz::fault("fromJsonText took a table Table::fromJson refuses", text);
    if (fast->columns != slow->columns)
        fuzz::fault("fromJsonText read other columns", text);
    if (fast->rows.size() != slow->rows.size())
        fuzz::fault("fromJsonText read another number of rows", text);
    // Cells are indexed by the fast reading's column count; value(c) gives a default QVariant past
    // a row's end, so a short row reads as null on both sides.
    for (qsizetype r = 0; r < fast->rows.size(); ++r)
        for (qsizetype c = 0; c < fast->columns.size(); ++c)
            if (!sameCell(fast->rows[r].value(c), slow->rows[r].value(c), fast->columns[c].type))
                fuzz::fault("fromJsonText read another value", text);
}

fuzz::Target target()
{
    using wire::ColumnType;
    // A round-trip seed with one column of each type, written by toJsonText, so the fast reader
    // starts from the writer's own output.
    wire::Table t;
    t.columns = {{u"I"_s, ColumnType::Int32},      {u"L"_s, ColumnType::Int64},
                 {u"D"_s, ColumnType::Double},     {u"B"_s, ColumnType::Bool},
                 {u"S"_s, ColumnType::String, 40}, {u"T"_s, ColumnType::Date},
                 {u"DT"_s, ColumnType::DateTime},  {u"X"_s, ColumnType::Blob}};
    // Rows cover an int64 above 2^53, -0.0, 1e308, the lowest int32, a character outside the BMP,
    // escapes, nulls and an empty blob.
    t.rows = {
        {1, qlonglong(9007199254740993LL), 1.5, true, u"FREN BALATASI \"ön\"\n"_s,
         QDate(2026, 12, 13), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), QByteArray("\x01\xff")},
        {QVariant(), QVariant(), -0.0, false, u"Şişli \\ / \t"_s, QVariant(), QVariant(),
         QByteArray()},
        {-2147483647 - 1, qlonglong(-1), 1e308, QVariant(), QString(QChar(0x1F600)), QVariant(),
         QVariant(), QVariant()},
    };
    wire::Table empty;
    empty.columns = {{u"A"_s, ColumnType::String}};
    return {
        &oneInput,
        {t.toJsonText(), empty.toJsonText(), R"({"columns":[],"rows":[]})",
         R"( { "columns" : [ { "name" : "A" , "type" : "int32" , "size" : 4 } ] ,)"
         R"( "rows" : [ [ 1 ] , [ "2" ] , [ 1.0 ] , [ true ] , [ ] , [ null , 5 ] ] } tail)",
         R"({"columns":[{"type":"int64","name":"N"}],"rows":[["12"],[1e3],[-0],[0.5]]})",
         R"({"columns":[{"name":"S","type":"string"}],"rows":[["\u00e7\ud83d\ude00\u0000"]]})"},
        {"null",
         "true",
         "false",
         "1e308",
         "-1e309",
         "-0",
         "0.1",
         "01",
         "9007199254740993",
         "2147483648",
         "\\u0000",
         "\\ud800",
         "\\udc00",
         "\\u00",
         "\\\"",
         "\\",
         "\"",
         ",",
         ":",
         "[",
         "]",
         "{",
         "}",
         " ",
         "\t",
         "\xff",
         "\xc3\xa7",
         "\xed\xa0\x80",
         "\"type\":\"int64\"",
         "\"type\":\"date\"",
         "\"type\":\"blob\"",
         "\"size\":",
         "\"name\":\"\"",
         "1e-400",
         "NaN",
         "+1",
         ".5",
         "5.",
         "1E5"},
        [] { return u"%1 texts read, %2 declined"_s.arg(g_taken).arg(g_declined); },
    };
}

} // namespace

KORVAN_FUZZ_MAIN(target)
