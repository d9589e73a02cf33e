// Every branch of the stock search can be answered through an index, on SQLite and on
// PostgreSQL: the plans of the search's own ranking query are read with EXPLAIN.

#include "methods/catalogue_search.h"
#include "serviceprocess.h"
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
        if (isPostgres(m_db))
            runSql(m_db, u"SET enable_seqscan = off"_s);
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
    }

    void everyBranchUsesAnIndex()
    {
        QFETCH(QString, text);
        const bool pg = isPostgres(m_db);
        const auto sql = service::stock::rankingSql(
            text, 1000, 0, pg ? service::Dialect::Postgres : service::Dialect::Sqlite);
        QVERIFY(!sql.sql.isEmpty());
        QStringList plan;
        QSqlQuery q = runSql(m_db, (pg ? u"EXPLAIN (COSTS OFF) "_s : u"EXPLAIN QUERY PLAN "_s) +
                                       withLiterals(sql));
        while (q.next())
            plan << q.value(pg ? 0 : 3).toString();
        const QString all = plan.join(u'\n');
        if (pg) {
            QVERIFY2(!all.contains(u"Seq Scan on stock_items"_s), qPrintable(all));
            // The code prefix goes through the index in byte order.
            QVERIFY2(all.contains(u"stock_items_code_c"_s), qPrintable(all));
        } else {
            // "SCAN s" is a pass over every row of stock_items; "SEARCH s" goes through an index.
            static const QRegularExpression fullScan(u"^SCAN s\\b"_s);
            for (const QString &line : plan)
                QVERIFY2(!fullScan.match(line).hasMatch(), qPrintable(all));
            QVERIFY2(all.contains(u"stock_items_code (code>? AND code<?)"_s), qPrintable(all));
        }
    }
};

QTEST_GUILESS_MAIN(TestSearchPlans)
#include "test_search_plans.moc"
