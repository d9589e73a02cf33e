// The database connections of the service's threads: a QThread's connection (a pool worker's,
// the outbox's) is closed by the time waiting for the thread returns, so that nothing of it is
// left for the rest of the program, or for Qt closing every connection at exit, to close again.

#include "store/store.h"

#include <QSemaphore>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

// Holds the thread's last moments (its C++ thread_local objects are destroyed in reverse order
// of their first use, so this one goes before the store's) until the test has looked.
QSemaphore g_looked;
struct HeldAtExit
{
    bool used = false;
    ~HeldAtExit()
    {
        if (used)
            g_looked.acquire();
    }
};
thread_local HeldAtExit t_held;

// Uses the thread's connection with a statement the store keeps prepared, then holds the
// thread's end; returns the connection's name.
QString useConnection()
{
    service::scalar(u"SELECT COUNT(*) FROM schema_migrations"_s);
    t_held.used = true;
    return service::Store::db().connectionName();
}

} // namespace

class TestStoreThreads : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(service::Store::configure(m_dir.filePath(u"korvan.db"_s), &error),
                 qPrintable(error));
        QVERIFY2(service::Store::migrate(&error), qPrintable(error));
    }

    void closedWhenTheThreadIsWaitedFor()
    {
        QString name;
        QThread *thread = QThread::create([&name] { name = useConnection(); });
        thread->start();
        QVERIFY(thread->wait(30000));
        const QStringList open = QSqlDatabase::connectionNames();
        g_looked.release();
        delete thread;
        QVERIFY(!name.isEmpty());
        QVERIFY2(!open.contains(name), qPrintable(open.join(u", "_s)));
    }

    void closedWhenThePoolIsDone()
    {
        QStringList names;
        QMutex mutex;
        {
            QThreadPool pool;
            pool.setMaxThreadCount(4);
            pool.setExpiryTimeout(-1);
            for (int i = 0; i < 4; ++i)
                pool.start([&] {
                    const QString n = useConnection();
                    QMutexLocker l(&mutex);
                    names << n;
                });
            QVERIFY(pool.waitForDone(30000));
        } // the pool's threads end here
        const QStringList open = QSqlDatabase::connectionNames();
        names.removeDuplicates();
        g_looked.release(int(names.size()));
        QVERIFY(!names.isEmpty());
        for (const QString &n : std::as_const(names))
            QVERIFY2(!open.contains(n), qPrintable(open.join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(TestStoreThreads)
#include "test_store_threads.moc"
