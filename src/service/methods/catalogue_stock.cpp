/*
 * Reads stock items from the database and turns them into priced output: Item values, the stock
 * grid table and TMobilStok records. Rows arrive through a QSqlQuery (readItem, readItemAt) or a
 * RowCursor (queryItems, queryItemTableText), and each path runs through one templated reader
 * (readItemFrom) or one templated row writer (writeItemRow). The column orders of
 * itemColumnsSql(), readItemFrom, Field, stockColumns() and writeItemRow must therefore stay in
 * step. Prices come from priceFor with the CustomerTerms built by customerTerms, and the columns a
 * grid carries are a per-thread choice that ItemColumnsScope sets.
 */
#include "methods/catalogue_stock.h"

#include "methods/context.h"
#include "store/rowcursor.h"
#include "store/store.h"

#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace korvan::service::stock {

using namespace Qt::StringLiterals;
using wire::ColumnType;

// This order is a contract: readItemFrom reads the 35 columns in this sequence and Field names
// them by position, so adding or moving a column means changing both of them.
QString itemColumnsSql()
{
    return u"s.stokno, s.code, s.oem_no, s.oem1, s.oem2, s.oem3, s.oem4, s.name, s.other_name, "
           "s.brand, s.car_model, s.main_group, s.sub_group, s.department, s.unit, s.currency, "
           "s.list_price, s.vat_rate, s.campaign_price, s.remaining, s.received_orders, "
           "s.placed_orders, s.campaign, s.is_new, s.state, s.barcode_no, s.has_picture, s.active, "
           "s.special_code, s.manufacturer_code, s.barcode, s.p_code, s.dp_code, s.colour, "
           "s.item_size"_s;
}

// Copies first into a local so the caller's argument is left as it was; readItemAt is the variant
// that advances the caller's counter.
Item readItem(const QSqlQuery &q, int first)
{
    int c = first;
    return readItemAt(q, c);
}

namespace {

// The columns of itemColumnsSql() in their order, from any row reader.
template <class Row> Item readItemFrom(Row &r)
{
    // Each reader call consumes the next column, so the calls must follow itemColumnsSql()
    // exactly. One call too few or too many shifts every later field.
    Item i;
    i.stokno = r.integer();
    i.code = r.str();
    i.oemNo = r.str();
    i.oem1 = r.str();
    i.oem2 = r.str();
    i.oem3 = r.str();
    i.oem4 = r.str();
    i.name = r.str();
    i.otherName = r.str();
    i.brand = r.str();
    i.model = r.str();
    i.mainGroup = r.str();
    i.subGroup = r.str();
    i.department = r.str();
    i.unit = r.str();
    i.currency = r.str();
    i.listPrice = r.num();
    i.vatRate = r.num();
    i.campaignPrice = r.num();
    i.remaining = r.num();
    i.receivedOrders = r.num();
    i.placedOrders = r.num();
    i.campaign = r.integer();
    i.isNew = r.integer();
    i.state = r.integer();
    i.barcodeNo = r.integer();
    i.hasPicture = r.integer();
    i.active = r.integer();
    i.specialCode = r.str();
    i.manufacturerCode = r.str();
    i.barcode = r.str();
    i.pCode = r.str();
    i.dpCode = r.str();
    i.colour = r.str();
    i.size = r.str();
    return i;
}

struct QueryRow
{
    // The counter is held by reference, so after readItemAt it points one past the item's last
    // column: for first = 2 it ends at 37.
    const QSqlQuery &q;
    int &c;
    QString str() { return q.value(c++).toString(); }
    double num() { return q.value(c++).toDouble(); }
    int integer() { return q.value(c++).toInt(); }
};

// A row of a RowCursor, read without a QVariant per value where the database allows it: long
// item lists (a search answers up to a thousand rows) spend most of their time there otherwise.
struct CursorRow
{
    RowCursor &q;
    // Starts at column 0, so queryItems needs the item columns at the very start of its SELECT.
    int c = 0;
    QString str() { return q.text(c++); }
    double num() { return q.real(c++); }
    int integer() { return int(q.integer(c++)); }
};

} // namespace

