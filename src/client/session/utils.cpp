/*
 * Shows message boxes from any thread, maps exceptions to display text, builds the program's
 * folders, percent-encodes URLs and forwards machine and browser queries to the platform layer.
 * MesajGoster routes every request to the application's thread and into showOnThisThread. That
 * function plays a sound and then hands the request to an installed hook or, in a widget
 * application, to a real message box. The hook is shared state guarded by g_hookMutex.
 */
#include "utils.h"

#include "config.h"
#include "message.h"
#include "platform/platform.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QMutex>
#include <QThread>

#include <stdexcept>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

QMutex g_hookMutex;
MesajKancasi g_hook;

// Custom has no sound; any tells the caller whether the returned value should be played.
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
    // The hook is copied under the lock and called outside it, so a hook may itself call
    // setMesajKancasi without deadlocking on the mutex.
    MesajKancasi hook;
    {
        QMutexLocker lock(&g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        return hook(istek);
    // In a process with only a QCoreApplication no box can be built, and the result is mrCancel.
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
    // Blocks until the application thread has run the request, so capturing istek and result by
    // reference stays valid.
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
    // Rethrowing is how the stored exception's type is recovered; unknown types get a fixed text.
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

QString UygulamaKlasoru()
{
    QString base = platform::folders().roamingAppData();
    if (base.isEmpty())
        base = QDir::homePath();
    const QString dir = QDir(base).filePath(u"lorminoto"_s);
    // A failed mkpath is not reported; the path is returned anyway.
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

QString BelgelerKlasoru()
{
    QString dir = platform::folders().documents();
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QDir::cleanPath(dir);
}

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Keeps the unreserved characters and those in keep; every other byte becomes %XX.
QString percentEncode(QStringView part, QByteArrayView keep)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = part.toUtf8();
    QString out;
    // Each byte becomes one to three characters, so the UTF-8 size is only a lower bound.
    out.reserve(utf8.size());
    for (char ch : utf8) {
        if (isUnreserved(ch) || keep.contains(ch)) {
            out += QLatin1Char(ch);
        } else {
            const auto b = uchar(ch);
            out += u'%';
            // High nibble, then low nibble: a space (0x20) becomes "%20".
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0x0F]);
        }
    }
    return out;
}

} // namespace

QString UrlKodla(const QString &adres)
{
    // scheme://host[:port] stays; the rest splits into path, query and fragment.
    qsizetype start = 0;
    const qsizetype schemeEnd = adres.indexOf(u"://"_s);
    // A "://" at index 0 does not count as a scheme, so the whole string goes through encoding.
    if (schemeEnd > 0) {
        start = schemeEnd + 3;
        while (start < adres.size() && adres.at(start) != u'/' && adres.at(start) != u'?' &&
               adres.at(start) != u'#')
            ++start;
    }
    const QString head = adres.left(start);
    QStringView rest = QStringView(adres).mid(start);
    QStringView fragment;
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        fragment = rest.mid(hash);
        rest = rest.left(hash);
    }
    QStringView query;
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest = rest.left(q);
    }
    QString out = head + percentEncode(rest, "/:@!$&'()*+,;=");
    if (!query.isNull())
        out += u'?' + percentEncode(query, "/?:@!$&'()*+,;=");
    out += fragment;
    return out;
}

int IEVersiyonu()
{
    return platform::browsers().ieVersion();
}

QString ChromeYolu()
{
    return platform::browsers().chromePath();
}

QString BilgisayarAdi()
{
    return platform::machine().computerName();
}
QString WindowsKullanici()
{
    return platform::machine().userName();
}
QString IcIpAdresi()
{
    return platform::machine().internalIp();
}
QString MacAdresi()
{
    return platform::machine().macAddress();
}

QString DiskSeriNo()
{
    if (auto s = platform::machine().diskSerial())
        return *s;
    // When there is no serial the function throws, and hataMetni turns the exception into its
    // what() text.
    throw std::runtime_error("Disk seri numarası okunamadı");
}

QString BilgisayarId()
{
    const Config &c = Config::current();
    return platform::computerIdOf(platform::machine(), {c.aliasSerials, c.aliasId});
}

} // namespace korvan::client
