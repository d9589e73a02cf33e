/*
 * Serves the order side of the service. Delivery and cargo choices are plain lists. Placing an
 * order moves the ticked basket lines of a customer into orders and order_lines inside one
 * transaction. Order lists carry totals worked out per VAT rate, and line lists carry delivered
 * and remaining quantities. Handlers that read or change one order or one line first find its
 * customer and pass it to requireCustomer. registerOrders wires up the three groups of methods.
 */
#include "methods/basket_lines.h"
#include "methods/input_limits.h"
#include "methods/methods.h"
#include "methods/registry.h"
#include "methods/text.h"
#include "store/store.h"

#include "money.h"

#include <QDateTime>

#include <cmath>

namespace korvan::service::methods {

using namespace Qt::StringLiterals;
using wire::ColumnType;

namespace {

// Notes longer than this are cut with left() when the order is written, not refused.
constexpr int kMaxNoteLength = 4000;

// ---- delivery and cargo choices -------------------------------------------

void registerChoices(Registry &r)
{
    // Shared column hints, captured by value into both lambdas below.
    const TypeHints idName{{u"SIRANO"_s, ColumnType::Int32}, {u"ADI"_s, ColumnType::String}};
    r.add(u"TeslimVer"_s, [idName](CallContext &c) {
        c.setResult(queryTable(
            u"SELECT id AS SIRANO, name AS ADI FROM delivery_options ORDER BY sort_order, id"_s, {},
            idName));
    });
    r.add(u"KargoVer"_s, [idName](CallContext &c) {
        c.setResult(queryTable(
            u"SELECT id AS SIRANO, name AS ADI FROM cargo_kinds ORDER BY sort_order, id"_s, {},
            idName));
    });
    // Only active companies of the cargo kind given in gn are listed.
    r.add(u"KargolarVer"_s, [](CallContext &c) {
        c.setResult(queryTable(u"SELECT id AS SIRANO, name AS ADI, warning AS UYARI "
                               "FROM cargo_companies WHERE cargo_kind_id = ? AND active = 1 "
                               "ORDER BY sort_order, id"_s,
                               {c.integer(u"gn"_s)},
                               {{u"SIRANO"_s, ColumnType::Int32},
                                {u"ADI"_s, ColumnType::String},
                                {u"UYARI"_s, ColumnType::String}}));
    });
}

// ---- placing an order -------------------------------------------------------

struct Shipping
{
    // Ids as the client sends them; checkShipping looks each one up before anything is written.
    int delivery = 0;
    int cargoKind = 0;
    int cargoCompany = 0;
};

void checkShipping(const Shipping &s)
{
    // Each lookup must find a row; the company must also be active and belong to the chosen cargo
    // kind, so an existing company of another kind is refused.
    if (!scalar(u"SELECT 1 FROM delivery_options WHERE id = ?"_s, {s.delivery}).isValid())
        throw ServiceError(u"Lütfen geçerli bir teslim durumu seçiniz"_s);
    if (!scalar(u"SELECT 1 FROM cargo_kinds WHERE id = ?"_s, {s.cargoKind}).isValid())
        throw ServiceError(u"Lütfen geçerli bir kargo türü seçiniz"_s);
    if (!scalar(
             u"SELECT 1 FROM cargo_companies WHERE id = ? AND cargo_kind_id = ? AND active = 1"_s,
             {s.cargoCompany, s.cargoKind})
             .isValid())
        throw ServiceError(u"Seçilen kargo firması bu kargo türünde yok; lütfen kargoyu yeniden "
                           "seçiniz"_s);
}

// One basket line as it was deleted, carried over into its order line.
struct TakenLine
{
    int id = 0;
    int stokno = 0;
    QString barcode, itemName, lineDate, lineTime, currency, note;
    double quantity = 0, unitPrice = 0, vatRate = 0, rateTl = 1;
    pricing::Discounts rates{};
    int campaign = 0;
    // Kept as the raw column value, so the insert writes back exactly what was read.
    QVariant giver;
};

// Turns the ticked lines of the customer's basket into one order. Everything
// happens in one transaction: the ticked lines leave the basket, the header
// and every line are written, or nothing changes at all. The basket lines are
// taken with the first statement, so two orders sent at the same moment can
// never both take the same line.
int placeOrder(const CallContext &c, int carino, const Shipping &ship, const QString &note)
{
    // Shipping is checked before the transaction starts, so a bad choice changes nothing.
    checkShipping(ship);
    const QDateTime now = QDateTime::currentDateTime();
    // Every ServiceError below is thrown before commit, so by the rule stated above the basket
    // keeps its lines.
    Transaction tx;
    QSqlQuery taken =
        exec(u"DELETE FROM basket_lines WHERE carino = ? AND selected = 1 RETURNING id, stokno, "
             "barcode, item_name, quantity, unit_price, vat_rate, discount1, discount2, discount3, "
             "discount4, campaign, giver_user_id, line_date, line_time, currency, rate_tl, note"_s,
             {carino});
    QList<TakenLine> lines;
    while (taken.next()) {
        TakenLine l;
        // i walks the RETURNING list in order, the four rates being discount1 to discount4; a
        // change to that column list needs the same change to these reads.
        int i = 0;
        l.id = taken.value(i++).toInt();
        l.stokno = taken.value(i++).toInt();
        l.barcode = taken.value(i++).toString();
        l.itemName = taken.value(i++).toString();
        l.quantity = taken.value(i++).toDouble();
        l.unitPrice = taken.value(i++).toDouble();
        l.vatRate = taken.value(i++).toDouble();
        for (double &r : l.rates)
            r = taken.value(i++).toDouble();
        l.campaign = taken.value(i++).toInt();
        l.giver = taken.value(i++);
        l.lineDate = taken.value(i++).toString();
        l.lineTime = taken.value(i++).toString();
        l.currency = taken.value(i++).toString();
        l.rateTl = taken.value(i++).toDouble();
        l.note = taken.value(i++).toString();
        lines.append(l);
    }
    // Releases the delete's result set before the next statements run.
    taken.finish();
    if (lines.isEmpty())
        throw ServiceError(u"Sepette siparişe gönderilecek seçili satır yok"_s);
    std::sort(lines.begin(), lines.end(),
              [](const TakenLine &a, const TakenLine &b) { return a.id < b.id; });
    for (const TakenLine &l : lines) {
        // A single missing or inactive item aborts the whole order.
        const QVariant active =
            scalar(u"SELECT active FROM stock_items WHERE stokno = ?"_s, {l.stokno});
        if (!active.isValid() || active.toInt() != 1)
            throw ServiceError(u"\"%1\" artık satışta değil; lütfen bu satırı sepetten silip "
                               "siparişi tekrar gönderiniz"_s.arg(l.itemName));
        // Written as a negated test so that NaN fails as well as zero and negatives.
        if (!(l.quantity > 0))
            throw ServiceError(u"\"%1\" satırının miktarı geçersiz"_s.arg(l.itemName));
    }

    // A new order starts with status 1, the local date in ISO form, the time as HH:mm:ss, and the
    // calling user as giver.
    QSqlQuery head = exec(
        u"INSERT INTO orders(carino, order_date, order_time, status, delivery_id, cargo_kind_id, "
        "cargo_company_id, customer_note, giver_user_id) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?) "
        "RETURNING id"_s,
        {carino, now.date().toString(Qt::ISODate), now.time().toString(u"HH:mm:ss"_s),
         ship.delivery, ship.cargoKind, ship.cargoCompany, nn(note.left(kMaxNoteLength)),
         c.caller().userId});
    if (!head.next())
        throw ServiceError(u"Sipariş kaydedilemedi"_s);
    const int orderId = head.value(0).toInt();
    head.finish();

    // Pre-incremented in the insert, so line numbers start at 1.
    int lineNo = 0;
    for (const TakenLine &l : lines) {
        // first_price starts equal to unit_price and delivered at 0; basket_line_id keeps the id
        // of the basket line each order line came from.
        exec(u"INSERT INTO order_lines(order_id, carino, line_no, stokno, barcode, item_name, "
             "quantity, delivered, unit_price, first_price, vat_rate, discount1, discount2, "
             "discount3, discount4, campaign, giver_user_id, line_date, line_time, currency, "
             "rate_tl, basket_line_id, note) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {orderId,        carino,      ++lineNo,    l.stokno,  nn(l.barcode),  nn(l.itemName),
              l.quantity,     l.unitPrice, l.unitPrice, l.vatRate, l.rates[0],     l.rates[1],
              l.rates[2],     l.rates[3],  l.campaign,  l.giver,   nn(l.lineDate), nn(l.lineTime),
              nn(l.currency), l.rateTl,    l.id,        nn(l.note)});
    }
    tx.commit();
    return orderId;
}

// ---- order lists ----------------------------------------------------------

QString orderHeadSql()
{
    // Ends with a space so callers can append a WHERE clause directly. VEREN falls back to
    // user_name when full_name is empty or null.
    return u"SELECT o.carino AS CARINO, o.id AS IDNO, o.order_date AS TARIH, o.order_time AS SAAT, "
           "o.currency AS KUR, o.rate_tl AS KURTL, o.giver_user_id AS VERENIDNO, "
           "COALESCE(ck.name, '') AS KARGO, COALESCE(d.name, '') AS TESLIM, "
           "COALESCE(NULLIF(u.full_name, ''), u.user_name, '') AS VEREN, "
           "COALESCE(cu.carikod, '') AS CARIKOD, COALESCE(cu.name, '') AS CARIADI, "
           "COALESCE(st.name, '') AS DURUM, o.status AS DURUMKODU, "
           "COALESCE(cc.name, '') AS KARGOADI, o.customer_note AS VERENINNOTU, "
           "o.firm_message AS ALANNOTU, o.rep_note AS SATICINOTU "
           "FROM orders o "
           "LEFT JOIN cargo_kinds ck ON ck.id = o.cargo_kind_id "
           "LEFT JOIN cargo_companies cc ON cc.id = o.cargo_company_id "
           "LEFT JOIN delivery_options d ON d.id = o.delivery_id "
           "LEFT JOIN users u ON u.id = o.giver_user_id "
           "LEFT JOIN customers cu ON cu.carino = o.carino "
           "LEFT JOIN order_statuses st ON st.code = o.status "_s;
}

// Totals for every line of the customer are gathered per order id first, then added to the header
// rows as five more columns.
wire::Table previousOrders(int carino)
{
    // Each line at its own VAT rate, as the client totals the order's detail and the invoice does.
    QHash<int, wire::money::TotalsByRate> totals;
    QSqlQuery q = exec(u"SELECT order_id, quantity, unit_price, vat_rate, discount1, discount2, "
                       "discount3, discount4 FROM order_lines WHERE carino = ?"_s,
                       {carino});
    while (q.next()) {
        const auto a = pricing::lineAmounts(q.value(2).toDouble(), q.value(1).toDouble(),
                                            q.value(3).toDouble(),
                                            {q.value(4).toDouble(), q.value(5).toDouble(),
                                             q.value(6).toDouble(), q.value(7).toDouble()});
        // Each line is added with its own VAT rate, so an order mixing rates is totalled per rate.
        totals[q.value(0).toInt()].add(a.tutar, a.indirimTutar, q.value(3).toDouble());
    }
    // Only the listed columns get type hints; the rest take queryTable's default typing.
    wire::Table t =
        queryTable(orderHeadSql() + u"WHERE o.carino = ? ORDER BY o.id DESC"_s, {carino},
                   {{u"CARINO"_s, ColumnType::Int32},
                    {u"IDNO"_s, ColumnType::Int32},
                    {u"TARIH"_s, ColumnType::Date},
                    {u"KURTL"_s, ColumnType::Double},
                    {u"VERENIDNO"_s, ColumnType::Int32},
                    {u"DURUMKODU"_s, ColumnType::Int32}});
    const int idCol = t.columnIndex(u"IDNO"_s);
    // These five columns are added in the same order as the values appended to each row below.
    for (const auto &[name, type] : {std::pair{u"TUTAR"_s, ColumnType::Double},
                                     {u"INDIRIMTUTAR"_s, ColumnType::Double},
                                     {u"NETTUTAR"_s, ColumnType::Double},
                                     {u"VERGI"_s, ColumnType::Double},
                                     {u"GENELTOPLAM"_s, ColumnType::Double}})
        t.columns.append({name, type, 0});
    for (wire::Row &row : t.rows) {
        // An order with no lines gets a default-constructed entry from value().
        const wire::money::Totals o = totals.value(row.at(idCol).toInt()).totals();
        row << o.gross << o.discount << o.net << o.vat << o.grand;
    }
    return t;
}

// Only the customer is kept; callers use the lookup for its checks.
struct OrderRef
{
    int carino = 0;
};

// The order a call names by number, checked against the caller's customers
// and, when one is given, against that customer.
OrderRef orderFor(const CallContext &c, int orderId, int expectedCarino)
{
    // The order's own customer is checked through requireCustomer before it is compared with the
    // one the caller named; expectedCarino 0 skips that comparison.
    const QVariant carino = scalar(u"SELECT carino FROM orders WHERE id = ?"_s, {orderId});
    if (!carino.isValid())
        throw ServiceError(u"Sipariş bulunamadı (sipariş no %1)"_s.arg(orderId));
    OrderRef o{carino.toInt()};
    c.requireCustomer(o.carino);
    if (expectedCarino != 0 && expectedCarino != o.carino)
        throw ServiceError(u"Sipariş %1 seçili cari hesaba ait değil"_s.arg(orderId));
    return o;
}

// Order lines with their order's data: the detail of one order, all lines of a
// customer (optionally of one item), or the lines with an open balance.
wire::Table orderLines(const QString &where, const QVariantList &binds)
{
    // where and binds come from the callers in this file. readLine consumes the columns of
    // selectSql, advancing c, and the ten columns after it are read in the order they are selected
    // here.
    QSqlQuery q = exec(
        u"SELECT "_s + lines::selectSql() +
            u", l.order_id, l.delivered, l.first_price, l.closed, o.order_date, o.delivery_id, "
            "o.cargo_kind_id, COALESCE(d.name, ''), COALESCE(ck.name, ''), COALESCE(st.name, '') "
            "FROM order_lines l JOIN orders o ON o.id = l.order_id "
            "LEFT JOIN delivery_options d ON d.id = o.delivery_id "
            "LEFT JOIN cargo_kinds ck ON ck.id = o.cargo_kind_id "
            "LEFT JOIN order_statuses st ON st.code = o.status"_s +
            lines::joinsSql() + u"WHERE "_s + where + u" ORDER BY o.id DESC, l.line_no, l.id"_s,
        binds);
    wire::Table t;
    lines::addCommonColumns(t);
    // Added after the common columns; each row must append its values in exactly this order.
    for (const auto &[name, type] : {std::pair{u"SIPARISNO"_s, ColumnType::Int32},
                                     {u"IDNO"_s, ColumnType::Int32},
                                     {u"STOKHAR_NO"_s, ColumnType::Int32},
                                     {u"VERILISTARIHI"_s, ColumnType::Date},
                                     {u"TESLIMEDILEN"_s, ColumnType::Double},
                                     {u"KALAN"_s, ColumnType::Double},
                                     {u"ILKFIYAT"_s, ColumnType::Double},
                                     {u"TESLIMID"_s, ColumnType::Int32},
                                     {u"KARGOID"_s, ColumnType::Int32},
                                     {u"TESLIM"_s, ColumnType::String},
                                     {u"KARGO"_s, ColumnType::String},
                                     {u"SIPARISDURUMU"_s, ColumnType::String},
                                     {u"ELDEKI"_s, ColumnType::Double},
                                     {u"ALINANSIPARIS"_s, ColumnType::Double},
                                     {u"VERILENSIPARIS"_s, ColumnType::Double}})
        t.columns.append({name, type, 0});
    while (q.next()) {
        int c = 0;
        const lines::Line l = lines::readLine(q, c);
        const int orderId = q.value(c++).toInt();
        const double delivered = q.value(c++).toDouble();
        const double firstPrice = q.value(c++).toDouble();
        const bool closed = q.value(c++).toInt() != 0;
        const QDate orderDate = lines::isoDate(q.value(c++).toString());
        const int deliveryId = q.value(c++).toInt();
        const int cargoId = q.value(c++).toInt();
        const QString delivery = q.value(c++).toString();
        const QString cargo = q.value(c++).toString();
        const QString status = q.value(c++).toString();
        wire::Row row;
        lines::appendCommon(row, l);
        // SIPARISNO and IDNO both carry the order id. KALAN is 0 for a closed line, otherwise
        // quantity minus delivered but never below zero: 10 ordered with 4 delivered gives 6, 10
        // with 12 gives 0.
        row << orderId << orderId << l.sirano
            << (orderDate.isValid() ? QVariant(orderDate) : QVariant()) << delivered
            << (closed ? 0.0 : std::max(0.0, l.quantity - delivered)) << pricing::round2(firstPrice)
            << deliveryId << cargoId << delivery << cargo << status << l.item.remaining
            << l.item.receivedOrders << l.item.placedOrders;
        t.rows.append(row);
    }
    return t;
}

// The same rule as badgesFor's balance count: the line is not closed and not everything ordered
// has been delivered.
QString openBalanceSql()
{
    return u"l.closed = 0 AND l.quantity > l.delivered"_s;
}

// Fields are read by alias; an unknown order id gives an empty footer.
wire::TSiparisDipAyrinti orderFooter(int orderId)
{
    QSqlQuery q = exec(orderHeadSql() + u"WHERE o.id = ?"_s, {orderId});
    wire::TSiparisDipAyrinti d;
    if (!q.next())
        return d;
    auto v = [&](const char16_t *name) { return q.value(QString::fromUtf16(name)).toString(); };
    d.SetSizinMesaj(v(u"VERENINNOTU"));
    d.SetDurumu(v(u"DURUM"));
    d.SetVeren(v(u"VEREN"));
    d.SetKargo(v(u"KARGOADI"));
    d.SetBizimMesaj(v(u"ALANNOTU"));
    d.SetTeslimCinsi(v(u"TESLIM"));
    d.SetKargoCinsi(v(u"KARGO"));
    d.SetSaticiNotu(v(u"SATICINOTU"));
    return d;
}

void registerOrderMethods(Registry &r)
{
    // Shipping arrives as _teslim, _kargo and _kargoyeni, and the answer is true rather than the
    // order number.
    r.add(u"SiparisKaydet"_s, [](CallContext &c) {
        const int carino = c.integer(u"_carino"_s);
        if (carino == 0)
            throw ServiceError(u"Önce bir cari hesap seçiniz"_s);
        placeOrder(c, carino,
                   {c.integer(u"_teslim"_s), c.integer(u"_kargo"_s), c.integer(u"_kargoyeni"_s)},
                   c.text(u"_aciklama"_s));
        c.setResult(true);
    });
    // The compact interface has no shipping choices: the ticked lines of the
    // basket of customer idnosu (0: the caller's own) go out with the first
    // delivery option and the first cargo company. Answers the new order number.
    r.add(u"MobilSiparisKaydet"_s, [](CallContext &c) {
        int carino = c.integer(u"idnosu"_s);
        if (carino == 0)
            carino = c.caller().ownCustomer;
        if (carino == 0)
            throw ServiceError(u"Önce bir cari hesap seçiniz"_s);
        c.requireCustomer(carino);
        // The first delivery option by sort order, plus the first active cargo company ordered by
        // its kind, then by itself. With no active company no row comes back; with no delivery
        // option the first value is null, reads as 0 and fails checkShipping.
        QSqlQuery q =
            exec(u"SELECT (SELECT id FROM delivery_options ORDER BY sort_order, id LIMIT 1), "
                 "cc.cargo_kind_id, cc.id FROM cargo_companies cc "
                 "JOIN cargo_kinds k ON k.id = cc.cargo_kind_id WHERE cc.active = 1 "
                 "ORDER BY k.sort_order, k.id, cc.sort_order, cc.id LIMIT 1"_s);
        if (!q.next())
            throw ServiceError(u"Teslim ve kargo seçenekleri tanımlı değil"_s);
        c.setResult(placeOrder(c, carino,
                               {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()}, {}));
    });

    // Three method names share one handler.
    for (const QString &m : {u"OncekiSiparisler"_s, u"OncekiSiparisler2"_s, u"Oncekiler"_s})
        r.add(m, [](CallContext &c) { c.setResult(previousOrders(c.integer(u"carino"_s))); });

    for (const QString &m : {u"SiparisAyrintisi"_s, u"SiparisAyrintisi2"_s})
        r.add(m, [](CallContext &c) {
            const int orderId = c.integer(u"idnosu"_s);
            // Ownership is checked before any line is read.
            orderFor(c, orderId, c.integer(u"carino"_s));
            c.setResult(orderLines(u"l.order_id = ?"_s, {orderId}));
        });

    // The client asks for a footer with carino 0; the order's own customer is checked.
    r.add(u"SiparisAytintisiDip"_s, [](CallContext &c) {
        const int orderId = c.integer(u"siranosu"_s);
        orderFor(c, orderId, c.integer(u"carino"_s));
        c.setResult(orderFooter(orderId));
    });

    // stokno 0 means lines of every item.
    r.add(u"TumSiparislerVer"_s, [](CallContext &c) {
        const int carino = c.integer(u"carino"_s);
        const int stokno = c.integer(u"stokno"_s);
        if (stokno == 0)
            c.setResult(orderLines(u"l.carino = ?"_s, {carino}));
        else
            c.setResult(orderLines(u"l.carino = ? AND l.stokno = ?"_s, {carino, stokno}));
    });

    for (const QString &m : {u"BakiyelerVer"_s, u"BakiyelerVer2"_s})
        r.add(m, [](CallContext &c) {
            c.setResult(
                orderLines(u"l.carino = ? AND "_s + openBalanceSql(), {c.integer(u"carino"_s)}));
        });
}

// ---- order balances -----------------------------------------------------------

struct BalanceLine
{
    // The order line's id, its customer and the quantities the balance rule works from.
    int id = 0;
    int carino = 0;
    double quantity = 0, delivered = 0;
};

// The order line a balance call names: sepetsirano is the line's number,
// siparissirano its stock movement number (the same number here); either will do.
BalanceLine balanceLine(const CallContext &c)
{
    // k.CARINO of 0 skips the check that the line belongs to the chosen customer.
    const auto k = c.record<wire::TSonucBilgisi>(u"k"_s);
    // sepetsirano wins when both are given.
    int id = c.integer(u"sepetsirano"_s);
    if (id == 0)
        id = c.integer(u"siparissirano"_s);
    QSqlQuery q =
        exec(u"SELECT id, carino, quantity, delivered FROM order_lines WHERE id = ?"_s, {id});
    if (!q.next())
        throw ServiceError(u"Sipariş satırı bulunamadı (satır %1)"_s.arg(id));
    BalanceLine b{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(),
                  q.value(3).toDouble()};
    c.requireCustomer(b.carino);
    if (k.CARINO() != 0 && k.CARINO() != b.carino)
        throw ServiceError(u"Sipariş satırı %1 seçili cari hesaba ait değil"_s.arg(id));
    return b;
}

void registerBalances(Registry &r)
{
    // Deletes the open balance of a line: the line is closed, what was
    // delivered stays on record.
    r.add(u"BakiyeDuzenle"_s, [](CallContext &c) {
        const BalanceLine b = balanceLine(c);
        // Quantity and delivered stay as they are; closing alone takes the line out of the open
        // balance and sets KALAN to 0.
        exec(u"UPDATE order_lines SET closed = 1 WHERE id = ?"_s, {b.id});
        c.setResult(1);
    });
    // Sets a new open balance: the ordered quantity becomes what was delivered
    // plus the new balance.
    r.add(u"BakiyeDegistir"_s, [](CallContext &c) {
        // Worked case: with 4 delivered and a new balance of 3, quantity becomes 7 and a closed
        // line is reopened.
        const BalanceLine b = balanceLine(c);
        const double balance = c.number(u"Bakiye"_s);
        if (!std::isfinite(balance) || balance <= 0)
            throw ServiceError(
                u"Yeni bakiye sıfırdan büyük olmalıdır; bakiyeyi kaldırmak için \"Bakiyeyi Sil\" "
                "kullanınız"_s);
        limits::checkQuantity(balance);
        // The limit is checked on the line's new total, not only on the balance added.
        limits::checkLineQuantity(b.delivered + balance);
        exec(u"UPDATE order_lines SET quantity = ?, closed = 0 WHERE id = ?"_s,
             {b.delivered + balance, b.id});
        c.setResult(1);
    });
    // Price and discount of an order line: for users of type 2 only.
    r.add(u"BakiyeFiyatDegistir"_s, [](CallContext &c) {
        // The user type is checked before the line is looked up.
        if (c.caller().userType != 2)
            throw ServiceError(u"Fiyat değiştirme yetkiniz yok"_s);
        const BalanceLine b = balanceLine(c);
        const double price = c.number(u"fiyat"_s);
        // A negative discount is raised to 0; discounts 2 to 4 are cleared, so only this one
        // remains on the line.
        const double ind = std::max(0.0, c.number(u"ind"_s));
        limits::checkPrice(price);
        if (!pricing::validRates({ind, 0, 0, 0}))
            throw ServiceError(u"İndirim oranı 0 ile 100 arasında olmalıdır"_s);
        exec(u"UPDATE order_lines SET unit_price = ?, discount1 = ?, discount2 = 0, discount3 = 0, "
             "discount4 = 0 WHERE id = ?"_s,
             {price, ind, b.id});
        c.setResult(1);
    });
}

} // namespace

// Adds the choice lists, the order methods and the balance methods to the registry.
void registerOrders(Registry &r)
{
    registerChoices(r);
    registerOrderMethods(r);
    registerBalances(r);
}

} // namespace korvan::service::methods
