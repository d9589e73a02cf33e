#pragma once
// Opens the database behind a test service (a SQLite file or a PostgreSQL URL)
// in the test process, for preparing and checking rows directly.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace korvan::test {

// Adds and opens the named connection; on failure the returned database is not open and
// *error says why.
QSqlDatabase openServiceDatabase(const QString &url, const QString &connection,
                                 QString *error = nullptr);

// Runs one statement with positional binds; throws std::runtime_error with the statement and
// the database's message. Without binds the statement is run as it stands, so that DDL that
// PostgreSQL cannot prepare (functions, triggers) works as well.
QSqlQuery runSql(const QSqlDatabase &db, const QString &statement, const QVariantList &binds = {});

inline bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

} // namespace korvan::test
