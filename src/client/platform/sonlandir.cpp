/*
 * Routes every program end through an optional hook guarded by a mutex, recording the request in
 * an atomic flag; without a hook the process ends at once.
 */
#include "sonlandir.h"

#include "platform/process.h"

#include <QMutex>

#include <atomic>

namespace korvan::client {

namespace {

QMutex g_mutex;
SonlandirmaKancasi g_kanca;
std::atomic<bool> g_istendi{false};

} // namespace

void ProgramiSonlandir(int cikisKodu)
{
    g_istendi = true;
    SonlandirmaKancasi kanca;
    {
        QMutexLocker lock(&g_mutex);
        // The hook is copied out and called without the lock held, so it may itself call
        // setSonlandirmaKancasi without blocking.
        kanca = g_kanca;
    }
    if (!kanca)
        platform::endProcessNow(cikisKodu);
    // Reached only when a hook is set, since endProcessNow does not return.
    kanca(cikisKodu);
}

void setSonlandirmaKancasi(SonlandirmaKancasi kanca)
{
    QMutexLocker lock(&g_mutex);
    g_kanca = std::move(kanca);
}

bool sonlandirmaIstendi()
{
    return g_istendi;
}

void sonlandirmaIsteginiSifirla()
{
    g_istendi = false;
}

} // namespace korvan::client
