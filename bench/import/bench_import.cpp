// The import of a large catalogue.
//
//   korvan-bench-import [--db postgresql://...] [--items 1000000] [--dealers 64] [--flat-out]
//                       [--changed 100] [--only-loads] [--skip-again]
//
// Writes a CSV file of N items as a firm's accounting program would, then on a demo
// database (2,000 seeded items, 64 load dealers):
//   1. loads it (N new items), the time and the importer's peak memory;
//   2. loads it again (nothing changes);
//   3. loads it with every price changed (--changed: a share of them) while the dealers do
//      their daily job on a running service, at a person's pace unless --flat-out (see
//      dealerjob.h): the import's time, the dealers' failed calls and their latency by method,
//      alone and during the import;
// Without --db a fresh SQLite file is used; a PostgreSQL database is emptied first.

#include "benchsupport.h"
#include "catalogue.h"
#include "dealerjob.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <mutex>
#include <sys/resource.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace korvan;
using bench::out;

namespace {

// The file, in the firm's words; priceStep changes the price of `percent` in a hundred items.
bool writeItems(const QString &path, int items, int priceStep, int percent = 100)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    static const char *const names[] = {"FREN BALATASI", "YAĞ FİLTRESİ", "AMORTİSÖR",
                                        "DEBRİYAJ SETİ", "SU POMPASI",   "HAVA FİLTRESİ",
                                        "TRİGER SETİ",   "RADYATÖR"};
    static const char *const brands[] = {"İTHALAT", "YERLİ", "ORJİNAL", "EKONOMİK"};
    QByteArray buf = "stok_kodu,stok_adi,marka,model,oem1,oem2,ana_grup,departman,birim,"
                     "liste_fiyati,kdv_orani,doviz,kampanya,stok_durumu,kalan,barkod\r\n";
    for (int i = 1; i <= items; ++i) {
        const int n = i % 8;
        buf += "IMP-" + QByteArray::number(i).rightJustified(7, '0') + ',';
        buf += QByteArray(names[n]) + " BNC" + QByteArray::number(i % 997) + ',';
        buf += QByteArray(brands[i % 4]) + ",\"MODEL " + QByteArray::number(i % 131) + ", 1.6\",";
        buf += "OE" + QByteArray::number(qint64(i) * 7919 % 100000000) + ',';
        buf += (i % 3 ? "OX" + QByteArray::number(i) : QByteArray()) + ',';
        buf += "YEDEK PARÇA,BİNEK,ADET,";
        buf += QByteArray::number(10 + (i % 5000) / 10.0 + (i % 100 < percent ? priceStep : 0), 'f',
                                  2) +
               ",20,TL,";
        buf += (i % 50 == 0 ? "1," : "0,") + QByteArray::number(i % 6) + ',' +
               QByteArray::number(i % 40) + ',';
        buf += "869" + QByteArray::number(100000000 + i) + "\r\n";
        if (buf.size() > (1 << 20)) {
            if (f.write(buf) != buf.size())
                return false;
            buf.clear();
        }
    }
    return f.write(buf) == buf.size();
}

struct Run
{
    int exitCode = -1;
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the process: the figure on a busy machine
    qint64 peakKb = 0;
    QString output;
};

// Runs korvan-service with args, watching its peak memory (VmHWM).
Run runService(const QString &bin, const QStringList &args)
{
    Run r;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    QElapsedTimer t;
    t.start();
    p.start(bin, args);
    if (!p.waitForStarted())
        return r;
    const QString status = u"/proc/%1/status"_s.arg(p.processId());
    while (!p.waitForFinished(200)) {
        QFile s(status);
        if (s.open(QIODevice::ReadOnly))
            for (const QByteArray &line : s.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    r.peakKb =
                        std::max(r.peakKb, line.mid(6).trimmed().split(' ').value(0).toLongLong());
        if (p.state() == QProcess::NotRunning)
            break;
    }
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto secs = [](const timeval &v) { return double(v.tv_sec) + double(v.tv_usec) / 1e6; };
    r.cpuSeconds =
        secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll()).trimmed();
    return r;
}

