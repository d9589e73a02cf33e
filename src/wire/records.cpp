/*
 * Implements the JSON envelope shared by every record and the per-type value converters that the
 * field macros call. Record::toJson and fromJson wrap and check the type/id/fields shape around
 * each class's own fieldsToJson and fieldsFromJson. The detail converters accept loosely typed
 * JSON and leave the field untouched when a value does not fit.
 */
#include "records.h"

#include <cmath>

namespace korvan::wire {

QJsonObject Record::toJson(int id) const
{
    return {{u"type"_s, typeName()}, {u"id"_s, id}, {u"fields"_s, fieldsToJson()}};
}

bool Record::fromJson(const QJsonObject &obj, QString *error)
{
    const QString type = obj.value(u"type"_s).toString();
    const QString own = typeName();
    // A bare class name also matches: for "baglantiu.TSonucBilgisi", section(u'.', -1) yields
    // "TSonucBilgisi".
    if (!type.isEmpty() && type != own && type != own.section(u'.', -1)) {
        if (error)
            *error = u"Beklenen kayıt türü %1, gelen %2"_s.arg(own, type);
        return false;
    }
    const QJsonValue fields = obj.value(u"fields"_s);
    // An absent fields member is accepted and reads as an empty object, so every field keeps its
    // current value.
    if (!fields.isUndefined() && !fields.isObject()) {
        if (error)
            *error = u"Kayıt alanları nesne değil"_s;
        return false;
    }
    fieldsFromJson(fields.toObject());
    return true;
}

QString recordTypeName(const QString &className)
{
    static const QHash<QString, QString> types = {
        {u"TSonucBilgisi"_s, TSonucBilgisi::staticTypeName()},
        {u"TSiparisDipAyrinti"_s, TSiparisDipAyrinti::staticTypeName()},
        {u"TTusSonuclari"_s, TTusSonuclari::staticTypeName()},
        {u"TMobilStok"_s, TMobilStok::staticTypeName()},
        {u"TMobilSepet"_s, TMobilSepet::staticTypeName()},
        {u"TMobilCariBilgisi"_s, TMobilCariBilgisi::staticTypeName()},
        {u"TAcilisEkran"_s, TAcilisEkran::staticTypeName()},
        {u"TMobilStoklar"_s, TMobilStoklar::staticTypeName()},
        {u"TMobilSepetler"_s, TMobilSepetler::staticTypeName()},
        {u"TAcilisEkranlar"_s, TAcilisEkranlar::staticTypeName()},
        {u"TAcilisEkranlariki"_s, TAcilisEkranlariki::staticTypeName()},
    };
    return types.value(className);
}

namespace detail {
QJsonValue toJsonValue(const QString &v)
{
    return v;
}
QJsonValue toJsonValue(qint32 v)
{
    return v;
}
QJsonValue toJsonValue(double v)
{
    // NaN and infinities become 0 here, whereas table cells of type double write them as null.
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue(0.0);
}
QJsonValue toJsonValue(bool v)
{
    return v;
}

// A number read into a string field is formatted with QString::number, so 3.0 becomes "3"; a bool
// or any other JSON type leaves the string unchanged.
void fromJsonValue(const QJsonValue &j, QString &v)
{
    if (j.isString())
        v = j.toString();
    else if (j.isDouble())
        v = QString::number(j.toDouble());
    else if (j.isNull())
        v.clear();
}

void fromJsonValue(const QJsonValue &j, qint32 &v)
{
    if (j.isDouble()) {
        const double d = j.toDouble();
        // An out-of-range or non-finite number leaves v as it was; a fraction is truncated toward
        // zero by the cast, so 2.9 gives 2.
        if (std::isfinite(d) && d >= INT32_MIN && d <= INT32_MAX)
            v = static_cast<qint32>(d);
    } else if (j.isBool()) {
        v = j.toBool() ? 1 : 0;
    } else if (j.isString()) {
        bool ok = false;
        const qint32 n = j.toString().toInt(&ok);
        if (ok)
            v = n;
    }
}

void fromJsonValue(const QJsonValue &j, double &v)
{
    if (j.isDouble())
        v = j.toDouble();
    else if (j.isString()) {
        bool ok = false;
        const double d = j.toString().toDouble(&ok);
        if (ok)
            v = d;
    }
}

void fromJsonValue(const QJsonValue &j, bool &v)
{
    if (j.isBool())
        v = j.toBool();
    else if (j.isDouble())
        v = j.toDouble() != 0;
}
} // namespace detail

} // namespace korvan::wire
