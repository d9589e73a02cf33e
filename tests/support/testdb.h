#pragma once
// Opens the database behind a test service (a SQLite file or a PostgreSQL URL)
// in the test process, for preparing and checking rows directly.

#include <QSqlDatabase>
#include <QString>

namespace korvan::test {

// Adds and opens the named connection; on failure the returned database is not open and
// *error says why.
QSqlDatabase openServiceDatabase(const QString &url, const QString &connection,
                                 QString *error = nullptr);

inline bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

} // namespace korvan::test
