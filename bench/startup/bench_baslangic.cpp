// The client's start-up as a dealer sees it: from starting the program to the
// login dialog on screen, and from pressing "Giriş" to the main window on
// screen, against a local service.
//
// Each run is a new process (this program started again with --run), so the
// figures include loading the program and its libraries. The parent reads the
// monotonic clock just before it starts the process and hands it over; the run
// takes its times when the first paint event reaches each window. Before each
// run a minimal Qt Widgets dialog (korvan-bench-baslangic-taban, linking Qt
// Widgets only) is started the same way: the floor the login dialog is judged
// against.

#include "benchsupport.h"

#include "app/anapencere.h"
#include "app/programblogu.h"
#include "config.h"
#include "platform/platform.h"
#include "session/girisformu.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace korvan;
using namespace korvan::client;

namespace {

const QString kComputerId = u"DEMO-BAYI-01"_s;

using bench::out;

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class DemoMachine : public platform::MachineIdentity
{
public:
    QString computerName() const override { return u"BENCHPC"_s; }
    QString userName() const override { return u"bench"_s; }
    QString internalIp() const override { return u"127.0.0.1"_s; }
    QString macAddress() const override { return u"00-11-22-33-44-55"_s; }
    std::optional<QString> diskSerial() const override { return kComputerId; }
};

// Takes the times of one start-up in this process.
class Stopwatch : public QObject
{
public:
    explicit Stopwatch(qint64 startNs) : m_start(startNs) {}

    qint64 loginShownNs = 0; // start -> first paint of the login dialog
    qint64 loginReadyNs = 0; // start -> on screen with "Giriş" enabled (address lookup done)
    qint64 mainShownNs = 0;  // "Giriş" pressed -> first paint of the main window
    qint64 pressedAt = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            QWidget *w = static_cast<QWidget *>(o)->window();
            const qint64 now = monotonicNs();
            if (!loginShownNs && qobject_cast<Tgirisform *>(w))
                loginShownNs = now - m_start;
            else if (pressedAt && !mainShownNs && qobject_cast<TForm1 *>(w)) {
                mainShownNs = now - pressedAt;
                report();
            }
        }
        return false;
    }

private:
    void report()
    {
        std::printf("%lld %lld %lld\n", loginShownNs / 1000, loginReadyNs / 1000,
                    mainShownNs / 1000);
        std::fflush(stdout);
        // The background start-up loads are not part of what is measured.
        _exit(0);
    }

    qint64 m_start;
};

