#include "methods/catalogue_stock.h"

#include "methods/context.h"
#include "store/rowcursor.h"
#include "store/store.h"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvan::service::stock {

using namespace Qt::StringLiterals;
using wire::ColumnType;

QString itemColumnsSql()
{
    return u"s.stokno, s.code, s.oem_no, s.oem1, s.oem2, s.oem3, s.oem4, s.name, s.other_name, "
           "s.brand, s.car_model, s.main_group, s.sub_group, s.department, s.unit, s.currency, "
           "s.list_price, s.vat_rate, s.campaign_price, s.remaining, s.received_orders, "
           "s.placed_orders, s.campaign, s.is_new, s.state, s.barcode_no, s.has_picture, s.active, "
           "s.special_code, s.manufacturer_code, s.barcode, s.p_code, s.dp_code, s.colour, "
           "s.item_size"_s;
}

Item readItem(const QSqlQuery &q, int first)
{
    int c = first;
    return readItemAt(q, c);
}

namespace {

// The columns of itemColumnsSql() in their order, from any row reader.
template <class Row> Item readItemFrom(Row &r)
{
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
    if (!q.next())
        return std::nullopt;
    return readItem(q);
}

CustomerTerms customerTerms(const CallContext &ctx, int carino)
{
    CustomerTerms t;
    t.carino = carino;
    t.campaigns = ctx.caller().userType != 4;
    if (carino == 0)
        return t;
    QSqlQuery q =
        exec(u"SELECT discount1, discount2, discount3, discount4 FROM customers WHERE carino = ?"_s,
             {carino});
    if (q.next())
        for (int i = 0; i < 4; ++i)
            t.discounts[i] = std::clamp(q.value(i).toDouble(), 0.0, 100.0);
    return t;
}

int pricingCustomer(const CallContext &ctx, const QString &recordParam)
{
    const auto rec = ctx.record<wire::TSonucBilgisi>(recordParam);
    if (rec.CARINO() != 0)
        return rec.CARINO();
    return ctx.caller().ownCustomer;
}

Price priceFor(const Item &item, const CustomerTerms &terms)
{
    Price p;
    p.listPrice = pricing::round2(item.listPrice);
    p.vatRate = int(std::lround(item.vatRate));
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

QByteArray itemTableText(const QList<Item> &items, const CustomerTerms &terms, ListKind kind)
{
    QList<wire::Column> columns;
    for (const Col &c : stockColumns())
        columns.append({QString::fromUtf16(c.name), c.type, 0});
    wire::TableTextWriter w(columns, items.size());
    for (const Item &i : items) {
        const Price p = priceFor(i, terms);
        // In the campaign list FIYAT is the campaign price and ESKIFIYAT the
        // list price it replaces; elsewhere ESKIFIYAT repeats the list price.
        const double fiyat = kind == ListKind::Campaign && p.k ? p.campaignPrice : p.unitPrice;
        w.beginRow();
        w.add(i.stokno);
        w.add(i.state);
        w.add(i.code);
        w.add(i.oem1);
        w.add(i.oem2);
        w.add(i.oem3);
        w.add(i.barcode);
        w.add(i.name);
        w.add(i.oem4);
        w.add(i.manufacturerCode);
        w.add(i.hasPicture ? 1 : 0);
        w.add(i.barcodeNo);
        w.add(i.otherName);
        w.add(i.dpCode);
        w.add(i.oemNo);
        w.add(i.unit);
        w.add(i.brand);
        w.add(i.model);
        w.add(i.mainGroup);
        w.add(i.subGroup);
        w.add(i.department);
        w.add(i.specialCode);
        w.add(i.remaining);
        w.add(i.pCode);
        w.add(p.vatRate);
        w.add(i.receivedOrders);
        w.add(i.placedOrders);
        w.add(p.listPrice);
        w.add(p.campaignPrice);
        w.add(p.listPrice);
        w.add(fiyat);
        w.add(i.isNew ? 1 : 0);
        w.add(p.k);
        w.add(p.totalDiscount);
        w.add(p.text);
        w.add(p.rates[0]);
        w.add(p.rates[1]);
        w.add(p.rates[2]);
        w.add(p.rates[3]);
        w.add(p.net);
        w.add(p.vatIncluded);
        w.add(i.currency);
    }
    return w.finish();
}

wire::TMobilStok mobileItem(const Item &i, const CustomerTerms &terms)
{
    const Price p = priceFor(i, terms);
    wire::TMobilStok m;
    m.SetStokNo(i.stokno);
    m.SetResimVar(i.hasPicture ? 1 : 0);
    m.SetResim(i.hasPicture ? QString::number(i.stokno) : QString());
    m.SetYeni(i.isNew ? 1 : 0);
    m.SetDepartman(i.department);
    m.SetVerilenSiparis(i.placedOrders);
    m.SetAltGrup(i.subGroup);
    m.SetDurum(i.state);
    m.SetRenk(i.colour);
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
    m.SetFiyat(p.unitPrice);
    return m;
}

QString newItemsWhereSql()
{
    return u"s.active = 1 AND s.is_new = 1"_s;
}

QString campaignItemsWhereSql()
{
    return u"s.active = 1 AND s.campaign > 0 AND s.campaign_price > 0"_s;
}

} // namespace korvan::service::stock
