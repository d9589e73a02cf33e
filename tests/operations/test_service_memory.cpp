// Crowds of short connections that each send a frame that is not JSON and read the refusal:
// the service's resident memory comes back down between the rounds and does not climb.

#include "serviceprocess.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <sys/resource.h>

#include <algorithm>
#include <vector>

using namespace korvan::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kCrowd = 2000; // more than the 1024 allowed per address: some are refused busy
constexpr int kCrowdsPerRound = 5;
constexpr int kRounds = 4;

qint64 residentKiB(qint64 pid)
{
    QFile f(u"/proc/%1/status"_s.arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// kCrowd connections open at once, each sending one malformed frame; returns how many got an
// answer.
int crowd(quint16 port)
{
    const QByteArray body = "this is not JSON at all";
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(body.size()), frame.data());
    frame += body;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < kCrowd; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(u"127.0.0.1"_s, port);
    }
    for (auto &s : sockets) {
        if (s->waitForConnected(5000))
            s->write(frame);
    }
    int answered = 0;
    for (auto &s : sockets) {
        while (s->state() == QAbstractSocket::ConnectedState && s->bytesAvailable() < 4 &&
               s->waitForReadyRead(5000)) {
        }
        if (s->bytesAvailable() >= 4)
            ++answered; // the refusal, or "busy"
        s->abort();
    }
    return answered;
}

} // namespace

class TestServiceMemory : public QObject
{
    Q_OBJECT

private slots:
    void malformedFrameCrowdsLeaveNoMemoryBehind();
};

void TestServiceMemory::malformedFrameCrowdsLeaveNoMemoryBehind()
{
    // This program holds a crowd of sockets open at once.
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    ServiceProcess service({.items = 50, .web = false});
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const qint64 pid = service.pid();
    QList<qint64> afterRound;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kCrowdsPerRound; ++i)
            QVERIFY(crowd(service.port()) > kCrowd / 2);
        // The free memory goes back once the crowd has gone (checked every few seconds).
        QTest::qWait(7000);
        afterRound.append(residentKiB(pid));
    }
    qInfo("resident memory after each round (KiB): %s", qPrintable([&] {
              QStringList l;
              for (qint64 v : afterRound)
                  l << QString::number(v);
              return l.join(u", "_s);
          }()));
    // The first round warms the caches; memory kept for good climbs every round (about a fifth
    // a round before the mend), while a round whose free memory has not gone back yet stands
    // alone. So the lower of the last two rounds comes back within 20 % of the first, and no
    // round goes beyond half as much again.
    const qint64 first = afterRound.first();
    const qint64 lastTwo = std::min(afterRound.at(kRounds - 1), afterRound.at(kRounds - 2));
    QVERIFY2(
        lastTwo <= first + first / 5,
        qPrintable(u"%1 KiB after the last rounds, %2 after the first"_s.arg(lastTwo).arg(first)));
    for (qint64 kib : std::as_const(afterRound))
        QVERIFY2(kib <= first + first / 2, qPrintable(u"%1 KiB, first %2"_s.arg(kib).arg(first)));
}

QTEST_GUILESS_MAIN(TestServiceMemory)
#include "test_service_memory.moc"
