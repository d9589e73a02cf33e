/*
 * Builds the column tables of the history and report grids from compact entries. Each entry gives
 * a field, a caption, a tag and a start state, and sutun turns it into a ColumnDef. The tables are
 * put together in list order, which is also the grid's column order. Small helpers then adjust
 * single columns by id: alignment, minimum width, memo or picture kind. Some lists are shared
 * between tables. The order-line tables therefore add a shared chooser list and shared hidden
 * lists after their own shown columns. sutunGoster is the one public way to change a column's
 * start state afterwards.
 */
#include "history/gecmissutunlari.h"

#include "catalogue/resimlistesi.h"
#include "catalogue/sutuntablolari.h"

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// How a column starts: shown, hidden but offered in the chooser, or hidden and never offered.
enum Gorunum { Goster, Secici, Gizli };

// One compact column entry; the strings are UTF-16 literals that live for the whole program, so
// tables can be constexpr arrays.
struct Tanim
{
    const char16_t *field;
    const char16_t *caption;
    int tag;
    Gorunum gorunum;
};

// Maps the start state onto two flags: Goster gives shown and not locked, Secici gives neither
// shown nor locked, and Gizli gives locked and not shown.
ColumnDef sutun(const Tanim &t)
{
    ColumnDef c;
    c.field = QString::fromUtf16(t.field);
    c.caption = QString::fromUtf16(t.caption);
    c.tag = t.tag;
    c.shown = t.gorunum == Goster;
    c.locked = t.gorunum == Gizli;
    return c;
}

// Keeps the entries in the order given, so the first entry becomes the grid's first column.
QList<ColumnDef> tablo(std::initializer_list<Tanim> tanimlar)
{
    QList<ColumnDef> out;
    out.reserve(qsizetype(tanimlar.size()));
    for (const Tanim &t : tanimlar)
        out.append(sutun(t));
    return out;
}

// Returns the first column whose id() equals id, or null when there is none; with duplicate ids
// only the first is ever adjusted by the helpers below.
ColumnDef *bul(QList<ColumnDef> &sutunlar, QStringView id)
{
    for (ColumnDef &c : sutunlar)
        if (c.id() == id)
            return &c;
    return nullptr;
}

// Does nothing when the column is absent, so a table can be adjusted without checking what it
// contains.
void ortala(QList<ColumnDef> &sutunlar, QStringView id)
{
    if (ColumnDef *c = bul(sutunlar, id))
        c->alignment = Qt::AlignHCenter | Qt::AlignVCenter;
}

void solaYasla(QList<ColumnDef> &sutunlar, QStringView id)
{
    if (ColumnDef *c = bul(sutunlar, id))
        c->alignment = Qt::AlignLeft | Qt::AlignVCenter;
}

// The stock status as an icon of the stock list's set; the text is the icon's description.
void durumResmi(QList<ColumnDef> &sutunlar)
{
    // Switches DURUM to a picture column using the stock list's image set; a table without DURUM
    // is left unchanged.
    if (ColumnDef *c = bul(sutunlar, u"DURUM")) {
        c->kind = ColumnKind::Picture;
        c->imageList = imagedurum();
        c->images = durumResimleri();
        c->alignment = Qt::AlignCenter;
    }
}

// The hidden columns of an order line every line grid offers in its chooser.
// clang-format off
constexpr Tanim kSeciciSatir[] = {
    {u"TARIH", u"Tarih", 1, Secici},
    {u"KUR", u"Kur", 1, Secici},
    {u"SAAT", u"Saat", 1, Secici},
    {u"ACIKLAMA", u"Açıklama", 1, Secici},
    {u"OEM1", u"", 1, Secici},
    {u"OEM2", u"", 1, Secici},
    {u"OEM3", u"", 1, Secici},
    {u"OEM4", u"", 1, Secici},
    {u"DIGERADI", u"", 1, Secici},
    {u"DPKOD", u"", 1, Secici},
    {u"MARKA", u"Marka", 1, Secici},
    {u"MODEL", u"Model", 1, Secici},
    {u"ANAGRUP", u"Ana Grup", 1, Secici},
    {u"OZELKOD", u"Özel Kod", 1, Secici},
    {u"PKOD", u"", 1, Secici},
};
// clang-format on

