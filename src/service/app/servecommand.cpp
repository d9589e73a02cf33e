// serve: the order service, its web host, the admin port and the mail outbox, with a clean
// stop on SIGTERM/SIGINT and a reload on SIGHUP.

#include "app/commandline.h"
#include "app/commands.h"
#include "app/journallog.h"
#include "app/signalwatcher.h"
#include "app/systemdnotify.h"
#include "app/tlscommand.h"
#include "methods/smtp.h"
#include "methods/throttle.h"
#include "server/adminhost.h"
#include "server/server.h"
#include "store/store.h"
#include "web/webhost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

namespace korvan::service::cli {

using namespace Qt::StringLiterals;

namespace {

QList<QPair<QHostAddress, int>> proxySubnets(const QStringList &values)
{
    QList<QPair<QHostAddress, int>> subnets;
    for (const QString &v : values) {
        for (const QString &part : v.split(u',', Qt::SkipEmptyParts)) {
            const QString t = part.trimmed();
            QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(t);
            if (!t.contains(u'/')) {
                subnet.first = QHostAddress(t);
                subnet.second = subnet.first.protocol() == QHostAddress::IPv4Protocol ? 32 : 128;
            }
            if (subnet.first.isNull())
                throw CommandFailure{u"--proxy-from: geçersiz adres: %1"_s.arg(t), 2};
            subnets.append(subnet);
        }
    }
    return subnets;
}

ServerOptions serverOptions(const CommandLine &cl)
{
    ServerOptions so;
    so.port = quint16(cl.whole(u"port"_s));
    so.bindAddress = cl.value(u"bind"_s);
    so.loops = int(cl.whole(u"loops"_s));
    so.workers = int(cl.whole(u"workers"_s));
    so.frameLimit = cl.whole(u"frame-limit"_s);
    so.preAuthFrameLimit = cl.whole(u"pre-auth-frame-limit"_s);
    so.inFlightLimit = cl.whole(u"in-flight-limit"_s);
    so.frameDeadlineMs = int(cl.whole(u"frame-deadline"_s));
    so.idleTimeoutMs = int(cl.whole(u"idle-timeout"_s));
    so.maxConnections = int(cl.whole(u"max-connections"_s));
    so.maxPerAddress = int(cl.whole(u"max-per-address"_s));
    so.proxyFrom = proxySubnets(cl.values(u"proxy-from"_s));
    so.tls = tlsOptions(cl);
    return so;
}

void configureLoginThrottle(const CommandLine &cl)
{
    LoginThrottleSettings lt;
    lt.lockAfter = int(cl.whole(u"login-lock-after"_s));
    lt.lockSeconds = int(cl.whole(u"login-lock-seconds"_s));
    lt.accountLockAfter = 3 * lt.lockAfter;
    lt.addressLockAfter = 10 * lt.lockAfter;
    lt.maxDelaySeconds = qMin(lt.maxDelaySeconds, lt.lockSeconds);
    LoginThrottle::instance().configure(lt);
}

void applyLogLevel(const CommandLine &cl)
{
    setLogLevel(cl.value(u"log-level"_s)); // one of the choices: checked with the others
}

// What SIGHUP reloads, in order; each says in a few words what it did, or throws
// CommandFailure when it could not (what was loaded before then stays).
struct ReloadHook
{
    QString name;
    std::function<QString()> reload;
};

// The stop: no new connections or calls, the calls in progress answered (up to
// --stop-timeout), the outbox's rows handed back, the database closed.
class Stopper : public QObject
{
public:
    Stopper(Server &server, std::function<void()> closeListeners, int timeoutMs)
        : m_server(server), m_closeListeners(std::move(closeListeners)), m_timeoutMs(timeoutMs)
    {
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, &Stopper::check);
    }

    void begin(int signalNumber)
    {
        if (m_stopping) {
            // A second request: the operator wants it gone now.
            qWarning("event=stop_now signal=%d calls_cut=%d", signalNumber,
                     m_server.callsInProgress());
            ::_exit(1);
        }
        m_stopping = true;
        notifyStopping(u"Stopping: answering the calls in progress"_s);
        qInfo("event=stopping signal=%s calls_in_progress=%d connections=%lld timeout_ms=%d",
              signalNumber == SIGINT ? "INT" : "TERM", m_server.callsInProgress(),
              qint64(m_server.openConnections()), m_timeoutMs);
        m_deadline = QDeadlineTimer(m_timeoutMs);
        m_server.beginStop();
        m_poll.start();
        check();
    }

private:
    void check()
    {
        const bool idle = m_server.callsInProgress() == 0 && m_server.openConnections() == 0;
        if (!idle && !m_deadline.hasExpired())
            return;
        m_poll.stop();
        const int cut = m_server.callsInProgress();
        m_closeListeners();
        const int released = smtp::stopOutbox(5000);
        Store::closeThreadConnection();
        if (cut > 0) {
            qWarning("event=stopped calls_cut=%d outbox_released=%d", cut, released);
            QCoreApplication::exit(1);
        } else {
            qInfo("event=stopped calls_cut=0 outbox_released=%d", released);
            QCoreApplication::exit(0);
        }
    }

