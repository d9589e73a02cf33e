/*
 * Builds the column definitions for the four KatalogListesi grids: Stok, Sepet, YeniStoklar and
 * Kampanyali. Small value-returning helpers create a ColumnDef and adjust copies of it, so each
 * list is one initializer of chained calls whose order is the column order. Picture columns pair a
 * pixmap list with ImageItem entries that tie a cell value to a picture index and a text. The Stok
 * list ends with a drawn price-information column built from four price fields.
 * KullaniciTipiniUygula then shows or hides a few named columns for a user type on a list built by
 * katalogSutunlari or one of the list functions.
 */
#include "catalogue/sutuntablolari.h"

#include "catalogue/hesaplar.h"
#include "catalogue/resimlistesi.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// locked defaults to false; the lists below pass true mostly for hidden columns that carry values
// the code reads, such as STOK_STOKNO.
ColumnDef sutun(const QString &field, const QString &caption, int tag, bool shown,
                bool locked = false)
{
    ColumnDef c;
    c.field = field;
    c.caption = caption;
    c.tag = tag;
    c.shown = shown;
    c.locked = locked;
    return c;
}

// Takes and returns by value, so it wraps sutun directly: ortali(sutun(...)) yields a centred
// copy.
ColumnDef ortali(ColumnDef c)
{
    c.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    return c;
}

ColumnDef sarili(ColumnDef c)
{
    // Wrapped text is left-aligned and vertically centred.
    c.wrap = true;
    c.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return c;
}

ColumnDef resimli(ColumnDef c, const QList<QPixmap> &liste, const QList<ImageItem> &degerler,
                  int varsayilan = -1)
{
    c.kind = ColumnKind::Picture;
    c.imageList = liste;
    c.images = degerler;
    // -1 is passed when no default picture is wanted.
    c.defaultImage = varsayilan;
    c.alignment = Qt::AlignCenter;
    return c;
}

ColumnDef durumSutunu(int tag, bool shown)
{
    // Picture column on DURUM: durumResimleri maps each status value from 0 to 5 to a picture and
    // a name.
    return resimli(sutun(u"DURUM"_s, u"Durum"_s, tag, shown), imagedurum(), durumResimleri());
}

ColumnDef resimSutunu()
{
    // Value 1 of RESIM shows picture 0 with the text "Var"; 0 has picture index -1.
    return resimli(sutun(u"RESIM"_s, u"Resim"_s, 1, true), resimListesi(), resimVarResimleri());
}

// "Yeni" and "Kampanyalı" of the stock and campaign lists: 0 shows picture 0, 1 picture 1.
ColumnDef bayrakSutunu(const QString &field, const QString &caption, int varsayilan)
{
    // The default picture index comes from the caller: Y passes 0 and K passes -1.
    return resimli(sutun(field, caption, 1, true), evetHayirListesi(), evetHayirResimleri(true),
                   varsayilan);
}

