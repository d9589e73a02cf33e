// serve: the order service, its web host and the mail outbox.

#include "app/commandline.h"
#include "app/commands.h"
#include "methods/smtp.h"
#include "methods/throttle.h"
#include "server/server.h"
#include "web/webhost.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>

#include <memory>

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
    if (QHostAddress(so.bindAddress).isNull())
        throw CommandFailure{u"--bind must be an IP address, not \"%1\""_s.arg(so.bindAddress), 2};
    so.workers = int(cl.whole(u"workers"_s));
    so.frameLimit = cl.whole(u"frame-limit"_s);
    so.preAuthFrameLimit = cl.whole(u"pre-auth-frame-limit"_s);
    so.inFlightLimit = cl.whole(u"in-flight-limit"_s);
    so.frameDeadlineMs = int(cl.whole(u"frame-deadline"_s));
    so.idleTimeoutMs = int(cl.whole(u"idle-timeout"_s));
    so.maxConnections = int(cl.whole(u"max-connections"_s));
    so.maxPerAddress = int(cl.whole(u"max-per-address"_s));
    so.proxyFrom = proxySubnets(cl.values(u"proxy-from"_s));
    return so;
}

void configureLoginThrottle(const CommandLine &cl)
{
    LoginThrottleSettings lt;
    lt.lockAfter = int(cl.whole(u"login-lock-after"_s));
    lt.lockSeconds = int(cl.whole(u"login-lock-seconds"_s));
    lt.addressLockAfter = 10 * lt.lockAfter;
    lt.maxDelaySeconds = qMin(lt.maxDelaySeconds, lt.lockSeconds);
    LoginThrottle::instance().configure(lt);
}

} // namespace

int serveCommand(const CommandLine &cl)
{
    const ServerOptions so = serverOptions(cl);
    configureLoginThrottle(cl);
    QString error;
    // The web host first: whoever finds the order port open finds the web pages too.
    std::unique_ptr<WebHost> web;
    if (const auto webPort = quint16(cl.whole(u"web-port"_s)); webPort != 0) {
        web = std::make_unique<WebHost>(WebOptions{so.bindAddress, webPort});
        if (!web->start(&error))
            throw CommandFailure{u"web host: %1 (is another program on that port?)"_s.arg(error)};
    }
    Server server(so);
    if (!server.start(&error))
        throw CommandFailure{error};
    out() << "korvan-service listening on " << so.bindAddress << ":" << server.serverPort()
          << Qt::endl;
    smtp::startOutbox(out());
    return QCoreApplication::exec();
}

} // namespace korvan::service::cli
