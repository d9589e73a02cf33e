/*
 * Streams many rows into one table, either as a PostgreSQL COPY FROM STDIN on the libpq connection
 * (when built with KORVAN_PG_DIRECT and libpqConnection returns one) or as batched multi-row
 * INSERTs on Store::db(). The constructor opens the COPY. add either appends the row to a buffer
 * as COPY text, sent in large chunks, or queues it until a batch is full. finish sends what is
 * left and checks the results. The destructor ends an unfinished COPY with an error and drains its
 * results. rows() counts every add on either path.
 */
#include "store/bulkcopy.h"

#include "domain/serviceerror.h"
#include "store/libpqconnection.h"
#include "store/store.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>
#include <vector>

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

// E.g. 450 rows: two batches of 200 through the one prepared statement, then 50 in a statement
// prepared only for them.
constexpr int kInsertRows = 200;

#ifdef KORVAN_PG_DIRECT
// A value in COPY's text form: \N for null, backslash escapes for what would end a field.
void appendCopyField(QByteArray &line, const QVariant &v)
{
    if (v.isNull()) {
        line += "\\N";
        return;
    }
    QByteArray bytes;
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // 'g' with FloatingPointShortest gives the shortest text that reads back as the same
        // double.
        line += QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        return;
    case QMetaType::Bool:
        line += v.toBool() ? '1' : '0';
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Every integer type is written in decimal through toLongLong.
        line += QByteArray::number(v.toLongLong());
        return;
    case QMetaType::QByteArray:
        // bytea's hex form, itself escaped once for COPY.
        line += "\\\\x" + v.toByteArray().toHex();
        return;
    default:
        // Anything else goes as its string form in UTF-8, escaped below.
        bytes = v.toString().toUtf8();
    }
    // Only these four characters are escaped, since they would start an escape or end a field or
    // row; a tab inside text becomes a backslash followed by t.
    for (const char c : std::as_const(bytes)) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

[[noreturn]] void failPg(PGconn *conn, const QString &what)
{
    // PQerrorMessage ends in a newline, which trimmed drops.
    throw InternalError(u"%1: %2"_s.arg(what, QString::fromUtf8(PQerrorMessage(conn)).trimmed()));
}
#endif

} // namespace

struct BulkCopy::Impl
{
    QString table;
    QStringList columns;
    qint64 rows = 0;
    bool finished = false;
#ifdef KORVAN_PG_DIRECT
    PGconn *conn = nullptr;
    QByteArray buffer;

    // PQputCopyData must return 1; anything else throws, and the buffer is cleared only after a
    // successful send.
    void send()
    {
        if (buffer.isEmpty())
            return;
        if (PQputCopyData(conn, buffer.constData(), int(buffer.size())) != 1)
            failPg(conn, u"COPY %1"_s.arg(table));
        buffer.clear();
    }
#endif
    // Prepared on the first full batch and reused for every later full batch of this copy.
    std::optional<QSqlQuery> insertFull;
    std::vector<QVariantList> pending;

    // E.g. table t, columns a and b, n = 2: INSERT INTO t(a,b) VALUES (?,?),(?,?).
    QString insertSql(int n) const
    {
        QString one = u"("_s;
        for (qsizetype i = 0; i < columns.size(); ++i)
            one += i ? u",?"_s : u"?"_s;
        one += u')';
        QString sql = u"INSERT INTO %1(%2) VALUES "_s.arg(table, columns.join(u','));
        for (int r = 0; r < n; ++r)
            sql += (r ? u","_s : QString()) + one;
        return sql;
    }

    void flushInserts()
    {
        if (pending.empty())
            return;
        const int n = int(pending.size());
        QSqlQuery oneOff(Store::db());
        QSqlQuery *q = &oneOff;
        if (n == kInsertRows) {
            if (!insertFull) {
                insertFull.emplace(Store::db());
                if (!insertFull->prepare(insertSql(n)))
                    throw InternalError(u"%1: %2"_s.arg(table, insertFull->lastError().text()));
            }
            q = &*insertFull;
        } else if (!oneOff.prepare(insertSql(n))) {
            throw InternalError(u"%1: %2"_s.arg(table, oneOff.lastError().text()));
        }
        // Values are bound by position, row after row, so every row must hold exactly as many
        // values as there are columns for the placeholders to line up.
        int k = 0;
        for (const QVariantList &row : pending)
            for (const QVariant &v : row)
                q->bindValue(k++, v);
        if (!q->exec())
            throw InternalError(u"%1: %2"_s.arg(table, q->lastError().text()));
        pending.clear();
    }
};

BulkCopy::BulkCopy(const QString &table, const QStringList &columns) : d(std::make_unique<Impl>())
{
    d->table = table;
    d->columns = columns;
#ifdef KORVAN_PG_DIRECT
    // With no libpq connection, the INSERT path is used even in a KORVAN_PG_DIRECT build.
    d->conn = libpqConnection();
    if (d->conn) {
        const QByteArray sql =
            u"COPY %1(%2) FROM STDIN"_s.arg(table, columns.join(u", "_s)).toUtf8();
        PGresult *r = PQexec(d->conn, sql.constData());
        // Only a PGRES_COPY_IN result means the server now takes rows; anything else throws before
        // any add.
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!ok)
            failPg(d->conn, QString::fromUtf8(sql));
    }
#endif
}

BulkCopy::~BulkCopy()
{
#ifdef KORVAN_PG_DIRECT
    // Ending with an error message aborts the COPY; libpq's results are read until none remain so
    // the connection can take commands again.
    if (d->conn && !d->finished) {
        PQputCopyEnd(d->conn, "abandoned");
        while (PGresult *r = PQgetResult(d->conn))
            PQclear(r);
    }
#endif
}

void BulkCopy::add(const QVariantList &row)
{
    ++d->rows;
#ifdef KORVAN_PG_DIRECT
    if (d->conn) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i)
                d->buffer += '\t';
            appendCopyField(d->buffer, row[i]);
        }
        d->buffer += '\n';
        // Rows are sent once the buffer reaches 1 << 18 bytes (256 KiB); the check follows a whole
        // row, so a chunk may run over.
        if (d->buffer.size() >= (1 << 18))
            d->send();
        return;
    }
#endif
    d->pending.push_back(row);
    if (int(d->pending.size()) >= kInsertRows)
        d->flushInserts();
}

void BulkCopy::finish()
{
    // A finished copy makes later calls do nothing.
    if (d->finished)
        return;
#ifdef KORVAN_PG_DIRECT
    if (d->conn) {
        d->send();
        // Set before ending the COPY, so the destructor does not end it again even when the end or
        // its results throw.
        d->finished = true;
        if (PQputCopyEnd(d->conn, nullptr) != 1)
            failPg(d->conn, u"COPY %1"_s.arg(d->table));
        bool ok = true;
        QString message;
        // Every result is read; a failing one marks the copy failed and its message is kept, a
        // later failure replacing an earlier one.
        while (PGresult *r = PQgetResult(d->conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                ok = false;
                message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            }
            PQclear(r);
        }
        if (!ok)
            throw InternalError(u"COPY %1: %2"_s.arg(d->table, message));
        return;
    }
#endif
    // Sends the last short batch; finished is set only after it succeeds.
    d->flushInserts();
    d->finished = true;
}

qint64 BulkCopy::rows() const
{
    return d->rows;
}

} // namespace korvan::service
