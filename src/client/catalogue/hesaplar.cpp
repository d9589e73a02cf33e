#include "catalogue/hesaplar.h"

#include "remote/dataset.h"

#include "money.h"

namespace korvan::client {

using namespace Qt::StringLiterals;

double IkiHaneYuvarla(double x)
{
    return wire::money::round2(x);
}

SepetToplamlari SepetToplamlariHesapla(const DataSet &sepet)
{
    SepetToplamlari t;
    if (sepet.isOpen()) {
        const int sec = sepet.columnIndex(u"SEC");
        const int tutar = sepet.columnIndex(u"TUTAR");
        const int indirim = sepet.columnIndex(u"INDIRIMTUTAR");
        for (int row = 0; row < sepet.recordCount(); ++row) {
            if (sec < 0 || sepet.value(row, sec).toInt() != 1)
                continue;
            const double lineTutar = tutar < 0 ? 0 : sepet.value(row, tutar).toDouble();
            const double lineIndirim = indirim < 0 ? 0 : sepet.value(row, indirim).toDouble();
            t.toplam = IkiHaneYuvarla(t.toplam + lineTutar);
            t.indirim = IkiHaneYuvarla(t.indirim + lineIndirim);
        }
    }
    t.araToplam = IkiHaneYuvarla(t.toplam - t.indirim);
    t.vergi = IkiHaneYuvarla(t.araToplam * kSepetKdvCarpani) - t.araToplam;
    t.genelToplam = IkiHaneYuvarla(t.araToplam + t.vergi);
    return t;
}

double IndirimZinciri(double fiyat, const std::array<double, 4> &oranlar)
{
    return wire::money::cascade(fiyat, oranlar);
}

AdminFiyatSonucu AdminFiyatHesapla(double birimFiyat, const std::array<double, 4> &oranlar,
                                   double adet, double kdvOran)
{
    AdminFiyatSonucu s;
    s.netFiyat = IkiHaneYuvarla(IndirimZinciri(birimFiyat, oranlar));
    s.genelTutar = IkiHaneYuvarla(s.netFiyat * adet * (kdvOran / 100.0 + 1.0));
    return s;
}

QString ikiBasamakliParaYazisi(double value)
{
    QString text = formatMoney(value);
    const bool negative = text.startsWith(displayLocale().negativeSign());
    const QString digits = negative ? text.mid(displayLocale().negativeSign().size()) : text;
    const qsizetype point = digits.indexOf(displayLocale().decimalPoint());
    QString padded = digits;
    if (point == 1)
        padded.prepend(u'0');
    return negative ? displayLocale().negativeSign() + padded : padded;
}

NetFiyatSonucu NetFiyatHesapla(double fiyat, double iskonto)
{
    NetFiyatSonucu s;
    s.net = iskonto > 0 ? fiyat - fiyat * iskonto / 100.0 : fiyat;
    s.kdvli = s.net * 1.18;
    s.netYazi = ikiBasamakliParaYazisi(s.net);
    s.kdvliYazi = ikiBasamakliParaYazisi(s.kdvli);
    return s;
}

QString FiyatBilgisiMetni(double listeFiyati, double kampanyaFiyati, double netFiyat,
                          double kdvliFiyat)
{
    const QString crlf = u"\r\n"_s;
    QString text = u"Liste Fiyatı: "_s + formatMoney(listeFiyati) + crlf;
    if (kampanyaFiyati > 0)
        text += u"Kampanyalı Fiyat: "_s + formatMoney(kampanyaFiyati) + crlf;
    text += u"NetFiyat: "_s + formatMoney(netFiyat) + crlf;
    text += u"KDV li Fiyat: "_s + formatMoney(kdvliFiyat) + crlf;
    return text;
}

} // namespace korvan::client
