/*
 * Helpers for the account queries: dates and id sets turned into SQL text, customer debit and
 * credit totals from account_movements, and small formatting and settings lookups. balanceOf goes
 * through balancesOf, which sums every asked customer in one grouped query, so one customer and a
 * batch follow the same date cut-off.
 */
#include "reports/ledger.h"

#include "domain/pricing.h"
#include "message.h"
#include "money.h"
#include "store/store.h"

#include <QStringList>

namespace korvan::service::ledger {

using namespace Qt::StringLiterals;

QString isoDate(double dayCount)
{
    const QDate d = wire::dateFromDayCount(dayCount);
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

QString inList(const QSet<int> &ids)
{
    if (ids.isEmpty())
        return u"(NULL)"_s;
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids)
        parts.append(QString::number(id));
    return u"("_s + parts.join(u',') + u")"_s;
}

Balance balanceOf(int carino, const std::optional<QDate> &upTo)
{
    // A customer without movements is missing from the hash, so value() yields a default Balance
    // with zero debit and credit.
    return balancesOf({carino}, upTo).value(carino);
}

QHash<int, Balance> balancesOf(const QSet<int> &customers, const std::optional<QDate> &upTo)
{
    QHash<int, Balance> out;
    if (customers.isEmpty())
        return out;
    // The ids go into the text as plain integers, so one statement serves a set of any size; only
    // the date is bound.
    QString sql = u"SELECT carino, COALESCE(SUM(debit), 0), COALESCE(SUM(credit), 0) "
                  "FROM account_movements WHERE carino IN "_s +
                  inList(customers);
    QVariantList binds;
    // An invalid date counts as no date: every movement is summed.
    if (upTo && upTo->isValid()) {
        sql += u" AND move_date <= ?"_s;
        binds.append(upTo->toString(Qt::ISODate));
    }
    sql += u" GROUP BY carino"_s;
    QSqlQuery q = exec(sql, binds);
    while (q.next())
        out.insert(q.value(0).toInt(), {q.value(1).toDouble(), q.value(2).toDouble()});
    return out;
}

// Example: 0.004 gives a blank, 0.006 gives "B", -0.01 gives "A".
QString balanceMark(double balance)
{
    // Amounts are kept to the cent; what is left below that is rounding noise.
    if (balance > 0.005)
        return u"B"_s;
    if (balance < -0.005)
        return u"A"_s;
    return u" "_s;
}

double round2(double v)
{
    return wire::money::round2(v);
}

wire::Table tableWith(const QList<std::pair<QString, wire::ColumnType>> &columns)
{
    wire::Table t;
    for (const auto &[name, type] : columns)
        t.columns.append({name, type, 0});
    return t;
}

QHash<QString, wire::ColumnType> hintsOf(const QList<std::pair<QString, wire::ColumnType>> &columns)
{
    QHash<QString, wire::ColumnType> h;
    for (const auto &[name, type] : columns)
        h.insert(name.toUpper(), type);
    return h;
}

QString setting(const QString &name, const QString &def)
{
    const QString v = scalar(u"SELECT value FROM settings WHERE name = ?"_s, {name}).toString();
    // A value of only whitespace falls back to def; any other value comes back untrimmed.
    return v.trimmed().isEmpty() ? def : v;
}

QString hexText(const QByteArray &bytes)
{
    // Example: the bytes 0x0a and 0xff give "0AFF".
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace korvan::service::ledger
