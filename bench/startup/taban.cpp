// The floor of the client's start-up: a minimal Qt Widgets dialog (a line edit and a button)
// in a program that links Qt Widgets only. Started by korvan-bench-baslangic with the parent's
// monotonic clock reading in KORVAN_BENCH_T0; prints the microseconds from then to the
// dialog's first paint and ends.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(qint64 start) : m_start(start) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            std::printf("%lld\n", (monotonicNs() - m_start) / 1000);
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }

private:
    qint64 m_start;
};

} // namespace

int main(int argc, char *argv[])
{
    const qint64 start = qEnvironmentVariable("KORVAN_BENCH_T0").toLongLong();
    QApplication app(argc, argv);
    FirstPaint watch(start);
    app.installEventFilter(&watch);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLineEdit(&dialog));
    layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
    dialog.show();
    return app.exec();
}
