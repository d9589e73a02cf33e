#include "app/systemdnotify.h"

#include <QTimer>

#ifdef KORVAN_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace korvan::service::cli {

using namespace Qt::StringLiterals;

namespace {

void notify(const QString &state)
{
#ifdef KORVAN_HAVE_SYSTEMD
    sd_notify(0, state.toUtf8().constData());
#else
    Q_UNUSED(state);
#endif
}

QString statusLine(const QString &status)
{
    // One line: systemd reads the state as newline-separated assignments.
    return u"STATUS="_s + QString(status).replace(u'\n', u' ');
}

} // namespace

void notifyReady(const QString &status)
{
    notify(u"READY=1\n"_s + statusLine(status));
}

void notifyStopping(const QString &status)
{
    notify(u"STOPPING=1\n"_s + statusLine(status));
}

void notifyStatus(const QString &status)
{
    notify(statusLine(status));
}

void startWatchdog(QObject *parent)
{
#ifdef KORVAN_HAVE_SYSTEMD
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0)
        return;
    auto *timer = new QTimer(parent);
    timer->setInterval(int(qBound<uint64_t>(100, usec / 2000, 60000)));
    QObject::connect(timer, &QTimer::timeout, [] { sd_notify(0, "WATCHDOG=1"); });
    timer->start();
#else
    Q_UNUSED(parent);
#endif
}

} // namespace korvan::service::cli
