/*
 * Implements the catalogue's price arithmetic as thin wrappers over wire::money: rounding, the
 * per-rate basket totals, the discount cascade, and the display strings of the two price dialogs.
 * SatirToplamlariHesapla reads the dataset by row index rather than moving its cursor, feeds each
 * counted line to a TotalsByRate accumulator and copies its five totals out. AdminFiyatHesapla and
 * NetFiyatHesapla combine the cascade, or one discount, with the VAT factor.
 */
#include "catalogue/hesaplar.h"

#include "remote/dataset.h"

#include "money.h"

namespace korvan::client {

using namespace Qt::StringLiterals;

double IkiHaneYuvarla(double x)
{
    return wire::money::round2(x);
}

SepetToplamlari SatirToplamlariHesapla(const DataSet &satirlar, bool sadeceSecili)
{
    wire::money::TotalsByRate toplamlar;
    if (satirlar.isOpen()) {
        const int sec = satirlar.columnIndex(u"SEC");
        const int tutar = satirlar.columnIndex(u"TUTAR");
        const int indirim = satirlar.columnIndex(u"INDIRIMTUTAR");
        const int kdv = satirlar.columnIndex(u"KDV");
        // A column the dataset lacks has a negative index, so its value reads as 0 on every row.
        const auto sayi = [&](int row, int col) {
            return col < 0 ? 0.0 : satirlar.value(row, col).toDouble();
        };
        for (int row = 0; row < satirlar.recordCount(); ++row) {
            // With sadeceSecili, a dataset without a SEC column counts no line at all, so every
            // total comes out 0.
            if (sadeceSecili && (sec < 0 || satirlar.value(row, sec).toInt() != 1))
                continue;
            toplamlar.add(sayi(row, tutar), sayi(row, indirim), sayi(row, kdv));
        }
    }
    const wire::money::Totals t = toplamlar.totals();
    // Copied in SepetToplamlari's field order: gross, discount, net, VAT, grand.
    return {t.gross, t.discount, t.net, t.vat, t.grand};
}

SepetToplamlari SepetToplamlariHesapla(const DataSet &sepet)
{
    return SatirToplamlariHesapla(sepet, true);
}

double IndirimZinciri(double fiyat, const std::array<double, 4> &oranlar)
{
    return wire::money::cascade(fiyat, oranlar);
}

AdminFiyatSonucu AdminFiyatHesapla(double birimFiyat, const std::array<double, 4> &oranlar,
                                   double adet, double kdvOran)
{
    AdminFiyatSonucu s;
    // The net is rounded before it is multiplied, so the total rounds an already rounded net: net
    // 12.50, quantity 3, VAT 18 gives 12.50 * 3 * 1.18 = 44.25.
    s.netFiyat = IkiHaneYuvarla(IndirimZinciri(birimFiyat, oranlar));
    s.genelTutar = IkiHaneYuvarla(s.netFiyat * adet * (kdvOran / 100.0 + 1.0));
    return s;
}

QString ikiBasamakliParaYazisi(double value)
{
    QString text = formatMoney(value);
    // Pads a lone integer digit to two, as the "#,###,##00.00" mask does: "5,00" has its decimal
    // point at index 1 and becomes "05,00". The sign is taken off first, so "-5,00" becomes
    // "-05,00" and not "0-5,00".
    const bool negative = text.startsWith(displayLocale().negativeSign());
    const QString digits = negative ? text.mid(displayLocale().negativeSign().size()) : text;
    const qsizetype point = digits.indexOf(displayLocale().decimalPoint());
    QString padded = digits;
    if (point == 1)
        padded.prepend(u'0');
    return negative ? displayLocale().negativeSign() + padded : padded;
}

NetFiyatSonucu NetFiyatHesapla(double fiyat, double iskonto, double kdvOran)
{
    NetFiyatSonucu s;
    // A zero or negative discount leaves the price unchanged: price 200 with discount 10 gives net
    // 180, and with VAT 20 gives 216.
    s.net = iskonto > 0 ? fiyat - fiyat * iskonto / 100.0 : fiyat;
    s.kdvli = s.net * (kdvOran / 100.0 + 1.0);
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
