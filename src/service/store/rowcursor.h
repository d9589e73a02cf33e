#pragma once
// A query read row by row without a QVariant per value where the database allows it: on
// SQLite straight from its own statement, text handed over as the stored UTF-8 bytes; on
// other databases through Qt SQL. For long lists whose values go straight to the wire.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariantList>

#include <memory>

namespace korvan::service {

class RowCursor
{
public:
    enum class Statement {
        OneOff, // parsed for this call alone
        // Prepared once on the connection, for a statement called often with few texts:
        // PostgreSQL then parses it once and only plans it for each call's binds, which for a
        // long statement saves more than a millisecond. Numbers that steer the plan belong in
        // the text, in case PostgreSQL settles on one plan for all binds. Elsewhere the same as
        // OneOff.
        Kept,
    };

    // Runs sql with positional ? binds on the thread's connection. Throws like exec().
    RowCursor(const QString &sql, const QVariantList &binds = {},
              Statement statement = Statement::OneOff);
    ~RowCursor();
    RowCursor(const RowCursor &) = delete;
    RowCursor &operator=(const RowCursor &) = delete;

    bool next(); // throws on a database error
    bool isNull(int column) const;
    // The value as UTF-8 text, valid until the next call on the cursor.
    QByteArrayView utf8(int column);
    QString text(int column);
    qint64 integer(int column) const;
    double real(int column) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace korvan::service
