// Start-up checks, clean stops and the admin port of a real korvan-service.

#include "catalogue.h"
#include "channel.h"
#include "servicefixture.h"
#include "serviceprocess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <csignal>
#include <unistd.h>

using namespace korvan;
using namespace korvan::test;
using namespace Qt::StringLiterals;

namespace {

// exitCode stays -1 when the process timed out or did not exit normally.
struct Run
{
    int exitCode = -1;
    QString output;
};

// Stdout and stderr are merged, so output holds every message. A run that outlasts the timeout is
// killed, and its output is prefixed with "timed out: ".
Run runService(const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ServiceProcess::serviceBinary(), args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.output = u"timed out: "_s + QString::fromUtf8(p.readAll());
        return r;
    }
    r.output = QString::fromUtf8(p.readAll());
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// status stays 0 when no connection was made or there was no status line.
struct HttpAnswer
{
    int status = 0;
    QByteArray body;
};

HttpAnswer httpGet(quint16 port, const QByteArray &path)
{
    QTcpSocket s;
    s.connectToHost(u"127.0.0.1"_s, port);
    if (!s.waitForConnected(5000))
        return {};
    s.write("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray all;
    while (s.waitForReadyRead(10000))
        all += s.readAll();
    // Picks up bytes that came with the close, after the last waitForReadyRead returned false.
    all += s.readAll();
    HttpAnswer a;
    const qsizetype end = all.indexOf("\r\n\r\n");
    const QList<QByteArray> first = all.left(all.indexOf("\r\n")).split(' ');
    if (first.size() >= 2)
        a.status = first[1].toInt();
    a.body = end >= 0 ? all.mid(end + 4) : QByteArray();
    return a;
}

// The value of one sample of the metrics text; 0 when it is not there.
double sample(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &line : text.split('\n')) {
        // The name must be followed by a space. For korvan_database_up, the line
        // "korvan_database_up 1" gives 1, and a longer name that begins with the same text is not
        // taken for it.
        if (line.startsWith(QByteArray(name + ' ')))
            return line.mid(name.size() + 1).toDouble();
    }
    // A missing sample reads as 0, so a counter that first appears after a call still gives the
    // right difference.
    return 0;
}

// One frame on a fresh connection; the answer's JSON text.
QByteArray rawCall(quint16 port, const QByteArray &payload)
{
    QTcpSocket s;
    s.connectToHost(u"127.0.0.1"_s, port);
    if (!s.waitForConnected(5000))
        return {};
    // A frame is a 4-byte big-endian length and then the payload: a 16-byte payload is preceded by
    // 00 00 00 10.
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(payload.size()), frame.data());
    s.write(frame + payload);
    QByteArray in;
    while (in.size() < 4 && s.waitForReadyRead(10000))
        in += s.readAll();
    // Empty when no length header arrived within 10 s.
    if (in.size() < 4)
        return {};
    const quint32 len = qFromBigEndian<quint32>(in.constData());
    // Reads until the stated length is in, or until 10 s pass with no data. On a timeout it
    // returns what came.
    while (in.size() < qsizetype(4 + len) && s.waitForReadyRead(10000))
        in += s.readAll();
    return in.mid(4, len);
}

// Tells the backend by the database URL's prefix alone.
bool isPostgres(const ServiceProcess &s)
{
    return s.dbUrl().startsWith(u"postgres"_s);
}

} // namespace

class TestServiceOperations : public QObject
{
    Q_OBJECT

private slots:
    void badCommandLinesTouchNothing_data();
    void badCommandLinesTouchNothing();
    void takenWebPortIsFatal();
    void takenOrderPortIsFatal();
    void unwritableDatabaseIsRefusedAtStart();
    void rootIsRefusedOnAnotherAccountsDatabase();
    void sigtermAnswersTheCallInProgress();
    void healthFailsWhenTheDatabaseIsGone();
    void metricsCountCallsAndRefusals();
    void searchMakesTwoRoundTrips();
};

