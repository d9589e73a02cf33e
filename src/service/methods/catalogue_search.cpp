#include "methods/catalogue_search.h"

#include "domain/serviceerror.h"
#include "methods/auth.h"
#include "methods/context.h"

#include "store/store.h"
#include "store/textfold.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace korvan::service::stock {

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultLimit = 1000;
constexpr int kMaxQueryLength = 200;
// PostgreSQL: items read in item order to judge how common a text is, and at most to find
// the first matches that way.
constexpr int kPilotRows = 1000;
constexpr int kOrderedRows = 100000;

int positive(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok && v > 0 ? v : 0;
}

// A LIKE pattern matching s anywhere, with the wildcards in s escaped by a backslash.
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

// The active items (alias s) in item order, through stock_items_search_order on
// PostgreSQL; the caller closes the subquery with its LIMIT.
QString inItemOrder(const QString &filter)
{
    return u"(SELECT s.stokno, s.search_text FROM stock_items s WHERE "_s + filter +
           u" ORDER BY s.stokno"_s;
}

// "LIKE ?" with the backslash as its escape character. PostgreSQL takes it as that by default,
// and under a generic plan an ESCAPE clause would be applied to the bound pattern on every row.
QString likeBind(Dialect dialect)
{
    return dialect == Dialect::Sqlite ? u" LIKE ? ESCAPE '\\'"_s : u" LIKE ?"_s;
}

// PostgreSQL's indexes of the search text hold it without these characters (see the
// migrations that made stock_items_search_compact and stock_items_search_grams): pg_trgm would
// take them for breaks between words, and look a code up by the trigrams of its parts, which
// many items share.
const QString kCompactSql = u"translate(s.search_text, '-./', '')"_s;

QString compact(const QString &word)
{
    QString c = word;
    c.remove(u'-').remove(u'.').remove(u'/');
    return c;
}

