#pragma once
// Telling systemd how the service is (sd_notify): ready once its ports are bound,
// stopping on the way out, and alive (the watchdog) while the main loop runs.
// Without systemd (or without libsystemd at build time) these do nothing.

#include <QString>

class QObject;

namespace korvan::service::cli {

void notifyReady(const QString &status);
void notifyStopping(const QString &status);
void notifyStatus(const QString &status);
// Pings the watchdog from the main loop at half the interval systemd asks for; a loop that
// hangs is then restarted by systemd. Does nothing when the unit has no WatchdogSec.
void startWatchdog(QObject *parent);

} // namespace korvan::service::cli
