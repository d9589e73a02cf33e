// korvan-service backup of a SQLite database while dealers keep ordering, and restore.

#include "catalogue.h"
#include "channel.h"
#include "records.h"
#include "serviceprocess.h"
#include "table.h"

#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <atomic>

using namespace korvan;
using namespace korvan::test;
using namespace Qt::StringLiterals;

namespace {

// Six dealers order at once, and the wait below asks for three acknowledged orders per dealer, 18
// in all, before the copy is taken.
constexpr int kDealers = 6;

// Reads the last value of a call's outcome as a table. A parse failure is thrown as
// std::runtime_error, so inside a dealer's thread it ends that dealer and is counted in failures.
wire::Table tableOf(const wire::CallOutcome &o)
{
    QString err;
    const auto t = wire::Table::fromJson(o.values.last().toObject(), &err);
    if (!t)
        throw std::runtime_error(err.toStdString());
    return *t;
}

// What one dealer needs to place an order. A field still 0, or an empty item list, means discover
// found nothing for it.
struct World
{
    int delivery = 0;
    int cargoKind = 0;
    int cargoCompany = 0;
    QList<int> items;
};

// Takes the first delivery's SIRANO, then the first cargo kind that lists a company, with that
// kind's first company. It also takes up to 20 item numbers from a search for FREN, and the orders
// cycle through them.
World discover(const TestSession &s)
{
    World w;
    w.delivery = tableOf(s.call(u"TeslimVer"_s, {})).value(0, u"SIRANO"_s).toInt();
    const wire::Table kinds = tableOf(s.call(u"KargoVer"_s, {}));
    // The loop stops as soon as a cargo company is set, so later kinds are not asked for.
    for (int r = 0; r < kinds.rowCount() && !w.cargoCompany; ++r) {
        const int kind = kinds.value(r, u"SIRANO"_s).toInt();
        const wire::Table firms = tableOf(s.call(u"KargolarVer"_s, {kind}));
        if (firms.rowCount() > 0) {
            w.cargoKind = kind;
            w.cargoCompany = firms.value(0, u"SIRANO"_s).toInt();
        }
    }
    const wire::Table t = tableOf(s.call(u"StokAraGetir"_s, {u"FREN"_s, s.session}));
    for (int r = 0; r < t.rowCount() && w.items.size() < 20; ++r)
        w.items.append(t.value(r, u"STOK_STOKNO"_s).toInt());
    return w;
}

} // namespace

class TestServiceBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupUnderOrdersHoldsEveryAcknowledgedOrder();
};

void TestServiceBackup::backupUnderOrdersHoldsEveryAcknowledgedOrder()
{
    ServiceProcess service({.items = 200, .web = false});
    if (service.dbUrl().startsWith(u"postgres"_s))
        QSKIP("PostgreSQL is backed up with pg_dump");
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    QString out;
    // Adds kDealers dealer accounts to the database, for the logins in the threads below.
    QCOMPARE(service.runTool({u"loaddealers"_s, QString::number(kDealers)}, &out), 0);

    // Each dealer orders in a loop; an order's note names it, and is recorded once acknowledged.
    QMutex mutex;
    // Guarded by mutex: each dealer's thread writes to it, and the main thread reads it.
    QSet<QString> acknowledged;
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    QList<QFuture<void>> dealers;
    for (int d = 1; d <= kDealers; ++d) {
        // Everything is captured by reference except d, which is copied so that each thread keeps
        // its own dealer number.
        dealers.append(QtConcurrent::run([&, d] {
            try {
                const TestSession s = TestSession::login(service.endpoint(), u"YUK-%1"_s.arg(d),
                                                         u"yuk%1"_s.arg(d), u"1234"_s);
                wire::TSonucBilgisi b;
                b.fromJson(s.session);
                const World w = discover(s);
                for (int n = 0; !stop; ++n) {
                    const int stokno = w.items.at(n % w.items.size());
                    // Puts one item in the basket before each SiparisKaydet. Its own outcome is
                    // not checked.
                    s.call(u"SepetEkle2"_s, {s.session, b.CARINO(), stokno, u""_s, u""_s, 1.0, 20.0,
                                             1.0, 0.0, b.Sirano(), 0, 0.0, 0.0, 0.0});
                    // The note is unique per dealer and loop turn, so a note found in the copy
                    // stands for exactly one order.
                    const QString note = u"yedek-%1-%2"_s.arg(d).arg(n);
                    const bool ok =
                        s.call(u"SiparisKaydet"_s, {s.session, b.CARINO(), w.delivery, w.cargoKind,
                                                    note, b.Sirano(), w.cargoCompany})
                            .values.last()
                            .toBool();
                    // Only orders the service answered true to are recorded, because only those
                    // must be in the copy.
                    if (ok) {
                        QMutexLocker l(&mutex);
                        acknowledged.insert(note);
                    }
                }
            } catch (const std::exception &e) {
                qWarning("dealer %d: %s", d, e.what());
                ++failures;
            }
        }));
    }
    // Waits up to 60 s, so that the backup starts while orders are already being written.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 QMutexLocker l(&mutex);
                                 return acknowledged.size() >= 3 * kDealers;
                             }()),
                             60000);

    QTemporaryDir dir;
    const QString copy = dir.filePath(u"copy.db"_s);
    QSet<QString> before;
    {
        QMutexLocker l(&mutex);
        // The snapshot is taken before the backup starts. Every note in it was acknowledged before
        // the copy began and must be there. Orders acknowledged later may or may not be in the
        // copy.
        before = acknowledged;
    }
    const int rc = service.runTool({u"backup"_s, copy}, &out);
    QTest::qWait(300); // orders go on after the copy, too
    // The threads are stopped and joined before any QCOMPARE. A failing check returns at once, and
    // the threads would then go on using locals captured by reference.
    stop = true;
    for (QFuture<void> &f : dealers)
        f.waitForFinished();
    QCOMPARE(rc, 0);
    QCOMPARE(failures.load(), 0);
    QVERIFY2(out.contains(u"written to"_s), qPrintable(out));

    QSet<QString> inCopy;
    {
        // A connection of its own, under the name "copy", removed again below once the handle and
        // query are gone.
        auto db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"copy"_s);
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The copy must first pass SQLite's own integrity check.
        QVERIFY(q.exec(u"PRAGMA integrity_check"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"ok"_s);
        QVERIFY(q.exec(u"SELECT customer_note FROM orders WHERE customer_note LIKE 'yedek-%'"_s));
        while (q.next())
            inCopy.insert(q.value(0).toString());
        // Query and database are finished and closed inside the block, so that removeDatabase
        // finds the connection no longer in use.
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"copy"_s);
    // Only orders acknowledged before the copy and absent from it count. Extra orders in the copy
    // are fine.
    const QSet<QString> missing = before - inCopy;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(u", "_s)));
    // Keeps the check from passing on an empty snapshot.
    QVERIFY(before.size() >= 3 * kDealers);

    // restore refuses while the service runs, and works once it has stopped.
    QCOMPARE(service.runTool({u"restore"_s, copy}, &out), 1);
    // Restore exits 1 and says the database is in use while the service runs.
    QVERIFY2(out.contains(u"in use"_s), qPrintable(out));
    service.stop();
    QCOMPARE(service.runTool({u"restore"_s, copy}, &out), 0);
    // Starting again shows that the service runs on the restored file.
    QVERIFY2(service.restart(&error), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestServiceBackup)
#include "test_service_backup.moc"