Item readItemAt(const QSqlQuery &q, int &c)
{
    QueryRow r{q, c};
    return readItemFrom(r);
}

QList<Item> queryItems(const QString &sql, const QVariantList &binds, qsizetype expected,
                       RowCursor::Statement statement)
{
    // Each row gets a fresh CursorRow, so every row is read from column 0. With the default
    // expected of 0, reserve allocates nothing in advance.
    RowCursor q(sql, binds, statement);
    QList<Item> out;
    out.reserve(expected);
    while (q.next()) {
        CursorRow r{q};
        out.append(readItemFrom(r));
    }
    return out;
}

std::optional<Item> loadItem(int stokno)
{
    QSqlQuery q = exec(
        u"SELECT "_s + itemColumnsSql() + u" FROM stock_items s WHERE s.stokno = ?"_s, {stokno});
    // No matching row gives nullopt rather than an empty Item.
    if (!q.next())
        return std::nullopt;
    return readItem(q);
}

CustomerTerms customerTerms(const CallContext &ctx, int carino)
{
    CustomerTerms t;
    t.carino = carino;
    // Only user type 4 is excluded from campaign prices. The flag is set before the carino check,
    // so it also holds for carino 0.
    t.campaigns = ctx.caller().userType != 4;
    // Carino 0 skips the query and leaves all four discounts at zero. An unknown carino has the
    // same effect, because firstRow then yields nothing.
    if (carino == 0)
        return t;
    if (const auto row = firstRow(
            u"SELECT discount1, discount2, discount3, discount4 FROM customers WHERE carino = ?"_s,
            {carino}))
        for (int i = 0; i < 4; ++i)
            t.discounts[i] = std::clamp(row->at(i).toDouble(), 0.0, 100.0);
    return t;
}

int pricingCustomer(const CallContext &ctx, const QString &recordParam)
{
    const auto rec = ctx.record<wire::TSonucBilgisi>(recordParam);
    // A nonzero CARINO in the record wins. 0 falls back to the caller's own customer.
    if (rec.CARINO() != 0)
        return rec.CARINO();
    return ctx.caller().ownCustomer;
}

Price priceFor(const Item &item, const CustomerTerms &terms)
{
    Price p;
    p.listPrice = pricing::round2(item.listPrice);
    // The integer KDV is rounded (18.6 gives 19), but vatIncluded below is computed from the
    // unrounded rate.
    p.vatRate = int(std::lround(item.vatRate));
    // A campaign price applies only with all three conditions. Its rates stay zero, so the
    // customer's discounts are never stacked on it, and INDIRIMYAZI comes from zero rates.
    if (terms.campaigns && item.campaign > 0 && item.campaignPrice > 0) {
        p.k = 1;
        p.campaignPrice = pricing::round2(item.campaignPrice);
        p.unitPrice = p.campaignPrice;
    } else {
        p.unitPrice = p.listPrice;
        p.rates = terms.discounts;
    }
    p.net = pricing::netUnitPrice(p.unitPrice, p.rates);
    p.vatIncluded = pricing::withVat(p.net, item.vatRate);
    p.text = pricing::discountText(p.rates);
    // Percent below list: list 100 and net 80 give 20. A zero list price yields 0 instead of
    // dividing by zero.
    p.totalDiscount =
        p.listPrice > 0 ? pricing::round2((p.listPrice - p.net) * 100.0 / p.listPrice) : 0.0;
    return p;
}

