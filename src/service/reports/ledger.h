#pragma once
// Account figures shared by the statement, the desk, the badges and the
// printed reports: balances, due amounts, order counts and amounts, and the
// small conversions their queries need.

#include "table.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace korvan::service::ledger {

// A day count from the wire as the ISO text the tables hold; an invalid or
// absent date gives an empty text.
QString isoDate(double dayCount);

// "(1,2,3)" for an IN clause; "(NULL)" for an empty set, which matches nothing.
QString inList(const QSet<int> &ids);

struct Balance
{
    double debit = 0;
    double credit = 0;
    double balance() const { return debit - credit; }
};

// Debit and credit totals of one customer, of movements dated on or before
// upTo (all movements without a date).
Balance balanceOf(int carino, const std::optional<QDate> &upTo = std::nullopt);
// The same for many customers at once; customers without movements are absent.
QHash<int, Balance> balancesOf(const QSet<int> &customers,
                               const std::optional<QDate> &upTo = std::nullopt);

// "B" for a debit balance, "A" for a credit balance, one blank for zero.
QString balanceMark(double balance);

// Two decimals, rounded as prices are.
double round2(double v);

// An empty table with these columns, in this order.
wire::Table tableWith(const QList<std::pair<QString, wire::ColumnType>> &columns);
// Type hints for queryTable from the same list.
QHash<QString, wire::ColumnType>
hintsOf(const QList<std::pair<QString, wire::ColumnType>> &columns);

// A row of the settings table, or def when it is absent or empty.
QString setting(const QString &name, const QString &def = {});

// Picture bytes as hexadecimal text, two upper-case digits per byte.
QString hexText(const QByteArray &bytes);

} // namespace korvan::service::ledger
