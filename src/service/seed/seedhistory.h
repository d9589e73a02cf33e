#pragma once
// A long history for one demo dealer, for the benchmarks of the history screens: years of
// orders (one of them with 200 lines) and a long account statement of invoices, returns,
// collections, payments and transfers, added to an already seeded database.

#include <QDate>
#include <QString>

namespace korvan::service {

struct LongHistoryOptions
{
    QString user = QStringLiteral("bayi1"); // the dealer's login name
    int orders = 5000;
    int statementRows = 20000;
    quint32 seed = 20261211;
    QDate today; // invalid = the current date
};

// True when the database holds no users yet (the demo data still has to be seeded).
bool databaseIsEmpty();

// Adds the history in one transaction; false with a message, changing nothing, on failure.
bool seedLongHistory(const LongHistoryOptions &options, QString *error);

} // namespace korvan::service
