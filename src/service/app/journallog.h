#pragma once
// The service's log: standard error, one line per event, each opened with the
// syslog priority journald reads ("<3>" error … "<7>" debug) and written as
// key=value pairs. Free text from Qt or a library becomes msg="…".

#include <QString>

namespace korvan::service::cli {

void installJournalLog();
// debug, info, warning or error; false for another word.
bool setLogLevel(const QString &level);
QString logLevel();
// value quoted for a key="value" pair.
QString logValue(const QString &value);

} // namespace korvan::service::cli