namespace {

struct Col
{
    const char16_t *name;
    ColumnType type;
};

// The columns of the stock grid, the new-item grid and the campaign grid.
constexpr size_t kStockColumnCount = 42;

// This is the wire order of the grid. writeItemRow adds its cells in exactly this order, and
// columnMask asserts that there are kStockColumnCount of them.
const QList<Col> &stockColumns()
{
    static const QList<Col> cols = {
        {u"STOK_STOKNO", ColumnType::Int32},
        {u"DURUM", ColumnType::Int32},
        {u"FINISHKOD", ColumnType::String},
        {u"OEM1", ColumnType::String},
        {u"OEM2", ColumnType::String},
        {u"OEM3", ColumnType::String},
        {u"BARKOD", ColumnType::String},
        {u"ADI", ColumnType::String},
        {u"OEM4", ColumnType::String},
        {u"URETICIKODU", ColumnType::String},
        {u"RESIM", ColumnType::Int32},
        {u"BARKOD_BARKODNO", ColumnType::Int32},
        {u"DIGERADI", ColumnType::String},
        {u"DPKOD", ColumnType::String},
        {u"OEMNO", ColumnType::String},
        {u"BIRIM", ColumnType::String},
        {u"MARKA", ColumnType::String},
        {u"MODEL", ColumnType::String},
        {u"ANAGRUP", ColumnType::String},
        {u"ALTGRUP", ColumnType::String},
        {u"DEPARTMAN", ColumnType::String},
        {u"OZELKOD", ColumnType::String},
        {u"KALAN", ColumnType::Double},
        {u"PKOD", ColumnType::String},
        {u"KDV", ColumnType::Int32},
        {u"ALINANSIPARIS", ColumnType::Double},
        {u"VERILENSIPARIS", ColumnType::Double},
        {u"LISTEFIYAT1", ColumnType::Double},
        {u"KAMPFIYAT", ColumnType::Double},
        {u"ESKIFIYAT", ColumnType::Double},
        {u"FIYAT", ColumnType::Double},
        {u"Y", ColumnType::Int32},
        {u"K", ColumnType::Int32},
        {u"INDIRIM", ColumnType::Double},
        {u"INDIRIMYAZI", ColumnType::String},
        {u"IND1", ColumnType::Double},
        {u"IND2", ColumnType::Double},
        {u"IND3", ColumnType::Double},
        {u"IND4", ColumnType::Double},
        {u"NETFIYAT", ColumnType::Double},
        {u"KDVDAHIL", ColumnType::Double},
        {u"KUR", ColumnType::String},
    };
    return cols;
}

} // namespace

namespace {

// The columns of itemColumnsSql(), by their place in it.
enum class Field {
    // Each value equals the column's index in itemColumnsSql() (Stokno 0 … Size 34), and
    // CursorFields reads columns by int(f), so this order must match that list.
    Stokno,
    Code,
    OemNo,
    Oem1,
    Oem2,
    Oem3,
    Oem4,
    Name,
    OtherName,
    Brand,
    Model,
    MainGroup,
    SubGroup,
    Department,
    Unit,
    Currency,
    ListPrice,
    VatRate,
    CampaignPrice,
    Remaining,
    ReceivedOrders,
    PlacedOrders,
    Campaign,
    IsNew,
    State,
    BarcodeNo,
    HasPicture,
    Active,
    SpecialCode,
    ManufacturerCode,
    Barcode,
    PCode,
    DpCode,
    Colour,
    Size,
};

// An Item's fields for writeItemRow.
struct ItemFields
{
    const Item &i;

