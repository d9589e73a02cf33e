#include "store/rowcursor.h"

#include "domain/serviceerror.h"
#include "store/store.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <optional>

#ifdef KORVAN_SQLITE_DIRECT
#include <sqlite3.h>
#endif

namespace korvan::service {

using namespace Qt::StringLiterals;

struct RowCursor::Impl
{
    std::optional<QSqlQuery> query;
    QByteArray buffer; // utf8() of a Qt SQL value
#ifdef KORVAN_SQLITE_DIRECT
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    QString sql;

    [[noreturn]] void fail() const
    {
        const int code = sqlite3_extended_errcode(db);
        const bool contention = (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED;
        throw InternalError(u"%1: %2"_s.arg(sql, QString::fromUtf8(sqlite3_errmsg(db))),
                            contention);
    }
#endif
};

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

} // namespace

RowCursor::RowCursor(const QString &sql, const QVariantList &binds) : d(std::make_unique<Impl>())
{
#ifdef KORVAN_SQLITE_DIRECT
    if (sqlite3 *db = sqliteHandle()) {
        d->db = db;
        d->sql = sql;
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
    d->query = exec(sql, binds);
}

RowCursor::~RowCursor()
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st)
        sqlite3_finalize(d->st);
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
    return d->query->next();
}

bool RowCursor::isNull(int column) const
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st)
        return sqlite3_column_type(d->st, column) == SQLITE_NULL;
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
    d->buffer = d->query->value(column).toString().toUtf8();
    return d->buffer;
}

QString RowCursor::text(int column)
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st) {
        const QByteArrayView v = utf8(column);
        return QString::fromUtf8(v);
    }
#endif
    return d->query->value(column).toString();
}

qint64 RowCursor::integer(int column) const
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st)
        return sqlite3_column_int64(d->st, column);
#endif
    return d->query->value(column).toLongLong();
}

double RowCursor::real(int column) const
{
#ifdef KORVAN_SQLITE_DIRECT
    if (d->st)
        return sqlite3_column_double(d->st, column);
#endif
    return d->query->value(column).toDouble();
}

} // namespace korvan::service