void TestServiceOperations::badCommandLinesTouchNothing_data()
{
    // Each row is a command line and a text its output must contain.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("port not a number")
        << QStringList{u"serve"_s, u"--port"_s, u"abc"_s} << u"--port must be a whole number"_s;
    QTest::newRow("empty workers")
        << QStringList{u"serve"_s, u"--workers"_s, u""_s} << u"--workers must be a whole number"_s;
    QTest::newRow("loops out of range") << QStringList{u"serve"_s, u"--loops"_s, u"5000"_s}
                                        << u"--loops must be a whole number from 0 to 1024"_s;
    QTest::newRow("port out of range") << QStringList{u"serve"_s, u"--web-port"_s, u"70000"_s}
                                       << u"--web-port must be a whole number from 0 to 65535"_s;
    QTest::newRow("unknown command") << QStringList{u"sede"_s} << u"unknown command \"sede\""_s;
    QTest::newRow("missing argument") << QStringList{u"bind"_s, u"PC-1"_s}
                                      << u"usage: korvan-service bind <computer-id> <user>"_s;
    QTest::newRow("bad log level")
        << QStringList{u"serve"_s, u"--log-level"_s, u"loud"_s} << u"--log-level must be one of"_s;
    // A real free port and web port 0 are given, so that --bind alone is wrong.
    QTest::newRow("bind not an address") << QStringList{u"serve"_s,
                                                        u"--bind"_s,
                                                        u"localhost"_s,
                                                        u"--port"_s,
                                                        QString::number(ServiceProcess::freePort()),
                                                        u"--web-port"_s,
                                                        u"0"_s}
                                         << u"--bind must be an IP address"_s;
}

void TestServiceOperations::badCommandLinesTouchNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString data = dir.filePath(u"data"_s);
    // The data folder is a path that does not exist yet, so the last check can see whether the
    // service created it.
    const Run r = runService(args + QStringList{u"--data"_s, data});
    // Exit code 2 for a bad command line, before anything is written to disk.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.output.contains(message), qPrintable(r.output));
    QVERIFY2(!QFileInfo::exists(data), "the data folder was created");
}

void TestServiceOperations::takenWebPortIsFatal()
{
    // Started and stopped only to get a seeded database and its URL.
    ServiceProcess service({.items = 50, .web = false});
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    service.stop();
    QTcpServer taken;
    // Port 0 lets the system pick a free port. The listener then holds it while the service tries
    // it as its web port.
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    const Run r = runService({u"serve"_s, u"--db"_s, service.dbUrl(), u"--port"_s,
                              QString::number(ServiceProcess::freePort()), u"--web-port"_s,
                              QString::number(taken.serverPort())},
                             30000);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.output.contains(u"web host"_s), qPrintable(r.output));
}

// The event loops share the order port among themselves only: neither another program nor a
// second service running on it lets a service start there.
void TestServiceOperations::takenOrderPortIsFatal()
{
    ServiceProcess running({.items = 50, .web = false});
    QString error;
    QVERIFY2(running.start(&error), qPrintable(error));
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    // First a port held by another program, then the running service's own order port.
    for (const quint16 port : {taken.serverPort(), running.port()}) {
        const Run r = runService({u"serve"_s, u"--db"_s, running.dbUrl(), u"--port"_s,
                                  QString::number(port), u"--web-port"_s, u"0"_s},
                                 30000);
        QCOMPARE(r.exitCode, 1);
        // The startup failure for the order port is reported with this word.
        QVERIFY2(r.output.contains(u"dinlenemiyor"_s), qPrintable(r.output));
    }
}