    const QString &str(Field f) const
    {
        // Any field not listed, Size among them, falls to the default and returns size.
        switch (f) {
        case Field::Code:
            return i.code;
        case Field::OemNo:
            return i.oemNo;
        case Field::Oem1:
            return i.oem1;
        case Field::Oem2:
            return i.oem2;
        case Field::Oem3:
            return i.oem3;
        case Field::Oem4:
            return i.oem4;
        case Field::Name:
            return i.name;
        case Field::OtherName:
            return i.otherName;
        case Field::Brand:
            return i.brand;
        case Field::Model:
            return i.model;
        case Field::MainGroup:
            return i.mainGroup;
        case Field::SubGroup:
            return i.subGroup;
        case Field::Department:
            return i.department;
        case Field::Unit:
            return i.unit;
        case Field::Currency:
            return i.currency;
        case Field::SpecialCode:
            return i.specialCode;
        case Field::ManufacturerCode:
            return i.manufacturerCode;
        case Field::Barcode:
            return i.barcode;
        case Field::PCode:
            return i.pCode;
        case Field::DpCode:
            return i.dpCode;
        case Field::Colour:
            return i.colour;
        default:
            return i.size;
        }
    }
    void text(wire::TableTextWriter &w, Field f) const { w.add(str(f)); }
    int integer(Field f) const
    {
        // Fields not listed fall to the default, which returns active.
        switch (f) {
        case Field::Stokno:
            return i.stokno;
        case Field::State:
            return i.state;
        case Field::BarcodeNo:
            return i.barcodeNo;
        case Field::HasPicture:
            return i.hasPicture;
        case Field::IsNew:
            return i.isNew;
        case Field::Campaign:
            return i.campaign;
        default:
            return i.active;
        }
    }
    double number(Field f) const
    {
        // Fields not listed fall to the default, which returns campaignPrice.
        switch (f) {
        case Field::Remaining:
            return i.remaining;
        case Field::ReceivedOrders:
            return i.receivedOrders;
        case Field::PlacedOrders:
            return i.placedOrders;
        case Field::ListPrice:
            return i.listPrice;
        case Field::VatRate:
            return i.vatRate;
        default:
            return i.campaignPrice;
        }
    }
};

// The current row of a query whose columns are itemColumnsSql(), for writeItemRow: texts go to
// the table as the database hands them over, without a QString between.
struct CursorFields
{
    RowCursor &q;
    // Columns are addressed absolutely by int(f), so the query's item columns must begin at column
    // 0. Texts go as UTF-8 straight into the writer.
    void text(wire::TableTextWriter &w, Field f) const { w.addUtf8(q.utf8(int(f))); }
    int integer(Field f) const { return int(q.integer(int(f))); }
    double number(Field f) const { return q.real(int(f)); }
};

// The stock grid columns a table carries, by their place in stockColumns().
using ColumnMask = std::array<bool, kStockColumnCount>;

// Being thread_local, a scope set while serving one call does not change the tables written on
// other threads. Without a scope, every column is written.
thread_local ItemColumns t_columns = ItemColumns::All;

// Columns no screen of the client reads: kept in the full table for the callers that take it
// as it always was; the screen's table leaves them out.
bool readByScreens(QStringView name)
{
    static const QStringView unread[] = {u"BARKOD_BARKODNO", u"DPKOD", u"ALTGRUP",
                                         u"DEPARTMAN",       u"PKOD",  u"ESKIFIYAT",
                                         u"INDIRIM",         u"KUR"};
    // Linear search over the eight names; any name not among them counts as read.
    return std::find(std::begin(unread), std::end(unread), name) == std::end(unread);
}

const ColumnMask &columnMask(ItemColumns columns)
{
    // Both masks are built once, on first use, and are shared afterwards. Function-local statics
    // are initialised once even under concurrent first calls.
    static const ColumnMask all = [] {
        ColumnMask m;
        m.fill(true);
        return m;
    }();
    static const ColumnMask screen = [] {
        ColumnMask m;
        const QList<Col> &cols = stockColumns();
        Q_ASSERT(size_t(cols.size()) == kStockColumnCount);
        for (qsizetype i = 0; i < cols.size(); ++i)
            m[size_t(i)] = readByScreens(QStringView(cols[i].name));
        return m;
    }();
    return columns == ItemColumns::Screen ? screen : all;
}

// The cells of one row in stockColumns() order: a cell the table leaves out is skipped.
struct Cells
{
    wire::TableTextWriter &w;
    const ColumnMask &kept;
    size_t column = 0;

