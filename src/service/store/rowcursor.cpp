#include "store/rowcursor.h"

#include "domain/serviceerror.h"
#include "store/libpqconnection.h"
#include "store/store.h"

#include <QHash>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#ifdef KORVAN_SQLITE_DIRECT
#include <sqlite3.h>
#endif

namespace korvan::service {

using namespace Qt::StringLiterals;

#ifdef KORVAN_PG_DIRECT
PGconn *libpqConnection()
{
    if (Store::dialect() != Dialect::Postgres)
        return nullptr;
    const QVariant h = Store::db().driver()->handle();
    // Qt declares the handle as the pointer to libpq's struct behind the PGconn name.
    if (!h.isValid() ||
        (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    PGconn *conn = *static_cast<PGconn *const *>(h.constData());
    return conn && PQstatus(conn) == CONNECTION_OK ? conn : nullptr;
}
#endif

namespace {

#ifdef KORVAN_SQLITE_DIRECT
// Only when Qt's driver uses the same SQLite library as we do (the system one).
sqlite3 *sqliteHandle()
{
    if (Store::dialect() != Dialect::Sqlite)
        return nullptr;
    const QVariant h = Store::db().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}
#endif

#ifdef KORVAN_PG_DIRECT
// PostgreSQL through libpq on the connection Qt SQL opened: one round trip with the binds sent
// apart (Qt SQL prepares, executes and deallocates: three), numbers in binary (no text to write
// and parse again), and each value read without a QVariant.
enum PgType : Oid {
    PgInt8 = 20,
    PgInt2 = 21,
    PgInt4 = 23,
    PgText = 25,
    PgFloat4 = 700,
    PgFloat8 = 701,
    PgBpchar = 1042,
    PgVarchar = 1043,
};

bool readableType(Oid type)
{
    switch (type) {
    case PgInt8:
    case PgInt2:
    case PgInt4:
    case PgText:
    case PgFloat4:
    case PgFloat8:
    case PgBpchar:
    case PgVarchar:
        return true;
    default:
        return false;
    }
}

bool isPgText(Oid type)
{
    return type == PgText || type == PgVarchar || type == PgBpchar;
}

PGconn *pgHandle()
{
    PGconn *conn = libpqConnection();
    if (!conn)
        return nullptr;
    // Qt SQL reads a forward-only query row by row and leaves the end of its result unread
    // when the query is finished early (a statement kept prepared, read for one value); it
    // discards what is left before its next statement, and so does this.
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        while (PGresult *rest = PQgetResult(conn))
            PQclear(rest);
    return PQtransactionStatus(conn) == PQTRANS_ACTIVE ? nullptr : conn;
}

// sql with its positional ? binds numbered $1, $2, ... as libpq takes them; a ? in a quoted
// literal or name stays.
QByteArray numberedBinds(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 64);
    QChar quote;
    int n = 0;
    for (const QChar ch : sql) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
        } else if (ch == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += ch;
    }
    return out.toUtf8();
}

// Statements of Statement::Kept prepared on the thread's connection, by their text. A connection
// opened again gets a new backend, whose process id tells it apart even when libpq reuses the
// address of the old one.
struct KeptStatements
{
    PGconn *conn = nullptr;
    int backend = 0;
    QHash<QString, QByteArray> names; // by the statement's text as given
    int serial = 0;
};
thread_local KeptStatements t_kept;
constexpr qsizetype kMaxKept = 64;

// The name sql is prepared under on conn, preparing it first if needed; on failure, the
// failed result.
QByteArray keptName(PGconn *conn, const QString &sql, PGresult **failure)
{
    if (t_kept.conn != conn || t_kept.backend != PQbackendPID(conn)) {
        t_kept.names.clear();
        t_kept.conn = conn;
        t_kept.backend = PQbackendPID(conn);
    }
    if (const auto it = t_kept.names.constFind(sql); it != t_kept.names.constEnd())
        return *it;
    if (t_kept.names.size() >= kMaxKept) {
        // Texts are few (one per shape of statement); many means they carry values: start over.
        for (const QByteArray &name : std::as_const(t_kept.names)) {
            countRoundTrips(1);
            PQclear(PQexec(conn, QByteArray("DEALLOCATE " + name).constData()));
        }
        t_kept.names.clear();
    }
    const QByteArray name = "korvan_kept_" + QByteArray::number(++t_kept.serial);
    countRoundTrips(1, true);
    PGresult *r = PQprepare(conn, name.constData(), numberedBinds(sql).constData(), 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        *failure = r;
        return {};
    }
    PQclear(r);
    t_kept.names.insert(sql, name);
    return name;
}

template <class T> T bigEndian(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromBigEndian(v);
}
#endif

} // namespace

struct RowCursor::Impl
{
    QString sql;
    std::optional<QSqlQuery> query;
    QByteArray buffer; // utf8() of a value that is not stored as text
#ifdef KORVAN_SQLITE_DIRECT
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;

