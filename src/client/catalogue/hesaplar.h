#pragma once
// The sums and roundings of the catalogue screens, free of any window: two-decimal rounding,
// the basket totals at the lines' own VAT rates, the discount cascade of the admin price dialog,
// the net price of the order-balance price dialog, and the price-information text of the
// stock list.

#include <QString>

#include <array>

namespace korvan::client {

class DataSet;

// x rounded to two decimals, an exact half away from zero: wire::money::round2, the rule the
// service prices with.
double IkiHaneYuvarla(double x);

// The five totals of a basket, an order or a balance list.
struct SepetToplamlari
{
    double toplam = 0;      // T: gross total
    double indirim = 0;     // I: discount total
    double araToplam = 0;   // N: net total
    double vergi = 0;       // V: the VAT of N, each rate group taxed at its rate
    double genelToplam = 0; // G
};
// The totals of the lines of a dataset with the service's rule (wire::money::TotalsByRate):
// TUTAR and INDIRIMTUTAR summed line by line, the net of each KDV rate taxed once. A missing or
// empty value counts as 0 (a missing KDV column as no VAT); with sadeceSecili only the lines
// whose SEC is 1 count. The cursor is left where it was.
SepetToplamlari SatirToplamlariHesapla(const DataSet &satirlar, bool sadeceSecili);
// The basket's totals panel: the ticked lines (SEC = 1).
SepetToplamlari SepetToplamlariHesapla(const DataSet &sepet);

// Tformadminfiyatdegistir.Hesapla: each positive rate in turn reduces the already reduced
// price; net = r2(price), total = r2(net * quantity * (vat / 100 + 1)).
struct AdminFiyatSonucu
{
    double netFiyat = 0;
    double genelTutar = 0;
};
// wire::money::cascade.
double IndirimZinciri(double fiyat, const std::array<double, 4> &oranlar);
AdminFiyatSonucu AdminFiyatHesapla(double birimFiyat, const std::array<double, 4> &oranlar,
                                   double adet, double kdvOran);

// Tfiyatdegistir.NetHesapla: the net price after one discount and the same with the line's
// VAT rate (kdvOran, percent), as the two labels show them ("#,###,##00.00": at least two
// integer digits).
struct NetFiyatSonucu
{
    double net = 0;
    double kdvli = 0;
    QString netYazi;
    QString kdvliYazi;
};
NetFiyatSonucu NetFiyatHesapla(double fiyat, double iskonto, double kdvOran);
// "#,###,##00.00" in the display locale: 5 -> "05,00", 1234.5 -> "1.234,50".
QString ikiBasamakliParaYazisi(double value);

// The lines of the stock list's "Fiyat Bilgisi" cell, each ending in CR LF; the campaign line
// only when the campaign price is above 0.
QString FiyatBilgisiMetni(double listeFiyati, double kampanyaFiyati, double netFiyat,
                          double kdvliFiyat);

} // namespace korvan::client
