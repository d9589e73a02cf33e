#pragma once
// Many rows into one table on the thread's connection: on PostgreSQL through COPY (libpq, one
// stream instead of a statement per batch), elsewhere through a multi-row INSERT kept prepared.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace korvan::service {

class BulkCopy
{
public:
    // Throws InternalError when the copy cannot begin.
    BulkCopy(const QString &table, const QStringList &columns);
    ~BulkCopy(); // a copy not finished is abandoned (PostgreSQL: the transaction then fails)
    BulkCopy(const BulkCopy &) = delete;
    BulkCopy &operator=(const BulkCopy &) = delete;

    // A row's values in the order of the columns: null, integers, reals, text or bytes.
    void add(const QVariantList &row); // throws InternalError
    void finish();                     // throws InternalError
    qint64 rows() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace korvan::service
