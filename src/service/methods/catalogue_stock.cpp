#include "catalogue_stock.h"

#include "context.h"
#include "store.h"

#include <QVariant>

#include <algorithm>

#include <cmath>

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

Item readItemAt(const QSqlQuery &q, int &c)
{
    Item i;
    auto str = [&] { return q.value(c++).toString(); };
    auto num = [&] { return q.value(c++).toDouble(); };
    auto integer = [&] { return q.value(c++).toInt(); };
    i.stokno = integer();
    i.code = str();
    i.oemNo = str();
    i.oem1 = str();
    i.oem2 = str();
    i.oem3 = str();
    i.oem4 = str();
    i.name = str();
    i.otherName = str();
    i.brand = str();
    i.model = str();
    i.mainGroup = str();
    i.subGroup = str();
    i.department = str();
    i.unit = str();
    i.currency = str();
    i.listPrice = num();
    i.vatRate = num();
    i.campaignPrice = num();
    i.remaining = num();
    i.receivedOrders = num();
    i.placedOrders = num();
    i.campaign = integer();
    i.isNew = integer();
    i.state = integer();
    i.barcodeNo = integer();
    i.hasPicture = integer();
    i.active = integer();
    i.specialCode = str();
    i.manufacturerCode = str();
    i.barcode = str();
    i.pCode = str();
    i.dpCode = str();
    i.colour = str();
    i.size = str();
    return i;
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

wire::Table itemTable(const QList<Item> &items, const CustomerTerms &terms, ListKind kind)
{
    wire::Table t;
    for (const Col &c : stockColumns())
        t.columns.append({QString::fromUtf16(c.name), c.type, 0});
    t.rows.reserve(items.size());
    for (const Item &i : items) {
        const Price p = priceFor(i, terms);
        // In the campaign list FIYAT is the campaign price and ESKIFIYAT the
        // list price it replaces; elsewhere ESKIFIYAT repeats the list price.
        const double fiyat = kind == ListKind::Campaign && p.k ? p.campaignPrice : p.unitPrice;
        t.rows.append(wire::Row{
            i.stokno,
            i.state,
            i.code,
            i.oem1,
            i.oem2,
            i.oem3,
            i.barcode,
            i.name,
            i.oem4,
            i.manufacturerCode,
            i.hasPicture ? 1 : 0,
            i.barcodeNo,
            i.otherName,
            i.dpCode,
            i.oemNo,
            i.unit,
            i.brand,
            i.model,
            i.mainGroup,
            i.subGroup,
            i.department,
            i.specialCode,
            i.remaining,
            i.pCode,
            p.vatRate,
            i.receivedOrders,
            i.placedOrders,
            p.listPrice,
            p.campaignPrice,
            p.listPrice,
            fiyat,
            i.isNew ? 1 : 0,
            p.k,
            p.totalDiscount,
            p.text,
            p.rates[0],
            p.rates[1],
            p.rates[2],
            p.rates[3],
            p.net,
            p.vatIncluded,
            i.currency,
        });
    }
    return t;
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