    [[noreturn]] void fail() const
    {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        const QString primaryCode = QString::number(sqlite3_extended_errcode(db) & 0xFF);
        throw InternalError(
            u"%1: %2"_s.arg(sql, message),
            isContention(QSqlError({}, message, QSqlError::StatementError, primaryCode)));
    }
#endif
#ifdef KORVAN_PG_DIRECT
    PGresult *res = nullptr;
    int row = -1;

    // Runs the statement; false (nothing run) when a column has a type not read here.
    bool runPg(PGconn *conn, const QVariantList &binds, Statement statement)
    {
        std::vector<QByteArray> values;
        std::vector<const char *> params;
        values.reserve(size_t(binds.size()));
        for (const QVariant &v : binds) {
            if (v.isNull()) {
                values.emplace_back();
                params.push_back(nullptr);
                continue;
            }
            switch (v.metaType().id()) {
            case QMetaType::Bool:
                values.push_back(QByteArray::number(v.toBool() ? 1 : 0));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                values.push_back(QByteArray::number(v.toDouble(), 'g', 17));
                break;
            default:
                values.push_back(v.toString().toUtf8());
            }
            params.push_back(values.back().constData());
        }
        countRoundTrips(1);
        if (statement == Statement::Kept) {
            PGresult *failure = nullptr;
            const QByteArray name = keptName(conn, sql, &failure);
            res = name.isEmpty() ? failure
                                 : PQexecPrepared(conn, name.constData(), int(params.size()),
                                                  params.data(), nullptr, nullptr, 1);
        } else {
            res = PQexecParams(conn, numberedBinds(sql).constData(), int(params.size()), nullptr,
                               params.data(), nullptr, nullptr, 1);
        }
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            const QString state = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
            const QString message = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
            PQclear(res);
            res = nullptr;
            throw InternalError(
                u"%1: %2"_s.arg(sql, message),
                isContention(QSqlError({}, message, QSqlError::StatementError, state)));
        }
        for (int col = 0; col < PQnfields(res); ++col) {
            if (!readableType(PQftype(res, col))) {
                PQclear(res);
                res = nullptr;
                return false;
            }
        }
        return true;
    }

    // A column's value as a number, whichever of the readable types it has.
    template <class T> T pgNumber(int col) const
    {
        const char *p = PQgetvalue(res, row, col);
        const int n = PQgetlength(res, row, col);
        switch (PQftype(res, col)) {
        case PgInt2:
            return n == 2 ? T(bigEndian<qint16>(p)) : T();
        case PgInt4:
            return n == 4 ? T(bigEndian<qint32>(p)) : T();
        case PgInt8:
            return n == 8 ? T(bigEndian<qint64>(p)) : T();
        case PgFloat4:
            return n == 4 ? T(std::bit_cast<float>(bigEndian<quint32>(p))) : T();
        case PgFloat8:
            return n == 8 ? T(std::bit_cast<double>(bigEndian<quint64>(p))) : T();
        default: {
            T v{};
            if (std::from_chars(p, p + n, v).ec != std::errc())
                v = T();
            return v;
        }
        }
    }
#endif
};