// Whether stock_items_search_grams can look the compacted word up: four characters or more, a
// digit among them (the index holds the pieces of such words only).
bool piecedWord(const QString &compacted)
{
    return compacted.toUcs4().size() >= 4 &&
           std::any_of(compacted.cbegin(), compacted.cend(),
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether the trigram index can look the word up: three letters or more (on PostgreSQL, once
// compacted).
bool trigramWord(const QString &word, Dialect dialect)
{
    return (dialect == Dialect::Postgres ? compact(word).size() : word.size()) >= 3;
}

// The columns over alias s (plain "s.name" each) as the same columns over alias h; empty when
// one of them is anything else.
QString outerColumns(const QString &columns)
{
    if (columns.isEmpty())
        return {};
    QStringList out;
    for (const QString &c : columns.split(u',')) {
        const QString t = c.trimmed();
        if (!t.startsWith(u"s."_s) || !std::all_of(t.cbegin() + 2, t.cend(), [](QChar ch) {
                return ch == u'_' || (ch.unicode() < 128 && ch.isLetterOrNumber());
            }))
            return {};
        out << u"h."_s + t.mid(2);
    }
    return out.join(u", "_s);
}

} // namespace

namespace {

// The row cap from the settings row's value (null when there is none).
int limitFrom(const QVariant &setting)
{
    if (const int n = positive(setting.toString()))
        return n;
    if (const int n = positive(qEnvironmentVariable("KORVAN_SEARCH_LIMIT")))
        return n;
    return kDefaultLimit;
}

} // namespace

int searchLimit()
{
    return limitFrom(scalar(u"SELECT value FROM settings WHERE name = 'search_limit'"_s));
}

SearchSql pilotSql(const QString &rawText, Dialect dialect)
{
    const QStringList words =
        foldSearchText(rawText.left(kMaxQueryLength)).split(u' ', Qt::SkipEmptyParts);
    // Only the trigram branch has two ways to choose from (see rankingSql).
    if (dialect != Dialect::Postgres ||
        std::none_of(words.cbegin(), words.cend(),
                     [dialect](const QString &w) { return trigramWord(w, dialect); }))
        return {};
    QStringList likes;
    QVariantList binds;
    for (const QString &w : words) {
        likes << u"s.search_text"_s + likeBind(dialect);
        binds << containsPattern(w);
    }
    // A prepared statement kept on the connection: its number of items is written in, so that
    // a generic plan knows it as well.
    return {u"SELECT count(*) FROM "_s + inItemOrder(u"s.active = 1"_s) + u" LIMIT "_s +
                QString::number(kPilotRows) + u") s WHERE "_s + likes.join(u" AND "_s),
            binds};
}

SearchSql rankingSql(const QString &rawText, int limit, int offset, Dialect dialect,
                     const QString &columns, qint64 pilotMatches)
{
    const QString q = foldSearchText(rawText.left(kMaxQueryLength));
    if (q.isEmpty())
        return {};
    const int wanted = limit + offset;
    const bool sqlite = dialect == Dialect::Sqlite;

    // Numbers are written into the text: they steer the plan, and on PostgreSQL the statement
    // is kept prepared (see search()), where it may come to be planned once for all binds.
    const QString limitWanted = u" LIMIT "_s + QString::number(wanted);
    const QString like = likeBind(dialect);

    // Every word must occur somewhere in the item's search text. Words of
    // three letters or more go through the trigram index; shorter ones are
    // checked on the rows it (or a scan) yields.
    QStringList longWords, shortWords;
    for (const QString &w : q.split(u' ', Qt::SkipEmptyParts))
        (trigramWord(w, dialect) ? longWords : shortWords) << w;

    // PostgreSQL, a word for the trigram index: read the items in item order when the pilot's
    // matches promise the wanted rows well within a bounded read (see below).
    const qint64 need = (qint64(wanted) * kPilotRows * 2 + kOrderedRows - 1) / kOrderedRows;
    const bool dense = !sqlite && !longWords.isEmpty() && pilotMatches > 0 &&
                       pilotMatches >= need && need <= kPilotRows;
    // When every branch finds its items through an index, it yields their whole rows, ranked as
    // they come: joining each item number found back to its row cost a lookup per row, as much
    // as the search itself for a few hundred rows.
    const QString outer = outerColumns(columns);
    const bool wholeRows = !sqlite && !longWords.isEmpty() && !dense && !outer.isEmpty();
    const QString found = wholeRows ? columns : u"s.stokno"_s;

    QVariantList binds;
    const QString filter = u"s.active = 1"_s; // over alias s
    const QVariantList filterBinds;

    QString ctes; // further common table expressions before hits, with their binds
    QVariantList cteBinds;
    QString sql = wholeRows ? u"hits AS ("_s : u"hits(stokno, rnk) AS ("_s;
    // 0: the code itself; 1: codes starting with the text, as a range of the code index.
    // PostgreSQL compares the range in the "C" collation (byte order, the order SQLite uses),
    // which its index stock_items_code_c is built in; the database's own collation may order
    // codes otherwise, and a LIKE prefix would not use an index under it.
    sql += u"SELECT "_s + found + u", 0 AS rnk FROM stock_items s WHERE s.code = ? AND "_s + filter;
    binds << q << filterBinds;
    const QString code = sqlite ? u"s.code"_s : u"s.code COLLATE \"C\""_s;
    sql += u" UNION ALL SELECT "_s + found + u", 1 FROM stock_items s WHERE "_s + code +
           u" > ? AND "_s + code + u" < ? AND "_s + filter;
    binds << q << QString(q + QChar(0xFFFF)) << filterBinds;
    // 2: an OEM number or barcode equal to the text.
    sql += u" UNION ALL SELECT "_s + found +
           u", 2 FROM stock_items s WHERE (s.oem_no = ? OR s.oem1 = ? OR s.oem2 = ? OR "
           "s.oem3 = ? OR s.oem4 = ? OR s.barcode = ?) AND "_s +
           filter;
    for (int i = 0; i < 6; ++i)
        binds << q;
    binds << filterBinds;
    // 3: the text anywhere in the code, OEM numbers, names or manufacturer code.
    QString words;
    QVariantList wordBinds;
    for (const QString &w : shortWords) {
        words += u" AND s.search_text"_s + like;
        wordBinds << containsPattern(w);
    }
    if (sqlite && longWords.isEmpty()) {
        sql += u" UNION ALL SELECT stokno, 3 FROM (SELECT s.stokno FROM stock_items s WHERE "_s +
               filter + words + limitWanted + u") w"_s;
        binds << filterBinds << wordBinds;
    } else if (sqlite) {
        QStringList terms;
        for (const QString &w : longWords)
            terms << ftsString(w);
        sql +=
            u" UNION ALL SELECT stokno, 3 FROM (SELECT s.stokno FROM stock_search "
            "JOIN stock_items s ON s.stokno = stock_search.rowid WHERE stock_search MATCH ? AND "_s +
            filter + words + u" ORDER BY stock_search.rowid"_s + limitWanted + u')';
        binds << terms.join(u' ') << filterBinds << wordBinds;
    } else if (longWords.isEmpty()) {
        // No word the trigram index could look up: the items are read in item order until
        // enough have matched.
        sql += u" UNION ALL SELECT stokno, 3 FROM (SELECT s.stokno FROM "_s + inItemOrder(filter) +
               u" OFFSET 0) s WHERE "_s + words.mid(5) + u" ORDER BY s.stokno"_s + limitWanted +
               u") w"_s;
        binds << filterBinds << wordBinds;
    } else {
        for (const QString &w : longWords) {
            words += u" AND s.search_text"_s + like;
            wordBinds << containsPattern(w);
        }
        // Two ways to the first matches. The trigram index finds rare words at once, but it
        // yields every match of a common word unordered, and collecting them costs 20 to 30 ms
        // at a million items (140,000 matches for "FREN"). Read in item order instead, the
        // first thousand matches of a common word come after a few thousand entries of
        // stock_items_search_order, the lowest item numbers as on SQLite; a rare word would
        // read the whole index that way. The pilot (pilotSql) decides: if its matches promise
        // the wanted rows well within a bounded read in item order, that read is made, and the
        // trigram index is asked only when it fell short (a one-time filter: not executed
        // otherwise).
        QString gate;
        if (dense) {
            ctes += u"ordered AS MATERIALIZED (SELECT s.stokno FROM "_s + inItemOrder(filter) +
                    u" LIMIT "_s + QString::number(kOrderedRows) + u") s WHERE "_s + words.mid(5) +
                    u" ORDER BY s.stokno"_s + limitWanted +
                    u"), found(enough) AS (SELECT count(*) >= "_s + QString::number(wanted) +
                    u" FROM ordered), "_s;
            cteBinds << filterBinds << wordBinds;
            sql += u" UNION ALL SELECT stokno, 3 FROM ordered WHERE (SELECT enough FROM found)"_s;
            gate = u" WHERE NOT (SELECT enough FROM found)"_s;
        }
        // The indexes are asked for the compacted words, and the words themselves are compared
        // on the rows they yield: words of four characters or more with a digit by their
        // four-character pieces (stock_items_search_grams; a digit trigram is shared by tens of
        // thousands of items, four digits by a tenth of them), all such words in one array;
        // other words by their trigrams.
        QString indexed;
        QVariantList indexedBinds;
        QStringList pieced;
        for (const QString &w : longWords) {
            const QString c = compact(w);
            if (piecedWord(c)) {
                pieced << c;
                continue;
            }
            indexed += u" AND "_s + kCompactSql + like;
            indexedBinds << containsPattern(c);
        }
        if (!pieced.isEmpty()) {
            indexed += u" AND stock_grams(s.search_text) @> stock_grams(?)"_s;
            indexedBinds << pieced.join(u' ');
        }
        // No ORDER BY here: sorting would read every match to keep a thousand. The first
        // matches in the table's order are taken; the table is filled in item order, so these
        // are about the lowest item numbers.
        sql += u" UNION ALL SELECT w.*, 3 FROM (SELECT "_s + found +
               u" FROM stock_items s WHERE "_s + filter + indexed + words + limitWanted + u") w"_s +
               gate;
        binds << filterBinds << indexedBinds << wordBinds;
    }
    // Codes in byte order on both databases (on PostgreSQL also the cheaper comparison).
    if (wholeRows) {
        sql += u") SELECT "_s + outer +
               u" FROM (SELECT DISTINCT ON (h.stokno) h.* FROM hits h ORDER BY h.stokno, h.rnk) h "
               "ORDER BY h.rnk, h.code COLLATE \"C\", h.stokno LIMIT "_s +
               QString::number(limit) + u" OFFSET "_s + QString::number(offset);
        return {u"WITH "_s + ctes + sql, cteBinds + binds};
    }
    sql += u") SELECT "_s + (columns.isEmpty() ? u"s.stokno"_s : columns) +
           u" FROM (SELECT stokno, MIN(rnk) AS rnk FROM hits GROUP BY stokno) h "
           "JOIN stock_items s ON s.stokno = h.stokno ORDER BY h.rnk, "_s +
           code + u", s.stokno LIMIT "_s + QString::number(limit) + u" OFFSET "_s +
           QString::number(offset);
    return {u"WITH "_s + ctes + sql, cteBinds + binds};
}

namespace {

// PostgreSQL reads the wide rows in the ranking query itself: the rows it joins for their codes
// are at hand, and a second statement costs a round trip and a thousand lookups. SQLite sorts
// item numbers only and reads the wide rows afterwards by their keys (sorting a thousand whole
// rows cost it more than reading them again).
SearchSql postgresRanking(const QString &rawText, int limit, int offset)
{
    qint64 pilotMatches = 0;
    if (const SearchSql pilot = pilotSql(rawText, Dialect::Postgres); !pilot.sql.isEmpty())
        pilotMatches = scalar(pilot.sql, pilot.binds, 0).toLongLong();
    return rankingSql(rawText, limit, offset, Dialect::Postgres, itemColumnsSql(), pilotMatches);
}

// Kept prepared: its texts are few (one per number of words of each length and per branch),
// and parsing it anew cost two milliseconds of each call.
constexpr RowCursor::Statement kRankingStatement = RowCursor::Statement::Kept;

} // namespace

QByteArray searchTableText(const QString &rawText, const CallContext &ctx, int carino)
{
    if (Store::dialect() != Dialect::Postgres)
        return itemTableText(search(rawText), customerTerms(ctx, carino), ListKind::Stock);
    // A round trip to the server costs more than these small reads: the row cap, the
    // customer's discounts and the pilot count come in one statement, read afresh on every call,
    // and with them, for a caller from memory, the session's row, so that a session ended or a
    // password changed a moment ago (by any process, or in the database itself) is seen at once.
    // A representative's customer is looked up there too.
    const SearchSql pilot = pilotSql(rawText, Dialect::Postgres);
    const bool confirm = !ctx.sessionConfirmed();
    const auth::SessionCheck check =
        confirm ? auth::sessionCheck(ctx.caller()) : auth::SessionCheck{};
    const bool customerCheck = carino != 0 && ctx.customerCheckPending(carino);
    QVariantList binds = pilot.binds;
    if (customerCheck)
        binds << ctx.caller().userId;
    binds << carino << check.binds;
    const auto row = firstRow(
        u"SELECT (SELECT value FROM settings WHERE name = 'search_limit'), "
        "c.discount1, c.discount2, c.discount3, c.discount4, "_s +
            (pilot.sql.isEmpty() ? u"0"_s : u"("_s + pilot.sql + u')') +
            (customerCheck ? u", EXISTS (SELECT 1 FROM users r WHERE r.id = ? AND "
                             "r.rep_id IS NOT NULL AND r.rep_id = c.rep_id)"_s
                           : QString()) +
            (confirm ? u", "_s + check.columnsSql : QString()) +
            u" FROM (SELECT 1) one LEFT JOIN customers c ON c.carino = ?"_s + check.joinsSql,
        binds);
    if (!row)
        throw InternalError(u"search settings not read"_s);
    // After the row cap, the four discounts and the pilot count: the customer check, then the
    // session's columns.
    qsizetype next = 6;
    const qsizetype customerAt = customerCheck ? next++ : -1;
    if (confirm) {
        auth::confirmSession(ctx.caller(), *row, next);
        ctx.markSessionConfirmed();
    }
    if (customerCheck)
        ctx.confirmCustomer(carino, row->at(customerAt).toBool());
    CustomerTerms terms;
    terms.carino = carino;
    terms.campaigns = ctx.caller().userType != 4;
    if (carino != 0)
        for (int i = 0; i < 4; ++i)
            terms.discounts[i] = std::clamp(row->at(1 + i).toDouble(), 0.0, 100.0);
    const int limit = limitFrom(row->at(0));
    const SearchSql ranking =
        rankingSql(rawText, limit, 0, Dialect::Postgres, itemColumnsSql(), row->at(5).toLongLong());
    if (ranking.sql.isEmpty())
        return itemTableText({}, terms, ListKind::Stock);
    return queryItemTableText(ranking.sql, ranking.binds, terms, ListKind::Stock,
                              std::min(limit, 4096), kRankingStatement);
}

QList<Item> search(const QString &rawText, const SearchOptions &options)
{
    const int limit = options.limit > 0 ? options.limit : searchLimit();
    const int offset = std::max(0, options.offset);
    const Dialect dialect = Store::dialect();
    if (dialect == Dialect::Postgres) {
        const SearchSql ranking = postgresRanking(rawText, limit, offset);
        return ranking.sql.isEmpty() ? QList<Item>{}
                                     : queryItems(ranking.sql, ranking.binds, std::min(limit, 4096),
                                                  kRankingStatement);
    }
    const SearchSql ranking = rankingSql(rawText, limit, offset, dialect);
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
                                  {}, order.size());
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