    // The index advances whether or not the column is kept, so a skipped cell still moves the
    // position and later cells stay aligned with stockColumns().
    bool next() { return kept[column++]; }
    template <class T> void add(const T &v)
    {
        if (next())
            w.add(v);
    }
    template <class Fields> void text(const Fields &f, Field field)
    {
        if (next())
            f.text(w, field);
    }
};

// One row of the stock grid table, from either kind of fields.
template <class Fields>
void writeItemRow(wire::TableTextWriter &w, const Fields &f, const CustomerTerms &terms,
                  ListKind kind, const ColumnMask &kept)
{
    // Only the four fields priceFor reads are copied, so no full Item has to be built from a
    // cursor row.
    Item priced; // what the prices are made of
    priced.listPrice = f.number(Field::ListPrice);
    priced.vatRate = f.number(Field::VatRate);
    priced.campaign = f.integer(Field::Campaign);
    priced.campaignPrice = f.number(Field::CampaignPrice);
    const Price p = priceFor(priced, terms);
    // In the campaign list FIYAT is the campaign price and ESKIFIYAT the
    // list price it replaces; elsewhere ESKIFIYAT repeats the list price.
    const double fiyat = kind == ListKind::Campaign && p.k ? p.campaignPrice : p.unitPrice;
    w.beginRow();
    Cells c{w, kept};
    // From here the calls follow stockColumns() one for one: STOK_STOKNO, DURUM, FINISHKOD (the
    // code) and so on.
    c.add(f.integer(Field::Stokno));
    c.add(f.integer(Field::State));
    c.text(f, Field::Code);
    c.text(f, Field::Oem1);
    c.text(f, Field::Oem2);
    c.text(f, Field::Oem3);
    c.text(f, Field::Barcode);
    c.text(f, Field::Name);
    c.text(f, Field::Oem4);
    c.text(f, Field::ManufacturerCode);
    // Any nonzero picture flag is written as 1.
    c.add(f.integer(Field::HasPicture) ? 1 : 0);
    c.add(f.integer(Field::BarcodeNo));
    c.text(f, Field::OtherName);
    c.text(f, Field::DpCode);
    c.text(f, Field::OemNo);
    c.text(f, Field::Unit);
    c.text(f, Field::Brand);
    c.text(f, Field::Model);
    c.text(f, Field::MainGroup);
    c.text(f, Field::SubGroup);
    c.text(f, Field::Department);
    c.text(f, Field::SpecialCode);
    c.add(f.number(Field::Remaining));
    c.text(f, Field::PCode);
    c.add(p.vatRate);
    c.add(f.number(Field::ReceivedOrders));
    c.add(f.number(Field::PlacedOrders));
    // LISTEFIYAT1, KAMPFIYAT and ESKIFIYAT: the list price goes out twice, as LISTEFIYAT1 and
    // again as ESKIFIYAT.
    c.add(p.listPrice);
    c.add(p.campaignPrice);
    c.add(p.listPrice);
    c.add(fiyat);
    c.add(f.integer(Field::IsNew) ? 1 : 0);
    c.add(p.k);
    c.add(p.totalDiscount);
    c.add(p.text);
    c.add(p.rates[0]);
    c.add(p.rates[1]);
    c.add(p.rates[2]);
    c.add(p.rates[3]);
    c.add(p.net);
    c.add(p.vatIncluded);
    c.text(f, Field::Currency);
    // 42 cells must have been consumed, kept or not; a missing or extra add breaks the table's
    // alignment.
    Q_ASSERT(c.column == kStockColumnCount);
}

wire::TableTextWriter itemTableWriter(qsizetype rowsHint, const ColumnMask &kept)
{
    QList<wire::Column> columns;
    const QList<Col> &all = stockColumns();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (kept[size_t(i)])
            columns.append({QString::fromUtf16(all[i].name), all[i].type, 0});
    return wire::TableTextWriter(columns, rowsHint);
}

} // namespace