ColumnDef fiyatBilgisiSutunu()
{
    ColumnDef c;
    // The column has a name but no field: it is found by kFiyatBilgisiSutunu, and its values come
    // from the two functions below.
    c.name = kFiyatBilgisiSutunu;
    c.caption = u"Fiyat Bilgisi"_s;
    c.tag = 2;
    c.shown = true;
    c.kind = ColumnKind::Custom;
    // Its cells have no single field to filter or sort on, so both are switched off.
    c.filterable = false;
    c.sortable = false;
    // The cell's text form: FiyatBilgisiMetni over the row's four price fields, trimmed.
    c.text = [](const DataSet &ds, int row) {
        return FiyatBilgisiMetni(
                   ds.value(row, u"LISTEFIYAT1").toDouble(), ds.value(row, u"KAMPFIYAT").toDouble(),
                   ds.value(row, u"NETFIYAT").toDouble(), ds.value(row, u"KDVDAHIL").toDouble())
            .trimmed();
    };
    c.paint = [](QPainter *p, const QRect &rect, const CellPaintContext &ctx) {
        // Nothing is drawn without a data set or for a negative row.
        if (!ctx.dataSet || ctx.row < 0)
            return;
        const DataSet &ds = *ctx.dataSet;
        QString text = FiyatBilgisiMetni(ds.value(ctx.row, u"LISTEFIYAT1").toDouble(),
                                         ds.value(ctx.row, u"KAMPFIYAT").toDouble(),
                                         ds.value(ctx.row, u"NETFIYAT").toDouble(),
                                         ds.value(ctx.row, u"KDVDAHIL").toDouble());
        // CRLF breaks become LF and one trailing break is dropped, so no empty last line is
        // measured or drawn.
        text.replace(u"\r\n"_s, u"\n"_s);
        if (text.endsWith(u'\n'))
            text.chop(1);
        // A 10-pixel margin on each side.
        const QRect alan = rect.adjusted(10, 0, -10, 0);
        // The lines are not cut: a face wider than the one the column was sized for is made
        // smaller until the longest line fits.
        QFont font = ctx.font;
        // A font set in points reports pixel size -1, so the resolved pixel size is taken for the
        // loop to step down.
        if (font.pixelSize() <= 0)
            font.setPixelSize(QFontInfo(font).pixelSize());
        // Shrinks one pixel at a time until the widest line fits or 8 px is reached: at 14 px a
        // 160-pixel line in a 150-pixel area is measured again at 13 px, and so on; at 8 px it
        // stops whether or not the text fits.
        while (font.pixelSize() > 8 &&
               QFontMetrics(font).boundingRect(alan, Qt::AlignRight, text).width() > alan.width())
            font.setPixelSize(font.pixelSize() - 1);
        // save and restore keep this cell's font and pen from reaching later cells.
        p->save();
        p->setFont(font);
        p->setPen(ctx.textColor);
        p->drawText(alan, Qt::AlignRight | Qt::AlignVCenter, text);
        p->restore();
    };
    return c;
}

ColumnDef *bul(QList<ColumnDef> &sutunlar, QStringView id)
{
    // Returns the first column whose id matches, or nullptr when none does.
    for (ColumnDef &c : sutunlar)
        if (c.id() == id)
            return &c;
    return nullptr;
}

void goster(QList<ColumnDef> &sutunlar, QStringView id, bool gorunur)
{
    // An id missing from the list is ignored, so the same rule works on lists that lack some
    // columns.
    if (ColumnDef *c = bul(sutunlar, id)) {
        c->shown = gorunur;
        // Showing a column unlocks it and hiding it locks it.
        c->locked = !gorunur;
    }
}

} // namespace

QList<ImageItem> durumResimleri()
{
    const QStringList adlar{u"Yok"_s,   u"Var"_s,          u"Telefon Açınız"_s,
                            u"Yolda"_s, u"Özel Sipariş"_s, u"Tedarik Sürecinde"_s};
    QList<ImageItem> out;
    // Six states, 0 to 5, each with the picture durumResimNo gives and its name.
    for (int durum = 0; durum < adlar.size(); ++durum)
        out.append({durum, durumResimNo(durum), adlar.at(durum)});
    return out;
}

QList<ImageItem> resimVarResimleri()
{
    // Value 1 shows picture 0; value 0 has picture index -1.
    return {{1, 0, u"Var"_s}, {0, -1, u"Yok"_s}};
}

QList<ImageItem> evetHayirResimleri(bool hayirResmi)
{
    // With hayirResmi false, 0 ("Hayır") gets picture index -1; 1 ("Evet") gets picture 1 in both
    // cases.
    return {{0, hayirResmi ? 0 : -1, u"Hayır"_s}, {1, 1, u"Evet"_s}};
}

QStringList genisFiyatSutunlari()
{
    // The four price columns the width rule shows only on wide windows; the price-information
    // column reads the same fields.
    return {u"LISTEFIYAT1"_s, u"NETFIYAT"_s, u"KDVDAHIL"_s, u"KAMPFIYAT"_s};
}