void TestServiceOperations::unwritableDatabaseIsRefusedAtStart()
{
    ServiceProcess service({.items = 50, .web = false});
    if (isPostgres(service))
        QSKIP("a file's rights: SQLite only");
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    service.stop();
    const QString db = service.dbUrl();
    // The journal files are removed after the clean stop, so that only the main file, made
    // read-only below, is beside the database.
    QFile::remove(db + u"-wal"_s);
    QFile::remove(db + u"-shm"_s);
    // The folder is made writable by its owner only, and the database file read-only for everyone.
    QVERIFY(QFile::setPermissions(QFileInfo(db).absolutePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther));
    QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    // Root may write anything; the check is made as an account without rights on the file.
    QStringList command{ServiceProcess::serviceBinary()};
    // As root, the service is run through setpriv as uid and gid 65534 with no groups, an account
    // without write rights here.
    if (::geteuid() == 0) {
        if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
            QSKIP("running as root without setpriv");
        command = QStringList{u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s,
                              u"--clear-groups"_s, ServiceProcess::serviceBinary()};
    }
    // program is the first word. command keeps any setpriv arguments, and runAsIt adds the
    // subcommand's arguments after them.
    const QString program = command.takeFirst();
    const auto runAsIt = [&](const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, command + args);
        if (!p.waitForFinished(30000))
            return Run{-1, u"timed out"_s};
        // Unlike runService, the raw exit code is taken whether or not the process exited
        // normally.
        return Run{p.exitCode(), QString::fromUtf8(p.readAll())};
    };
    const Run r = runAsIt({u"serve"_s, u"--db"_s, db, u"--port"_s,
                           QString::number(ServiceProcess::freePort()), u"--web-port"_s, u"0"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.output.contains(u"cannot be written by the account"_s) && r.output.contains(db),
             qPrintable(r.output));
    // The message must name the account's fix as well, in the form "runuser -u".
    QVERIFY2(r.output.contains(u"runuser -u"_s), qPrintable(r.output));

    // A data folder that is not there yet, in a folder the account cannot write in.
    QTemporaryDir parent;
    // The parent folder can be read and entered but written by no one, so the korvan folder inside
    // it cannot be created.
    QVERIFY(QFile::setPermissions(parent.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther));
    const QString absent = parent.filePath(u"korvan"_s);
    const Run seed = runAsIt({u"seed"_s, u"--data"_s, absent, u"--items"_s, u"50"_s});
    QCOMPARE(seed.exitCode, 1);
    // Seed exits 1 and names the path and an "install -d" command.
    QVERIFY2(seed.output.contains(u"install -d"_s) && seed.output.contains(absent),
             qPrintable(seed.output));
}

void TestServiceOperations::rootIsRefusedOnAnotherAccountsDatabase()
{
    if (::geteuid() != 0)
        QSKIP("runs as root only");
    ServiceProcess service({.items = 50, .web = false});
    if (isPostgres(service))
        QSKIP("a file's owner: SQLite only");
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    service.stop();
    const QString db = service.dbUrl();
    const QString folder = QFileInfo(db).absolutePath();
    // The folder and the database are handed to uid and gid 65534, so root is not their owner.
    for (const QString &f : {folder, db})
        QCOMPARE(::chown(QFile::encodeName(f).constData(), 65534, 65534), 0);
    const QDateTime before = QFileInfo(db).lastModified();
    // Run as root, seed must refuse and point to running it as the owner through runuser.
    const Run r = runService({u"seed"_s, u"--db"_s, db});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.output.contains(u"runuser -u "_s) && r.output.contains(u"korvan-service seed"_s),
             qPrintable(r.output));
    // The unchanged modification time and the absent -wal file show the database was not written.
    QCOMPARE(QFileInfo(db).lastModified(), before);
    QVERIFY(!QFileInfo::exists(db + u"-wal"_s));
    // Ownership goes back to root, so that later tests can use the files.
    for (const QString &f : {folder, db})
        QCOMPARE(::chown(QFile::encodeName(f).constData(), 0, 0), 0);
}

