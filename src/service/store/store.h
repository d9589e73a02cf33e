#pragma once
// Database access for the service: one configured database (SQLite file or
// PostgreSQL), a connection per thread, migrations, transactions and the
// conversion of query results into wire tables.

#include "table.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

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
    // Applies every migration not yet applied, each in its own transaction. A migration the
    // data does not allow yet (items sharing a code before their code is made unique) is left
    // for a later start: the reason is logged as a warning and kept for waitingMigrations().
    static bool migrate(QString *error);
    // What the last migrate() left waiting, and why, for the operator.
    static QStringList waitingMigrations();
    // Secret for signing session tokens; created on first use and kept in the database.
    static QByteArray secret();
    // Closes the calling thread's connection (used by tools before exiting).
    static void closeThreadConnection();
    // For a thread that must never wait on the database (an event loop serving connections):
    // its SQLite connection does not wait for locks, and any transaction that writes throws
    // WouldWait. Set before the thread's first use of the database.
    static void setThreadMayWait(bool mayWait);
    static bool threadMayWait();
};

// Thrown on a thread that may not wait, where the work would write or wait for a lock: the
// call is to run again where waiting is allowed. Deliberately no ServiceError, so that
// nothing on the way mistakes it for a failure to report or to ignore.
struct WouldWait
{
};

// Rolls back unless commit() was called. On SQLite a transaction is begun as
// a writer (BEGIN IMMEDIATE) after the process's writer lock is taken, so
// writers wait in turn instead of failing with "database is locked". Inside
// another transaction of the same thread it is a savepoint.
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
    QString m_savepoint; // set when nested
    bool m_done = false;
};

// The transaction around one remote call, opened by the dispatcher. A writer
// call holds the writer lock (SQLite) for its whole length; a reader call on
// SQLite reads one snapshot and, on PostgreSQL, runs without a transaction.
class CallScope
{
public:
    enum class Mode { Reader, Writer };
    explicit CallScope(Mode mode);
    ~CallScope();
    void commit(); // throws ServiceError
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;

private:
    std::optional<Transaction> m_tx;
    bool m_reader = false;
    bool m_done = false;
};

// The round trips the calling thread has made to a PostgreSQL server (none on SQLite): every
// statement sent and waited for, Qt SQL's hidden PREPARE and DEALLOCATE of a one-off statement
// with binds included. Among them, the preparations of statements kept prepared, which a
// connection makes once per statement text rather than once per call.
struct RoundTrips
{
    quint64 all = 0;
    quint64 preparations = 0;
};
RoundTrips threadRoundTrips();
// Counts round trips of the calling thread to its PostgreSQL server.
void countRoundTrips(int n, bool preparation = false);

// Whether a driver error is lock contention, a serialization failure or a deadlock.
bool isContention(const QSqlError &error);

// Prepares and runs sql with positional ? binds. Throws ServiceError.
QSqlQuery exec(const QString &sql, const QVariantList &binds = {}, QSqlDatabase db = Store::db());
// The same, for a result read whole: PostgreSQL then hands it over in one piece instead of
// row by row (a forward-only query), which costs a result object per row on long lists.
QSqlQuery execWhole(const QString &sql, const QVariantList &binds = {},
                    QSqlDatabase db = Store::db());
// The first row's values, or nothing when there is no row. Like scalar(), kept prepared.
std::optional<QVariantList> firstRow(const QString &sql, const QVariantList &binds);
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
