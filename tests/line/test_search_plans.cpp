// Every branch of the stock search can be answered through an index, on SQLite and on
// PostgreSQL: the plans of the search's own ranking query are read with EXPLAIN.

#include "methods/catalogue_search.h"
#include "serviceprocess.h"
#include "store/textfold.h"
#include "testdb.h"

#include <QRegularExpression>
#include <QtTest>

using namespace korvan;
using namespace korvan::test;
using namespace Qt::StringLiterals;

namespace {

// The statement with its binds written in as literals, as the planner sees a single call.
QString withLiterals(const service::stock::SearchSql &s)
{
    QString out;
    qsizetype next = 0;
    for (const QChar ch : s.sql) {
        if (ch != u'?') {
            out += ch;
            continue;
        }
        const QVariant v = s.binds.at(next++);
        if (v.typeId() == QMetaType::QString)
            out += u'\'' + v.toString().replace(u'\'', u"''"_s) + u'\'';
        else
            out += v.toString();
    }
    return out;
}

} // namespace

class TestSearchPlans : public QObject
{
    Q_OBJECT

    ServiceProcess m_service{{.items = 300, .web = false}};
    QSqlDatabase m_db;

private slots:
    void initTestCase()
    {
        QString err;
        QVERIFY2(m_service.start(&err), qPrintable(err));
        m_db = openServiceDatabase(m_service.dbUrl(), u"plans"_s, &err);
        QVERIFY2(m_db.isOpen(), qPrintable(err));
        // A few hundred rows are read faster without an index: forbid the scan, so that a
        // branch that still scans the table has no index it could use.
        if (isPostgres(m_db)) {
            runSql(m_db, u"SET enable_seqscan = off"_s);
            // As autovacuum leaves a table some time after it was filled: statistics, and
            // the pages marked all-visible, so that an index can answer without the table.
            runSql(m_db, u"VACUUM ANALYZE stock_items"_s);
        }
    }

    void cleanupTestCase()
    {
        m_db = {};
        QSqlDatabase::removeDatabase(u"plans"_s);
    }