// The hidden columns of an order line, never offered in the chooser.
// clang-format off
constexpr Tanim kGizliSatir[] = {
    {u"SIRANO", u"", 1, Gizli},
    {u"AKTAR", u"", 1, Gizli},
    {u"STOKNO", u"", 1, Gizli},
    {u"INDIRIMTUTAR", u"İndirim Tutar", 1, Gizli},
    {u"KURTL", u"", 1, Gizli},
    {u"VERENIDNO", u"", 1, Gizli},
    {u"TESLIMID", u"", 1, Gizli},
    {u"KARGOID", u"", 1, Gizli},
    {u"IDNO", u"", 1, Gizli},
    {u"VERENSIRANO", u"", 1, Gizli},
    {u"CARIKOD", u"Cari Kod", 1, Gizli},
    {u"CARIADI", u"Cari Adı", 1, Gizli},
    {u"STOK_STOKNO", u"", 1, Gizli},
    {u"URETICIKODU", u"", 1, Gizli},
    {u"TESLIM", u"", 1, Gizli},
    {u"KARGO", u"", 1, Gizli},
};
// And those the balances and the movements add (their openers may show some).
constexpr Tanim kGizliBakiyeSatiri[] = {
    {u"SIPARISNO", u"Sipariş No", 1, Gizli},
    {u"ILKFIYAT", u"İlk Fiyat", 1, Gizli},
    {u"ELDEKI", u"Eldeki", 1, Gizli},
    {u"ALINANSIPARIS", u"", 1, Gizli},
    {u"VERILENSIPARIS", u"", 1, Gizli},
    {u"STOKHAR_NO", u"", 1, Gizli},
};
// clang-format on

template <std::size_t N> void ekle(QList<ColumnDef> &sutunlar, const Tanim (&tanimlar)[N])
{
    // Appends in array order after whatever the table already holds; used for the shared hidden
    // lists.
    for (const Tanim &t : tanimlar)
        sutunlar.append(sutun(t));
}

// The same append for an inline list of entries.
void ekle(QList<ColumnDef> &sutunlar, std::initializer_list<Tanim> tanimlar)
{
    for (const Tanim &t : tanimlar)
        sutunlar.append(sutun(t));
}

// The chooser's columns of an order line, all or all but haric.
void seciciSatirlariEkle(QList<ColumnDef> &sutunlar, QStringView haric = {})
{
    // An empty haric appends all fifteen entries. Otherwise only the entry whose field equals
    // haric exactly is skipped, which lets a table that already has its own TARIH avoid a second
    // one.
    for (const Tanim &t : kSeciciSatir)
        if (haric.isEmpty() || QStringView(t.field) != haric)
            sutunlar.append(sutun(t));
}

// The sixteen columns an order line shows at start in the order detail and the balances.
// clang-format off
constexpr Tanim kSiparisSatiri[] = {
    {u"VERILISTARIHI", u"Sipariş Tarihi", 1, Goster},
    {u"BARKOD", u"Barkod", 2, Goster},
    {u"FINISHKOD", u"FinishKod", 2, Goster},
    {u"OEMNO", u"OEMNo", 2, Goster},
    {u"STOKADI", u"Stok Açıklama", 3, Goster},
    {u"MIKTAR", u"Miktar", 1, Goster},
    {u"BIRIMFIYAT", u"Birim Fiyat", 1, Goster},
    {u"TUTAR", u"Tutar", 1, Goster},
    {u"INDIRIMYAZI", u"İn.Oranı%", 2, Goster},
    {u"NETBIRIMFIYAT", u"Net Fiyat", 1, Goster},
    {u"KDV", u"", 1, Goster},
    {u"VERGITUTARI", u"Vergi Tutarı", 1, Goster},
    {u"NETTUTAR", u"Net Tutar", 1, Goster},
    {u"VEREN", u"Veren", 1, Goster},
    {u"TESLIMEDILEN", u"Teslim Edilen", 1, Goster},
    {u"KALAN", u"Kalan Bakiye", 1, Goster},
};
// clang-format on

