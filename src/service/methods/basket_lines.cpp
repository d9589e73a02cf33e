/*
 * Reads basket and order lines from SQL rows and writes their shared columns into wire tables.
 * selectSql() and joinsSql() build the column list and joins, and readLine() consumes those
 * columns in exactly that order, moving a shared column index forward so item columns can follow.
 * addCommonColumns() declares the wire columns and appendCommon() writes one value per column in
 * the same order. Because the two are matched only by position, adding, removing or reordering one
 * means changing the other.
 */
#include "methods/basket_lines.h"

#include <cmath>

namespace korvan::service::lines {

using namespace Qt::StringLiterals;
using wire::ColumnType;

QString selectSql()
{
    // The giver's name falls back from an empty full name to the user name, then to an empty
    // string. The line columns come first and the item columns last, because readLine reads the
    // item after the line fields.
    return u"l.id, l.carino, l.stokno, l.barcode, l.item_name, l.quantity, l.unit_price, "
           "l.vat_rate, l.discount1, l.discount2, l.discount3, l.discount4, l.campaign, "
           "l.giver_user_id, l.line_date, l.line_time, l.currency, l.rate_tl, l.note, "
           "COALESCE(NULLIF(u.full_name, ''), u.user_name, ''), COALESCE(cu.carikod, ''), "
           "COALESCE(cu.name, ''), "_s +
           stock::itemColumnsSql();
}

QString joinsSql()
{
    // LEFT JOINs keep a line whose giver, customer or stock item no longer exists. The COALESCEs
    // then yield empty strings, and the item columns come back null.
    return u" LEFT JOIN users u ON u.id = l.giver_user_id "
           "LEFT JOIN customers cu ON cu.carino = l.carino "
           "LEFT JOIN stock_items s ON s.stokno = l.stokno "_s;
}

QDate isoDate(const QString &text)
{
    // Only the first ten characters are parsed, so a date with a time after it still yields its
    // date. Text that does not parse gives an invalid QDate, which appendCommon writes as a null
    // value.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

Line readLine(const QSqlQuery &q, int &c)
{
    Line l;
    l.sirano = q.value(c++).toInt();
    l.carino = q.value(c++).toInt();
    l.stokno = q.value(c++).toInt();
    l.barcode = q.value(c++).toString();
    l.itemName = q.value(c++).toString();
    l.quantity = q.value(c++).toDouble();
    l.unitPrice = q.value(c++).toDouble();
    l.vatRate = q.value(c++).toDouble();
    // One column is read per element of rates, so selectSql must list exactly as many discount
    // columns as pricing::Discounts holds.
    for (double &r : l.rates)
        r = q.value(c++).toDouble();
    l.campaign = q.value(c++).toInt();
    l.giverId = q.value(c++).toInt();
    l.lineDate = isoDate(q.value(c++).toString());
    l.lineTime = q.value(c++).toString();
    l.currency = q.value(c++).toString();
    l.rateTl = q.value(c++).toDouble();
    l.note = q.value(c++).toString();
    l.giverName = q.value(c++).toString();
    l.carikod = q.value(c++).toString();
    l.cariAdi = q.value(c++).toString();
    // readItemAt continues from the same index and leaves it after the last item column.
    l.item = stock::readItemAt(q, c);
    // The amounts are derived here from the values just read, so a Line from readLine always
    // carries amounts that match its price, quantity, VAT and discounts.
    l.amounts = pricing::lineAmounts(l.unitPrice, l.quantity, l.vatRate, l.rates);
    return l;
}

namespace {

struct Col
{
    const char16_t *name;
    ColumnType type;
};

// Each entry pairs by position with one value streamed in appendCommon, so both must stay in the
// same order and count.
const Col kCommon[] = {
    {u"SIRANO", ColumnType::Int32},
    {u"CARINO", ColumnType::Int32},
    {u"STOKNO", ColumnType::Int32},
    {u"STOK_STOKNO", ColumnType::Int32},
    {u"BARKOD", ColumnType::String},
    {u"STOKADI", ColumnType::String},
    {u"FINISHKOD", ColumnType::String},
    {u"OEMNO", ColumnType::String},
    {u"OEM1", ColumnType::String},
    {u"OEM2", ColumnType::String},
    {u"OEM3", ColumnType::String},
    {u"OEM4", ColumnType::String},
    {u"URETICIKODU", ColumnType::String},
    {u"DIGERADI", ColumnType::String},
    {u"DPKOD", ColumnType::String},
    {u"PKOD", ColumnType::String},
    {u"MARKA", ColumnType::String},
    {u"MODEL", ColumnType::String},
    {u"ANAGRUP", ColumnType::String},
    {u"OZELKOD", ColumnType::String},
    {u"BIRIM", ColumnType::String},
    {u"MIKTAR", ColumnType::Double},
    {u"BIRIMFIYAT", ColumnType::Double},
    {u"TUTAR", ColumnType::Double},
    {u"INDIRIMORANI1", ColumnType::Double},
    {u"INDIRIMORANI2", ColumnType::Double},
    {u"INDIRIMORANI3", ColumnType::Double},
    {u"INDIRIMORANI4", ColumnType::Double},
    {u"INDIRIMYAZI", ColumnType::String},
    {u"INDIRIMTUTAR", ColumnType::Double},
    {u"NETBIRIMFIYAT", ColumnType::Double},
    {u"KDV", ColumnType::Int32},
    {u"VERGITUTARI", ColumnType::Double},
    {u"NETTUTAR", ColumnType::Double},
    {u"KDVLITUTAR", ColumnType::Double},
    {u"KUR", ColumnType::String},
    {u"KURTL", ColumnType::Double},
    {u"VERENIDNO", ColumnType::Int32},
    {u"VERENSIRANO", ColumnType::Int32},
    {u"VEREN", ColumnType::String},
    {u"TARIH", ColumnType::Date},
    {u"SAAT", ColumnType::String},
    {u"ACIKLAMA", ColumnType::String},
    {u"CARIKOD", ColumnType::String},
    {u"CARIADI", ColumnType::String},
    {u"AKTAR", ColumnType::Int32},
    {u"K", ColumnType::Int32},
    {u"DURUM", ColumnType::Int32},
    {u"RESIM", ColumnType::Int32},
};

} // namespace

void addCommonColumns(wire::Table &t)
{
    // Columns are appended after any already in t, in kCommon order.
    for (const Col &c : kCommon)
        t.columns.append({QString::fromUtf16(c.name), c.type, 0});
}

void appendCommon(wire::Row &row, const Line &l)
{
    const stock::Item &i = l.item;
    // The stock number and the giver id are each written twice, once for STOKNO and STOK_STOKNO
    // and once for VERENIDNO and VERENSIRANO. An empty unit becomes ADET. The VAT rate is rounded
    // to the nearest integer, so 7.5 becomes 8. An empty note is replaced by the item name. AKTAR
    // is always 0, and K is 1 for any nonzero campaign value.
    row << l.sirano << l.carino << l.stokno << l.stokno << l.barcode << l.itemName << i.code
        << i.oemNo << i.oem1 << i.oem2 << i.oem3 << i.oem4 << i.manufacturerCode << i.otherName
        << i.dpCode << i.pCode << i.brand << i.model << i.mainGroup << i.specialCode
        << (i.unit.isEmpty() ? u"ADET"_s : i.unit) << l.quantity << pricing::round2(l.unitPrice)
        << l.amounts.tutar << l.rates[0] << l.rates[1] << l.rates[2] << l.rates[3]
        << pricing::discountText(l.rates) << l.amounts.indirimTutar << l.amounts.netBirimFiyat
        << int(std::lround(l.vatRate)) << l.amounts.vergiTutari << l.amounts.netTutar
        << l.amounts.kdvliTutar << l.currency << l.rateTl << l.giverId << l.giverId << l.giverName
        << (l.lineDate.isValid() ? QVariant(l.lineDate) : QVariant()) << l.lineTime
        << (l.note.isEmpty() ? l.itemName : l.note) << l.carikod << l.cariAdi << 0
        << (l.campaign ? 1 : 0) << i.state << (i.hasPicture ? 1 : 0);
}

} // namespace korvan::service::lines
