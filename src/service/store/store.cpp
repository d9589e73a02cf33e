#include "store/store.h"

#include "domain/serviceerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QThread>
#include <QThreadStorage>
#include <QUrl>

#include <atomic>
#include <memory>

// The migrations are carried in this static library; its resource has to be
// registered by hand or the linker leaves it out of the program.
static void initMigrationResource()
{
    Q_INIT_RESOURCE(migrations);
}

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

struct Config
{
    QString url;
    Dialect dialect = Dialect::Sqlite;
    QString sqlitePath;
    QUrl pgUrl;
};

QMutex g_configMutex;
Config g_config;
std::atomic<int> g_connectionSerial{0};

// Removes the thread's connection when the thread ends, with the statements
// prepared on it.
struct ThreadConnection
{
    QString name;
    // Statements read whole at once (scalar, queryTable), prepared once per
    // connection: on PostgreSQL a repeated call then costs one round trip.
    QHash<QString, std::shared_ptr<QSqlQuery>> statements;
    ~ThreadConnection()
    {
        statements.clear();
        if (!name.isEmpty()) {
            {
                QSqlDatabase d = QSqlDatabase::database(name, false);
                d.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
};
constexpr qint64 kSqliteHeapLimitBytes = 96LL * 1024 * 1024;

thread_local ThreadConnection t_connection;
thread_local bool t_mayWait = true;

// A QThread (the workers of a QThreadPool, the outbox) counts as finished for wait() before
// its C++ thread_local objects are destroyed: t_connection would close its connection while
// the program goes on, or, at exit, while Qt closes every connection left, the same statements
// finalized twice. Data in a QThreadStorage goes before wait() returns, so it closes the
// connection first. (A thread that is not a QThread is joined whole; this does no harm there.)
struct CloseWithThread
{
    ~CloseWithThread() { Store::closeThreadConnection(); }
};
QThreadStorage<CloseWithThread *> g_closeWithThread;

Config config()
{
    QMutexLocker l(&g_configMutex);
    return g_config;
}

} // namespace

bool Store::configure(const QString &url, QString *error)
{
    Config c;
    c.url = url;
    if (url.startsWith(u"postgres://"_s) || url.startsWith(u"postgresql://"_s)) {
        c.dialect = Dialect::Postgres;
        c.pgUrl = QUrl(url);
        if (!c.pgUrl.isValid() || c.pgUrl.path().size() < 2) {
            if (error)
                *error = u"Geçersiz PostgreSQL adresi: %1"_s.arg(url);
            return false;
        }
    } else {
        c.dialect = Dialect::Sqlite;
        c.sqlitePath = url.startsWith(u"sqlite:"_s) ? url.mid(7) : url;
        if (c.sqlitePath.isEmpty()) {
            if (error)
                *error = u"Veritabanı dosyası verilmedi"_s;
            return false;
        }
        QDir().mkpath(QFileInfo(c.sqlitePath).absolutePath());
    }
    QMutexLocker l(&g_configMutex);
    g_config = c;
    return true;
}

Dialect Store::dialect()
{
    return config().dialect;
}
QString Store::url()
{
    return config().url;
}

namespace {

// The settings of a connection's session, applied whenever it is opened (again).
void configureSession(QSqlDatabase &d, Dialect dialect)
{
    if (dialect == Dialect::Sqlite) {
        QSqlQuery q(d);
        q.exec(u"PRAGMA journal_mode=WAL"_s);
        q.exec(u"PRAGMA synchronous=NORMAL"_s);
        q.exec(u"PRAGMA foreign_keys=ON"_s);
        q.exec(u"PRAGMA cache_size=-65536"_s);
        q.exec(u"PRAGMA temp_store=MEMORY"_s);
        // Every worker and every event loop has a connection of its own, each with a page
        // cache of its own: over hours of varied searches each would fill with the same hot
        // pages, some dozens of megabytes a connection. Past this sum of all SQLite memory
        // of the process a connection reuses its own oldest pages instead of taking new
        // ones; reads beyond it come from the system's file cache. (The limit is the
        // process's, set again by each new connection.)
        q.exec(u"PRAGMA soft_heap_limit=%1"_s.arg(kSqliteHeapLimitBytes));
    } else {
        // The service's statements are short. A plan the planner merely estimates as costly
        // (a generic plan of a search over millions of items, say) would otherwise be compiled
        // by the JIT first: 25 to 45 ms spent before a statement that runs in 10. A server
        // without JIT refuses the setting, which is harmless.
        QSqlQuery q(d);
        q.exec(u"SET jit = off"_s);
    }
}

} // namespace

QSqlDatabase Store::db()
{
    if (!t_connection.name.isEmpty()) {
        QSqlDatabase d = QSqlDatabase::database(t_connection.name, false);
        if (d.isOpen())
            return d;
        t_connection.statements.clear();
        if (d.open()) {
            configureSession(d, dialect());
            return d;
        }
        throw InternalError(u"database connection: %1"_s.arg(d.lastError().text()));
    }
    const Config c = config();
    const QString name = u"korvan-%1"_s.arg(++g_connectionSerial);
    QSqlDatabase d;
    if (c.dialect == Dialect::Sqlite) {
        d = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        d.setDatabaseName(c.sqlitePath);
        d.setConnectOptions(t_mayWait ? u"QSQLITE_BUSY_TIMEOUT=10000"_s
                                      : u"QSQLITE_BUSY_TIMEOUT=0"_s);
    } else {
        d = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        d.setHostName(c.pgUrl.host().isEmpty() ? u"127.0.0.1"_s : c.pgUrl.host());
        d.setPort(c.pgUrl.port(5432));
        d.setUserName(c.pgUrl.userName());
        d.setPassword(c.pgUrl.password());
        d.setDatabaseName(c.pgUrl.path().mid(1));
    }
    t_connection.name = name;
    if (!g_closeWithThread.hasLocalData())
        g_closeWithThread.setLocalData(new CloseWithThread);
    if (!d.open())
        throw InternalError(u"database connection: %1"_s.arg(d.lastError().text()));
    configureSession(d, c.dialect);
    return d;
}

void Store::closeThreadConnection()
{
    t_connection.statements.clear();
    if (t_connection.name.isEmpty())
        return;
    {
        QSqlDatabase d = QSqlDatabase::database(t_connection.name, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(t_connection.name);
    t_connection.name.clear();
}

void Store::setThreadMayWait(bool mayWait)
{
    t_mayWait = mayWait;
}

bool Store::threadMayWait()
{
    return t_mayWait;
}

QString dialectSql(const QString &sql, Dialect d)
{
    QString s = sql;
    if (d == Dialect::Sqlite) {
        s.replace(u"{{PK}}"_s, u"INTEGER PRIMARY KEY AUTOINCREMENT"_s);
        s.replace(u"{{BLOB}}"_s, u"BLOB"_s);
        s.replace(u"{{REAL}}"_s, u"REAL"_s);
        s.replace(u"{{NOW}}"_s, u"CURRENT_TIMESTAMP"_s);
    } else {
        s.replace(u"{{PK}}"_s, u"INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"_s);
        s.replace(u"{{BLOB}}"_s, u"BYTEA"_s);
        s.replace(u"{{REAL}}"_s, u"DOUBLE PRECISION"_s);
        s.replace(u"{{NOW}}"_s, u"CURRENT_TIMESTAMP"_s);
    }
    return s;
}

namespace {

// Splits a migration into statements: a statement ends with ";" at the end of
// a line, except inside CREATE TRIGGER / DO blocks, which end at a line "END;"
// or "$$;". Lines between "-- @sqlite" / "-- @postgres" and "-- @end" are kept
// only for that dialect.
QStringList splitStatements(const QString &sql, Dialect d)
{
    QStringList out;
    QString cur;
    bool inBlock = false;
    enum { Both, OnlySqlite, OnlyPg } section = Both;
    const QStringList lines = sql.split(u'\n');
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line == u"-- @sqlite"_s) {
            section = OnlySqlite;
            continue;
        }
        if (line == u"-- @postgres"_s) {
            section = OnlyPg;
            continue;
        }
        if (line == u"-- @end"_s) {
            section = Both;
            continue;
        }
        if ((section == OnlySqlite && d != Dialect::Sqlite) ||
            (section == OnlyPg && d != Dialect::Postgres))
            continue;
        if (line.startsWith(u"--"_s) || (line.isEmpty() && cur.isEmpty()))
            continue;
        if (cur.isEmpty() &&
            (line.startsWith(u"CREATE TRIGGER"_s, Qt::CaseInsensitive) ||
             line.startsWith(u"DO "_s, Qt::CaseInsensitive) || line.contains(u"$$"_s)))
            inBlock = true;
        cur += rawLine + u'\n';
        const bool ends =
            inBlock ? (line.compare(u"END;"_s, Qt::CaseInsensitive) == 0 || line.endsWith(u"$$;"_s))
                    : line.endsWith(u';');
        if (ends) {
            out.append(cur.trimmed());
            cur.clear();
            inBlock = false;
        }
    }
    if (!cur.trimmed().isEmpty())
        out.append(cur.trimmed());
    return out;
}

} // namespace

namespace {

// Migrations that the data may not allow yet. Each waits while its query finds rows, which
// the reason names; it never changes the data to get its way.
struct Precondition
{
    int version;
    const char16_t *query;  // rows that stand in the way: a name, a count, two row numbers
    const char16_t *reason; // %1: the rows, %2: how many
};

const Precondition kPreconditions[] = {
    {19,
     u"SELECT code, COUNT(*), MIN(stokno), MAX(stokno) FROM stock_items GROUP BY code "
     "HAVING COUNT(*) > 1 ORDER BY code",
     u"stok kodları tekil değil, stok kodunun tekil dizini kurulmadı: %2 kod birden çok üründe "
     "(%1). Her ürüne kendi kodunu verin (ör. UPDATE stock_items SET code = code || '-2' WHERE "
     "stokno = ...); dizin bir sonraki başlangıçta kurulur. O zamana kadar yükleme bu kodları "
     "taşıyan satırları reddeder."},
};

QStringList g_waiting;

// Why the migration has to wait; empty when it can run.
QString preconditionFails(int version, QSqlDatabase &d)
{
    for (const Precondition &p : kPreconditions) {
        if (p.version != version)
            continue;
        QSqlQuery q = exec(QString::fromUtf16(p.query), {}, d);
        QStringList rows;
        int count = 0;
        while (q.next()) {
            if (++count <= 10)
                rows.append(u"\"%1\": %2 ürün, %3 … %4"_s.arg(q.value(0).toString())
                                .arg(q.value(1).toLongLong())
                                .arg(q.value(2).toLongLong())
                                .arg(q.value(3).toLongLong()));
        }
        if (count > 10)
            rows.append(u"…"_s);
        if (count > 0)
            return QString::fromUtf16(p.reason).arg(rows.join(u"; "_s)).arg(count);
    }
    return {};
}

} // namespace

QStringList Store::waitingMigrations()
{
    return g_waiting;
}

bool Store::migrate(QString *error)
{
    initMigrationResource();
    try {
        QSqlDatabase d = db();
        // Several service processes may start together on one PostgreSQL
        // database: one applies the migrations while the others wait.
        struct MigrationLock
        {
            bool held = false;
            MigrationLock()
            {
                if (Store::dialect() == Dialect::Postgres) {
                    exec(u"SELECT pg_advisory_lock(72616901)"_s);
                    held = true;
                }
            }
            ~MigrationLock()
            {
                if (held) {
                    try {
                        exec(u"SELECT pg_advisory_unlock(72616901)"_s);
                    } catch (...) {
                    }
                }
            }
        } lock;
        exec(
            u"CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL)"_s);
        g_waiting.clear();
        QSet<int> applied;
        QSqlQuery q = exec(u"SELECT version FROM schema_migrations"_s);
        while (q.next())
            applied.insert(q.value(0).toInt());
        QDir dir(u":/migrations"_s);
        const QStringList files = dir.entryList({u"*.sql"_s}, QDir::Files, QDir::Name);
        static const QRegularExpression re(u"^(\\d+)_.*\\.sql$"_s);
        for (const QString &f : files) {
            const auto m = re.match(f);
            if (!m.hasMatch())
                continue;
            const int version = m.captured(1).toInt();
            if (applied.contains(version))
                continue;
            if (const QString why = preconditionFails(version, d); !why.isEmpty()) {
                g_waiting.append(u"%1: %2"_s.arg(f, why));
                qWarning("event=migration_waits migration=%s reason=\"%s\"", qUtf8Printable(f),
                         qUtf8Printable(why));
                continue;
            }
            QFile file(dir.filePath(f));
            if (!file.open(QIODevice::ReadOnly)) {
                if (error)
                    *error = u"Göç dosyası okunamadı: %1"_s.arg(f);
                return false;
            }
            const QString sql = dialectSql(QString::fromUtf8(file.readAll()), dialect());
            Transaction tx(d);
            for (const QString &stmt : splitStatements(sql, dialect()))
                exec(stmt, {}, d);
            exec(u"INSERT INTO schema_migrations(version, name) VALUES (?, ?)"_s, {version, f}, d);
            tx.commit();
        }
        return true;
    } catch (const InternalError &e) {
        if (error)
            *error = e.detail();
        return false;
    } catch (const ServiceError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

QByteArray Store::secret()
{
    static QMutex mutex;
    static QByteArray cached;
    QMutexLocker l(&mutex);
    if (!cached.isEmpty())
        return cached;
    exec(
        u"CREATE TABLE IF NOT EXISTS service_secret (id INTEGER PRIMARY KEY, value TEXT NOT NULL)"_s);
    QVariant v = scalar(u"SELECT value FROM service_secret WHERE id = 1"_s);
    if (!v.isValid() || v.toString().isEmpty()) {
        QByteArray bytes(32, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 8);
        const QString hex = QString::fromLatin1(bytes.toHex());
        // Another process may have written it first; keep whichever is stored.
        if (dialect() == Dialect::Sqlite)
            exec(u"INSERT OR IGNORE INTO service_secret(id, value) VALUES (1, ?)"_s, {hex});
        else
            exec(
                u"INSERT INTO service_secret(id, value) VALUES (1, ?) ON CONFLICT (id) DO NOTHING"_s,
                {hex});
        v = scalar(u"SELECT value FROM service_secret WHERE id = 1"_s);
    }
    cached = QByteArray::fromHex(v.toString().toLatin1());
    return cached;
}

namespace {

// One writer at a time per process; other processes on the same SQLite file
// are waited for by the busy timeout.
QMutex g_writerLock;
constexpr int kWriterWaitMs = 20000;

struct ThreadTx
{
    int depth = 0;
    int savepoints = 0;
    bool writerLocked = false;
};
thread_local ThreadTx t_tx;

[[noreturn]] void throwDb(const QString &what, const QSqlError &e)
{
    throw InternalError(u"%1: %2"_s.arg(what, e.text()), isContention(e));
}

thread_local RoundTrips t_roundTrips;

void countOn(const QSqlDatabase &db, int n, bool preparation = false)
{
    if (db.driverName() != u"QSQLITE"_s)
        countRoundTrips(n, preparation);
}

void run(QSqlDatabase &db, const QString &sql)
{
    countOn(db, 1);
    QSqlQuery q(db);
    if (!q.exec(sql))
        throwDb(sql, q.lastError());
}

} // namespace

RoundTrips threadRoundTrips()
{
    return t_roundTrips;
}

void countRoundTrips(int n, bool preparation)
{
    t_roundTrips.all += quint64(n);
    if (preparation)
        t_roundTrips.preparations += quint64(n);
}

bool isContention(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    // SQLite: SQLITE_BUSY (and its extended codes), SQLITE_LOCKED.
    // PostgreSQL: serialization_failure, deadlock_detected, lock_not_available.
    static const QSet<QString> codes = {u"5"_s,     u"6"_s,     u"261"_s,  u"517"_s,
                                        u"40001"_s, u"40P01"_s, u"55P03"_s};
    if (codes.contains(code))
        return true;
    const QString text = e.databaseText();
    return text.contains(u"database is locked"_s) || text.contains(u"database table is locked"_s);
}

Transaction::Transaction(QSqlDatabase db) : m_db(db)
{
    if (!t_mayWait)
        throw WouldWait{};
    if (t_tx.depth > 0) {
        m_savepoint = u"k%1"_s.arg(++t_tx.savepoints);
        run(m_db, u"SAVEPOINT "_s + m_savepoint);
        ++t_tx.depth;
        return;
    }
    const bool sqlite = m_db.driverName() == u"QSQLITE"_s;
    if (sqlite) {
        if (!g_writerLock.tryLock(kWriterWaitMs))
            throw InternalError(u"writer lock not free after %1 ms"_s.arg(kWriterWaitMs), true);
        t_tx.writerLocked = true;
    }
    try {
        run(m_db, sqlite ? u"BEGIN IMMEDIATE"_s : u"BEGIN"_s);
    } catch (...) {
        if (t_tx.writerLocked) {
            t_tx.writerLocked = false;
            g_writerLock.unlock();
        }
        throw;
    }
    ++t_tx.depth;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    QSqlQuery q(m_db);
    countOn(m_db, m_savepoint.isEmpty() ? 1 : 2);
    if (!m_savepoint.isEmpty()) {
        q.exec(u"ROLLBACK TO SAVEPOINT "_s + m_savepoint);
        q.exec(u"RELEASE SAVEPOINT "_s + m_savepoint);
    } else {
        q.exec(u"ROLLBACK"_s);
    }
    q.finish();
    --t_tx.depth;
    if (t_tx.depth == 0 && t_tx.writerLocked) {
        t_tx.writerLocked = false;
        g_writerLock.unlock();
    }
}

void Transaction::commit()
{
    QSqlQuery q(m_db);
    countOn(m_db, 1);
    const QString sql = m_savepoint.isEmpty() ? u"COMMIT"_s : u"RELEASE SAVEPOINT "_s + m_savepoint;
    if (!q.exec(sql))
        throwDb(sql, q.lastError());
    m_done = true;
    --t_tx.depth;
    if (t_tx.depth == 0 && t_tx.writerLocked) {
        t_tx.writerLocked = false;
        g_writerLock.unlock();
    }
}

CallScope::CallScope(Mode mode)
{
    QSqlDatabase d = Store::db();
    if (mode == Mode::Writer) {
        m_tx.emplace(d);
        return;
    }
    if (d.driverName() != u"QSQLITE"_s)
        return;
    // A deferred transaction: one snapshot for the call, and should the call
    // write after all, the write fails at once with a contention error and the
    // dispatcher runs the call again as a writer, with nothing half done.
    run(d, u"BEGIN"_s);
    ++t_tx.depth;
    m_reader = true;
}

CallScope::~CallScope()
{
    if (!m_reader || m_done)
        return;
    QSqlQuery q(Store::db());
    q.exec(u"ROLLBACK"_s);
    q.finish();
    --t_tx.depth;
}

void CallScope::commit()
{
    if (m_tx) {
        m_tx->commit();
        return;
    }
    if (!m_reader)
        return;
    QSqlDatabase d = Store::db();
    run(d, u"COMMIT"_s);
    m_done = true;
    --t_tx.depth;
}

namespace {

QSqlQuery runQuery(const QString &sql, const QVariantList &binds, QSqlDatabase db, bool forwardOnly)
{
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    // PostgreSQL cannot prepare DDL (CREATE, DROP, ...): run statements
    // without binds directly.
    if (binds.isEmpty()) {
        countOn(db, 1);
        if (!q.exec(sql))
            throwDb(sql, q.lastError());
        return q;
    }
    // Qt SQL prepares, executes and, when the query goes, deallocates the statement.
    countOn(db, 3);
    if (!q.prepare(sql))
        throwDb(sql, q.lastError());
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec())
        throwDb(sql, q.lastError());
    return q;
}

} // namespace

QSqlQuery exec(const QString &sql, const QVariantList &binds, QSqlDatabase db)
{
    return runQuery(sql, binds, db, true);
}

QSqlQuery execWhole(const QString &sql, const QVariantList &binds, QSqlDatabase db)
{
    return runQuery(sql, binds, db, false);
}

namespace {

template <class Reader>
auto cachedOnce(QSqlQuery &q, const QString &sql, const QVariantList &binds, Reader read)
{
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        q.finish();
        t_connection.statements.remove(sql);
        throwDb(sql, e);
    }
    struct Finish
    {
        QSqlQuery &q;
        ~Finish() { q.finish(); }
    } finish{q};
    return read(q);
}

// Runs a statement through the thread's prepared-statement cache when db is
// the thread's own connection; the caller reads it whole, then finishes it.
template <class Reader>
auto cachedRun(const QString &sql, const QVariantList &binds, QSqlDatabase db, Reader read)
{
    if (binds.isEmpty() || db.connectionName() != t_connection.name) {
        QSqlQuery q = exec(sql, binds, db);
        return read(q);
    }
    // Texts built per call would grow the cache without end: it is bounded.
    if (t_connection.statements.size() >= 256 && !t_connection.statements.contains(sql))
        t_connection.statements.removeIf([](auto it) { return it.value().use_count() == 1; });
    std::shared_ptr<QSqlQuery> &slot = t_connection.statements[sql];
    if (!slot || slot.use_count() > 1) {
        auto q = std::make_shared<QSqlQuery>(db);
        q->setForwardOnly(true);
        // Kept: prepared once. A one-off (below) is also deallocated when it goes.
        countOn(db, slot ? 2 : 1, !slot);
        if (!q->prepare(sql)) {
            t_connection.statements.remove(sql);
            throwDb(sql, q->lastError());
        }
        if (!slot) {
            slot = q;
        } else {
            countOn(db, 1);
            return cachedOnce(*q, sql, binds, read); // in use further up: a one-off
        }
    }
    std::shared_ptr<QSqlQuery> q = slot; // keeps it while it is read
    countOn(db, 1);
    return cachedOnce(*q, sql, binds, read);
}

} // namespace

std::optional<QVariantList> firstRow(const QString &sql, const QVariantList &binds)
{
    return cachedRun(sql, binds, Store::db(), [](QSqlQuery &q) -> std::optional<QVariantList> {
        if (!q.next())
            return std::nullopt;
        const int columns = q.record().count();
        QVariantList values;
        values.reserve(columns);
        for (int i = 0; i < columns; ++i)
            values.append(q.value(i));
        return values;
    });
}

QVariant scalar(const QString &sql, const QVariantList &binds, const QVariant &def, QSqlDatabase db)
{
    return cachedRun(sql, binds, db, [&](QSqlQuery &q) { return q.next() ? q.value(0) : def; });
}

static std::optional<wire::ColumnType> typeFromMeta(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return wire::ColumnType::Int32;
    case QMetaType::Double:
    case QMetaType::Float:
        return wire::ColumnType::Double;
    case QMetaType::Bool:
        return wire::ColumnType::Bool;
    case QMetaType::QDate:
        return wire::ColumnType::Date;
    case QMetaType::QDateTime:
        return wire::ColumnType::DateTime;
    case QMetaType::QByteArray:
        return wire::ColumnType::Blob;
    case QMetaType::QString:
        return wire::ColumnType::String;
    default:
        return std::nullopt;
    }
}

wire::Table tableFromQuery(QSqlQuery &query, const TypeHints &hints)
{
    wire::Table t;
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    QList<bool> fromValues(n, false);
    for (int i = 0; i < n; ++i) {
        const QString name = rec.fieldName(i).toUpper();
        wire::Column c{name, wire::ColumnType::String, 0};
        if (auto it = hints.constFind(name); it != hints.constEnd())
            c.type = *it;
        else if (auto mt = typeFromMeta(rec.field(i).metaType()))
            c.type = *mt;
        else
            fromValues[i] = true;
        // SQLite reports expressions by the first value's type; let values decide
        // when the driver says nothing or a number.
        if (!hints.contains(name) && Store::dialect() == Dialect::Sqlite &&
            (c.type == wire::ColumnType::Int32 || c.type == wire::ColumnType::Double))
            fromValues[i] = true;
        t.columns.append(c);
    }
    QList<QVariantList> raw;
    while (query.next()) {
        QVariantList r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r.append(query.value(i));
        raw.append(std::move(r));
    }
    for (int i = 0; i < n; ++i) {
        if (!fromValues[i])
            continue;
        bool sawDouble = false, sawInt = false, sawOther = false;
        for (const QVariantList &r : raw) {
            const QVariant &v = r[i];
            if (v.isNull())
                continue;
            switch (v.metaType().id()) {
            case QMetaType::Double:
            case QMetaType::Float:
                sawDouble = true;
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                sawInt = true;
                break;
            default:
                sawOther = true;
            }
        }
        if (sawOther)
            t.columns[i].type = wire::ColumnType::String;
        else if (sawDouble)
            t.columns[i].type = wire::ColumnType::Double;
        else if (sawInt)
            t.columns[i].type = wire::ColumnType::Int32;
    }
    for (int i = 0; i < n; ++i) {
        if (t.columns[i].type != wire::ColumnType::Int32)
            continue;
        for (const QVariantList &r : raw) {
            const qlonglong v = r[i].toLongLong();
            if (v > INT32_MAX || v < INT32_MIN) {
                t.columns[i].type = wire::ColumnType::Int64;
                break;
            }
        }
    }
    t.rows.reserve(raw.size());
    for (QVariantList &r : raw) {
        for (int i = 0; i < n; ++i)
            r[i] = wire::Table::coerce(r[i], t.columns[i].type);
        t.rows.append(std::move(r));
    }
    return t;
}

wire::Table queryTable(const QString &sql, const QVariantList &binds, const TypeHints &hints)
{
    return cachedRun(sql, binds, Store::db(),
                     [&](QSqlQuery &q) { return tableFromQuery(q, hints); });
}

} // namespace korvan::service
