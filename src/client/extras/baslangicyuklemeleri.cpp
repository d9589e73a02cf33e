/*
 * Implements the start-up fetches. Each one opens its own clone of the given connection through
 * AcikKlon, makes one proxy call and turns the reply into an optional, a count or row callbacks.
 * The clone is closed when the helper leaves scope, including when the call throws.
 * ArayuzdeCalistir lets worker code run a function on the thread of a context object and wait for
 * it.
 */
#include "baslangicyuklemeleri.h"

#include "remote/proxy.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <QThread>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Opens a fresh clone and closes it when done.
struct AcikKlon
{
    Baglanti baglanti;
    bool acik = false;
    // The clone is opened in the constructor. acik records whether BaglantiAc succeeded, and the
    // destructor closes the clone either way.
    explicit AcikKlon(const Baglanti &ana) : baglanti(ana.clone())
    {
        acik = BaglantiAc(baglanti, 1);
    }
    ~AcikKlon() { baglanti.close(); }
};

// An out-of-range cell gives an invalid QVariant, which tamsayi and sayi turn into 0, so a short
// row yields zeros rather than a failure.
QVariant hucre(const wire::Table &tablo, int satir, int sutun)
{
    if (satir >= tablo.rows.size() || sutun >= tablo.rows.at(satir).size())
        return {};
    return tablo.rows.at(satir).at(sutun);
}

int tamsayi(const QVariant &v)
{
    // Converting through double accepts numeric cells of any type. The fraction is truncated
    // toward zero, so 2.9 gives 2.
    return int(v.toDouble());
}

double sayi(const QVariant &v)
{
    return v.toDouble();
}

} // namespace

void ArayuzdeCalistir(QObject *baglam, const std::function<void()> &fn)
{
    // On the context's own thread fn runs directly, since a blocking queued call there would wait
    // on itself. With no context object nothing runs.
    if (!baglam || QThread::currentThread() == baglam->thread()) {
        if (baglam)
            fn();
        return;
    }
    QMetaObject::invokeMethod(baglam, fn, Qt::BlockingQueuedConnection);
}

std::optional<QString> KayanYaziAl(const Baglanti &ana)
{
    AcikKlon klon(ana);
    if (!klon.acik)
        return std::nullopt;
    TServerMethods1Client proxy(klon.baglanti);
    return proxy.KayanYaziGetir();
}

std::optional<QByteArray> BannerResimAl(const Baglanti &ana)
{
    AcikKlon klon(ana);
    if (!klon.acik)
        return std::nullopt;
    try {
        TServerMethods1Client proxy(klon.baglanti);
        qint64 boy = 0;
        QByteArray resim = proxy.BannerResimVer(boy);
        if (boy == 0 || resim.size() != boy)
            return std::nullopt;
        return resim;
    } catch (...) {
        return std::nullopt;
    }
}

int AcilisReklamAdetAl(const Baglanti &ana, bool *bagli)
{
    AcikKlon klon(ana);
    if (bagli)
        *bagli = klon.acik;
    if (!klon.acik)
        return 0;
    try {
        TServerMethods1Client proxy(klon.baglanti);
        return proxy.AcilisReklamAdet();
    } catch (...) {
        return 0;
    }
}

bool BalonYaz(const Baglanti &ana, const wire::TSonucBilgisi &bilgi,
              const std::function<void(const BalonSatiri &)> &satir)
{
    wire::TSonucBilgisi kopya;
    kopya.Kopyala(bilgi);
    AcikKlon klon(ana);
    if (!klon.acik)
        return false;
    TServerMethods1Client proxy(klon.baglanti);
    const wire::Table tablo = proxy.BalonGetir(std::move(kopya));
    for (int i = 0; i < tablo.rows.size(); ++i) {
        BalonSatiri s;
        s.sepet = tamsayi(hucre(tablo, i, 0));
        s.yeniler = tamsayi(hucre(tablo, i, 1));
        s.kampanyali = tamsayi(hucre(tablo, i, 2));
        s.duyurular = tamsayi(hucre(tablo, i, 3));
        s.bakiyeler = sayi(hucre(tablo, i, 4));
        satir(s);
    }
    return true;
}

QString bakiyeSayisiMetni(double deger)
{
    return QLocale().toString(deger, 'g', QLocale::FloatingPointShortest);
}

} // namespace korvan::client
