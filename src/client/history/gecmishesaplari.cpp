/*
 * Window-free rules of the history screens: the order totals through SatirToplamlariHesapla, the
 * total labels, the footer note, the statement's running balance and mark, movement routing,
 * parsing of the new balance, and the receipt path and save.
 */
#include "history/gecmishesaplari.h"

#include "remote/dataset.h"
#include "session/utils.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace korvan::client {

using namespace Qt::StringLiterals;

SepetToplamlari SiparisToplamlariHesapla(const DataSet &satirlar)
{
    return SatirToplamlariHesapla(satirlar, false);
}

ToplamYazilari toplamYazilari(const SepetToplamlari &t)
{
    return {formatMoney(t.toplam), formatMoney(t.indirim), formatMoney(t.araToplam),
            formatMoney(t.vergi), ikiBasamakliParaYazisi(t.genelToplam)};
}

QString BizimNotMetni(const wire::TSiparisDipAyrinti &d)
{
    QString metin = d.BizimMesaj();
    if (!d.SaticiNotu().trimmed().isEmpty()) {
        // A newline is added only when the message lacks one, so the separator always starts its
        // own line; with an empty message the text begins at the separator.
        if (!metin.isEmpty() && !metin.endsWith(u'\n'))
            metin += u'\n';
        metin += u"----------------------\nSatıcı Notu:\n"_s + d.SaticiNotu();
    }
    return metin;
}

QString BakiyeIsareti(double bakiye)
{
    // Judged after rounding to the kuruş, so a drift like 0.004 gets the blank mark rather than
    // "B".
    const double kurus = IkiHaneYuvarla(bakiye);
    if (kurus > 0)
        return u"B"_s;
    if (kurus < 0)
        return u"A"_s;
    return u" "_s;
}

void BakiyeHesapla(DataSet &ekstre)
{
    if (!ekstre.isOpen())
        return;
    const int borc = ekstre.columnIndex(u"BORC");
    const int alacak = ekstre.columnIndex(u"ALACAK");
    const int bakiye = ekstre.columnIndex(u"BAKIYE");
    const int d = ekstre.columnIndex(u"D");
    // BAKIYE and D are required; a missing BORC or ALACAK column only reads as 0 through sayi.
    if (bakiye < 0 || d < 0)
        return;
    auto sayi = [&](int row, int col) {
        if (col < 0)
            return 0.0;
        const double v = ekstre.value(row, col).toDouble();
        // A non-finite amount counts as 0 so one bad cell cannot turn every later balance into
        // NaN.
        return std::isfinite(v) ? v : 0.0;
    };
    double b = 0;
    for (int row = 0; row < ekstre.recordCount(); ++row) {
        // The unrounded sum carries on even when 0 is written. E.g. BORC 100 then ALACAK 100.004:
        // row one 100 "B", row two writes 0 with " ", and b stays -0.004.
        b += sayi(row, borc) - sayi(row, alacak);
        const QString isaret = BakiyeIsareti(b);
        ekstre.setValue(row, bakiye, isaret == u" " ? 0.0 : b);
        ekstre.setValue(row, d, isaret);
    }
    ekstre.first();
}

int HareketTuru(const QString &turadi)
{
    if (turadi == u"Tediye" || turadi == u"Tahsilat")
        return 1;
    if (turadi.contains(u"Fatura"))
        return 2;
    return 0;
}

int YeniBakiyeDegeri(const QString &yazi)
{
    bool ok = false;
    const QString t = yazi.trimmed();
    // Integer first; otherwise a number is truncated. E.g. "12.7" reads 12, "5000" reads 1000,
    // "-3" reads 1, "abc" reads 1.
    qlonglong n = t.toLongLong(&ok);
    if (!ok) {
        const double x = t.toDouble(&ok);
        if (!ok || !std::isfinite(x))
            return 1;
        // Clamped while still a double so the conversion to qlonglong never sees an out-of-range
        // value.
        n = x > 1000 ? 1000 : x < 1 ? 1 : qlonglong(x);
    }
    return int(std::clamp<qlonglong>(n, 1, 1000));
}

QString MakbuzYolu(int sirano)
{
    QString klasor = BelgelerKlasoru();
    // An unknown or uncreatable Documents folder falls back to the temporary folder.
    if (klasor.isEmpty() || !QDir().mkpath(klasor))
        klasor = QDir::tempPath();
    return QDir(klasor).filePath(u"sanalposodeme%1.pdf"_s.arg(sirano));
}

bool MakbuzKaydet(const QByteArray &veri, qint64 boy, const QString &yol)
{
    // A missing or short download writes nothing at all.
    if (boy == 0 || veri.size() != boy)
        return false;
    QSaveFile dosya(yol);
    if (!dosya.open(QIODevice::WriteOnly))
        return false;
    if (dosya.write(veri) != veri.size())
        return false;
    // Only commit makes the file appear; an early return lets QSaveFile discard the temporary
    // file.
    return dosya.commit();
}

} // namespace korvan::client