QList<ColumnDef> siparisSatiri()
{
    // The sixteen shown columns in table order.
    QList<ColumnDef> s;
    for (const Tanim &t : kSiparisSatiri)
        s.append(sutun(t));
    return s;
}

// An order line's date column is never narrower than a date.
QList<ColumnDef> tarihGenisligi(QList<ColumnDef> s)
{
    // Takes the table by value and returns the changed copy; a table without VERILISTARIHI comes
    // back unchanged.
    if (ColumnDef *c = bul(s, u"VERILISTARIHI"))
        c->minWidth = 84;
    return s;
}

// The line grids of the order detail and the balances: the sixteen shown columns, then ilk, the
// date and the discount rates in the chooser, the chooser's other columns, and the hidden ones.
QList<ColumnDef> siparisSatirTablosu(const Tanim &ilk)
{
    // Column order traced: 16 shown, then ilk as the 17th, 5 inline chooser columns, 14 shared
    // chooser columns and 16 hidden ones, 52 in all.
    QList<ColumnDef> s = siparisSatiri();
    s.append(sutun(ilk));
    // clang-format off
    ekle(s, {
        {u"TARIH", u"Tarih", 1, Secici},
        {u"INDIRIMORANI1", u"İn.Oranı%", 1, Secici},
        {u"INDIRIMORANI2", u"", 1, Secici},
        {u"INDIRIMORANI3", u"", 1, Secici},
        {u"INDIRIMORANI4", u"", 1, Secici},
    });
    // clang-format on
    ortala(s, u"INDIRIMYAZI");
    // TARIH is excluded here because the inline list above already added it with the same caption.
    seciciSatirlariEkle(s, u"TARIH");
    ekle(s, kGizliSatir);
    // The date width is applied last, on the finished table.
    return tarihGenisligi(s);
}

} // namespace

// Unlike bul, this walks every column, so all duplicates of id change together. Hiding sets
// locked, so a hidden column ends in the Gizli state, not back in the chooser; id not present
// changes nothing.
void sutunGoster(QList<ColumnDef> &sutunlar, QStringView id, bool goster)
{
    for (ColumnDef &c : sutunlar) {
        if (c.id() == id) {
            c.shown = goster;
            c.locked = !goster;
        }
    }
}

// clang-format off
QList<ColumnDef> oncekiSutunlari()
{
    // The previous-orders table: the order's IDNO is shown under the caption "Sipariş No", and the
    // customer code and name are only offered in the chooser.
    QList<ColumnDef> s = tablo({
        {u"CARINO", u"", 1, Gizli},
        {u"IDNO", u"Sipariş No", 1, Goster},
        {u"TARIH", u"Tarih", 1, Goster},
        {u"KUR", u"Kur", 1, Gizli},
        {u"KURTL", u"Kur TL", 1, Gizli},
        {u"VERENIDNO", u"", 1, Gizli},
        {u"KARGO", u"Kargo Türü", 1, Goster},
        {u"TESLIM", u"Teslim", 1, Goster},
        {u"VEREN", u"Veren", 1, Goster},
        {u"CARIKOD", u"Cari Kod", 1, Secici},
        {u"CARIADI", u"Cari Adı", 1, Secici},
        {u"VERGI", u"Vergi Tutarı", 1, Goster},
        {u"NETTUTAR", u"Net Tutar", 1, Goster},
        {u"TUTAR", u"Tutar", 1, Goster},
        {u"DURUM", u"Durum", 1, Goster},
        {u"KARGOADI", u"Kargo Adı", 1, Goster},
        {u"VERENINNOTU", u"Verenin Notu", 1, Goster},
        {u"ALANNOTU", u"Alanın Notu", 1, Goster},
    });
    // The two note columns become memo columns; the page later fixes their widths after its best
    // fit.
    for (const char16_t *memo : {u"VERENINNOTU", u"ALANNOTU"})
        if (ColumnDef *c = bul(s, memo))
            c->kind = ColumnKind::Memo;
    return s;
}

