/*
 * Routes each message request to the UI thread. MesajGoster passes calls from other threads over
 * with a blocking queued call. showOnThisThread plays the kind's sound, then gives the request to
 * the test hook if one is set, or else builds and runs the message box. The hook lives in a
 * mutex-guarded global, and the file also installs, at static initialisation, the handler that
 * shows connection failures as error boxes.
 */
#include "mesaj.h"

#include "message.h"
#include "platform/platform.h"
#include "remote/baglanti.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QMutex>
#include <QThread>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

QMutex g_hookMutex;
MesajKancasi g_hook;

// A connection that cannot be opened is shown in the error box wherever the program
// opens one; the connection code itself only reports it.
const bool g_baglantiHatasiGosteriliyor = [] {
    setBaglantiHatasiBildirimi([](const QString &metin) {
        MesajGoster(metin, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
    });
    return true;
}();

platform::Sound soundOf(MesajTuru tur, bool *any)
{
    *any = true;
    switch (tur) {
    case MesajTuru::Warning:
        return platform::Sound::Exclamation;
    case MesajTuru::Error:
        return platform::Sound::Hand;
    case MesajTuru::Information:
        return platform::Sound::Asterisk;
    case MesajTuru::Confirmation:
        return platform::Sound::Question;
    case MesajTuru::Custom:
        break;
    }
    *any = false;
    return platform::Sound::Asterisk;
}

int showOnThisThread(const MesajIstegi &istek)
{
    bool any = false;
    const platform::Sound sound = soundOf(istek.tur, &any);
    if (any)
        platform::sounds().play(sound);
    MesajKancasi hook;
    {
        QMutexLocker lock(&g_hookMutex);
        // The hook is copied under the lock and called outside it, so a hook may itself call
        // setMesajKancasi without deadlocking.
        hook = g_hook;
    }
    if (hook)
        return hook(istek);
    // Without a widget application no box can open, so the result is mrCancel.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return mrCancel;
    auto kutu = mesajKutusuOlustur(istek.metin, istek.tur, istek.dugmeler, istek.odak);
    return mesajKutusuGoster(*kutu);
}

} // namespace

int MesajGoster(const QString &metin, MesajTuru tur, const Dugmeler &dugmeler, int yardim,
                Dugme odak)
{
    Q_UNUSED(yardim);
    const MesajIstegi istek{metin, tur, dugmeler, odak};
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return mrCancel;
    if (QThread::currentThread() == app->thread())
        return showOnThisThread(istek);
    int result = mrCancel;
    // The worker blocks until the UI thread returns, which keeps result and istek alive for the
    // by-reference capture.
    QMetaObject::invokeMethod(
        app, [&] { result = showOnThisThread(istek); }, Qt::BlockingQueuedConnection);
    return result;
}

void setMesajKancasi(MesajKancasi kanca)
{
    QMutexLocker lock(&g_hookMutex);
    g_hook = std::move(kanca);
}

QString hataMetni(std::exception_ptr hata)
{
    if (!hata)
        return {};
    try {
        std::rethrow_exception(hata);
    } catch (const wire::RemoteError &e) {
        return e.message();
    } catch (const wire::TransportError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"Beklenmeyen bir hata oluştu"_s;
    }
}

void HataGoster(std::exception_ptr hata)
{
    if (!hata)
        return;
    MesajGoster(hataMetni(hata), MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
}

} // namespace korvan::client