QList<ColumnDef> stokSutunlari()
{
    ColumnDef adi = sutun(u"ADI"_s, u"Açıklama"_s, 3, true);
    // The description keeps at least 100 pixels when widths are shared out.
    adi.minWidth = 100;
    // STOK_STOKNO, KALAN, PKOD, ALINANSIPARIS and VERILENSIPARIS are hidden and locked;
    // KullaniciTipiniUygula can reveal KALAN and the two order columns. The price-information
    // column comes last.
    return {
        durumSutunu(1, true),
        sarili(sutun(u"FINISHKOD"_s, u"Finish Kod"_s, 2, true)),
        sutun(u"OEM1"_s, u"Oem1"_s, 2, false),
        sutun(u"OEM2"_s, u"Oem2"_s, 2, false),
        sutun(u"OEM3"_s, u"Oem3"_s, 2, false),
        sutun(u"BARKOD"_s, u"Barkod"_s, 2, false),
        adi,
        sutun(u"OEM4"_s, u"Oem4"_s, 2, false),
        sutun(u"STOK_STOKNO"_s, {}, 1, false, true),
        sutun(u"URETICIKODU"_s, u"Üretici Kod"_s, 2, false),
        resimSutunu(),
        sutun(u"BARKOD_BARKODNO"_s, {}, 1, false, true),
        sutun(u"DIGERADI"_s, u"Diğer Adı"_s, 3, false),
        sutun(u"DPKOD"_s, {}, 2, false, true),
        sutun(u"OEMNO"_s, u"Oem No"_s, 2, false),
        sutun(u"BIRIM"_s, u"Birim"_s, 1, false),
        sutun(u"MARKA"_s, u"Marka"_s, 2, true),
        sutun(u"MODEL"_s, u"Model"_s, 2, true),
        sutun(u"ANAGRUP"_s, u"Ana Grup"_s, 2, false),
        sutun(u"OZELKOD"_s, u"Özel Kod"_s, 2, false),
        sutun(u"KALAN"_s, {}, 1, false, true),
        sutun(u"PKOD"_s, {}, 1, false, true),
        sutun(u"KDV"_s, {}, 1, false),
        sutun(u"ALINANSIPARIS"_s, {}, 1, false, true),
        sutun(u"VERILENSIPARIS"_s, {}, 1, false, true),
        sutun(u"LISTEFIYAT1"_s, u"Liste Fiyatı"_s, 2, true),
        sutun(u"KAMPFIYAT"_s, u"Kampanyalı Fiyat"_s, 2, true),
        sutun(u"FIYAT"_s, u"Liste Fiyatı"_s, 2, false),
        bayrakSutunu(u"Y"_s, u"Yeni"_s, 0),
        bayrakSutunu(u"K"_s, u"Kampanyalı"_s, -1),
        ortali(sutun(u"INDIRIMYAZI"_s, u"İndirim Oran"_s, 2, true)),
        sutun(u"NETFIYAT"_s, u"Net Fiyatı"_s, 2, true),
        sutun(u"KDVDAHIL"_s, u"KDV Dahil Fiyat"_s, 3, true),
        fiyatBilgisiSutunu(),
    };
}