// The sixteen columns an order line shows at start, with their weights (sum 22).
QList<ColumnDef> siparisSatirSutunlari()
{
    // The order detail lines put SIPARISNO as the chooser-only 17th column, with tag 0 where the
    // shown columns carry 1 to 3.
    return siparisSatirTablosu({u"SIPARISNO", u"Sipariş No", 0, Secici});
}

QList<ColumnDef> tumSiparisSutunlari()
{
    // The movements table lists its own shown columns, with INDIRIMORANI1 where the detail and
    // balances show INDIRIMYAZI, and DURUM shown as the 17th.
    QList<ColumnDef> s = tablo({
        {u"VERILISTARIHI", u"Sipariş Tarihi", 1, Goster},
        {u"BARKOD", u"Barkod", 2, Goster},
        {u"FINISHKOD", u"FinishKod", 2, Goster},
        {u"OEMNO", u"OEMNo", 2, Goster},
        {u"STOKADI", u"Stok Açıklama", 3, Goster},
        {u"MIKTAR", u"Miktar", 1, Goster},
        {u"BIRIMFIYAT", u"Birim Fiyat", 1, Goster},
        {u"TUTAR", u"Tutar", 1, Goster},
        {u"INDIRIMORANI1", u"İn.Oranı%", 1, Goster},
        {u"NETBIRIMFIYAT", u"Net Fiyat", 1, Goster},
        {u"KDV", u"", 1, Goster},
        {u"VERGITUTARI", u"Vergi Tutarı", 1, Goster},
        {u"NETTUTAR", u"Net Tutar", 1, Goster},
        {u"VEREN", u"Veren", 1, Goster},
        {u"TESLIMEDILEN", u"Teslim Edilen", 1, Goster},
        {u"KALAN", u"Kalan Bakiye", 1, Goster},
        {u"DURUM", u"Durum", 1, Goster},
    });
    // No exclusion is needed here because this table has no TARIH of its own, so all fifteen
    // chooser columns are added.
    seciciSatirlariEkle(s);
    ekle(s, kGizliSatir);
    // The movements table also carries the balances' hidden extras, and INDIRIMORANI2 and 3
    // hidden, not offered; there is no date minimum width here.
    ekle(s, kGizliBakiyeSatiri);
    ekle(s, {
        {u"INDIRIMORANI2", u"", 1, Gizli},
        {u"INDIRIMORANI3", u"", 1, Gizli},
    });
    // DURUM is turned into a status icon after everything is appended; bul finds the shown DURUM
    // entry.
    durumResmi(s);
    return s;
}

QList<ColumnDef> ekstreSutunlari()
{
    // The account statement: CARINO and IDNO are hidden, and every other column is shown at start.
    QList<ColumnDef> s = tablo({
        {u"CARINO", u"", 1, Gizli},
        {u"TARIH", u"Tarih", 1, Goster},
        {u"TURADI", u"Tür Adı", 1, Goster},
        {u"EVRAK", u"Evrak No", 1, Goster},
        {u"BORC", u"Borç", 1, Goster},
        {u"ALACAK", u"Alacak", 1, Goster},
        {u"KUR", u"Kur", 1, Goster},
        {u"BAKIYE", u"Bakiye", 1, Goster},
        {u"D", u"", 1, Goster},
        {u"IDNO", u"", 1, Gizli},
        {u"ACIKLAMA", u"Açıklama", 1, Goster},
    });
    // The date is left-aligned, and the three amount columns are right-aligned with a minimum
    // width.
    solaYasla(s, u"TARIH");
    for (const char16_t *id : {u"BORC", u"ALACAK", u"BAKIYE"})
        if (ColumnDef *c = bul(s, id)) {
            c->alignment = Qt::AlignRight | Qt::AlignVCenter;
            c->minWidth = 110; // room for the footer's sums
        }
    // D is centred and given a fixed width of 51.
    if (ColumnDef *c = bul(s, u"D")) {
        c->alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        c->width = 51;
    }
    // Sorting is turned off on every column, whatever its state.
    for (ColumnDef &c : s)
        c.sortable = false;
    return s;
}

