// korvan-service: the order service and the operator's commands on its database.

#include "app/commandline.h"
#include "app/commands.h"
#include "app/tlscommand.h"
#include "methods/throttle.h"
#include "server/server.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>
#include <limits>

using namespace korvan::service;
using namespace korvan::service::cli;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kIntMax = std::numeric_limits<int>::max();
constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();

// clang-format off
const OptionDef kOptions[] = {
    textOption(u"db"_s, u"Database: a SQLite file, sqlite:PATH or postgresql://user:pass@host:port/db"_s, u"url"_s),
    textOption(u"data"_s, u"Data folder for the default SQLite file"_s, u"dir"_s, u"data"_s),
    wholeOption(u"port"_s, u"Service port"_s, u"port"_s, 9090, 1, 65535),
    addressOption(u"bind"_s, u"Address to listen on"_s, u"address"_s, u"127.0.0.1"_s),
    wholeOption(u"web-port"_s, u"Web host port (0 = no web host)"_s, u"port"_s, 8080, 0, 65535),
    wholeOption(u"loops"_s, u"Event loops serving the order port (0 = one per CPU core)"_s, u"n"_s, 0, 0, 1024),
    wholeOption(u"workers"_s, u"Worker threads"_s, u"n"_s, 32, 1, 4096),
    wholeOption(u"frame-limit"_s, u"Largest request frame in bytes"_s, u"bytes"_s, ServerOptions{}.frameLimit, 1024, kIntMax),
    wholeOption(u"pre-auth-frame-limit"_s, u"Largest request frame before a call is authenticated"_s, u"bytes"_s, ServerOptions{}.preAuthFrameLimit, 1024, kIntMax),
    wholeOption(u"in-flight-limit"_s, u"Request bytes held in memory at once"_s, u"bytes"_s, ServerOptions{}.inFlightLimit, 1024, kInt64Max),
    wholeOption(u"frame-deadline"_s, u"Time for a request frame to arrive whole"_s, u"ms"_s, ServerOptions{}.frameDeadlineMs, 1, kIntMax),
    wholeOption(u"idle-timeout"_s, u"Idle time after which a connection is closed"_s, u"ms"_s, ServerOptions{}.idleTimeoutMs, 1, kIntMax),
    wholeOption(u"max-connections"_s, u"Open connections in all"_s, u"n"_s, ServerOptions{}.maxConnections, 1, kIntMax),
    wholeOption(u"max-per-address"_s, u"Open connections per address"_s, u"n"_s, ServerOptions{}.maxPerAddress, 1, kIntMax),
    textOption(u"proxy-from"_s, u"Load balancers (addresses or subnets, comma-separated) whose connections open with a PROXY header naming the caller; required from them"_s, u"addresses"_s),
    wholeOption(u"admin-port"_s, u"Port of /healthz and /metrics (0 = none)"_s, u"port"_s, 0, 0, 65535),
    addressOption(u"admin-bind"_s, u"Address of the admin port"_s, u"address"_s, u"127.0.0.1"_s),
    wholeOption(u"outbox-alarm-age"_s, u"With a mail server set, /healthz fails when a message waits longer"_s, u"s"_s, 3600, 1, kIntMax),
    wholeOption(u"stop-timeout"_s, u"On SIGTERM, time given to the calls in progress"_s, u"s"_s, 30, 0, 3600),
    choiceOption(u"log-level"_s, u"Least important log lines written: debug, info, warning or error"_s, u"level"_s, u"info"_s, {u"debug"_s, u"info"_s, u"warning"_s, u"error"_s}),
    textOption(u"config"_s, u"Settings file: 'option = value' lines, below the command line; read again on SIGHUP"_s, u"file"_s),
    wholeOption(u"login-lock-after"_s, u"Failed logins after which an account is locked"_s, u"n"_s, LoginThrottleSettings{}.lockAfter, 1, kIntMax),
    wholeOption(u"login-lock-seconds"_s, u"Length of an account lock"_s, u"s"_s, LoginThrottleSettings{}.lockSeconds, 1, kIntMax),
    wholeOption(u"items"_s, u"Stock items for seed"_s, u"n"_s, 2000, 0, 10000000),
    wholeOption(u"desk-customers"_s, u"More customers of temsilci1 for seed"_s, u"n"_s, 0, 0, 1000000),
    wholeOption(u"seed"_s, u"Random seed for seed"_s, u"n"_s, 20261211, 0, std::numeric_limits<quint32>::max()),
    textOption(u"web-url"_s, u"The firm's web host as clients reach it"_s, u"url"_s),
    textOption(u"today"_s, u"Day the demo data is built around (YYYY-MM-DD) for seed"_s, u"date"_s),
    textOption(u"long-history"_s, u"seed: also give this dealer years of orders and statement rows"_s, u"user"_s),
    textOption(u"tls-cert"_s, u"serve: the order port speaks TLS with this PEM certificate (its chain may follow); else KORVAN_TLS_CERT"_s, u"file"_s),
    textOption(u"tls-key"_s, u"serve: the certificate's PEM key; else KORVAN_TLS_KEY"_s, u"file"_s),
    switchOption(u"plain"_s, u"serve: plain TCP, whatever the environment names"_s),
    textOption(u"out"_s, u"cert: folder for korvan.crt and korvan.key; export: the file to write (default: siparisler-N.csv and the like, here), for import-files a folder"_s, u"path"_s),
    textOption(u"name"_s, u"cert: host names and addresses the certificate is for (comma-separated)"_s, u"names"_s),
    switchOption(u"dry-run"_s, u"import: check the file, change nothing"_s),
    switchOption(u"full"_s, u"import: the file is the whole list; items and customers missing from it become inactive"_s),
    textOption(u"encoding"_s, u"import: utf-8 or windows-1254"_s, u"name"_s, u"utf-8"_s),
    textOption(u"delimiter"_s, u"import: the field delimiter, e.g. ';' or tab (default: found from the header)"_s, u"char"_s),
    wholeOption(u"step-rows"_s, u"import: commit changed rows this many at a time, so that dealers' writes do not wait for the whole file (SQLite); 0: the file in one transaction"_s, u"n"_s, 0, 0, kIntMax),
    switchOption(u"decimal-comma"_s, u"import: numbers are written as 1.234,56"_s),
    textOption(u"columns"_s, u"import: column map, \"their name -> our name\" and \"our name = fixed value\" lines"_s, u"file"_s),
    textOption(u"files"_s, u"import: folder of the files that picture and document rows name (default: the file's folder)"_s, u"dir"_s),
    choiceOption(u"format"_s, u"export: csv or jsonl"_s, u"format"_s, u"csv"_s, {u"csv"_s, u"jsonl"_s}),
    textOption(u"again"_s, u"export: write the rows from this day (YYYY-MM-DD) on again"_s, u"date"_s),
    wholeOption(u"type"_s, u"User type for adduser"_s, u"n"_s, 3, 0, 99),
    wholeOption(u"carino"_s, u"Customer account for adduser"_s, u"n"_s, 0, 0, kIntMax),
    wholeOption(u"rep"_s, u"Representative number for adduser"_s, u"n"_s, 0, 0, kIntMax),
};

