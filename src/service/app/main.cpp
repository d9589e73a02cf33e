#include "app/tlscommand.h"
#include "methods/auth.h"
#include "methods/requests.h"
#include "methods/smtp.h"
#include "methods/throttle.h"
#include "seed/loaddealers.h"
#include "seed/seed.h"
#include "seed/seeddesk.h"
#include "seed/seedhistory.h"
#include "server/server.h"
#include "store/store.h"
#include "web/webhost.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QHostAddress>
#include <QTextStream>

#include <csignal>
#include <cstdio>

using namespace korvan::service;
using namespace Qt::StringLiterals;

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int fail(const QString &message)
{
    err() << "korvan-service: " << message << Qt::endl;
    return 1;
}

QString databaseUrl(const QCommandLineParser &p)
{
    if (p.isSet(u"db"_s))
        return p.value(u"db"_s);
    const QString env = qEnvironmentVariable("KORVAN_DB");
    if (!env.isEmpty())
        return env;
    return QDir(p.value(u"data"_s)).filePath(u"korvan.db"_s);
}

int usage(const QCommandLineParser &p)
{
    out()
        << p.helpText() << Qt::endl
        << "Commands:\n"
           "  serve                       start the order service (and the web host)\n"
           "  migrate                     apply the schema migrations\n"
           "  seed --items N              fill an empty database with demo data\n"
           "       [--long-history USER]  (also on a seeded one) years of history for USER\n"
           "  bind <computer-id> <user>   bind a computer identifier to a user account\n"
           "  adduser <user> <password>   add a user (--type, --carino, --rep-user)\n"
           "  loaddealers N               add dealers yuk1..yukN (computers YUK-1..N) for load "
           "tests\n"
           "  requests                    list the pending requests (no passwords)\n"
           "  apply-request <id>          set a user's password from a password-change request\n"
           "  cert --out DIR              make a self-signed certificate (korvan.crt, korvan.key)\n"
        << Qt::flush;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // The GUI application object only serves offscreen PDF rendering.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvan-service"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVAN_VERSION));
    std::signal(SIGPIPE, SIG_IGN);

    QCommandLineParser p;
    p.setApplicationDescription(u"Korvan B2B order service"_s);
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {u"db"_s, u"Database: a SQLite file, sqlite:PATH or postgresql://user:pass@host:port/db"_s,
         u"url"_s},
        {u"data"_s, u"Data folder for the default SQLite file"_s, u"dir"_s, u"data"_s},
        {u"port"_s, u"Service port"_s, u"port"_s, u"9090"_s},
        {u"bind"_s, u"Address to listen on"_s, u"address"_s, u"127.0.0.1"_s},
        {u"web-port"_s, u"Web host port (0 = no web host)"_s, u"port"_s, u"8080"_s},
        {u"workers"_s, u"Worker threads"_s, u"n"_s, u"32"_s},
        {u"frame-limit"_s, u"Largest request frame in bytes"_s, u"bytes"_s,
         QString::number(ServerOptions{}.frameLimit)},
        {u"pre-auth-frame-limit"_s, u"Largest request frame before a call is authenticated"_s,
         u"bytes"_s, QString::number(ServerOptions{}.preAuthFrameLimit)},
        {u"in-flight-limit"_s, u"Request bytes held in memory at once"_s, u"bytes"_s,
         QString::number(ServerOptions{}.inFlightLimit)},
        {u"frame-deadline"_s, u"Time for a request frame to arrive whole"_s, u"ms"_s,
         QString::number(ServerOptions{}.frameDeadlineMs)},
        {u"idle-timeout"_s, u"Idle time after which a connection is closed"_s, u"ms"_s,
         QString::number(ServerOptions{}.idleTimeoutMs)},
        {u"max-connections"_s, u"Open connections in all"_s, u"n"_s,
         QString::number(ServerOptions{}.maxConnections)},
        {u"max-per-address"_s, u"Open connections per address"_s, u"n"_s,
         QString::number(ServerOptions{}.maxPerAddress)},
        {u"proxy-from"_s,
         u"Load balancers (addresses or subnets, comma-separated) whose connections open with a "
         "PROXY header naming the caller; required from them"_s,
         u"addresses"_s},
        {u"login-lock-after"_s, u"Failed logins after which an account is locked"_s, u"n"_s,
         QString::number(LoginThrottleSettings{}.lockAfter)},
        {u"login-lock-seconds"_s, u"Length of an account lock"_s, u"s"_s,
         QString::number(LoginThrottleSettings{}.lockSeconds)},
        {u"items"_s, u"Stock items for seed"_s, u"n"_s, u"2000"_s},
        {u"desk-customers"_s, u"More customers of temsilci1 for seed"_s, u"n"_s, u"0"_s},
        {u"seed"_s, u"Random seed for seed"_s, u"n"_s, u"20261211"_s},
        {u"web-url"_s, u"The firm's web host as clients reach it"_s, u"url"_s},
        {u"today"_s, u"Day the demo data is built around (YYYY-MM-DD) for seed"_s, u"date"_s},
        {u"long-history"_s, u"seed: also give this dealer years of orders and statement rows"_s,
         u"user"_s},
        {u"type"_s, u"User type for adduser"_s, u"n"_s, u"3"_s},
        {u"carino"_s, u"Customer account for adduser"_s, u"n"_s, u"0"_s},
        {u"rep"_s, u"Representative number for adduser"_s, u"n"_s, u"0"_s},
    });
    addTlsOptions(p);
    p.addPositionalArgument(
        u"command"_s,
        u"serve | migrate | seed | bind | adduser | requests | apply-request | cert"_s);
    p.process(app);
    const QStringList args = p.positionalArguments();
    const QString cmd = args.value(0, u"serve"_s);
    if (cmd == u"cert"_s)
        return certCommand(p);

    QString error;
    if (!Store::configure(databaseUrl(p), &error))
        return fail(error);
    if (!Store::migrate(&error))
        return fail(error);

    if (cmd == u"migrate"_s) {
        out() << "schema up to date" << Qt::endl;
        return 0;
    }
    if (cmd == u"seed"_s) {
        SeedOptions o;
        o.items = p.value(u"items"_s).toInt();
        o.seed = p.value(u"seed"_s).toUInt();
        o.webBaseUrl = p.isSet(u"web-url"_s) ? p.value(u"web-url"_s)
                                             : u"http://127.0.0.1:%1"_s.arg(p.value(u"web-port"_s));
        if (p.isSet(u"today"_s)) {
            o.today = QDate::fromString(p.value(u"today"_s), Qt::ISODate);
            if (!o.today.isValid())
                return fail(u"--today must be a date as YYYY-MM-DD"_s);
        }
        if (o.items < 0)
            return fail(u"--items must be 0 or more"_s);
        const bool uzun = p.isSet(u"long-history"_s);
        if ((!uzun || databaseIsEmpty()) && !seedDatabase(o, &error))
            return fail(error);
        if (uzun &&
            !seedLongHistory({p.value(u"long-history"_s), 5000, 20000, o.seed, o.today}, &error))
            return fail(error);
        if (p.value(u"desk-customers"_s).toInt() > 0 &&
            !seedDeskCustomers(p.value(u"desk-customers"_s).toInt(), &error))
            return fail(error);
        out() << "seeded " << o.items << " items" << Qt::endl;
        return 0;
    }
    if (cmd == u"bind"_s) {
        if (args.size() != 3)
            return usage(p);
        try {
            const QVariant uid = scalar(u"SELECT id FROM users WHERE user_name = ?"_s, {args[2]});
            if (!uid.isValid())
                return fail(u"no such user: %1"_s.arg(args[2]));
            Transaction tx;
            exec(u"DELETE FROM computers WHERE computer_id = ?"_s, {args[1]});
            exec(u"INSERT INTO computers(computer_id, user_id) VALUES (?, ?)"_s, {args[1], uid});
            tx.commit();
        } catch (const ServiceError &e) {
            return fail(e.message());
        }
        out() << "bound " << args[1] << " to " << args[2] << Qt::endl;
        return 0;
    }
    if (cmd == u"loaddealers"_s) {
        if (args.size() != 2 || args[1].toInt() <= 0)
            return usage(p);
        if (!addLoadDealers(args[1].toInt(), &error))
            return fail(error);
        out() << "load dealers yuk1..yuk" << args[1] << " ready" << Qt::endl;
        return 0;
    }
    if (cmd == u"adduser"_s) {
        if (args.size() != 3)
            return usage(p);
        try {
            Transaction tx;
            exec(
                u"INSERT INTO users(user_name, password_hash, user_type, active, required_version, "
                u"carino, rep_id) "
                "VALUES (?, ?, ?, 1, 6, ?, ?)"_s,
                {args[1], auth::hashPassword(args[2]), p.value(u"type"_s).toInt(),
                 p.value(u"carino"_s).toInt(),
                 p.value(u"rep"_s).toInt() > 0 ? QVariant(p.value(u"rep"_s).toInt()) : QVariant()});
            tx.commit();
        } catch (const ServiceError &e) {
            return fail(e.message());
        }
        out() << "added " << args[1] << Qt::endl;
        return 0;
    }
    if (cmd == u"requests"_s) {
        if (args.size() != 1)
            return usage(p);
        try {
            out() << requests::formatPending(requests::pending()) << Qt::flush;
        } catch (const InternalError &e) {
            return fail(e.detail());
        } catch (const ServiceError &e) {
            return fail(e.message());
        }
        return 0;
    }
    if (cmd == u"apply-request"_s) {
        bool ok = false;
        const qint64 id = args.value(1).toLongLong(&ok);
        if (args.size() != 2 || !ok || id <= 0)
            return usage(p);
        try {
            const requests::Applied a = requests::applyPasswordRequest(id);
            out() << "request " << id << " applied: new password of " << a.userName << " set at "
                  << a.appliedAt << Qt::endl;
        } catch (const InternalError &e) {
            return fail(e.detail());
        } catch (const ServiceError &e) {
            return fail(e.message());
        }
        return 0;
    }
    if (cmd != u"serve"_s)
        return usage(p);

    ServerOptions so;
    so.port = quint16(p.value(u"port"_s).toUInt());
    so.bindAddress = p.value(u"bind"_s);
    so.workers = p.value(u"workers"_s).toInt();
    so.frameLimit = p.value(u"frame-limit"_s).toLongLong();
    so.preAuthFrameLimit = p.value(u"pre-auth-frame-limit"_s).toLongLong();
    so.inFlightLimit = p.value(u"in-flight-limit"_s).toLongLong();
    so.frameDeadlineMs = p.value(u"frame-deadline"_s).toInt();
    so.idleTimeoutMs = p.value(u"idle-timeout"_s).toInt();
    so.maxConnections = p.value(u"max-connections"_s).toInt();
    so.maxPerAddress = p.value(u"max-per-address"_s).toInt();
    if (!tlsFromOptions(p, &so.tls, &error))
        return fail(error);
    for (const QString &v : p.values(u"proxy-from"_s)) {
        for (const QString &part : v.split(u',', Qt::SkipEmptyParts)) {
            const QString t = part.trimmed();
            QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(t);
            if (!t.contains(u'/')) {
                subnet.first = QHostAddress(t);
                subnet.second = subnet.first.protocol() == QHostAddress::IPv4Protocol ? 32 : 128;
            }
            if (subnet.first.isNull())
                return fail(u"--proxy-from: geçersiz adres: %1"_s.arg(t));
            so.proxyFrom.append(subnet);
        }
    }
    LoginThrottleSettings lt;
    lt.lockAfter = p.value(u"login-lock-after"_s).toInt();
    lt.lockSeconds = p.value(u"login-lock-seconds"_s).toInt();
    lt.accountLockAfter = 3 * lt.lockAfter;
    lt.addressLockAfter = 10 * lt.lockAfter;
    lt.maxDelaySeconds = qMin(lt.maxDelaySeconds, lt.lockSeconds);
    LoginThrottle::instance().configure(lt);
    // The web host first: whoever finds the order port open finds the web pages too.
    std::unique_ptr<WebHost> web;
    const quint16 webPort = quint16(p.value(u"web-port"_s).toUInt());
    if (webPort != 0) {
        web = std::make_unique<WebHost>(WebOptions{so.bindAddress, webPort});
        if (!web->start(&error))
            err() << "korvan-service: web host not started: " << error << Qt::endl;
    }
    Server server(so);
    if (!server.start(&error))
        return fail(error);
    reloadTlsOnHangup(server);
    out() << "korvan-service listening on " << so.bindAddress << ":" << server.serverPort()
          << (server.usesTls() ? " (TLS)" : "") << Qt::endl;
    smtp::startOutbox(out());
    return app.exec();
}
