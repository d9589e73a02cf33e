/*
 * Serves a customer's basket: reading it as a table or as mobile records, adding items, changing
 * or selecting a line, and deleting one line or all of them. Every read goes through basketLines,
 * which uses the shared lines:: SELECT and joins and adds the selected flag. Before a write,
 * basketCustomer or lineForChange checks that the caller may work for the line's customer. Adding
 * prices the item by the service's own terms for the customer and adds to an existing line of that
 * item. Deletions copy the rows into basket_deletions in the same transaction as the delete.
 */
#include "methods/basket_lines.h"
#include "methods/catalogue_stock.h"
#include "methods/input_limits.h"
#include "methods/methods.h"
#include "methods/registry.h"
#include "methods/text.h"
#include "store/store.h"

#include <QDateTime>

#include <cmath>

namespace korvan::service::methods {

using namespace Qt::StringLiterals;
using wire::ColumnType;

namespace {

QString today()
{
    // The local date as yyyy-MM-dd, written to line_date.
    return QDate::currentDate().toString(Qt::ISODate);
}
QString timeNow()
{
    return QTime::currentTime().toString(u"HH:mm:ss"_s);
}

struct BasketLine
{
    lines::Line line;
    bool selected = false;
};

QList<BasketLine> basketLines(int carino)
{
    // l.selected comes after the shared columns, so it is read at the index where readLine stops.
    QSqlQuery q = exec(u"SELECT "_s + lines::selectSql() + u", l.selected FROM basket_lines l"_s +
                           lines::joinsSql() + u"WHERE l.carino = ? ORDER BY l.id"_s,
                       {carino});
    QList<BasketLine> out;
    while (q.next()) {
        // c is the column cursor: readLine advances it past the columns it reads.
        int c = 0;
        BasketLine b;
        b.line = lines::readLine(q, c);
        b.selected = q.value(c).toInt() != 0;
        out.append(b);
    }
    return out;
}

wire::Table basketTable(int carino)
{
    wire::Table t;
    lines::addCommonColumns(t);
    // These columns follow the common ones, in the order each row below appends its values.
    for (const auto &[name, type] : {std::pair{u"SEC"_s, ColumnType::Int32},
                                     {u"VERILISTARIHI"_s, ColumnType::Date},
                                     {u"SIPARISNO"_s, ColumnType::Int32},
                                     {u"IDNO"_s, ColumnType::Int32},
                                     {u"TESLIMID"_s, ColumnType::Int32},
                                     {u"KARGOID"_s, ColumnType::Int32},
                                     {u"KALAN"_s, ColumnType::Double}})
        t.columns.append({name, type, 0});
    for (const BasketLine &b : basketLines(carino)) {
        const lines::Line &l = b.line;
        wire::Row row;
        lines::appendCommon(row, l);
        // A line without a date sends NULL. The four zeros fill SIPARISNO, IDNO, TESLIMID and
        // KARGOID, and KALAN takes the item's remaining quantity.
        row << (b.selected ? 1 : 0) << (l.lineDate.isValid() ? QVariant(l.lineDate) : QVariant())
            << 0 << 0 << 0 << 0 << l.item.remaining;
        t.rows.append(row);
    }
    return t;
}

wire::TMobilSepetler mobileBasket(int carino)
{
    wire::TMobilSepetler list;
    for (const BasketLine &b : basketLines(carino)) {
        const lines::Line &l = b.line;
        const stock::Item &i = l.item;
        wire::TMobilSepet m;
        m.SetStokNo(l.stokno);
        m.SetSTOK_STOKNO(l.stokno);
        // A day count, or 0 for a line without a date; VERILISTARIHI repeats it.
        m.SetTARIH(l.lineDate.isValid() ? wire::toDayCount(l.lineDate) : 0);
        m.SetVERILISTARIHI(m.TARIH());
        m.SetSIRANO(l.sirano);
        m.SetCARINO(l.carino);
        m.SetCARIADI(l.cariAdi);
        m.SetCARIKOD(l.carikod);
        m.SetDurum(i.state);
        m.SetMIKTAR(l.quantity);
        m.SetVERENIDNO(l.giverId);
        // Both giver fields carry the giver's id.
        m.SetVERENSIRANO(l.giverId);
        m.SetVEREN(l.giverName);
        m.SetNETTUTAR(l.amounts.netTutar);
        m.SetKDVLITUTAR(l.amounts.kdvliTutar);
        // The VAT rate is rounded to the nearest whole number, halves away from zero: 17.5 gives
        // 18.
        m.SetKDV(std::lround(l.vatRate));
        m.SetSAAT(l.lineTime);
        m.SetVERGITUTARI(l.amounts.vergiTutari);
        m.SetINDIRIMTUTAR(l.amounts.indirimTutar);
        m.SetBIRIMFIYAT(pricing::round2(l.unitPrice));
        m.SetNETBIRIMFIYAT(l.amounts.netBirimFiyat);
        m.SetTUTAR(l.amounts.tutar);
        m.SetSEC(b.selected ? 1 : 0);
        m.SetINDIRIMORANI1(l.rates[0]);
        m.SetINDIRIMORANI2(l.rates[1]);
        m.SetINDIRIMORANI3(l.rates[2]);
        m.SetKUR(l.currency);
        m.SetKURTL(l.rateTl);
        m.SetSTOKADI(l.itemName);
        m.SetBarkod(l.barcode);
        m.SetPKod(i.pCode);
        m.SetDpKod(i.dpCode);
        m.SetMODEL(i.model);
        m.SetMARKA(i.brand);
        m.SetAnaGrup(i.mainGroup);
        m.SetOzelKod(i.specialCode);
        m.SetOEM1(i.oem1);
        m.SetOEM2(i.oem2);
        m.SetOEM3(i.oem3);
        m.SetOEM4(i.oem4);
        m.SetOemNo(i.oemNo);
        m.SetDIGERADI(i.otherName);
        m.SetURETICIKODU(i.manufacturerCode);
        m.SetFINISHKOD(i.code);
        m.SetKalan(i.remaining);
        m.SetResimVar(i.hasPicture ? 1 : 0);
        // A picture is named by the item's stock number as text, and is empty without one.
        m.SetResim(i.hasPicture ? QString::number(i.stokno) : QString());
        list.items.append(m);
    }
    return list;
}

void checkQuantity(double miktar)
{
    limits::checkQuantity(miktar);
}

// The customer a basket call works for: the given number, else the caller's own.
int basketCustomer(const CallContext &c, int carino)
{
    // carino 0 means the caller's own customer: 0 with own customer 57 gives 57, and 0 with none
    // is an error.
    const int n = carino ? carino : c.caller().ownCustomer;
    if (n == 0)
        throw ServiceError(u"Önce bir cari hesap seçiniz"_s);
    c.requireCustomer(n);
    return n;
}

struct StoredLine
{
    int carino = 0;
    int stokno = 0;
    double unitPrice = 0;
    pricing::Discounts rates{};
};

// A basket line another call names by number; it must belong to a customer the
// caller works for and, when one is given, to that customer.
std::optional<StoredLine> lineForChange(const CallContext &c, int sirano, int expectedCarino)
{
    QSqlQuery q = exec(u"SELECT carino, stokno, unit_price, discount1, discount2, discount3, "
                       "discount4 FROM basket_lines WHERE id = ?"_s,
                       {sirano});
    if (!q.next())
        return std::nullopt;
    StoredLine s;
    s.carino = q.value(0).toInt();
    s.stokno = q.value(1).toInt();
    s.unitPrice = q.value(2).toDouble();
    // discount1 to discount4 are columns 3 to 6.
    for (int i = 0; i < 4; ++i)
        s.rates[i] = q.value(3 + i).toDouble();
    // The caller's right to the customer is checked before the match below; an expectedCarino of 0
    // skips the match.
    c.requireCustomer(s.carino);
    if (expectedCarino != 0 && expectedCarino != s.carino)
        throw ServiceError(
            u"Sepet satırı %1 seçili cari hesaba ait değil; sepeti yenileyip tekrar deneyiniz"_s
                .arg(sirano));
    return s;
}

double rateToTl(const QString &currency)
{
    // Lira needs no lookup: empty, "TL" and "TRY" all give 1.
    if (currency.isEmpty() || currency == u"TL"_s || currency == u"TRY"_s)
        return 1;
    const double r =
        scalar(u"SELECT rate_tl FROM exchange_rates WHERE currency = ?"_s, {currency}, 1.0)
            .toDouble();
    // A missing row gives the default 1.0, and a rate of 0 or below also counts as 1.
    return r > 0 ? r : 1;
}

// A new line, or more of an item already in the basket: one item keeps one
// line. The price and discounts are the service's own for this customer; what
// the client shows is not trusted for them.
int addToBasket(CallContext &c)
{
    const int carino = basketCustomer(c, c.integer(u"carino"_s));
    const double miktar = c.number(u"miktar"_s);
    checkQuantity(miktar);
    const int stokno = c.integer(u"stokno"_s);
    // An unknown or inactive item is refused before any write.
    const auto item = stock::loadItem(stokno);
    if (!item || !item->active)
        throw ServiceError(
            u"Stok bulunamadı ya da satıştan kaldırılmış (stok no %1)"_s.arg(stokno));
    const stock::Price p = stock::priceFor(*item, stock::customerTerms(c, carino));

    Transaction tx;
    QSqlQuery up =
        exec(u"UPDATE basket_lines SET quantity = quantity + ? "
             "WHERE id = (SELECT MIN(id) FROM basket_lines WHERE carino = ? AND stokno = ?)"_s,
             {miktar, carino, stokno});
    if (up.numRowsAffected() > 0) {
        up.finish();
        // The total is checked after adding and before the commit, so 8 already in the basket plus
        // 5 is judged as 13.
        limits::checkLineQuantity(
            scalar(u"SELECT MAX(quantity) FROM basket_lines WHERE carino = ? AND stokno = ?"_s,
                   {carino, stokno}, 0.0)
                .toDouble());
    } else {
        // A new line starts selected. The currency defaults to "TL", and its rate is taken when
        // the line is added.
        exec(u"INSERT INTO basket_lines(carino, stokno, barcode, item_name, quantity, unit_price, "
             "vat_rate, discount1, discount2, discount3, discount4, campaign, selected, "
             "giver_user_id, line_date, line_time, currency, rate_tl) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)"_s,
             {carino, stokno, nn(item->barcode), nn(item->name), miktar, p.unitPrice, item->vatRate,
              p.rates[0], p.rates[1], p.rates[2], p.rates[3], p.k, c.caller().userId, today(),
              timeNow(), item->currency.isEmpty() ? u"TL"_s : item->currency,
              rateToTl(item->currency)});
    }
    tx.commit();
    return 1;
}

// Changes a line's quantity; a user of type 2 may also set its unit price and
// discounts. Other users keep the stored price whatever the client sends.
int changeLine(CallContext &c, const pricing::Discounts &rates)
{
    const int sirano = c.integer(u"_sepetsirano"_s);
    const double miktar = c.number(u"miktar"_s);
    checkQuantity(miktar);
    const auto line = lineForChange(c, sirano, c.integer(u"carino"_s));
    if (!line)
        throw ServiceError(
            u"Sepet satırı bulunamadı (satır %1); sepeti yenileyip tekrar deneyiniz"_s.arg(sirano));
    const int stokno = c.integer(u"stokno"_s);
    // A stokno of 0 means the client named none; any other must be the line's own.
    if (stokno != 0 && stokno != line->stokno)
        throw ServiceError(u"Sepet satırının stoku değiştirilemez"_s);

    // By default the stored price and discounts are written back unchanged.
    double price = line->unitPrice;
    pricing::Discounts newRates = line->rates;
    if (c.caller().userType == 2) {
        // A rate below zero counts as no discount, as the price dialog shows it.
        pricing::Discounts given = rates;
        // Negative rates become 0 (-5 gives 0); validRates then judges the rest, and its error
        // message names the 0 to 100 range.
        for (double &r : given)
            if (r < 0)
                r = 0;
        price = c.number(u"fiyat"_s);
        limits::checkPrice(price);
        if (!pricing::validRates(given))
            throw ServiceError(u"İndirim oranları 0 ile 100 arasında olmalıdır"_s);
        newRates = given;
    }
    // The quantity is replaced, not added to as in addToBasket.
    exec(u"UPDATE basket_lines SET quantity = ?, unit_price = ?, discount1 = ?, discount2 = ?, "
         "discount3 = ?, discount4 = ? WHERE id = ?"_s,
         {miktar, price, newRates[0], newRates[1], newRates[2], newRates[3], sirano});
    return 1;
}

void registerBasketMethods(Registry &r)
{
    r.add(u"SepetVer"_s, [](CallContext &c) { c.setResult(basketTable(c.integer(u"carino"_s))); });
    r.add(u"SepetVer2"_s, [](CallContext &c) { c.setResult(basketTable(c.integer(u"carino"_s))); });
    r.add(u"SepetMobilVer"_s,
          [](CallContext &c) { c.setResult(mobileBasket(c.integer(u"carino"_s))); });

    r.add(u"SepetEkle"_s, [](CallContext &c) { c.setResult(addToBasket(c)); });
    r.add(u"SepetEkle2"_s, [](CallContext &c) { c.setResult(addToBasket(c)); });
    r.add(u"SepetGuncelle"_s, [](CallContext &c) {
        // The older call sends one discount, used as the first rate, with the other three at 0.
        c.setResult(changeLine(c, {c.number(u"indirim"_s), 0, 0, 0}));
    });
    r.add(u"SepetGuncelle2"_s, [](CallContext &c) {
        c.setResult(changeLine(c, {c.number(u"ind1"_s), c.number(u"ind2"_s), c.number(u"ind3"_s),
                                   c.number(u"ind4"_s)}));
    });

    r.add(u"SepetSatirSil"_s, [](CallContext &c) {
        const auto b = c.record<wire::TSonucBilgisi>(u"bilgi"_s);
        const int sirano = c.integer(u"satirno"_s);
        // The CARINO of the bilgi record is the expected customer. A line that is not found gives
        // 0, not an error.
        if (!lineForChange(c, sirano, b.CARINO())) {
            c.setResult(0); // already gone
            return;
        }
        Transaction tx;
        // The line is copied to basket_deletions with the user, a reason cut to 500 characters and
        // the time, in the same transaction as its delete.
        exec(u"INSERT INTO basket_deletions(carino, stokno, quantity, user_id, reason, deleted_at) "
             "SELECT carino, stokno, quantity, ?, ?, ? FROM basket_lines WHERE id = ?"_s,
             {c.caller().userId, nn(c.text(u"aciklamam"_s).left(500)),
              QDateTime::currentDateTime().toString(Qt::ISODate), sirano});
        exec(u"DELETE FROM basket_lines WHERE id = ?"_s, {sirano});
        tx.commit();
        c.setResult(1);
    });

    r.add(u"SepetHepsiniSil"_s, [](CallContext &c) {
        const auto b = c.record<wire::TSonucBilgisi>(u"bilgi"_s);
        // CARINO 0 falls back to the caller's own customer.
        const int carino = basketCustomer(c, b.CARINO());
        Transaction tx;
        exec(u"INSERT INTO basket_deletions(carino, stokno, quantity, user_id, reason, deleted_at) "
             "SELECT carino, stokno, quantity, ?, ?, ? FROM basket_lines WHERE carino = ?"_s,
             {c.caller().userId, u"Tüm sepet silindi"_s,
              QDateTime::currentDateTime().toString(Qt::ISODate), carino});
        QSqlQuery d = exec(u"DELETE FROM basket_lines WHERE carino = ?"_s, {carino});
        const int n = d.numRowsAffected();
        tx.commit();
        // numRowsAffected is -1 when the count is unknown, so the result is clamped to 0.
        c.setResult(std::max(0, n));
    });

    r.add(u"SepetSecimGuncelle"_s, [](CallContext &c) {
        const int sirano = c.integer(u"sirano"_s);
        // An expected customer of 0 accepts a line of any customer the caller may work for.
        if (!lineForChange(c, sirano, 0))
            throw ServiceError(
                u"Sepet satırı bulunamadı (satır %1); sepeti yenileyip tekrar deneyiniz"_s.arg(
                    sirano));
        // Any non-zero secim stores 1.
        exec(u"UPDATE basket_lines SET selected = ? WHERE id = ?"_s,
             {c.integer(u"secim"_s) ? 1 : 0, sirano});
    });
}

} // namespace

void registerBasket(Registry &r)
{
    registerBasketMethods(r);
}

} // namespace korvan::service::methods
