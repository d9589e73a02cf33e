/*
 * Serves an admin HTTP endpoint through libmicrohttpd, whose own polling thread calls
 * Impl::onRequest. /healthz runs built-in database and mail-outbox checks, then any checks added
 * through addHealthCheck, and answers 200 or 503 with one text line per check. /metrics adds
 * database, outbox, memory and lock gauges to the text from metrics::text(). The added checks sit
 * behind a mutex, because they can be registered while the daemon thread reads them. start() must
 * succeed before port() means anything.
 */
#include "server/adminhost.h"

#include "domain/serviceerror.h"
#include "methods/metrics.h"
#include "methods/smtp.h"
#include "store/store.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QSqlDriver>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <unistd.h>

#ifdef KORVAN_SQLITE_DIRECT
#include <sqlite3.h>
#endif

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

struct OutboxState
{
    qint64 waiting = 0;
    qint64 oldestSeconds = 0;
};

// Counts unsent messages (status 0) and how old the oldest one is. With no row, both stay 0.
OutboxState outboxState()
{
    OutboxState s;
    const auto row =
        firstRow(u"SELECT COUNT(*), MIN(created_at) FROM mail_outbox WHERE status = 0"_s, {});
    if (!row)
        return s;
    s.waiting = row->value(0).toLongLong();
    // Stored as the service's local time.
    const QDateTime oldest = QDateTime::fromString(row->value(1).toString(), Qt::ISODate);
    // An empty outbox gives a null MIN, which parses as invalid and leaves the age at 0. qMax
    // keeps a future timestamp from producing a negative age.
    if (oldest.isValid())
        s.oldestSeconds = qMax<qint64>(0, oldest.secsTo(QDateTime::currentDateTime()));
    return s;
}

// The second field of statm is resident pages, so resident bytes are that count times the page
// size. -1 means the value is unknown, and the metric is then left out.
qint64 residentBytes()
{
    QFile f(u"/proc/self/statm"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    bool ok = false;
    const qint64 pages = fields.size() > 1 ? fields[1].toLongLong(&ok) : 0;
    return ok ? pages * ::sysconf(_SC_PAGESIZE) : -1;
}

QString sqlitePath()
{
    const QString url = Store::url();
    // Drops the 7-character "sqlite:" prefix when the store URL has one.
    return QFileInfo(url.startsWith(u"sqlite:"_s) ? url.mid(7) : url).absoluteFilePath();
}

HealthResult databaseWritable()
{
    // Postgres counts as writable only when it is not in recovery and the session's
    // transaction_read_only is "off". A missing row counts as not writable.
    if (Store::dialect() == Dialect::Postgres) {
        const auto row =
            firstRow(u"SELECT pg_is_in_recovery(), current_setting('transaction_read_only')"_s, {});
        if (row && !row->value(0).toBool() && row->value(1).toString() == u"off"_s)
            return {true, u"read-write"_s};
        return {false, u"the server takes no writes (a standby, or read-only)"_s};
    }
    const QString path = sqlitePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(path))
        return {false, u"%1 is gone"_s.arg(path)};
    // The folder must be writable too, since SQLite creates its journal files beside the database
    // file.
    for (const QString &f : QStringList{path, folder}) {
        if (::access(QFile::encodeName(f).constData(), W_OK) != 0)
            return {false, u"%1 is not writable"_s.arg(f)};
    }
#ifdef KORVAN_SQLITE_DIRECT
    const QVariant h = Store::db().driver()->handle();
    // The type name is checked before the cast, so a driver handle of another kind is never read
    // as an sqlite3 pointer.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        if (auto *db = *static_cast<sqlite3 *const *>(h.data());
            db && sqlite3_db_readonly(db, "main") == 1)
            return {false, u"%1 was opened read-only"_s.arg(path)};
    }
#endif
    return {true, path};
}

// A value for the text format's label.
QByteArray labelValue(const QString &s)
{
    QByteArray v = s.toUtf8();
    // Backslashes are escaped first so the ones added for quotes and newlines are not doubled. For
    // example a"b becomes a\"b.
    v.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return v;
}

MHD_Result answer(MHD_Connection *connection, int status, const QByteArray &body, const char *type)
{
    // MUST_COPY lets the body go out of scope after this returns. The response is destroyed right
    // after queueing because the queued connection holds its own reference.
    MHD_Response *r = MHD_create_response_from_buffer(
        size_t(body.size()), const_cast<char *>(body.constData()), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    const MHD_Result ret = MHD_queue_response(connection, unsigned(status), r);
    MHD_destroy_response(r);
    return ret;
}

} // namespace