    void everyBranchUsesAnIndex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("common word") << u"FREN"_s;
        QTest::newRow("two words, Turkish letters") << u"YAĞ FİLTRESİ"_s;
        QTest::newRow("code prefix") << u"FRS-012"_s;
        QTest::newRow("OEM fragment") << u"04465"_s;
        QTest::newRow("no match") << u"XQZJW"_s;
        QTest::newRow("long and short word") << u"FREN ON"_s;
        QTest::newRow("short words only") << u"ON A"_s;
        QTest::newRow("three letters") << u"HDI"_s;
        QTest::newRow("three and four letters") << u"HDI FREN"_s;
        QTest::newRow("a name and an OEM fragment") << u"FREN 04465"_s;
    }

    void everyBranchUsesAnIndex()
    {
        QFETCH(QString, text);
        const bool pg = isPostgres(m_db);
        if (!pg && !text.contains(QRegularExpression(u"\\w{3}"_s)))
            QSKIP("SQLite's trigram table needs a word of three letters");
        if (!pg) {
            const QString all =
                planOf(service::stock::rankingSql(text, 1000, 0, service::Dialect::Sqlite));
            // "SCAN s" is a pass over every row of stock_items; "SEARCH s" goes through an index.
            static const QRegularExpression fullScan(u"^SCAN s\\b"_s,
                                                     QRegularExpression::MultilineOption);
            QVERIFY2(!fullScan.match(all).hasMatch(), qPrintable(all));
            QVERIFY2(all.contains(u"stock_items_code (code>? AND code<?)"_s), qPrintable(all));
            return;
        }
        // On PostgreSQL the pilot's count chooses the shape of the query: both shapes are
        // checked, a rare text (no pilot match) and a common one (every pilot item a match).
        const auto pilot = service::stock::pilotSql(text, service::Dialect::Postgres);
        const bool trigrams = !pilot.sql.isEmpty();
        if (trigrams) {
            const QString all = planOf(pilot);
            QVERIFY2(all.contains(u"Index Only Scan using stock_items_search_order"_s),
                     qPrintable(all));
        }
        for (const qint64 pilotMatches : {qint64(0), qint64(1000)})
            for (const QString &columns : {QString(), u"s.stokno, s.code, s.name"_s}) {
                const QString all = planOf(service::stock::rankingSql(
                    text, 1000, 0, service::Dialect::Postgres, columns, pilotMatches));
                QVERIFY2(!all.contains(u"Seq Scan on stock_items"_s), qPrintable(all));
                // The code prefix goes through the index in byte order.
                QVERIFY2(all.contains(u"stock_items_code_c"_s), qPrintable(all));
                // A common text, or words too short for the trigram index: the active items in
                // item order, from the index that holds their search text.
                if (pilotMatches > 0 || !trigrams)
                    QVERIFY2(all.contains(u"Index Only Scan using stock_items_search_order"_s),
                             qPrintable(all));
                // A rare text: words of four characters or more with a digit (once compacted)
                // are looked up by their pieces, other words by their trigrams.
                if (pilotMatches == 0 && trigrams) {
                    QStringList words = service::foldSearchText(text).split(u' ');
                    for (QString &w : words)
                        w.remove(u'-').remove(u'.').remove(u'/');
                    const auto pieced = [](const QString &w) {
                        return w.size() >= 4 && w.contains(QRegularExpression(u"[0-9]"_s));
                    };
                    const bool pieces = std::any_of(words.cbegin(), words.cend(), pieced);
                    const bool others =
                        std::any_of(words.cbegin(), words.cend(),
                                    [&](const QString &w) { return w.size() >= 3 && !pieced(w); });
                    // Neither index is asked what it cannot answer. Words with a digit go by
                    // their pieces; for letters only, a few hundred items may as well be read
                    // from the item-order index as from the trigram index.
                    const bool grams = all.contains(u"stock_items_search_grams"_s);
                    const bool trigram = all.contains(u"stock_items_search_compact"_s);
                    QVERIFY2(!grams || pieces, qPrintable(all));
                    QVERIFY2(!trigram || others, qPrintable(all));
                    if (pieces && !others)
                        QVERIFY2(grams, qPrintable(all));
                }
            }
    }

    // A text that matches more items than are wanted gives the first matches in item order,
    // shown by code, whichever way the database finds them; and it follows changes to the
    // items at once.
    void firstMatchesInItemOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::newRow("common word, few wanted") << u"FREN"_s << 5;
        QTest::newRow("common word, all wanted") << u"FREN"_s << 1000;
        QTest::newRow("two words") << u"FREN BALATASI"_s << 3;
        QTest::newRow("long and short word") << u"FREN ON"_s << 2;
        QTest::newRow("short word only") << u"ON"_s << 4;
    }

    void firstMatchesInItemOrder()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        const QList<int> before = expected(text, limit);
        QVERIFY(!before.isEmpty());
        QCOMPARE(ranked(text, limit), before);
    }

    // Rows asked for with their columns come as the item numbers do, whichever way the
    // database finds them (on PostgreSQL, a rare text's branches yield whole rows).
    void rowsAsTheItemNumbers_data() { everyBranchUsesAnIndex_data(); }
    void rowsAsTheItemNumbers()
    {
        QFETCH(QString, text);
        for (const qint64 pilotMatches : {qint64(0), qint64(1000)})
            for (const int limit : {7, 1000}) {
                const QList<int> numbers = rankedWith(text, limit, pilotMatches, {});
                const QList<int> rows = rankedWith(text, limit, pilotMatches,
                                                   u"s.stokno, s.code, s.name, s.list_price"_s);
                // With more matches than wanted, a rare text's branch takes the first it finds
                // (no order: see rankingSql), and which those are is the plan's choice.
                if (numbers.size() < limit)
                    QCOMPARE(rows, numbers);
                else
                    QCOMPARE(rows.size(), numbers.size());
            }
    }

    // Through the indexes a text finds what a pass over every row finds: pieces of the items'
    // own search texts, across code punctuation, of three, four and more characters, and two
    // words together.
    void indexesFindWhatTheRowsHold()
    {
        QSqlQuery q = runSql(m_db, u"SELECT search_text FROM stock_items WHERE active = 1 "
                                   "ORDER BY stokno DESC LIMIT 10"_s);
        QStringList texts;
        while (q.next()) {
            QStringList words = q.value(0).toString().split(u' ', Qt::SkipEmptyParts);
            words.removeAll(u"|"_s);
            for (const QString &w : std::as_const(words))
                if (w.size() >= 6)
                    texts << w.mid(1, 3) << w.mid(1, 4) << w.mid(2);
            if (words.size() >= 2)
                texts << words.mid(words.size() - 2).join(u' ');
        }
        QVERIFY(texts.size() > 20);
        for (const QString &text : std::as_const(texts)) {
            QList<int> found = rankedWith(text, 1000, 0, {});
            QList<int> scanned = firstInItemOrder(text, 1000);
            std::sort(found.begin(), found.end());
            QVERIFY2(!scanned.isEmpty(), qPrintable(text));
            QVERIFY2(found == scanned, qPrintable(text));
        }
    }

    void followsWrites()
    {
        const QString text = u"FREN"_s;
        const QList<int> first = firstInItemOrder(text, 5);
        QCOMPARE(first.size(), 5);
        // The first match no longer sold; an item below the fifth renamed so that it matches;
        // a new item after all others.
        runSql(m_db, u"UPDATE stock_items SET active = 0 WHERE stokno = ?"_s, {first.first()});
        const QVariant renamed = scalarOf(
            u"SELECT MIN(stokno) FROM stock_items WHERE active = 1 AND stokno > ? AND stokno < ? "
            "AND search_text NOT LIKE '%FREN%'"_s,
            {first.first(), first.last()});
        QVERIFY2(!renamed.isNull(), "no item between the first matches");
        runSql(m_db,
               u"UPDATE stock_items SET name = 'ÖN FREN HORTUMU', search_text = code || ' | ON "
               "FREN HORTUMU' WHERE stokno = ?"_s,
               {renamed});
        const int added = scalarOf(u"SELECT MAX(stokno) FROM stock_items"_s).toInt() + 1;
        runSql(m_db,
               u"INSERT INTO stock_items(stokno, code, name, search_text) VALUES (?, 'TST-YENI-1', "
               "'FREN TEST', 'TST-YENI-1 | FREN TEST')"_s,
               {added});

        const QList<int> now = firstInItemOrder(text, 5);
        QVERIFY(!now.contains(first.first()));
        QVERIFY(now.contains(renamed.toInt()));
        QCOMPARE(ranked(text, 5), expected(text, 5));
        const QList<int> all = ranked(text, 1000);
        QCOMPARE(all, expected(text, 1000));
        QVERIFY(all.contains(added));
        QVERIFY(!all.contains(first.first()));
    }

