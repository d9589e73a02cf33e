#include "table.h"

#include <QJsonArray>

#include <cmath>

namespace korvan::wire {

using namespace Qt::StringLiterals;

QString columnTypeName(ColumnType t)
{
    switch (t) {
    case ColumnType::Int32: return u"int32"_s;
    case ColumnType::Int64: return u"int64"_s;
    case ColumnType::Double: return u"double"_s;
    case ColumnType::Bool: return u"bool"_s;
    case ColumnType::String: return u"string"_s;
    case ColumnType::Date: return u"date"_s;
    case ColumnType::DateTime: return u"datetime"_s;
    case ColumnType::Blob: return u"blob"_s;
    }
    return u"string"_s;
}

std::optional<ColumnType> columnTypeFromName(const QString &name)
{
    static const QHash<QString, ColumnType> types = {
        {u"int32"_s, ColumnType::Int32},   {u"int64"_s, ColumnType::Int64},
        {u"double"_s, ColumnType::Double}, {u"bool"_s, ColumnType::Bool},
        {u"string"_s, ColumnType::String}, {u"date"_s, ColumnType::Date},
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
    case ColumnType::Int32: return v.toInt();
    case ColumnType::Int64: return v.toLongLong();
    case ColumnType::Double: return v.toDouble();
    case ColumnType::Bool: return v.toBool();
    case ColumnType::String: return v.toString();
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
    case ColumnType::Blob: return v.toByteArray();
    }
    return v;
}

static QJsonValue cellToJson(const QVariant &v, ColumnType t)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (t) {
    case ColumnType::Int32: return v.toInt();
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
    case ColumnType::Bool: return v.toBool();
    case ColumnType::String: return v.toString();
    case ColumnType::Date: return Table::coerce(v, t).toDate().toString(Qt::ISODate);
    case ColumnType::DateTime: return Table::coerce(v, t).toDateTime().toString(Qt::ISODateWithMs);
    case ColumnType::Blob: return QString::fromLatin1(v.toByteArray().toBase64());
    }
    return QJsonValue::Null;
}

static QVariant cellFromJson(const QJsonValue &j, ColumnType t)
{
    if (j.isNull() || j.isUndefined())
        return {};
    switch (t) {
    case ColumnType::Int32: return j.toInt();
    case ColumnType::Int64:
        return j.isString() ? j.toString().toLongLong() : qlonglong(j.toDouble());
    case ColumnType::Double: return j.toDouble();
    case ColumnType::Bool: return j.isBool() ? j.toBool() : j.toDouble() != 0;
    case ColumnType::String: return j.isString() ? j.toString() : j.toVariant().toString();
    case ColumnType::Date:
    case ColumnType::DateTime: return Table::coerce(j.toString(), t);
    case ColumnType::Blob: return QByteArray::fromBase64(j.toString().toLatin1());
    }
    return {};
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
