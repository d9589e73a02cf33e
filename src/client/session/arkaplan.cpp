#include "arkaplan.h"

#include "session/utils.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <exception>

namespace korvan::client {

namespace {

// Workers may wait long (the external address lookup retries until it succeeds),
// so they get a pool of their own instead of the shared one sized to the cores.
QThreadPool &pool()
{
    static QThreadPool *p = [] {
        auto *tp = new QThreadPool;
        tp->setMaxThreadCount(qMax(16, QThread::idealThreadCount()));
        return tp;
    }();
    return *p;
}

std::atomic<int> g_pending{0};
std::atomic<int> g_handedOver{0}; // continuations posted to their thread, not yet started

} // namespace

void TAwait::Await(TProc proc)
{
    // Lives in the calling thread, so the continuation is delivered there.
    auto *context = new QObject;
    TProc async = FAsync;
    ++g_pending;
    pool().start([async = std::move(async), proc = std::move(proc), context]() mutable {
        std::exception_ptr workerError;
        try {
            if (async)
                async();
        } catch (...) {
            workerError = std::current_exception();
        }
        async = nullptr;
        ++g_handedOver;
        QMetaObject::invokeMethod(
            context,
            [proc = std::move(proc), workerError, context]() {
                --g_handedOver;
                context->deleteLater();
                std::exception_ptr continuationError;
                try {
                    if (proc)
                        proc();
                } catch (...) {
                    continuationError = std::current_exception();
                }
                --g_pending;
                if (continuationError)
                    HataGoster(continuationError);
                if (workerError)
                    HataGoster(workerError);
            },
            Qt::QueuedConnection);
    });
}

int arkaPlanCalisanSayisi()
{
    return g_pending.load();
}

int arkaPlanBekleyenDevamSayisi()
{
    return g_handedOver.load();
}

bool arkaPlanBekle(int msecs)
{
    return pool().waitForDone(msecs);
}

} // namespace korvan::client