private:
    QString planOf(const service::stock::SearchSql &sql)
    {
        const bool pg = isPostgres(m_db);
        QStringList plan;
        QSqlQuery q = runSql(m_db, (pg ? u"EXPLAIN (COSTS OFF) "_s : u"EXPLAIN QUERY PLAN "_s) +
                                       withLiterals(sql));
        while (q.next())
            plan << q.value(pg ? 0 : 3).toString();
        return plan.join(u'\n');
    }

    QVariant scalarOf(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = runSql(m_db, sql, binds);
        return q.next() ? q.value(0) : QVariant();
    }

    // Item numbers of the search's own queries, the pilot's count handed on as the service does.
    QList<int> ranked(const QString &text, int limit)
    {
        const auto dialect =
            isPostgres(m_db) ? service::Dialect::Postgres : service::Dialect::Sqlite;
        qint64 pilotMatches = 0;
        if (const auto pilot = service::stock::pilotSql(text, dialect); !pilot.sql.isEmpty())
            pilotMatches = scalarOf(withLiterals(pilot)).toLongLong();
        return rankedWith(text, limit, pilotMatches, {});
    }

    // The same with the pilot's count given, and the rows' columns asked for (the first of
    // them the item number).
    QList<int> rankedWith(const QString &text, int limit, qint64 pilotMatches,
                          const QString &columns)
    {
        const auto dialect =
            isPostgres(m_db) ? service::Dialect::Postgres : service::Dialect::Sqlite;
        const auto sql = service::stock::rankingSql(text, limit, 0, dialect, columns, pilotMatches);
        QList<int> out;
        QSqlQuery q = runSql(m_db, withLiterals(sql));
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }

    // The first active items in item order whose search text holds every word of text.
    QList<int> firstInItemOrder(const QString &text, int limit)
    {
        QString sql = u"SELECT stokno FROM stock_items WHERE active = 1"_s;
        QVariantList binds;
        for (const QString &w : service::foldSearchText(text).split(u' ')) {
            sql += u" AND search_text LIKE ?"_s;
            binds << QString(u'%' + w + u'%');
        }
        binds << limit;
        QList<int> out;
        QSqlQuery q = runSql(m_db, sql + u" ORDER BY stokno LIMIT ?"_s, binds);
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }

    // The same shown by code: the ranking of a text that no code or OEM number equals or
    // starts with.
    QList<int> expected(const QString &text, int limit)
    {
        const QList<int> first = firstInItemOrder(text, limit);
        QStringList keys;
        for (int no : first)
            keys << QString::number(no);
        QList<int> out;
        if (keys.isEmpty())
            return out;
        QSqlQuery q = runSql(m_db, u"SELECT stokno FROM stock_items WHERE stokno IN ("_s +
                                       keys.join(u',') + u") ORDER BY code, stokno"_s);
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
};

QTEST_GUILESS_MAIN(TestSearchPlans)
#include "test_search_plans.moc"