void TestServiceOperations::sigtermAnswersTheCallInProgress()
{
    ServiceProcess service({.items = 50, .web = false});
    if (isPostgres(service))
        QSKIP("the call is held by SQLite's write lock");
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));

    // A login writes its event: while this connection holds the write lock the call waits.
    auto lock = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"lock"_s);
    lock.setDatabaseName(service.dbUrl());
    QVERIFY(lock.open());
    QSqlQuery q(lock);
    // BEGIN IMMEDIATE takes SQLite's write lock at once. The login's write waits behind it for as
    // long as the transaction stays open.
    QVERIFY(q.exec(u"BEGIN IMMEDIATE"_s));

    const wire::Endpoint endpoint = service.endpoint();
    // The login runs on another thread. It returns "answered" when a token came back, or else the
    // failure's text.
    QFuture<QString> call = QtConcurrent::run([endpoint] {
        try {
            const auto s = TestSession::login(endpoint, u"DEMO-BAYI-01"_s, u"bayi1"_s, u"1234"_s);
            return s.token.isEmpty() ? u"no token"_s : u"answered"_s;
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    });
    QTest::qWait(700);
    // After 700 ms the login is still waiting on the lock.
    QVERIFY(!call.isFinished());
    ::kill(pid_t(service.pid()), SIGTERM);
    QTest::qWait(500);
    // The port is closed to newcomers while the call is still under way.
    QTcpSocket late;
    late.connectToHost(u"127.0.0.1"_s, service.port());
    // A new connection must fail within a second.
    QVERIFY(!late.waitForConnected(1000));
    // Releasing the lock lets the held login finish. It must still be answered although a stop is
    // under way.
    QVERIFY(q.exec(u"ROLLBACK"_s));
    call.waitForFinished();
    QCOMPARE(call.result(), u"answered"_s);
    QCOMPARE(service.signalAndWait(0, 15000), 0); // the stop under way ends by itself
    // The query is finished before close, so the lock connection is no longer in use when it goes.
    q.finish();
    lock.close();
}

void TestServiceOperations::healthFailsWhenTheDatabaseIsGone()
{
    // The admin port is picked before start and passed as --admin-port.
    const quint16 admin = ServiceProcess::freePort();
    ServiceProcess service(
        {.items = 50, .web = false, .extraArgs = {u"--admin-port"_s, QString::number(admin)}});
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    HttpAnswer a = httpGet(admin, "/healthz");
    QCOMPARE(a.status, 200);
    QVERIFY2(a.body.startsWith("status=ok\n"), a.body.constData());
    // An unknown admin path answers 404.
    QCOMPARE(httpGet(admin, "/nothing").status, 404);
    if (isPostgres(service))
        QSKIP("moving the file away: SQLite only");

    const QString db = service.dbUrl();
    // With the file renamed, health answers 503 and names the failing check. Renamed back, it
    // answers 200 again.
    QVERIFY(QFile::rename(db, db + u".away"_s));
    a = httpGet(admin, "/healthz");
    QCOMPARE(a.status, 503);
    QVERIFY2(a.body.contains("check=database_writable status=fail"), a.body.constData());
    QVERIFY(QFile::rename(db + u".away"_s, db));
    QCOMPARE(httpGet(admin, "/healthz").status, 200);
    QCOMPARE(service.signalAndWait(SIGTERM, 15000), 0);
}

void TestServiceOperations::metricsCountCallsAndRefusals()
{
    const quint16 admin = ServiceProcess::freePort();
    // A frame limit of 4096 bytes makes the 8000-byte payload below a too_big refusal.
    ServiceProcess service(
        {.items = 50,
         .web = false,
         .extraArgs = {u"--admin-port"_s, QString::number(admin), u"--frame-limit"_s, u"4096"_s}});
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    // Sample names are written with their labels exactly as they appear in the metrics text.
    const QByteArray echoOk = R"(korvan_calls_total{method="EchoString",result="ok"})";
    const QByteArray malformed = R"(korvan_calls_total{method="-",result="malformed"})";
    const QByteArray tooBig = R"(korvan_refusals_total{reason="too_big"})";
    const QByteArray echoCount = R"(korvan_call_duration_seconds_count{method="EchoString"})";
    // Counts are compared as differences from this snapshot, so whatever the counters held before
    // does not matter.
    const QByteArray before = httpGet(admin, "/metrics").body;
    QVERIFY2(before.contains("# TYPE korvan_call_duration_seconds histogram"), before.constData());

    for (int i = 0; i < 3; ++i)
        QVERIFY(rawCall(service.port(), R"({"method":"TServerMethods1.EchoString","params":["x"]})")
                    .contains("\"x\""));
    // A payload that is not JSON is answered with an error and counted under method "-" as
    // malformed.
    QVERIFY(rawCall(service.port(), "this is not JSON").contains("error"));
    QVERIFY(rawCall(service.port(), QByteArray(8000, 'a')).contains("error"));
    // A login with a wrong password. Whatever it throws is ignored.
    try {
        TestSession::login(service.endpoint(), u"DEMO-BAYI-01"_s, u"bayi1"_s, u"wrong"_s);
    } catch (const std::exception &) {
    }

    const QByteArray after = httpGet(admin, "/metrics").body;
    QCOMPARE(sample(after, echoOk) - sample(before, echoOk), 3.0);
    QCOMPARE(sample(after, echoCount) - sample(before, echoCount), 3.0);
    QCOMPARE(sample(after, malformed) - sample(before, malformed), 1.0);
    QCOMPARE(sample(after, tooBig) - sample(before, tooBig), 1.0);
    QVERIFY2(after.contains(R"(korvan_calls_total{method="BuyukGetir",result="ok"})"),
             after.constData());
    // Each name must begin a line and be followed by a space, so a name found only inside a label
    // or a longer name does not count.
    for (const QByteArray name :
         {"korvan_open_connections", "korvan_locked_accounts", "korvan_outbox_waiting",
          "korvan_outbox_oldest_seconds", "korvan_database_retries_total", "korvan_database_up"})
        QVERIFY2(after.contains(QByteArray("\n" + name + ' ')), name.constData());
    QCOMPARE(sample(after, "korvan_database_up"), 1.0);
}

