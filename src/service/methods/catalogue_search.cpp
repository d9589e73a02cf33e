#include "methods/catalogue_search.h"

#include "store/store.h"
#include "store/textfold.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

namespace korvan::service::stock {

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultLimit = 1000;
constexpr int kMaxQueryLength = 200;

int positive(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok && v > 0 ? v : 0;
}

// A LIKE pattern matching s anywhere, with the wildcards in s escaped.
QString containsPattern(const QString &s)
{
    QString e = s;
    e.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return u'%' + e + u'%';
}

// An FTS5 string literal: the text in double quotes, inner quotes doubled.
QString ftsString(const QString &s)
{
    QString e = s;
    e.replace(u'"', u"\"\""_s);
    return u'"' + e + u'"';
}

} // namespace

int searchLimit()
{
    const QVariant v = scalar(u"SELECT value FROM settings WHERE name = 'search_limit'"_s);
    if (const int n = positive(v.toString()))
        return n;
    if (const int n = positive(qEnvironmentVariable("KORVAN_SEARCH_LIMIT")))
        return n;
    return kDefaultLimit;
}

SearchSql rankingSql(const QString &rawText, int limit, int offset, Dialect dialect)
{
    const QString q = foldSearchText(rawText.left(kMaxQueryLength));
    if (q.isEmpty())
        return {};
    const int wanted = limit + offset;
    const bool sqlite = dialect == Dialect::Sqlite;

    // Every word must occur somewhere in the item's search text. Words of
    // three letters or more go through the trigram index; shorter ones are
    // checked on the rows it (or a scan) yields.
    QStringList longWords, shortWords;
    for (const QString &w : q.split(u' ', Qt::SkipEmptyParts))
        (w.size() >= 3 ? longWords : shortWords) << w;

    QVariantList binds;
    const QString filter = u"s.active = 1"_s; // over alias s
    const QVariantList filterBinds;

    QString sql = u"WITH hits(stokno, rnk) AS ("_s;
    // 0: the code itself; 1: codes starting with the text, as a range of the code index.
    // PostgreSQL compares the range in the "C" collation (byte order, the order SQLite uses),
    // which its index stock_items_code_c is built in; the database's own collation may order
    // codes otherwise, and a LIKE prefix would not use an index under it.
    sql += u"SELECT s.stokno, 0 FROM stock_items s WHERE s.code = ? AND "_s + filter;
    binds << q << filterBinds;
    const QString code = sqlite ? u"s.code"_s : u"s.code COLLATE \"C\""_s;
    sql += u" UNION ALL SELECT s.stokno, 1 FROM stock_items s WHERE "_s + code + u" > ? AND "_s +
           code + u" < ? AND "_s + filter;
    binds << q << QString(q + QChar(0xFFFF)) << filterBinds;
    // 2: an OEM number or barcode equal to the text.
    sql += u" UNION ALL SELECT s.stokno, 2 FROM stock_items s WHERE (s.oem_no = ? OR s.oem1 = ? OR "
           "s.oem2 = ? OR s.oem3 = ? OR s.oem4 = ? OR s.barcode = ?) AND "_s +
           filter;
    for (int i = 0; i < 6; ++i)
        binds << q;
    binds << filterBinds;
    // 3: the text anywhere in the code, OEM numbers, names or manufacturer code.
    QString words;
    QVariantList wordBinds;
    for (const QString &w : shortWords) {
        words += u" AND s.search_text LIKE ? ESCAPE '\\'"_s;
        wordBinds << containsPattern(w);
    }
    if (sqlite && !longWords.isEmpty()) {
        QStringList terms;
        for (const QString &w : longWords)
            terms << ftsString(w);
        sql +=
            u" UNION ALL SELECT stokno, 3 FROM (SELECT s.stokno FROM stock_search "
            "JOIN stock_items s ON s.stokno = stock_search.rowid WHERE stock_search MATCH ? AND "_s +
            filter + words + u" ORDER BY stock_search.rowid LIMIT ?)"_s;
        binds << terms.join(u' ') << filterBinds << wordBinds << wanted;
    } else {
        for (const QString &w : longWords) {
            words += u" AND s.search_text LIKE ? ESCAPE '\\'"_s;
            wordBinds << containsPattern(w);
        }
        // No ORDER BY here: the trigram index yields its matches unordered, and sorting them
        // would read every match (tens of thousands for a common word) to keep a thousand. The
        // first matches in the table's order are taken instead; the table is filled in item
        // order, so these are the lowest item numbers, as on SQLite. A word too short for the
        // index reads the table only until enough rows have matched.
        sql += u" UNION ALL SELECT stokno, 3 FROM (SELECT s.stokno FROM stock_items s WHERE "_s +
               filter + words + u" LIMIT ?) w"_s;
        binds << filterBinds << wordBinds << wanted;
    }
    // The ranking sorts item numbers only; the wide rows are read afterwards by their keys
    // (sorting a thousand whole rows cost more than reading them again).
    sql += u") SELECT s.stokno FROM (SELECT stokno, MIN(rnk) AS rnk FROM hits GROUP BY stokno) h "
           "JOIN stock_items s ON s.stokno = h.stokno ORDER BY h.rnk, s.code, s.stokno "
           "LIMIT ? OFFSET ?"_s;
    binds << limit << offset;
    return {sql, binds};
}

QList<Item> search(const QString &rawText, const SearchOptions &options)
{
    const int limit = options.limit > 0 ? options.limit : searchLimit();
    const int offset = std::max(0, options.offset);
    const SearchSql ranking = rankingSql(rawText, limit, offset, Store::dialect());
    if (ranking.sql.isEmpty())
        return {};
    QSqlQuery ranked = exec(ranking.sql, ranking.binds);
    QList<int> order;
    while (ranked.next())
        order.append(ranked.value(0).toInt());
    if (order.isEmpty())
        return {};

    QString keys;
    keys.reserve(order.size() * 8);
    for (int no : order) {
        if (!keys.isEmpty())
            keys += u',';
        keys += QString::number(no);
    }
    QList<Item> rows = queryItems(u"SELECT "_s + itemColumnsSql() +
                                      u" FROM stock_items s WHERE s.stokno IN ("_s + keys + u')',
                                  {});
    QHash<int, qsizetype> at;
    at.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        at.insert(rows.at(i).stokno, i);
    QList<Item> out;
    out.reserve(order.size());
    for (int no : order)
        if (const auto it = at.constFind(no); it != at.constEnd())
            out.append(std::move(rows[*it]));
    return out;
}

} // namespace korvan::service::stock
