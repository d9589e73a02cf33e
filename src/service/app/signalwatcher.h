#pragma once
// SIGTERM, SIGINT and SIGHUP turned into Qt signals on the main thread. The
// handlers only write the signal's number to a pipe (all a handler may safely
// do); the main loop reads it through a QSocketNotifier.

#include <QObject>

class QSocketNotifier;

namespace korvan::service::cli {

class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    // False (with the reason) when the pipe or the handlers could not be set up.
    bool install(QString *error);

signals:
    void stopRequested(int signalNumber);
    void reloadRequested();

private:
    void readPipe();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace korvan::service::cli
