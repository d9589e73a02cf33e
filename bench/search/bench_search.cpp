// Stock search latency (StokAraGetir, open-call-close as the client does it)
// on a large seeded catalogue, for a handful of typical search texts.

#include "benchsupport.h"

#include "catalogue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// A code, two names, an OEM fragment and a text that finds nothing.
const QStringList kDefaultTexts = {u"FREN"_s, u"YAĞ FİLTRESİ"_s, u"FRS-012"_s, u"04465"_s,
                                   u"XQZJW"_s};

QString defaultCacheDir()
{
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    return QDir(xdg.isEmpty() ? QDir::home().filePath(u".cache"_s) : xdg)
        .filePath(u"korvan-bench"_s);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvan-bench-search"_s);
    out().setEncoding(QStringConverter::Utf8);
    QCommandLineParser p;
    p.setApplicationDescription(u"StokAraGetir latency on a large catalogue"_s);
    p.addHelpOption();
    p.addOptions({
        {u"service"_s, u"korvan-service binary"_s, u"path"_s},
        {u"db"_s, u"Use this seeded database instead of the cached one"_s, u"file"_s},
        {u"items"_s, u"Stock items of the cached database"_s, u"n"_s, u"1000000"_s},
        {u"cache"_s, u"Folder of the cached databases"_s, u"dir"_s, defaultCacheDir()},
        {u"iterations"_s, u"Calls per search text"_s, u"n"_s, u"200"_s},
        {u"text"_s, u"A search text (repeat for several; default: five typical ones)"_s, u"text"_s},
        {u"login"_s, u"Demo account"_s, u"id:user:password"_s, u"DEMO-BAYI-01:bayi1:1234"_s},
        {u"target-ms"_s, u"p99 target in milliseconds"_s, u"ms"_s, u"20"_s},
    });
    p.process(app);
    const int items = p.value(u"items"_s).toInt();
    const int iterations = qMax(10, p.value(u"iterations"_s).toInt());
    const double targetMs = p.value(u"target-ms"_s).toDouble();
    const QStringList texts = p.isSet(u"text"_s) ? p.values(u"text"_s) : kDefaultTexts;
    const QStringList login = p.value(u"login"_s).split(u':');
    if (login.size() != 3 || items <= 0) {
        out() << "bad --login or --items" << Qt::endl;
        return 2;
    }

    const QString bin = bench::serviceBinary(p.value(u"service"_s));
    QString error;
    QString db = p.value(u"db"_s);
    if (db.isEmpty()) {
        db = QDir(p.value(u"cache"_s)).filePath(u"items-%1.db"_s.arg(items));
        if (!QFileInfo::exists(db)) {
            out() << "seeding " << items << " items into " << db
                  << " (once; later runs reuse it) ..." << Qt::endl;
            QElapsedTimer t;
            t.start();
            if (!bench::seedDatabase(bin, db, items, &error)) {
                out() << error << Qt::endl;
                return 1;
            }
            out() << "  seeded in " << QString::number(t.elapsed() / 1000.0, 'f', 1) << " s"
                  << Qt::endl;
        }
    }

    bench::ServiceProcess svc(bin, db);
    if (!svc.start(&error)) {
        out() << error << Qt::endl;
        return 1;
    }
    const wire::Endpoint e = svc.endpoint();
    bench::Session session;
    try {
        session = bench::login(e, login[0], login[1], login[2]);
    } catch (const std::exception &ex) {
        out() << "login failed: " << ex.what() << Qt::endl;
        return 1;
    }
    const wire::MethodDef &def = *wire::findMethod(u"StokAraGetir"_s);

    out() << "korvan-bench-search: " << db << "\n"
          << "  " << iterations
          << " calls per text, each open + StokAraGetir + close, one caller\n\n"
          << Qt::flush;

    bool allMet = true;
    QList<double> everything;
    for (const QString &text : texts) {
        const QJsonArray inputs{text, session.record};
        int rows = -1;
        QString failure;
        QList<double> us;
        QElapsedTimer t;
        for (int i = -5; i < iterations; ++i) { // five warm-up calls
            try {
                t.start();
                wire::Channel ch(e);
                ch.open();
                const wire::CallOutcome r = wire::invoke(ch, def, inputs, session.token);
                ch.close();
                const double elapsed = t.nsecsElapsed() / 1000.0;
                if (i >= 0)
                    us << elapsed;
                rows = int(r.values.last().toObject().value(u"rows"_s).toArray().size());
            } catch (const std::exception &ex) {
                failure = QString::fromUtf8(ex.what());
                break;
            }
        }
        if (!failure.isEmpty()) {
            out() << "  " << text.leftJustified(14) << " failed: " << failure << "\n";
            allMet = false;
            continue;
        }
        everything += us;
        const bench::Stats s = bench::summarize(us);
        const bool met = s.p99 < targetMs * 1000;
        allMet = allMet && met;
        out() << "  " << QString(u'"' + text + u'"').leftJustified(16)
              << QString::number(rows).rightJustified(5) << " rows  " << bench::describe(s)
              << (met ? "" : "  <- over target") << "\n"
              << Qt::flush;
    }
    const bench::Stats all = bench::summarize(everything);
    out() << "\n  all texts: " << bench::describe(all) << "\n"
          << "  target p99 < " << targetMs << " ms for every text: " << (allMet ? "met" : "NOT met")
          << "\n"
          << Qt::flush;
    svc.stop();
    return 0;
}