    Server &m_server;
    std::function<void()> m_closeListeners;
    int m_timeoutMs;
    bool m_stopping = false;
    QDeadlineTimer m_deadline;
    QTimer m_poll;
};

} // namespace

int serveCommand(const CommandLine &given)
{
    installJournalLog();
    CommandLine cl = given; // reread from its --config file on SIGHUP
    applyLogLevel(cl);
    const ServerOptions so = serverOptions(cl);
    configureLoginThrottle(cl);

    SignalWatcher signalWatcher;
    if (QString error; !signalWatcher.install(&error))
        throw CommandFailure{error};

    QString error;
    // The web host first: whoever finds the order port open finds the web pages too.
    std::unique_ptr<WebHost> web;
    if (const auto webPort = quint16(cl.whole(u"web-port"_s)); webPort != 0) {
        WebOptions wo;
        wo.bindAddress = so.bindAddress;
        wo.port = webPort;
        wo.proxyFrom = so.proxyFrom;
        wo.tlsCertificate = so.tls.certFile;
        wo.tlsKey = so.tls.keyFile;
        web = std::make_unique<WebHost>(wo);
        if (!web->start(&error))
            throw CommandFailure{u"web host: %1 (is another program on that port?)"_s.arg(error)};
    }
    std::unique_ptr<AdminHost> admin;
    if (const auto adminPort = quint16(cl.whole(u"admin-port"_s)); adminPort != 0) {
        AdminOptions ao;
        ao.bindAddress = cl.value(u"admin-bind"_s);
        ao.port = adminPort;
        ao.outboxAlarmSeconds = int(cl.whole(u"outbox-alarm-age"_s));
        admin = std::make_unique<AdminHost>(ao);
        if (!admin->start(&error))
            throw CommandFailure{u"admin port: %1"_s.arg(error)};
    }
    Server server(so);
    if (!server.start(&error))
        throw CommandFailure{error};

    const std::vector<ReloadHook> reloadHooks{
        {u"settings"_s,
         [&] {
             QString why;
             if (!cl.readConfig(&why))
                 throw CommandFailure{why};
             applyLogLevel(cl);
             configureLoginThrottle(cl);
             return u"log level %1, login locks after %2 failures for %3 s"_s.arg(logLevel())
                 .arg(cl.whole(u"login-lock-after"_s))
                 .arg(cl.whole(u"login-lock-seconds"_s));
         }},
        {u"tls"_s,
         [&] {
             // New connections get the files' certificate; open ones keep theirs.
             if (!server.usesTls())
                 return u"plain TCP, nothing to reload"_s;
             QString why;
             if (!server.reloadTls(&why))
                 throw CommandFailure{why};
             if (web && !web->reloadCertificate(&why))
                 throw CommandFailure{u"web host: %1"_s.arg(why)};
             return u"certificate %1 read again"_s.arg(so.tls.certFile);
         }},
    };
    QObject::connect(&signalWatcher, &SignalWatcher::reloadRequested, [&] {
        for (const ReloadHook &h : reloadHooks) {
            try {
                qInfo("event=reloaded what=%s result=%s", qUtf8Printable(h.name),
                      qUtf8Printable(logValue(h.reload())));
            } catch (const CommandFailure &f) {
                qWarning("event=reload_failed what=%s error=%s", qUtf8Printable(h.name),
                         qUtf8Printable(logValue(f.message)));
            }
        }
    });
    Stopper stopper(
        server,
        [&] {
            web.reset();
            admin.reset();
        },
        int(cl.whole(u"stop-timeout"_s)) * 1000);
    QObject::connect(&signalWatcher, &SignalWatcher::stopRequested, &stopper, &Stopper::begin);

    qInfo("event=listening bind=%s port=%d tls=%s web_port=%d admin_port=%d loops=%d workers=%d",
          qUtf8Printable(so.bindAddress), server.serverPort(), server.usesTls() ? "yes" : "no",
          web ? web->port() : 0, admin ? admin->port() : 0, server.loopCount(), so.workers);
    QString mail;
    QTextStream mailLine(&mail);
    smtp::startOutbox(mailLine);
    qInfo("%s", qUtf8Printable(mail.trimmed()));
    notifyReady(u"Serving on %1:%2"_s.arg(so.bindAddress).arg(server.serverPort()));
    startWatchdog(&server);
    return QCoreApplication::exec();
}

} // namespace korvan::service::cli
