// Stock search latency (StokAraGetir, open-call-close as the client does it)
// on a large seeded catalogue, for a handful of typical search texts.

#include "benchsupport.h"

#include "catalogue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

using bench::out;

// A code, two names, an OEM fragment and a text that finds nothing.
const QStringList kDefaultTexts = {u"FREN"_s, u"YAĞ FİLTRESİ"_s, u"FRS-012"_s, u"04465"_s,
                                   u"XQZJW"_s};

// Items in a database, or -1 when it cannot be read (an empty PostgreSQL database: no tables).
qint64 itemCount(const QString &url)
{
    // The connection is named so the default connection is left alone. The inner scope destroys
    // the QSqlDatabase handle before removeDatabase, as Qt requires for a connection to be removed
    // while unused.
    const QString name = u"count"_s;
    qint64 n = -1;
    {
        QSqlDatabase db;
        if (url.startsWith(u"postgres"_s)) {
            const QUrl u(url);
            db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            db.setHostName(u.host());
            db.setPort(u.port(5432));
            db.setUserName(u.userName());
            db.setPassword(u.password());
            db.setDatabaseName(u.path().mid(1));
        } else {
            db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            // A "sqlite:" prefix (7 characters) is stripped; otherwise the whole string is the
            // file path.
            db.setDatabaseName(url.startsWith(u"sqlite:"_s) ? url.mid(7) : url);
        }
        if (db.open()) {
            QSqlQuery q(db);
            // n stays -1 when the database cannot be opened or has no stock_items table.
            if (q.exec(u"SELECT COUNT(*) FROM stock_items"_s) && q.next())
                n = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

QString label(const QString &url)
{
    return url.startsWith(u"postgres"_s) ? u"PostgreSQL"_s : u"SQLite"_s;
}

// rows stays -1 until a call returns; failure holds the first error text, which ends the
// measurement of that text.
struct Measured
{
    int rows = -1;
    QString failure;
    bench::Stats stats;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvan-bench-search"_s);
    QCommandLineParser p;
    p.setApplicationDescription(
        u"StokAraGetir latency on a large catalogue, on one database or several side by side"_s);
    p.addHelpOption();
    p.addOptions({
        {u"service"_s, u"korvan-service binary"_s, u"path"_s},
        {u"db"_s,
         u"A seeded database: a SQLite file or postgresql://user@host:port/db (repeat to compare; "
         "a PostgreSQL database without tables is seeded first). Default: the cached SQLite file"_s,
         u"url"_s},
        {u"items"_s, u"Stock items of the cached database and of a database seeded here"_s, u"n"_s,
         u"1000000"_s},
        {u"cache"_s, u"Folder of the cached databases"_s, u"dir"_s, bench::defaultCacheDir()},
        {u"iterations"_s, u"Calls per search text"_s, u"n"_s, u"200"_s},
        {u"text"_s, u"A search text (repeat for several; default: five typical ones)"_s, u"text"_s},
        {u"login"_s, u"Demo account"_s, u"id:user:password"_s, u"DEMO-BAYI-01:bayi1:1234"_s},
        {u"target-ms"_s, u"p99 target in milliseconds"_s, u"ms"_s, u"20"_s},
        {u"new-connections"_s, u"Open a new connection for every call (the client keeps one)"_s},
        {u"compress"_s, u"Ask for compressed answers (the desktop client does; on loopback it "
                        "costs more than it saves)"_s},
    });
    p.process(app);
    const int items = p.value(u"items"_s).toInt();
    // At least 10 measured calls per text, whatever is asked for.
    const int iterations = qMax(10, p.value(u"iterations"_s).toInt());
    const double targetMs = p.value(u"target-ms"_s).toDouble();
    const QStringList texts = p.isSet(u"text"_s) ? p.values(u"text"_s) : kDefaultTexts;
    // The login must split into exactly id, user and password. A password that itself holds ':'
    // gives four parts and exits with code 2.
    const QStringList login = p.value(u"login"_s).split(u':');
    const bool reuse = !p.isSet(u"new-connections"_s);
    if (login.size() != 3 || items <= 0) {
        out() << "bad --login or --items" << Qt::endl;
        return 2;
    }

    const QString bin = bench::serviceBinary(p.value(u"service"_s));
    QString error;
    QStringList dbs = p.values(u"db"_s);
    // The default file is named after the item count in the cache folder: 1,000,000 items give
    // items-1000000.db.
    if (dbs.isEmpty())
        dbs << QDir(p.value(u"cache"_s)).filePath(u"items-%1.db"_s.arg(items));
    for (const QString &db : dbs) {
        const bool pg = db.startsWith(u"postgres"_s);
        // A PostgreSQL database is seeded only when it counts no items or has no tables. A SQLite
        // file is seeded only when it is missing, so an existing file is reused even if it holds a
        // different number of items.
        if (pg ? itemCount(db) > 0 : QFileInfo::exists(db))
            continue;
        out() << "seeding " << items << " items into " << db << " (once; later runs reuse it) ..."
              << Qt::endl;
        QElapsedTimer t;
        t.start();
        if (!bench::seedDatabase(bin, db, items, &error)) {
            out() << error << Qt::endl;
            return 1;
        }
        out() << "  seeded in " << QString::number(t.elapsed() / 1000.0, 'f', 1) << " s"
              << Qt::endl;
    }

    out() << "korvan-bench-search: " << iterations << " calls per text, one caller, "
          << (reuse ? "one kept connection" : "open + call + close each")
          << (p.isSet(u"compress"_s) ? ", compressed answers" : "") << "\n"
          << Qt::flush;
    const wire::MethodDef &def = *wire::findMethod(u"StokAraGetir"_s);
    QList<QList<Measured>> results; // [database][text]
    bool allMet = true;
    for (const QString &db : dbs) {
        out() << "\n"
              << label(db) << ": " << db << " (" << itemCount(db) << " items)\n"
              << Qt::flush;
        // One service process per database, stopped at the end of that database's round.
        bench::ServiceProcess svc(bin, db);
        if (!bench::startService(svc))
            return 1;
        wire::Endpoint e = svc.endpoint();
        e.compress = p.isSet(u"compress"_s);
        bench::Session session;
        try {
            session = bench::login(e, login[0], login[1], login[2]);
        } catch (const std::exception &ex) {
            out() << "login failed: " << ex.what() << Qt::endl;
            return 1;
        }
        QList<Measured> perText;
        // The kept channel is opened on first use and opened again whenever it is no longer
        // reusable, so any reconnect falls inside that call's time.
        wire::Channel kept(e);
        for (const QString &text : texts) {
            const QJsonArray inputs{text, session.record};
            Measured m;
            QList<double> us;
            QElapsedTimer t;
            // i runs from -5, so the first five calls are made and timed but not recorded.
            for (int i = -5; i < iterations; ++i) { // five warm-up calls
                try {
                    t.start();
                    wire::CallOutcome r;
                    if (reuse) {
                        if (!kept.isReusable())
                            kept.open();
                        r = wire::invoke(kept, def, inputs, session.token, std::nullopt,
                                         session.computer);
                    } else {
                        wire::Channel ch(e);
                        ch.open();
                        r = wire::invoke(ch, def, inputs, session.token, std::nullopt,
                                         session.computer);
                        ch.close();
                    }
                    const double elapsed = t.nsecsElapsed() / 1000.0;
                    if (i >= 0)
                        us << elapsed;
                    // The row count comes from the "rows" array of the answer's last value and is
                    // taken from the latest call that returned.
                    m.rows = int(r.values.last().toObject().value(u"rows"_s).toArray().size());
                } catch (const std::exception &ex) {
                    m.failure = QString::fromUtf8(ex.what());
                    // The first failure ends this text's calls; its stats cover only the calls
                    // recorded before it, which may be none.
                    break;
                }
            }
            m.stats = bench::summarize(us);
            if (!m.failure.isEmpty()) {
                out() << "  " << text.leftJustified(14) << " failed: " << m.failure << "\n";
                allMet = false;
            } else {
                // p99 is in microseconds, so a target of 20 ms is compared with 20,000.
                const bool met = m.stats.p99 < targetMs * 1000;
                allMet = allMet && met;
                out() << "  " << QString(u'"' + text + u'"').leftJustified(16)
                      << QString::number(m.rows).rightJustified(5) << " rows  "
                      << bench::describe(m.stats) << (met ? "" : "  <- over target") << "\n"
                      << Qt::flush;
            }
            perText << m;
        }
        kept.close();
        svc.stop();
        results << perText;
    }

    // results are indexed [database][text], and every database ran the same texts in the same
    // order, so r[t] lines up across columns.
    if (dbs.size() > 1) {
        out() << "\nside by side (p50 / p99):\n  " << QString().leftJustified(16);
        for (const QString &db : dbs)
            out() << label(db).leftJustified(28);
        out() << "\n";
        for (qsizetype t = 0; t < texts.size(); ++t) {
            out() << "  " << QString(u'"' + texts[t] + u'"').leftJustified(16);
            for (const QList<Measured> &r : results) {
                const Measured &m = r[t];
                const QString cell =
                    m.failure.isEmpty()
                        ? u"%1 rows %2 / %3"_s.arg(m.rows).arg(bench::formatUs(m.stats.p50),
                                                               bench::formatUs(m.stats.p99))
                        : u"failed"_s;
                out() << cell.leftJustified(28);
            }
            out() << "\n";
        }
    }
    out() << "\n  target p99 < " << targetMs
          << " ms for every text and database: " << (allMet ? "met" : "NOT met") << "\n"
          << Qt::flush;
    // The exit code is 0 whether or not the target was met; only the printed line reports it.
    return 0;
}
