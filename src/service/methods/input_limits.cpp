/*
 * Checks what callers send before a handler acts on it. checkTexts walks every input value
 * recursively and, if any string or object member name holds a NUL, returns a message for the
 * caller instead of throwing. checkQuantity, checkLineQuantity and checkPrice throw ServiceError
 * with a user message when a number is not finite or lies outside the bounds in input_limits.h.
 */
#include "methods/input_limits.h"

#include "methods/context.h"

#include <QJsonObject>

#include <cmath>

namespace korvan::service::limits {

using namespace Qt::StringLiterals;

namespace {

bool hasNul(const QJsonValue &v, int depth)
{
    // Values nested deeper than 64 levels are not searched and count as holding no NUL, which
    // bounds the recursion.
    if (depth > 64)
        return false;
    if (v.isString())
        return v.toString().contains(QChar(0));
    if (v.isArray()) {
        for (const QJsonValue &x : v.toArray())
            if (hasNul(x, depth + 1))
                return true;
        return false;
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key().contains(QChar(0)) || hasNul(it.value(), depth + 1))
                return true;
    }
    return false;
}

} // namespace

QString checkTexts(const QJsonArray &inputs)
{
    for (const QJsonValue &v : inputs)
        if (hasNul(v, 0))
            return u"Metinlerde geçersiz karakter (NUL) var"_s;
    return {};
}

void checkQuantity(double quantity)
{
    // The checks run in order: 0, a negative value, NaN or infinity gets the "greater than zero"
    // message, while 0.0005 passes this check and fails the minimum check below.
    if (!std::isfinite(quantity) || quantity <= 0)
        throw ServiceError(u"Miktar sıfırdan büyük olmalıdır"_s);
    if (quantity < kMinQuantity)
        throw ServiceError(u"Miktar en az %1 olmalıdır"_s.arg(kMinQuantity));
    if (quantity > kMaxQuantity)
        throw ServiceError(u"Miktar en fazla %1 olabilir"_s.arg(qint64(kMaxQuantity)));
}

void checkLineQuantity(double total)
{
    if (!std::isfinite(total) || total > kMaxQuantity)
        throw ServiceError(
            u"Bu satırın toplam miktarı %1 sınırını aşıyor"_s.arg(qint64(kMaxQuantity)));
}

void checkPrice(double price)
{
    if (!std::isfinite(price) || price < 0)
        throw ServiceError(u"Birim fiyat geçersiz"_s);
    if (price > kMaxPrice)
        throw ServiceError(u"Birim fiyat en fazla %1 olabilir"_s.arg(qint64(kMaxPrice)));
}

} // namespace korvan::service::limits