QList<ColumnDef> sepetSutunlari()
{
    // The selection column is shown and locked, 74 pixels wide, and does not toggle on a plain
    // click.
    ColumnDef sec = sutun(u"SEC"_s, u"Seç"_s, 1, true, true);
    sec.kind = ColumnKind::CheckBox;
    sec.width = 74;
    sec.toggleOnClick = false;
    sec.alignment = Qt::AlignCenter;
    // This list has no ALINANSIPARIS or VERILENSIPARIS, and KullaniciTipiniUygula skips them for
    // Sepet.
    QList<ColumnDef> list{
        sec,
        sutun(u"VERILISTARIHI"_s, u"Sipariş Tarihi"_s, 1, true),
        sutun(u"SIRANO"_s, {}, 0, false, true),
        sutun(u"SIPARISNO"_s, u"Sipariş No"_s, 0, false),
        sutun(u"CARINO"_s, {}, 0, false, true),
        sutun(u"TARIH"_s, u"Tarih"_s, 1, false),
        sutun(u"AKTAR"_s, {}, 0, false, true),
        sutun(u"STOKNO"_s, {}, 0, false, true),
        sutun(u"BARKOD"_s, u"Barkod"_s, 2, false),
        sutun(u"FINISHKOD"_s, u"FinishKod"_s, 2, true),
        sutun(u"OEMNO"_s, u"OEMNo"_s, 2, true),
        sutun(u"STOKADI"_s, u"Stok Açıklama"_s, 3, true),
        sutun(u"MIKTAR"_s, u"Miktar"_s, 1, true),
        sutun(u"BIRIMFIYAT"_s, u"Birim Fiyat"_s, 1, true),
        sutun(u"TUTAR"_s, u"Tutar"_s, 1, true),
        ortali(sutun(u"INDIRIMYAZI"_s, u"İndirim Oran"_s, 2, true)),
        sutun(u"INDIRIMORANI1"_s, u"İndirim Oranı %"_s, 1, false, true),
        sutun(u"INDIRIMORANI2"_s, {}, 1, false, true),
        sutun(u"INDIRIMORANI3"_s, {}, 1, false, true),
        sutun(u"INDIRIMTUTAR"_s, u"İndirim Tutar"_s, 1, false, true),
        sutun(u"NETBIRIMFIYAT"_s, u"Net Fiyat"_s, 1, true),
        sutun(u"KDV"_s, {}, 1, true),
        sutun(u"VERGITUTARI"_s, u"Vergi Tutarı"_s, 1, true),
        sutun(u"NETTUTAR"_s, u"Net Tutar"_s, 1, true),
        sutun(u"KUR"_s, u"Kur"_s, 1, false),
        sutun(u"KURTL"_s, {}, 1, false, true),
        sutun(u"VERENIDNO"_s, {}, 1, false, true),
        sutun(u"SAAT"_s, u"Saat"_s, 1, false),
        sutun(u"TESLIMID"_s, {}, 1, false, true),
        sutun(u"KARGOID"_s, {}, 1, false, true),
        sutun(u"ACIKLAMA"_s, u"Açıklama"_s, 1, false),
        sutun(u"IDNO"_s, {}, 1, false, true),
        sutun(u"VERENSIRANO"_s, {}, 1, false, true),
        sutun(u"VEREN"_s, u"Veren"_s, 1, true),
        sutun(u"CARIKOD"_s, u"Cari Kod"_s, 1, false, true),
        sutun(u"CARIADI"_s, u"Cari Adı"_s, 1, false, true),
        sutun(u"OEM1"_s, {}, 1, false),
        sutun(u"OEM2"_s, {}, 1, false),
        sutun(u"OEM3"_s, {}, 1, false),
        sutun(u"OEM4"_s, {}, 1, false),
        sutun(u"STOK_STOKNO"_s, {}, 1, false, true),
        sutun(u"URETICIKODU"_s, {}, 1, false, true),
        sutun(u"DIGERADI"_s, {}, 1, false),
        sutun(u"DPKOD"_s, {}, 1, false),
        sutun(u"MARKA"_s, u"Marka"_s, 1, false),
        sutun(u"MODEL"_s, u"Model"_s, 1, false),
        sutun(u"ANAGRUP"_s, u"Ana Grup"_s, 1, false),
        sutun(u"OZELKOD"_s, u"Özel Kod"_s, 1, false),
        sutun(u"PKOD"_s, {}, 1, false),
        durumSutunu(1, true),
        sutun(u"KALAN"_s, u"Kalan"_s, 1, false, true),
        sutun(u"INDIRIMORANI4"_s, {}, 0, false),
    };
    return list;
}

