#pragma once
// Database access for the service: one configured database (SQLite file or
// PostgreSQL), a connection per thread, migrations, transactions and the
// conversion of query results into wire tables.

#include "table.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace korvan::service {

enum class Dialect { Sqlite, Postgres };

class Store
{
public:
    // url: a file path, "sqlite:PATH", or "postgresql://user:pass@host:port/db".
    static bool configure(const QString &url, QString *error);
    static Dialect dialect();
    static QString url();
    // The calling thread's connection, opened on first use. Throws ServiceError.
    static QSqlDatabase db();
    // Applies every migration not yet applied, each in its own transaction.
    static bool migrate(QString *error);
    // Secret for signing session tokens; created on first use and kept in the database.
    static QByteArray secret();
    // Closes the calling thread's connection (used by tools before exiting).
    static void closeThreadConnection();
};

// Rolls back unless commit() was called.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db = Store::db());
    ~Transaction();
    void commit(); // throws ServiceError
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

// Prepares and runs sql with positional ? binds. Throws ServiceError.
QSqlQuery exec(const QString &sql, const QVariantList &binds = {}, QSqlDatabase db = Store::db());
// First column of the first row, or def when there is no row.
QVariant scalar(const QString &sql, const QVariantList &binds = {}, const QVariant &def = {},
                QSqlDatabase db = Store::db());

using TypeHints = QHash<QString, wire::ColumnType>;
// Reads every row of an executed query. Column types come from hints (by
// upper-case column name) when given, else from the driver, else from values.
wire::Table tableFromQuery(QSqlQuery &query, const TypeHints &hints = {});
wire::Table queryTable(const QString &sql, const QVariantList &binds = {},
                       const TypeHints &hints = {});

// SQL text for the migrations with the dialect's spelling of a few types:
// {{PK}} an auto-numbered integer primary key, {{BLOB}}, {{REAL}}, {{NOW}}.
QString dialectSql(const QString &sql, Dialect d);

} // namespace korvan::service