QList<ColumnDef> faturaSutunlari()
{
    // The invoice detail lines: 17 shown, 14 in the chooser, the rest hidden, with no per-column
    // adjustment afterwards.
    QList<ColumnDef> s = tablo({
        {u"OEMNO", u"Oem No", 1, Goster},
        {u"STOKADI", u"Açıklama", 1, Goster},
        {u"FINISHKOD", u"Finish Kod", 1, Goster},
        {u"MARKA", u"Marka", 1, Goster},
        {u"MODEL", u"Model", 1, Goster},
        {u"ANAGRUP", u"Ana Grup", 1, Goster},
        {u"BIRIM", u"Birim", 1, Goster},
        {u"STOKHAR_MIKTAR", u"Miktar", 1, Goster},
        {u"STOKHAR_TLBIRIMFIYATI", u"Birim Fiyat", 1, Goster},
        {u"STOKHAR_TLTUTAR", u"Tutar", 1, Goster},
        {u"STOKHAR_INDIRIM1", u"%İnd1 ", 1, Goster},
        {u"STOKHAR_INDIRIM2", u"%İnd2", 1, Goster},
        {u"KDV", u"Kdv", 1, Goster},
        {u"STOKHAR_TOPLAMINDIRIM", u"İndirim Tutarı", 1, Goster},
        {u"STOKHAR_TOPLAMMASRAF", u"Masraf Toplamı", 1, Goster},
        {u"STOKHAR_NETTLBIRIMFIYATI", u"Net Birim Fiyat", 1, Goster},
        {u"STOKHAR_NETTLTUTAR", u"Net Tutar", 1, Goster},
        {u"OZELKOD", u"Özel Kod", 1, Secici},
        {u"BARKOD", u"Barkod", 1, Secici},
        {u"STOKHAR_HAREKETTARIHI", u"Tarih", 1, Secici},
        {u"STOKHAR_HAREKETTIPI2", u"Türü", 1, Secici},
        {u"EVRAKNO", u"Evrak No", 1, Secici},
        {u"STOKHAR_TLVERGI", u"Vergi", 1, Secici},
        {u"IRSALIYEEVRAKNO", u"İrsaliye No", 1, Secici},
        {u"STOKHAR_IRSTARIHI", u"İrsaliye Tarihi", 1, Secici},
        {u"SATIRACIKLMASI", u"Açıklama", 1, Secici},
        {u"STOKHAR_SAAT", u"Saat", 1, Secici},
        {u"STOKHAR_VADE", u"Vade(Gün)", 1, Secici},
        {u"SIPARISEVRAKNO", u"Sipariş EvrakNo", 1, Secici},
        {u"SIPARISTARIHI", u"Sipariş Tarihi", 1, Secici},
        {u"IRSALIYETIP2", u"İrsaliye Tipi", 1, Secici},
        {u"STOKHAR_INDIRIM3", u"%İnd3", 1, Gizli},
        {u"STOKHAR_INDIRIM4", u"%İnd4", 1, Gizli},
        {u"STOKHAR_INDIRIM5", u"%İnd5", 1, Gizli},
        {u"STOKHAR_INDIRIM6", u"%İnd6", 1, Gizli},
        {u"STOKHAR_INDIRIM7", u"%İnd7", 1, Gizli},
        {u"STOKHAR_INDIRIM8", u"%İnd8", 1, Gizli},
        {u"STOKHAR_DOVIZBIRIMFIYATI", u"Döviz Birim Fiyat", 1, Gizli},
        {u"STOKHAR_DOVIZVERGI", u"Döviz Vergi", 1, Gizli},
        {u"STOKHAR_DOVIZTUTAR", u"Döviz Tutar", 1, Gizli},
        {u"STOKHAR_PARTI", u"Parti", 1, Gizli},
        {u"STOKHAR_BEDEN", u"Beden", 1, Gizli},
        {u"STOKHAR_RENK", u"Renk", 1, Gizli},
        {u"STOKHAR_MASRAF1", u"%Masraf1", 1, Gizli},
        {u"STOKHAR_MASRAF2", u"%Masraf2", 1, Gizli},
        {u"STOKHAR_DOVIZTOPLAMINDIRIM", u"Döviz İndirim Tutar", 1, Gizli},
        {u"STOKHAR_DOVIZTOPLAMMASRAF", u"Döviz Masraf Tutarı", 1, Gizli},
        {u"STOKHAR_NETDOVIZBIRIMFIYATI", u"Net Döviz Birim Fiyat", 1, Gizli},
        {u"STOKHAR_NETDOVIZTUTAR", u"Net Döviz Tutar", 1, Gizli},
        {u"STOKHAR_KURTL", u"KurTL", 1, Gizli},
        {u"SIPARISTIPI", u"", 1, Gizli},
        {u"IRSALIYETIPINO", u"", 1, Gizli},
        {u"STOKCARIKOD", u"", 1, Gizli},
        {u"SUBE_NO", u"", 1, Gizli},
        {u"STOKHAR_CARINO", u"", 1, Gizli},
        {u"KUR_KURSIMGE", u"", 1, Gizli},
        {u"SATICIADI", u"Satıcısı", 1, Gizli},
        {u"URETICIKODU", u"", 1, Gizli},
        {u"DPKOD", u"", 1, Gizli},
        {u"ENADI", u"", 1, Gizli},
        {u"PKOD", u"", 1, Gizli},
        {u"BELGENO", u"", 1, Gizli},
        {u"IDNO", u"", 1, Gizli},
    });
    return s;
}

