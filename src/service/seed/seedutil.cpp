/*
 * Builds and runs multi-row INSERT statements for BatchInsert. Rows pile up in m_pending and run
 * as one prepared multi-row statement each time a full batch is reached. flush() then sends
 * whatever is left one row at a time through a second, single-row statement. Both statements are
 * prepared only when first needed, and every failure is thrown as a ServiceError naming the table.
 */
#include "seed/seedutil.h"

#include "domain/serviceerror.h"

#include <QSqlError>

#include <exception>

namespace korvan::service::seed {

using namespace Qt::StringLiterals;

BatchInsert::BatchInsert(QSqlDatabase db, const QString &table, const QStringList &columns,
                         int rowsPerStatement)
    : m_db(db), m_table(table), m_columns(columns), m_rowsPerStatement(qMax(1, rowsPerStatement)),
      m_batch(db), m_single(db)
{
    m_pending.reserve(size_t(m_rowsPerStatement));
}

// With columns a,b and rows 2 this gives "INSERT INTO t(a,b) VALUES (?,?),(?,?)".
QString BatchInsert::statement(int rows) const
{
    QString one = u"("_s;
    for (int i = 0; i < m_columns.size(); ++i)
        one += i ? u",?"_s : u"?"_s;
    one += u')';
    QString sql = u"INSERT INTO %1(%2) VALUES "_s.arg(m_table, m_columns.join(u','));
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += u',';
        sql += one;
    }
    return sql;
}

// Placeholders are bound by position straight across rows: row 0 fills 0..n-1, row 1 fills
// n..2n-1, and so on. A null QString goes through textOrValue and is bound as an empty text.
void BatchInsert::run(QSqlQuery &q, int rows)
{
    int k = 0;
    for (int r = 0; r < rows; ++r)
        for (const QVariant &v : m_pending[size_t(r)])
            q.bindValue(k++, textOrValue(v));
    if (!q.exec())
        throw ServiceError(u"Veritabanı hatası (%1): %2"_s.arg(m_table, q.lastError().text()));
}

void BatchInsert::add(const QVariantList &row)
{
    QVariantList copy = row;
    add(std::move(copy));
}

void BatchInsert::add(QVariantList &&row)
{
    Q_ASSERT(row.size() == m_columns.size());
    m_pending.push_back(std::move(row));
    // With 100 rows per statement and 250 rows added, the batch statement runs twice and 50 rows
    // stay pending until flush.
    if (int(m_pending.size()) < m_rowsPerStatement)
        return;
    if (!m_batchPrepared) {
        if (!m_batch.prepare(statement(m_rowsPerStatement)))
            throw ServiceError(
                u"Veritabanı hatası (%1): %2"_s.arg(m_table, m_batch.lastError().text()));
        m_batchPrepared = true;
    }
    run(m_batch, m_rowsPerStatement);
    m_pending.clear();
}

void BatchInsert::flush()
{
    if (m_pending.empty())
        return;
    if (!m_singlePrepared) {
        if (!m_single.prepare(statement(1)))
            throw ServiceError(
                u"Veritabanı hatası (%1): %2"_s.arg(m_table, m_single.lastError().text()));
        m_singlePrepared = true;
    }
    // The leftovers are moved out so each one can sit alone in m_pending, which is where run()
    // reads its values from.
    const std::vector<QVariantList> rows = std::move(m_pending);
    m_pending.clear();
    for (const QVariantList &row : rows) {
        m_pending.assign(1, row);
        run(m_single, 1);
    }
    m_pending.clear();
}

QString caughtErrorText()
{
    try {
        throw;
    } catch (const ServiceError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace korvan::service::seed