QList<ColumnDef> yeniStokSutunlari()
{
    // K here uses evetHayirResimleri(false), so "Hayır" shows no picture, and it sets no default
    // picture.
    ColumnDef k = resimli(sutun(u"K"_s, u"Kampanyalı"_s, 1, true), evetHayirListesi(),
                          evetHayirResimleri(false));
    // Most text columns wrap; STOK_STOKNO and the other helper columns stay hidden and locked.
    return {
        sarili(sutun(u"OEM1"_s, u"Oem1"_s, 2, false)),
        sarili(sutun(u"OEM2"_s, u"Oem2"_s, 2, false)),
        sarili(sutun(u"OEM3"_s, u"Oem3"_s, 2, false)),
        sarili(sutun(u"BARKOD"_s, u"Barkod"_s, 2, false)),
        sarili(sutun(u"FINISHKOD"_s, u"Finish Kod"_s, 2, true)),
        sarili(sutun(u"ADI"_s, u"Açıklama"_s, 3, true)),
        sarili(sutun(u"OEM4"_s, u"Oem4"_s, 2, false)),
        sutun(u"STOK_STOKNO"_s, {}, 1, false, true),
        sarili(sutun(u"URETICIKODU"_s, u"Üretici Kod"_s, 2, false)),
        sutun(u"BARKOD_BARKODNO"_s, {}, 1, false, true),
        sarili(sutun(u"DIGERADI"_s, u"Diğer Adı"_s, 3, false)),
        sutun(u"DPKOD"_s, {}, 2, false, true),
        sarili(sutun(u"OEMNO"_s, u"Oem No"_s, 2, false)),
        sarili(sutun(u"BIRIM"_s, u"Birim"_s, 1, true)),
        sarili(sutun(u"MARKA"_s, u"Marka"_s, 2, true)),
        sarili(sutun(u"MODEL"_s, u"Model"_s, 2, true)),
        sarili(sutun(u"ANAGRUP"_s, u"Ana Grup"_s, 2, false)),
        sarili(sutun(u"OZELKOD"_s, u"Özel Kod"_s, 2, false)),
        sutun(u"KALAN"_s, {}, 1, false, true),
        sutun(u"PKOD"_s, {}, 1, false, true),
        sutun(u"KDV"_s, {}, 1, false),
        sutun(u"ALINANSIPARIS"_s, {}, 1, false, true),
        sutun(u"VERILENSIPARIS"_s, {}, 1, false, true),
        sutun(u"FIYAT"_s, u"Liste Fiyatı2"_s, 2, false),
        k,
        sutun(u"LISTEFIYAT1"_s, u"Liste Fiyatı"_s, 2, true),
        sutun(u"KAMPFIYAT"_s, u"Kampanyalı Fiyatı"_s, 2, true),
        ortali(sutun(u"INDIRIMYAZI"_s, u"Indirim Oran"_s, 2, true)),
        sutun(u"INDIRIM"_s, u"İndirim Oran"_s, 1, false, true),
        sutun(u"NETFIYAT"_s, u"Net Fiyatı"_s, 2, true),
        sutun(u"KDVDAHIL"_s, u"KDV Dahil Fiyat"_s, 2, true),
    };
}