int runOnce(int argc, char *argv[])
{
    const qint64 start = qEnvironmentVariable("KORVAN_BENCH_T0").toLongLong();
    UygulamaOncesiAyarlar();
    QApplication app(argc, argv);

    platform::Services s;
    s.machine = std::make_shared<DemoMachine>();
    platform::install(s);
    const QString web = qEnvironmentVariable("KORVAN_BENCH_WEB");
    Config c = Config::defaults();
    c.serviceHost = u"127.0.0.1"_s;
    c.webHost = c.webSite = c.ipEchoHost = c.downloadHost = web;
    c.aliasSerials.clear();
    Config::setCurrent(c);
    TForm1::setServisPortu(quint16(qEnvironmentVariableIntValue("KORVAN_BENCH_PORT")));

    Stopwatch watch(start);
    app.installEventFilter(&watch);
    QTimer robot;
    robot.setInterval(2);
    QObject::connect(&robot, &QTimer::timeout, [&] {
        auto *giris = qobject_cast<Tgirisform *>(QApplication::activeModalWidget());
        if (!giris || !watch.loginShownNs || watch.pressedAt || !giris->Button1()->isEnabled())
            return;
        watch.loginReadyNs = monotonicNs() - start;
        giris->adi()->setText(u"BAYI1"_s);
        giris->sifre()->setText(u"1234"_s);
        // Nothing to remember: without a secret store the login would stop to say so.
        giris->benihatirla()->setChecked(false);
        watch.pressedAt = monotonicNs();
        giris->Button1()->click();
    });
    robot.start();
    QTimer::singleShot(30000, [] {
        std::fprintf(stderr, "the start-up did not finish in 30 s\n");
        _exit(3);
    });
    TForm1 *form = ProgramiBaslat();
    if (!form) {
        std::fprintf(stderr, "the login was refused\n");
        return 3;
    }
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenByDefault();
    if (argc > 1 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvan-bench-baslangic"_s);
    QCommandLineParser p;
    p.setApplicationDescription(
        u"Client start-up: program start to login dialog, \"Giriş\" to main window"_s);
    p.addHelpOption();
    p.addOptions({
        {u"service"_s, u"korvan-service binary"_s, u"path"_s},
        {u"runs"_s, u"measured start-ups (default 20)"_s, u"n"_s, u"20"_s},
    });
    p.process(app);
    bool ok = false;
    const int runs = p.value(u"runs"_s).toInt(&ok);
    if (!ok || runs < 1) {
        out() << "bad --runs" << Qt::endl;
        return 2;
    }

    QTemporaryDir dir;
    const QString binary = bench::serviceBinary(p.value(u"service"_s));
    const QString db = dir.filePath(u"korvan.db"_s);
    QString error;
    if (!bench::seedDatabase(binary, db, 2000, &error)) {
        out() << error << Qt::endl;
        return 1;
    }
    const quint16 webPort = bench::freePort();
    bench::ServiceProcess service(binary, db, {u"--web-port"_s, QString::number(webPort)});
    if (!bench::startService(service))
        return 1;

    // Every run gets the same fresh home, so none of them finds a remembered login.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"KORVAN_BENCH_PORT"_s, QString::number(service.port()));
    env.insert(u"KORVAN_BENCH_WEB"_s, u"127.0.0.1:%1"_s.arg(webPort));

    const QString floorProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(u"korvan-bench-baslangic-taban"_s);
    QList<double> floor, shown, ready, main;
    out() << "korvan-bench-baslangic: " << runs << " start-ups (+1 warm-up), QPA "
          << qEnvironmentVariable("QT_QPA_PLATFORM") << Qt::endl;
    for (int i = 0; i <= runs; ++i) {
        QProcess bare;
        bare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        env.insert(u"KORVAN_BENCH_T0"_s, QString::number(monotonicNs()));
        bare.setProcessEnvironment(env);
        bare.start(floorProgram, {});
        if (!bare.waitForFinished(60000) || bare.exitCode() != 0) {
            out() << "floor run " << i << " failed (" << floorProgram << ")" << Qt::endl;
            return 1;
        }
        const double floorUs = QString::fromLatin1(bare.readAllStandardOutput()).toDouble();
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        env.insert(u"KORVAN_BENCH_T0"_s, QString::number(monotonicNs()));
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(), {u"--run"_s});
        if (!run.waitForFinished(60000) || run.exitCode() != 0) {
            out() << "run " << i << " failed (exit " << run.exitCode() << ")" << Qt::endl;
            return 1;
        }
        const QStringList f = QString::fromLatin1(run.readAllStandardOutput()).split(u' ');
        if (f.size() != 3) {
            out() << "run " << i << " printed nothing" << Qt::endl;
            return 1;
        }
        if (i == 0)
            continue; // the first start fills the file cache
        floor << floorUs;
        shown << f[0].toDouble();
        ready << f[1].toDouble();
        main << f[2].toDouble();
    }
    const bench::Stats a = bench::summarize(shown), b = bench::summarize(ready),
                       c = bench::summarize(main), f = bench::summarize(floor);
    out() << "  floor: minimal Widgets dialog       " << bench::describe(f) << Qt::endl;
    out() << "  start -> login dialog on screen     " << bench::describe(a) << Qt::endl;
    out() << "  start -> login dialog ready to use  " << bench::describe(b) << Qt::endl;
    out() << "  \"Giriş\" -> main window on screen   " << bench::describe(c) << Qt::endl;
    out() << "  target: each under 1 s: " << (a.p90 < 1e6 && c.p90 < 1e6 ? "met" : "MISSED")
          << " (judged on p90)" << Qt::endl;
    const double ratio50 = a.p50 / f.p50, ratio90 = a.p90 / f.p90;
    out() << "  login dialog / floor: p50 " << QString::number(ratio50, 'f', 2) << "x, p90 "
          << QString::number(ratio90, 'f', 2)
          << "x; target within 1.3x: " << (ratio50 <= 1.3 ? "met" : "MISSED") << " (judged on p50)"
          << Qt::endl;
    return 0;
}