RowCursor::RowCursor(const QString &sql, const QVariantList &binds,
                     [[maybe_unused]] Statement statement)
    : d(std::make_unique<Impl>())
{
    d->sql = sql;
#ifdef KORVAN_SQLITE_DIRECT
    if (sqlite3 *db = sqliteHandle()) {
        d->db = db;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &d->st, nullptr) !=
            SQLITE_OK)
            d->fail();
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant &v = binds.at(i);
            int rc = SQLITE_OK;
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(d->st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(d->st, i + 1, v.toDouble());
                break;
            default:
                if (v.isNull()) {
                    rc = sqlite3_bind_null(d->st, i + 1);
                } else {
                    const QByteArray b = v.toString().toUtf8();
                    rc = sqlite3_bind_text(d->st, i + 1, b.constData(), int(b.size()),
                                           SQLITE_TRANSIENT);
                }
            }
            if (rc != SQLITE_OK)
                d->fail();
        }
        return;
    }
#endif
#ifdef KORVAN_PG_DIRECT
    if (PGconn *conn = pgHandle())
        if (d->runPg(conn, binds, statement))
            return;
#endif
    // Qt's PostgreSQL driver reads a query that is not forward-only as one result, instead of
    // a result object per row.
    d->query = Store::dialect() == Dialect::Postgres ? execWhole(sql, binds) : exec(sql, binds);
}

RowCursor::~RowCursor()
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st)
        sqlite3_finalize(d->st);
#endif
#ifdef KORVAN_PG_DIRECT
    if (d->res)
        PQclear(d->res);
#endif
}

bool RowCursor::next()
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st) {
        const int rc = sqlite3_step(d->st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            d->fail();
        return false;
    }
#endif
#ifdef KORVAN_PG_DIRECT
    if (d->res)
        return ++d->row < PQntuples(d->res);
#endif
    return d->query->next();
}

bool RowCursor::isNull(int column) const
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st)
        return sqlite3_column_type(d->st, column) == SQLITE_NULL;
#endif
#ifdef KORVAN_PG_DIRECT
    if (d->res)
        return PQgetisnull(d->res, d->row, column);
#endif
    return d->query->isNull(column);
}

QByteArrayView RowCursor::utf8(int column)
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(d->st, column));
        return QByteArrayView(text, sqlite3_column_bytes(d->st, column));
    }
#endif
#ifdef KORVAN_PG_DIRECT
    if (d->res) {
        const Oid type = PQftype(d->res, column);
        if (isPgText(type))
            return QByteArrayView(PQgetvalue(d->res, d->row, column),
                                  PQgetlength(d->res, d->row, column));
        d->buffer = type == PgFloat4 || type == PgFloat8
                        ? QByteArray::number(d->pgNumber<double>(column), 'g',
                                             QLocale::FloatingPointShortest)
                        : QByteArray::number(d->pgNumber<qint64>(column));
        return d->buffer;
    }
#endif
    d->buffer = d->query->value(column).toString().toUtf8();
    return d->buffer;
}

QString RowCursor::text(int column)
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st)
        return QString::fromUtf8(utf8(column));
#endif
#ifdef KORVAN_PG_DIRECT
    if (d->res)
        return QString::fromUtf8(utf8(column));
#endif
    return d->query->value(column).toString();
}

qint64 RowCursor::integer(int column) const
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st)
        return sqlite3_column_int64(d->st, column);
#endif
#ifdef KORVAN_PG_DIRECT
    if (d->res)
        return d->pgNumber<qint64>(column);
#endif
    return d->query->value(column).toLongLong();
}

double RowCursor::real(int column) const
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st)
        return sqlite3_column_double(d->st, column);
#endif
#ifdef KORVAN_PG_DIRECT
    if (d->res)
        return d->pgNumber<double>(column);
#endif
    return d->query->value(column).toDouble();
}

} // namespace korvan::service