struct AdminHost::Impl
{
    AdminOptions options;
    MHD_Daemon *daemon = nullptr;
    quint16 port = 0;
    // Guards checks: addHealthCheck may run on any thread while health() copies the list on the
    // daemon thread.
    mutable QMutex mutex;
    std::vector<std::pair<QString, std::function<HealthResult()>>> checks;

    static MHD_Result onRequest(void *cls, MHD_Connection *connection, const char *url,
                                const char *method, const char *, const char *, size_t *uploadSize,
                                void **)
    {
        // cls is the AdminHost that start() passed to the daemon.
        const auto *self = static_cast<const AdminHost *>(cls);
        if (qstrcmp(method, "GET") != 0 && qstrcmp(method, "HEAD") != 0)
            return answer(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "GET or HEAD only\n",
                          "text/plain; charset=utf-8");
        // Any upload data means the request carried a body, which neither path accepts.
        if (*uploadSize != 0)
            return answer(connection, MHD_HTTP_BAD_REQUEST, "no body expected\n",
                          "text/plain; charset=utf-8");
        if (qstrcmp(url, "/healthz") == 0) {
            const auto [status, body] = self->health();
            return answer(connection, status, body, "text/plain; charset=utf-8");
        }
        if (qstrcmp(url, "/metrics") == 0)
            return answer(connection, MHD_HTTP_OK, self->metricsText(),
                          "text/plain; version=0.0.4; charset=utf-8");
        return answer(connection, MHD_HTTP_NOT_FOUND, "/healthz or /metrics\n",
                      "text/plain; charset=utf-8");
    }
};

AdminHost::AdminHost(AdminOptions options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

AdminHost::~AdminHost()
{
    // Stopping the daemon also ends its polling thread, so no request can reach d after it is
    // freed.
    if (d->daemon)
        MHD_stop_daemon(d->daemon);
    // The admin thread's database connection went with its thread.
}

bool AdminHost::start(QString *error)
{
    const QHostAddress address(d->options.bindAddress);
    sockaddr_storage storage{};
    // Requests are handled on libmicrohttpd's own thread, not on the caller's.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *a6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(d->options.port);
        const Q_IPV6ADDR raw = address.toIPv6Address();
        std::memcpy(&a6->sin6_addr, raw.c, sizeof raw.c);
        flags |= MHD_USE_IPv6;
    } else {
        auto *a4 = reinterpret_cast<sockaddr_in *>(&storage);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(d->options.port);
        a4->sin_addr.s_addr = htonl(address.toIPv4Address());
    }
    // At most 16 connections at once, and idle ones close after 10 seconds.
    d->daemon = MHD_start_daemon(flags, d->options.port, nullptr, nullptr, &Impl::onRequest, this,
                                 MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr *>(&storage),
                                 MHD_OPTION_CONNECTION_LIMIT, 16U, MHD_OPTION_CONNECTION_TIMEOUT,
                                 10U, MHD_OPTION_END);
    if (!d->daemon) {
        if (error)
            *error = u"%1:%2 dinlenemiyor (is another program on that port?)"_s
                         .arg(d->options.bindAddress)
                         .arg(d->options.port);
        return false;
    }
    const MHD_DaemonInfo *info = MHD_get_daemon_info(d->daemon, MHD_DAEMON_INFO_BIND_PORT);
    // The bound port is read back from the daemon. The configured port is used only when that
    // information is not available.
    d->port = info ? quint16(info->port) : d->options.port;
    return true;
}

quint16 AdminHost::port() const
{
    return d->port;
}

void AdminHost::addHealthCheck(const QString &name, std::function<HealthResult()> check)
{
    QMutexLocker l(&d->mutex);
    d->checks.emplace_back(name, std::move(check));
}

