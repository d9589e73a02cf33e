/*
 * Turns requests and responses to and from compact JSON and converts the values that JSON cannot
 * carry directly. Request and Response leave empty optional members out of their text; Response
 * can also splice in result text that was already serialised, and can read a leading table
 * straight from the text. Dates travel as day counts from 1899-12-30, and 64-bit integers beyond a
 * double's exact range travel as strings.
 */
#include "message.h"

#include <QJsonDocument>

#include <cmath>

namespace korvan::wire {

using namespace Qt::StringLiterals;

static std::optional<QJsonObject> parseObject(const QByteArray &json, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        if (error)
            *error = u"Geçersiz JSON: %1"_s.arg(pe.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (error)
            *error = u"Geçersiz istek: JSON nesnesi bekleniyor"_s;
        return std::nullopt;
    }
    return doc.object();
}

QByteArray Request::toJson() const
{
    QJsonObject o{{u"method"_s, method}, {u"params"_s, params}};
    if (!auth.isEmpty())
        o.insert(u"auth"_s, auth);
    if (!computer.isEmpty())
        o.insert(u"computer"_s, computer);
    if (login)
        o.insert(u"login"_s,
                 QJsonObject{{u"user"_s, login->user}, {u"password"_s, login->password}});
    if (accept == Compression::Zlib)
        o.insert(u"compress"_s, QJsonArray{u"zlib"_s});
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Request> Request::fromJson(const QByteArray &json, QString *error)
{
    const auto o = parseObject(json, error);
    if (!o)
        return std::nullopt;
    const QJsonValue m = o->value(u"method"_s);
    const QJsonValue p = o->value(u"params"_s);
    if (!m.isString()) {
        if (error)
            *error = u"Geçersiz istek: \"method\" metin olmalı"_s;
        return std::nullopt;
    }
    // A missing "params" is taken as an empty list; any other type is refused.
    if (!p.isArray() && !p.isUndefined()) {
        if (error)
            *error = u"Geçersiz istek: \"params\" dizi olmalı"_s;
        return std::nullopt;
    }
    Request r;
    r.method = m.toString();
    r.params = p.toArray();
    r.auth = o->value(u"auth"_s).toString();
    r.computer = o->value(u"computer"_s).toString();
    const QJsonValue l = o->value(u"login"_s);
    if (l.isObject())
        r.login = Login{l[u"user"_s].toString(), l[u"password"_s].toString()};
    // "compress" names the formats the sender can read; compression is used only when it contains
    // "zlib".
    if (o->value(u"compress"_s).toArray().contains(u"zlib"_s))
        r.accept = Compression::Zlib;
    return r;
}

QByteArray Response::toJson() const
{
    QJsonObject o;
    // An error answer carries only the error member, whatever else was set.
    if (!error.isEmpty()) {
        o.insert(u"error"_s, error);
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    if (!auth.isEmpty())
        o.insert(u"auth"_s, auth);
    if (stream >= 0)
        o.insert(u"stream"_s, int64ToJson(stream));
    if (resultText.isEmpty()) {
        o.insert(u"result"_s, result);
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    // {"result":<text>} followed by the other members.
    const QByteArray rest = QJsonDocument(o).toJson(QJsonDocument::Compact); // "{...}"
    QByteArray out;
    out.reserve(resultText.size() + rest.size() + 12);
    out.append("{\"result\":").append(resultText);
    // For example, rest {"auth":"t"} yields {"result":<text>,"auth":"t"}; an empty object {} only
    // closes the brace.
    if (rest.size() > 2)
        out.append(',').append(rest.constData() + 1, rest.size() - 1);
    else
        out.append('}');
    return out;
}

std::optional<Response> Response::fromJson(const QByteArray &json, QString *error, bool directTable)
{
    // A large table answer is read without building a JSON document of it; what follows it
    // (other results, the token) is read the general way.
    static constexpr QByteArrayView kResultOpen = R"({"result":[)";
    // The fast path applies only when the first result value is a table object; otherwise the
    // whole text is parsed the general way.
    if (directTable && json.startsWith(kResultOpen) &&
        QByteArrayView(json).sliced(kResultOpen.size()).startsWith(R"({"columns":)")) {
        const qsizetype at = kResultOpen.size();
        qsizetype used = 0;
        if (auto table = Table::fromJsonText(QByteArrayView(json).sliced(at), &used)) {
            // The rest of the text is parsed with null in place of the table. The table is kept
            // only for a successful answer with a result; if the table text cannot be read,
            // parsing falls through to the general path.
            auto r = fromJson(kResultOpen.toByteArray() + "null" + json.sliced(at + used), error);
            if (r && r->ok() && !r->result.isEmpty())
                r->firstTable = std::move(table);
            return r;
        }
    }
    const auto o = parseObject(json, error);
    if (!o)
        return std::nullopt;
    Response r;
    if (o->contains(u"error"_s)) {
        r.error = o->value(u"error"_s).toString();
        // An "error" member that is present always yields an error answer; an empty text is
        // replaced by a generic message.
        if (r.error.isEmpty())
            r.error = u"Sunucu hatası"_s;
        return r;
    }
    if (!o->value(u"result"_s).isArray()) {
        if (error)
            *error = u"Geçersiz yanıt: \"result\" dizi olmalı"_s;
        return std::nullopt;
    }
    r.result = o->value(u"result"_s).toArray();
    r.auth = o->value(u"auth"_s).toString();
    if (o->contains(u"stream"_s))
        r.stream = int64FromJson(o->value(u"stream"_s)).value_or(-1);
    return r;
}

static const QDate kDayZero(1899, 12, 30);

double toDayCount(const QDate &d)
{
    // For example, 1900-01-01 gives 2; an invalid date gives 0.
    return d.isValid() ? double(kDayZero.daysTo(d)) : 0.0;
}

double toDayCount(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0.0;
    const QTime t = dt.time();
    return toDayCount(dt.date()) + t.msecsSinceStartOfDay() / 86400000.0;
}

QDate dateFromDayCount(double days)
{
    if (!std::isfinite(days) || std::abs(days) > 3e6)
        return {};
    // Days are floored, so -0.25 gives 1899-12-29, not day 0.
    return kDayZero.addDays(qint64(std::floor(days)));
}

QDateTime dateTimeFromDayCount(double days)
{
    const QDate d = dateFromDayCount(days);
    if (!d.isValid())
        return {};
    const double frac = days - std::floor(days);
    return QDateTime(
        d, QTime::fromMSecsSinceStartOfDay(int(std::lround(frac * 86400000.0)) % 86400000));
}

QJsonValue int64ToJson(qint64 v)
{
    // A double holds every integer only up to 2^53 in magnitude, so values beyond that travel as
    // decimal text.
    if (v > (1LL << 53) || v < -(1LL << 53))
        return QString::number(v);
    return double(v);
}

std::optional<qint64> int64FromJson(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A number with a fraction is refused rather than truncated.
        if (!std::isfinite(d) || d != std::floor(d))
            return std::nullopt;
        return qint64(d);
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace korvan::wire
