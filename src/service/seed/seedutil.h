#pragma once
// Small helpers of the demo-data generator: a random generator whose output
// is the same on every platform and library version, and batched inserts.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <vector>

namespace korvan::service::seed {

// SplitMix64: tiny, fast and fully specified, so a seed gives the same data
// everywhere.
class Rng
{
public:
    explicit Rng(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 <= value < n (n > 0)
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // lo <= value <= hi
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    // [0, 1)
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double real(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }
    template <typename T> const T &pick(const std::vector<T> &v)
    {
        return v[size_t(below(int(v.size())))];
    }
    const QString &pick(const QStringList &v) { return v[below(int(v.size()))]; }
    QString digits(int n)
    {
        QString s;
        s.reserve(n);
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + below(10));
        return s;
    }
    QString letters(int n)
    {
        QString s;
        s.reserve(n);
        for (int i = 0; i < n; ++i)
            s += QChar(u'A' + below(26));
        return s;
    }

private:
    quint64 m_state;
};

// A null QString binds as SQL NULL; the demo data means an empty text.
inline QVariant textOrValue(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QVariant(QStringLiteral(""));
    return v;
}

// Call only inside a catch handler: the text of the exception being handled (a ServiceError's
// message, else a std::exception's what()); any other exception is thrown on.
QString caughtErrorText();

// Inserts rows of a fixed column list, many rows per statement, through two
// prepared statements (a full batch and a single row for the rest).
class BatchInsert
{
public:
    BatchInsert(QSqlDatabase db, const QString &table, const QStringList &columns,
                int rowsPerStatement);
    ~BatchInsert() = default;
    void add(const QVariantList &row); // throws ServiceError
    void add(QVariantList &&row);
    void flush(); // throws ServiceError

private:
    QString statement(int rows) const;
    void run(QSqlQuery &q, int rows);

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QSqlQuery m_batch;
    QSqlQuery m_single;
    bool m_batchPrepared = false;
    bool m_singlePrepared = false;
    std::vector<QVariantList> m_pending;
};

} // namespace korvan::service::seed