// One line per command: name, arguments, summary, fewest and most arguments, what it needs, function.
const CommandDef kCommands[] = {
    {u"serve"_s, {}, u"start the order service (and the web host)"_s, 0, 0, Needs::Database, serveCommand},
    {u"migrate"_s, {}, u"apply the schema migrations"_s, 0, 0, Needs::Database, migrateCommand},
    {u"seed"_s, {}, u"fill an empty database with demo data (--items; --long-history USER also on a seeded one: years of history for USER)"_s, 0, 0, Needs::Database, seedCommand},
    {u"bind"_s, u"<computer-id> <user>"_s, u"bind a computer identifier to a user account"_s, 2, 2, Needs::Database, bindCommand},
    {u"adduser"_s, u"<user> <password>"_s, u"add a user (--type, --carino, --rep)"_s, 2, 2, Needs::Database, adduserCommand},
    {u"loaddealers"_s, u"<n>"_s, u"add dealers yuk1..yukN (computers YUK-1..N) for load tests"_s, 1, 1, Needs::Database, loaddealersCommand},
    {u"requests"_s, {}, u"list the pending requests (no passwords)"_s, 0, 0, Needs::Database, requestsCommand},
    {u"cert"_s, {}, u"make a self-signed certificate for the order port (--out DIR, --name HOSTS)"_s, 0, 0, Needs::Nothing, certCommand},
    {u"apply-request"_s, u"<id>"_s, u"set a user's password from a password-change request"_s, 1, 1, Needs::Database, applyRequestCommand},
    {u"backup"_s, u"<file>"_s, u"write a consistent copy of the SQLite database while it is in use"_s, 1, 1, Needs::Nothing, backupCommand},
    {u"restore"_s, u"<file>"_s, u"put a copy back in place (the service stopped; the replaced file is kept)"_s, 1, 1, Needs::Nothing, restoreCommand},
    {u"import"_s, u"<kind> <file>"_s, u"load the firm's data from a CSV file, - for standard input (--dry-run, --full, --step-rows, --encoding, --delimiter, --decimal-comma, --columns, --files; docs/import.md)"_s, 2, 2, Needs::Database, importCommand},
    {u"export"_s, u"<kind>"_s, u"write what has not gone out yet: orders, requests or payments, each once (--out, --format, --again); import-files (--out DIR): the data as import files"_s, 1, 1, Needs::Database, exportCommand},
};
// clang-format on

QtMessageHandler g_previousHandler = nullptr;

// Starting the offscreen platform looks for a desktop session's socket in the runtime folder,
// which a command run from a root shell or through runuser has not (or has, but another
// account's). The service needs no such folder, so Qt's warnings about it are not printed.
void withoutRuntimeFolderWarnings(QtMsgType type, const QMessageLogContext &context,
                                  const QString &message)
{
    if (message.startsWith(u"QStandardPaths: "_s))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // The GUI application object only serves offscreen PDF rendering.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own poll() dispatcher instead of glib's: glib registers the socket notifiers
    // again on every read and wakes through more locks; it made every call slower. An
    // operator's own QT_NO_GLIB (even empty, which brings glib back) is left as it is.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    g_previousHandler = qInstallMessageHandler(withoutRuntimeFolderWarnings);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    QCoreApplication::setApplicationName(u"korvan-service"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVAN_VERSION));
    std::signal(SIGPIPE, SIG_IGN);
    return run(QCoreApplication::arguments(), kOptions, kCommands, u"Korvan B2B order service"_s);
}