// main needs only the class declaration, so the test method defined below it still compiles.
QTEST_GUILESS_MAIN(TestServiceOperations)
// On PostgreSQL a stock search costs two round trips once its statements are prepared on the
// connection: the caller is taken from the service's short memory of tokens and confirmed in the
// search's first statement, with the row cap, the discounts and the pilot count, and for a
// representative whether the customer is his.
void TestServiceOperations::searchMakesTwoRoundTrips()
{
    const quint16 admin = ServiceProcess::freePort();
    ServiceProcess service(
        {.items = 200, .web = false, .extraArgs = {u"--admin-port"_s, QString::number(admin)}});
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const auto dealer =
        TestSession::login(service.endpoint(), u"DEMO-BAYI-01"_s, u"bayi1"_s, u"1234"_s);
    const auto rep =
        TestSession::login(service.endpoint(), u"DEMO-TEMSILCI-01"_s, u"temsilci1"_s, u"1234"_s);
    // The representative's customer list. Its second row gives the customer his searches are made
    // for.
    const wire::Table customers =
        tableOf(rep.call(u"CariListesi"_s, {ServiceFixture::record(rep), QString(), 0}));
    QVERIFY(customers.rowCount() > 1);
    const int repsCustomer = customers.value(1, u"CARINO"_s).toInt();

    const QByteArray trips = R"(korvan_database_round_trips_total{method="StokAraGetir"})";
    const QByteArray preparations = R"(korvan_database_preparations_total{method="StokAraGetir"})";
    // The dealer searches with his own record, the representative with a record for his customer.
    for (const auto &[s, record] : {std::pair{dealer, ServiceFixture::record(dealer)},
                                    std::pair{rep, ServiceFixture::record(rep, repsCustomer)}}) {
        const auto rowsOf = [&](const QString &text) {
            const wire::CallOutcome o = s.call(u"StokAraGetir"_s, {text, record});
            return o.values.last().toObject().value(u"rows"_s).toArray();
        };
        // The first search prepares the statements on the connection, so it is left out of the
        // counts.
        const QJsonArray first = rowsOf(u"FREN"_s);
        QVERIFY(!first.isEmpty());
        const QByteArray before = httpGet(admin, "/metrics").body;
        constexpr int kCalls = 6;
        for (int i = 0; i < kCalls; ++i)
            QCOMPARE(rowsOf(u"FREN"_s), first);
        const QByteArray after = httpGet(admin, "/metrics").body;
        const double made = sample(after, trips) - sample(before, trips);
        const double prepared = sample(after, preparations) - sample(before, preparations);
        if (isPostgres(service)) {
            // Preparations aside, six calls may take at most 12 round trips. At least 12 shows
            // that the counter moves at all.
            QVERIFY2(made - prepared <= 2.0 * kCalls, after.constData());
            QVERIFY2(made >= 2.0 * kCalls, after.constData()); // the count is not asleep
        } else {
            // On SQLite no round trips are counted. A missing sample also reads as 0.
            QCOMPARE(made, 0.0);
        }
    }
}

#include "test_service_operations.moc"