QList<ColumnDef> kampanyaliSutunlari()
{
    // Here ESKIFIYAT is captioned as the list price and FIYAT as the campaign price; DURUM comes
    // last.
    return {
        sarili(sutun(u"OEM1"_s, u"Oem1"_s, 2, false)),
        sarili(sutun(u"OEM2"_s, u"Oem2"_s, 2, false)),
        sarili(sutun(u"OEM3"_s, u"Oem3"_s, 2, false)),
        sarili(sutun(u"BARKOD"_s, u"Barkod"_s, 2, true)),
        sarili(sutun(u"ADI"_s, u"Açıklama"_s, 3, true)),
        sarili(sutun(u"OEM4"_s, u"Oem4"_s, 2, false)),
        sutun(u"STOK_STOKNO"_s, {}, 1, false, true),
        resimSutunu(),
        sarili(sutun(u"FINISHKOD"_s, u"Finish Kod"_s, 2, true)),
        sarili(sutun(u"URETICIKODU"_s, u"Üretici Kod"_s, 2, false)),
        sutun(u"BARKOD_BARKODNO"_s, {}, 1, false, true),
        sarili(sutun(u"DIGERADI"_s, u"Diğer Adı"_s, 3, false)),
        sutun(u"DPKOD"_s, {}, 2, false, true),
        sarili(sutun(u"OEMNO"_s, u"Oem No"_s, 2, false)),
        sarili(sutun(u"BIRIM"_s, u"Birim"_s, 1, true)),
        sarili(sutun(u"MARKA"_s, u"Marka"_s, 2, true)),
        sarili(sutun(u"MODEL"_s, u"Model"_s, 2, true)),
        sarili(sutun(u"ANAGRUP"_s, u"Ana Grup"_s, 2, false)),
        sarili(sutun(u"OZELKOD"_s, u"Özel Kod"_s, 2, false)),
        sutun(u"KALAN"_s, {}, 1, false, true),
        sutun(u"PKOD"_s, {}, 1, false, true),
        sutun(u"KDV"_s, {}, 1, false),
        sutun(u"ALINANSIPARIS"_s, {}, 1, false, true),
        sutun(u"VERILENSIPARIS"_s, {}, 1, false, true),
        sutun(u"ESKIFIYAT"_s, u"Liste Fiyatı"_s, 2, true),
        sutun(u"FIYAT"_s, u"Kampanyalı Fiyatı"_s, 2, true),
        bayrakSutunu(u"Y"_s, u"Yeni"_s, 0),
        bayrakSutunu(u"K"_s, u"Kampanyalı"_s, -1),
        sutun(u"INDIRIM"_s, u"İndirim Oran"_s, 1, false, true),
        ortali(sutun(u"INDIRIMYAZI"_s, u"İndirim Oran"_s, 2, true)),
        sutun(u"NETFIYAT"_s, u"Net Fiyatı"_s, 2, true),
        sutun(u"KDVDAHIL"_s, u"KDV Dahil Fiyat"_s, 2, true),
        durumSutunu(1, true),
    };
}

QList<ColumnDef> katalogSutunlari(KatalogListesi liste)
{
    // Each call builds a new list, so callers may change it freely.
    switch (liste) {
    case KatalogListesi::Stok:
        return stokSutunlari();
    case KatalogListesi::Sepet:
        return sepetSutunlari();
    case KatalogListesi::YeniStoklar:
        return yeniStokSutunlari();
    case KatalogListesi::Kampanyali:
        return kampanyaliSutunlari();
    }
    // Reached only for a value outside the four listed ones, which gives an empty list.
    return {};
}

// Changes only the named columns of the list passed in, so it needs a freshly built list, as
// KullaniciTipiUygula gives it.
void KullaniciTipiniUygula(QList<ColumnDef> &sutunlar, KatalogListesi liste, int tip)
{
    // Types 1 and 2 reveal KALAN, and outside Sepet also ALINANSIPARIS and VERILENSIPARIS.
    if (tip == 1 || tip == 2) {
        goster(sutunlar, u"KALAN", true);
        if (liste != KatalogListesi::Sepet) {
            goster(sutunlar, u"ALINANSIPARIS", true);
            goster(sutunlar, u"VERILENSIPARIS", true);
        }
    } else if (tip == 3) {
        // Type 3 only hides DURUM, and only in Sepet.
        if (liste == KatalogListesi::Sepet)
            goster(sutunlar, u"DURUM", false);
    } else if (tip == 4) {
        // Type 4 hides KAMPFIYAT and K on the Stok and YeniStoklar lists, while Kampanyali and
        // Sepet keep them; any other type changes nothing.
        if (liste == KatalogListesi::Stok || liste == KatalogListesi::YeniStoklar) {
            goster(sutunlar, u"KAMPFIYAT", false);
            goster(sutunlar, u"K", false);
        }
    }
}

} // namespace korvan::client
