/*
 * Opens the test service's database inside the test process and runs checked SQL against it.
 * openServiceDatabase() chooses the Qt driver from the URL's scheme, and runSql() throws at the
 * first step that fails.
 */
#include "testdb.h"

#include <QSqlError>
#include <QUrl>

#include <stdexcept>

namespace korvan::test {

using namespace Qt::StringLiterals;

QSqlDatabase openServiceDatabase(const QString &url, const QString &connection, QString *error)
{
    QSqlDatabase db;
    if (url.startsWith(u"postgresql://"_s) || url.startsWith(u"postgres://"_s)) {
        const QUrl u(url);
        db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
        db.setHostName(u.host());
        db.setPort(u.port(5432));
        db.setUserName(u.userName());
        db.setPassword(u.password());
        db.setDatabaseName(u.path().mid(1));
    } else {
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(url.startsWith(u"sqlite:"_s) ? url.mid(7) : url);
        // The service writes to the same file while the test reads it.
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    }
    // The database is returned even when opening fails, so callers check isOpen().
    if (!db.open() && error)
        *error = u"cannot open "_s + url + u": "_s + db.lastError().text();
    return db;
}

QSqlQuery runSql(const QSqlDatabase &db, const QString &statement, const QVariantList &binds)
{
    QSqlQuery q(db);
    // fail() throws from inside the lambda, so runSql leaves at the first failing step.
    const auto fail = [&] {
        throw std::runtime_error(QString(statement + u": "_s + q.lastError().text()).toStdString());
    };
    if (binds.isEmpty()) {
        if (!q.exec(statement))
            fail();
        return q;
    }
    if (!q.prepare(statement))
        fail();
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec())
        fail();
    return q;
}

} // namespace korvan::test