std::pair<int, QByteArray> AdminHost::health() const
{
    QList<std::pair<QString, HealthResult>> results;
    // Each check runs in turn, and an exception becomes a failed result carrying its message, so
    // one broken check cannot abort the report.
    const auto run = [&](const QString &name, const std::function<HealthResult()> &check) {
        HealthResult r;
        try {
            r = check();
        } catch (const InternalError &e) {
            r = {false, e.detail()};
        } catch (const ServiceError &e) {
            r = {false, e.message()};
        } catch (const std::exception &e) {
            r = {false, QString::fromLocal8Bit(e.what())};
        }
        results.append({name, r});
        return r.ok;
    };
    const bool reachable = run(u"database"_s, [] {
        const qint64 n = scalar(u"SELECT COUNT(*) FROM schema_migrations"_s).toLongLong();
        return HealthResult{n > 0, u"%1 migrations applied"_s.arg(n)};
    });
    // Writability and outbox checks run only once the migrations table answered with a count above
    // zero.
    if (reachable) {
        run(u"database_writable"_s, databaseWritable);
        run(u"outbox"_s, [this] {
            const OutboxState o = outboxState();
            const bool mailServer = smtp::settings().has_value();
            // The outbox fails only when a mail server is set. For example, with an alarm of 600
            // and an oldest message of 900 seconds it fails; with no SMTP settings it always
            // passes and notes that.
            const bool late = mailServer && o.oldestSeconds > d->options.outboxAlarmSeconds;
            return HealthResult{!late,
                                u"waiting=%1 oldest_seconds=%2%3"_s.arg(o.waiting)
                                    .arg(o.oldestSeconds)
                                    .arg(mailServer ? QString() : u" (no mail server set)"_s)};
        });
    }
    std::vector<std::pair<QString, std::function<HealthResult()>>> more;
    {
        QMutexLocker l(&d->mutex);
        // Copied under the lock and run outside it, so a slow check never blocks addHealthCheck.
        more = d->checks;
    }
    for (const auto &[name, check] : more)
        run(name, check);

    bool ok = true;
    QByteArray body;
    for (const auto &[name, r] : std::as_const(results)) {
        ok = ok && r.ok;
        body += "check=" + name.toUtf8() + " status=" + (r.ok ? "ok" : "fail") + " detail=\"" +
                labelValue(r.detail) + "\"\n";
    }
    // The overall line goes first, e.g. "status=fail\ncheck=database status=ok detail=\"3
    // migrations applied\"\n...".
    body.prepend(ok ? "status=ok\n" : "status=fail\n");
    return {ok ? 200 : 503, body};
}

QByteArray AdminHost::metricsText() const
{
    QByteArray t = metrics::text();
    try {
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        // Counts accounts whose lock ends after now.
        const qint64 locked =
            scalar(u"SELECT COUNT(*) FROM login_brakes WHERE kind = 'account' AND "
                   "blocked_until_ms > ?"_s,
                   {nowMs})
                .toLongLong();
        // Both queries run before anything is appended. If either throws, none of the database
        // gauges appear, only korvan_database_up 0.
        const OutboxState o = outboxState();
        t += "# HELP korvan_locked_accounts Accounts locked now after failed logins.\n"
             "# TYPE korvan_locked_accounts gauge\n"
             "korvan_locked_accounts " +
             QByteArray::number(locked) + '\n';
        t += "# HELP korvan_outbox_waiting Mail messages waiting in the outbox.\n"
             "# TYPE korvan_outbox_waiting gauge\n"
             "korvan_outbox_waiting " +
             QByteArray::number(o.waiting) + '\n';
        t += "# HELP korvan_outbox_oldest_seconds Age of the oldest waiting message.\n"
             "# TYPE korvan_outbox_oldest_seconds gauge\n"
             "korvan_outbox_oldest_seconds " +
             QByteArray::number(o.oldestSeconds) + '\n';
        t += "# HELP korvan_database_up Whether the database answered this scrape.\n"
             "# TYPE korvan_database_up gauge\n"
             "korvan_database_up 1\n";
    } catch (const ServiceError &) {
        t += "# HELP korvan_database_up Whether the database answered this scrape.\n"
             "# TYPE korvan_database_up gauge\n"
             "korvan_database_up 0\n";
    }
    // Left out when statm could not be read.
    if (const qint64 resident = residentBytes(); resident >= 0)
        t += "# HELP process_resident_memory_bytes Resident memory of the service.\n"
             "# TYPE process_resident_memory_bytes gauge\n"
             "process_resident_memory_bytes " +
             QByteArray::number(resident) + '\n';
#ifdef KORVAN_SQLITE_DIRECT
    // Reported only for SQLite stores, and only in builds that link SQLite directly.
    if (Store::dialect() == Dialect::Sqlite)
        t += "# HELP korvan_sqlite_memory_bytes Memory SQLite holds now, page caches included.\n"
             "# TYPE korvan_sqlite_memory_bytes gauge\n"
             "korvan_sqlite_memory_bytes " +
             QByteArray::number(sqlite3_memory_used()) + '\n';
#endif
    return t;
}

} // namespace korvan::service