QList<ColumnDef> tahsilatSutunlari()
{
    // The fields here are the captions themselves, including spaces and non-ASCII letters, and
    // every caption entry is left empty.
    return tablo({
        {u"Tarih", u"", 1, Goster},
        {u"Türü", u"", 1, Goster},
        {u"Cins", u"", 1, Goster},
        {u"Vade", u"", 1, Goster},
        {u"Tutar", u"", 1, Goster},
        {u"Açıklama", u"", 1, Goster},
        {u"EvrakNo", u"", 1, Secici},
        {u"Ref", u"", 1, Secici},
        {u"Saat", u"", 1, Secici},
        {u"Kur", u"", 1, Gizli},
        {u"KurTL", u"", 1, Gizli},
        {u"Döviz Tutar", u"", 1, Gizli},
    });
}

QList<ColumnDef> bakiyeSutunlari()
{
    // The balances put DURUM, shown, as the 17th column, then append the balances' hidden extras
    // after the order-line hidden list.
    QList<ColumnDef> s = siparisSatirTablosu({u"DURUM", u"Durum", 1, Goster});
    ekle(s, kGizliBakiyeSatiri);
    // DURUM is made a picture column like in the movements table.
    durumResmi(s);
    return s;
}

QList<ColumnDef> raporSiparisSutunlari()
{
    // The received-orders report: SATICIADI stays hidden here, but Traporform groups its grid by
    // it.
    return tablo({
        {u"SATICIADI", u"", 1, Gizli},
        {u"IDNO", u"", 1, Gizli},
        {u"CARINO", u"", 1, Gizli},
        {u"TARIH", u"", 1, Goster},
        {u"KUR", u"", 1, Gizli},
        {u"KURTL", u"", 1, Gizli},
        {u"VERENIDNO", u"", 1, Gizli},
        {u"VERGI", u"", 1, Goster},
        {u"NETTUTAR", u"", 1, Goster},
        {u"TUTAR", u"", 1, Goster},
        {u"KARGO", u"", 1, Goster},
        {u"TESLIM", u"", 1, Goster},
        {u"VEREN", u"", 1, Goster},
        {u"CARIKOD", u"", 1, Goster},
        {u"CARIADI", u"", 1, Goster},
        {u"DURUM", u"", 1, Goster},
        {u"KARGOADI", u"", 1, Goster},
    });
}

QList<ColumnDef> raporStokSutunlari()
{
    // The sold-items report; its four amount columns are the ones Traporform sums in the footer.
    return tablo({
        {u"BARKOD", u"", 1, Goster},
        {u"KOD", u"", 1, Goster},
        {u"ADI", u"", 1, Goster},
        {u"DEPARTMAN", u"", 1, Goster},
        {u"MIKTAR", u"", 1, Goster},
        {u"NETTUTAR", u"", 1, Goster},
        {u"TLVERGI", u"", 1, Goster},
        {u"TUTAR", u"", 1, Goster},
    });
}
// clang-format on

} // namespace korvan::client