QByteArray itemTableText(const QList<Item> &items, const CustomerTerms &terms, ListKind kind)
{
    // The mask is read from this thread's current setting when the table is written.
    const ColumnMask &kept = columnMask(t_columns);
    wire::TableTextWriter w = itemTableWriter(items.size(), kept);
    for (const Item &i : items)
        writeItemRow(w, ItemFields{i}, terms, kind, kept);
    return w.finish();
}

QByteArray queryItemTableText(const QString &sql, const QVariantList &binds,
                              const CustomerTerms &terms, ListKind kind, qsizetype rowsHint,
                              RowCursor::Statement statement)
{
    // Rows stream from the cursor into the table without building an Item for each.
    RowCursor q(sql, binds, statement);
    const ColumnMask &kept = columnMask(t_columns);
    wire::TableTextWriter w = itemTableWriter(rowsHint, kept);
    while (q.next())
        writeItemRow(w, CursorFields{q}, terms, kind, kept);
    return w.finish();
}

// Keeping the previous value lets nested scopes restore in reverse order.
ItemColumnsScope::ItemColumnsScope(ItemColumns columns) : m_previous(t_columns)
{
    t_columns = columns;
}

ItemColumnsScope::~ItemColumnsScope()
{
    t_columns = m_previous;
}

wire::TMobilStok mobileItem(const Item &i, const CustomerTerms &terms)
{
    const Price p = priceFor(i, terms);
    wire::TMobilStok m;
    m.SetStokNo(i.stokno);
    m.SetResimVar(i.hasPicture ? 1 : 0);
    // RESIM carries the item number as text when there is a picture, and is empty otherwise.
    m.SetResim(i.hasPicture ? QString::number(i.stokno) : QString());
    m.SetYeni(i.isNew ? 1 : 0);
    m.SetDepartman(i.department);
    m.SetVerilenSiparis(i.placedOrders);
    m.SetAltGrup(i.subGroup);
    m.SetDurum(i.state);
    m.SetRenk(i.colour);
    // An empty unit is sent as ADET.
    m.SetBirim(i.unit.isEmpty() ? u"ADET"_s : i.unit);
    m.SetKDV(p.vatRate);
    m.SetAlinanSiparis(i.receivedOrders);
    m.SetIsk1(p.rates[0]);
    m.SetIsk2(p.rates[1]);
    m.SetIsk3(p.rates[2]);
    m.SetIsk4(p.rates[3]);
    m.SetAnaGrup(i.mainGroup);
    m.SetKod(i.code);
    m.SetListeFiyati(p.listPrice);
    m.SetBeden(i.size);
    m.SetNetFiyat(p.net);
    m.SetKDVliFiyat(p.vatIncluded);
    m.SetOzelKod(i.specialCode);
    m.SetKampnayali(p.k);
    m.SetBarkod(i.barcode);
    m.SetIndirimOran(p.totalDiscount);
    m.SetKalan(i.remaining);
    m.SetUreticiKod(i.manufacturerCode);
    m.SetKampanyaliFiyat(p.campaignPrice);
    m.SetOemNo(i.oemNo);
    m.SetBarkodNo(i.barcodeNo);
    m.SetPKod(i.pCode);
    m.SetDpKod(i.dpCode);
    m.SetAdi(i.name);
    // FIYAT is unitPrice, which is the campaign price when one applies.
    m.SetFiyat(p.unitPrice);
    return m;
}

QString newItemsWhereSql()
{
    // A fixed fragment with no binds, meant to be put after WHERE over alias s.
    return u"s.active = 1 AND s.is_new = 1"_s;
}

QString campaignItemsWhereSql()
{
    return u"s.active = 1 AND s.campaign > 0 AND s.campaign_price > 0"_s;
}

} // namespace korvan::service::stock