QString lastLine(const QString &s)
{
    return s.section(u'\n', -1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(u"Import of a large catalogue, alone and while dealers work"_s);
    p.addHelpOption();
    p.addOptions({
        {u"service"_s, u"korvan-service binary"_s, u"path"_s},
        {u"db"_s, u"A PostgreSQL database to use (emptied first); default: a new SQLite file"_s,
         u"url"_s},
        {u"items"_s, u"Items in the file"_s, u"n"_s, u"1000000"_s},
        {u"dealers"_s, u"Dealers working during the third load"_s, u"n"_s, u"64"_s},
        {u"only-loads"_s, u"The first two loads only (no service, no dealers)"_s},
        {u"skip-again"_s, u"Leave out the second load (the same file again)"_s},
        {u"flat-out"_s, u"Dealers log in for every order and never pause"_s},
        {u"changed"_s, u"Share of the items whose price the third load changes"_s, u"percent"_s,
         u"100"_s},
        {u"step-rows"_s, u"The third load commits its changed rows this many at a time"_s, u"n"_s,
         u"0"_s},
    });
    p.process(app);
    const QString bin = bench::serviceBinary(p.value(u"service"_s));
    const int items = p.value(u"items"_s).toInt();
    const int dealers = p.value(u"dealers"_s).toInt();
    const load::Pace pace = p.isSet(u"flat-out"_s) ? load::Pace::FlatOut : load::Pace::Person;
    if (items <= 0 || dealers < 0)
        return 2;
    QTemporaryDir dir;
    QString db = p.value(u"db"_s);
    const bool pg = db.startsWith(u"postgres"_s);
    if (pg) {
        QProcess psql;
        psql.start(u"psql"_s,
                   {db, u"-q"_s, u"-c"_s, u"DROP SCHEMA public CASCADE; CREATE SCHEMA public;"_s});
        psql.waitForFinished(60000);
    } else {
        db = dir.filePath(u"korvan.db"_s);
    }
    out() << "korvan-bench-import: " << items << " items on " << (pg ? "PostgreSQL" : "SQLite")
          << Qt::endl;
    if (runService(bin, {u"seed"_s, u"--db"_s, db, u"--items"_s, u"2000"_s}).exitCode != 0 ||
        runService(bin, {u"loaddealers"_s, u"--db"_s, db, QString::number(dealers)}).exitCode !=
            0) {
        out() << "cannot prepare the database" << Qt::endl;
        return 1;
    }
    const QString file = dir.filePath(u"items.csv"_s);
    const QString changed = dir.filePath(u"items-changed.csv"_s);
    QElapsedTimer t;
    t.start();
    const int percent = std::clamp(p.value(u"changed"_s).toInt(), 0, 100);
    if (!writeItems(file, items, 0) || !writeItems(changed, items, 1, percent)) {
        out() << "cannot write the files" << Qt::endl;
        return 1;
    }
    out() << "files written in " << QString::number(t.elapsed() / 1000.0, 'f', 1) << " s ("
          << QFile(file).size() / (1 << 20) << " MiB each)" << Qt::endl;

    const Run first = runService(bin, {u"import"_s, u"items"_s, file, u"--db"_s, db});
    out() << "1. new items:        " << QString::number(first.seconds, 'f', 1) << " s (CPU "
          << QString::number(first.cpuSeconds, 'f', 1) << " s), " << qint64(items / first.seconds)
          << " rows/s, peak " << first.peakKb / 1024 << " MiB  [" << lastLine(first.output) << "]"
          << Qt::endl;
    const double target = pg ? 90 : 60;
    out() << "   target under " << target << " s: " << (first.seconds < target ? "met" : "NOT met")
          << Qt::endl;
    if (!p.isSet(u"skip-again"_s)) {
        const Run again = runService(bin, {u"import"_s, u"items"_s, file, u"--db"_s, db});
        out() << "2. the same again:   " << QString::number(again.seconds, 'f', 1) << " s (CPU "
              << QString::number(again.cpuSeconds, 'f', 1) << " s), peak " << again.peakKb / 1024
              << " MiB  [" << lastLine(again.output) << "]" << Qt::endl;
    }
    if (p.isSet(u"only-loads"_s))
        return 0;
    // 3. Every price changed while the dealers work.
    bench::ServiceProcess service(bin, db, {u"--workers"_s, u"32"_s, u"--web-port"_s, u"0"_s});
    if (!bench::startService(service))
        return 1;
    const wire::Endpoint e = service.endpoint();
    const load::World world = load::discoverWorld(e);
    // Phase 0: the dealers alone, for comparison; phase 1: during the import.
    std::atomic<int> phase{-1};
    std::atomic<bool> stop{false};
    bench::CallLog before, during;
    std::vector<std::thread> threads;
    for (int n = 1; n <= dealers; ++n)
        threads.emplace_back([&, n] {
            load::runDealer(e, n, world, pace, stop, [&](const load::CallStat &s) {
                if (phase == 0)
                    before.add(s.method, s.micros, s.ok, s.error);
                else if (phase == 1)
                    during.add(s.method, s.micros, s.ok, s.error);
            });
        });
    // Every dealer logged in before the clock starts: a person's first login comes within 5 s,
    // and 64 password checks at once take some seconds more.
    QThread::sleep(pace == load::Pace::Person ? 15 : 2);
    phase = 0;
    QThread::sleep(20);
    phase = 1;
    const Run third = runService(bin, {u"import"_s, u"items"_s, changed, u"--db"_s, db,
                                       u"--step-rows"_s, p.value(u"step-rows"_s)});
    phase = 2;
    stop = true;
    for (auto &th : threads)
        th.join();
    out() << "3. " << (percent == 100 ? u"every price"_s : u"%1 % of the prices"_s.arg(percent))
          << " changed, " << dealers << " dealers working"
          << (pace == load::Pace::FlatOut ? " flat out" : " at a person's pace") << ": "
          << QString::number(third.seconds, 'f', 1) << " s (CPU "
          << QString::number(third.cpuSeconds, 'f', 1) << " s)  [" << lastLine(third.output) << "]"
          << Qt::endl;
    out() << "   dealers alone, 20 s before: " << before.calls() << " calls, failed "
          << before.failed() << ", " << bench::describeMs(bench::summarize(before.all()))
          << Qt::endl;
    before.print(out(), u"     "_s);
    const bench::Stats s = bench::summarize(during.all());
    out() << "   dealers during the import: " << during.calls() << " calls, failed "
          << during.failed() << ", " << bench::describeMs(s) << Qt::endl;
    during.print(out(), u"     "_s);
    out() << "   target 0 failed, p99 under 1 s: "
          << (during.failed() == 0 && s.p99 < 1e6 ? "met" : "NOT met") << Qt::endl;

    service.stop();
    return 0;
}
