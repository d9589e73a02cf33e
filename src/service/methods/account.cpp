// The account statement, invoices and collections with their details, the
// virtual-POS receipt, the balance for the payment page, exchange rates and
// the customers a caller may work for.

#include "message.h"
#include "methods/methods.h"
#include "methods/registry.h"
#include "reports/ledger.h"
#include "reports/pdfdocument.h"
#include "store/store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

namespace korvan::service::methods {

using namespace Qt::StringLiterals;
using wire::ColumnType;

namespace {

// Only the first ten characters are read as an ISO date, so a stored "YYYY-MM-DD HH:MM:SS" or
// "YYYY-MM-DDTHH:MM:SS" gives its day. An empty value gives an invalid date.
QDate dateOf(const QVariant &v)
{
    const QString s = v.toString();
    return s.isEmpty() ? QDate() : QDate::fromString(s.left(10), Qt::ISODate);
}

// An empty or unparseable value becomes a null QVariant, so the wire table gets a null date cell
// rather than an invalid date.
QVariant dateOrNull(const QVariant &v)
{
    const QDate d = dateOf(v);
    return d.isValid() ? QVariant(d) : QVariant();
}

// The customer a document row belongs to; refuses rows of other customers
// and rows that do not exist.
int requireOwned(const CallContext &c, const QString &table, int id, const QString &notFound)
{
    // The table name is pasted into the SQL text and only the id is bound, so callers pass one of
    // the fixed table names used in this file.
    const QVariant owner = scalar(u"SELECT carino FROM %1 WHERE id = ?"_s.arg(table), {id});
    // A missing row and a row whose carino is null are both reported with the caller's not-found
    // text.
    if (!owner.isValid() || owner.isNull())
        throw ServiceError(notFound);
    // The context checks the caller's right to this customer before the owner is returned, and
    // faturaGetir compares that owner with the requested account.
    c.requireCustomer(owner.toInt());
    return owner.toInt();
}

// This is the layout of a statement row. Both statement and cariEkstreVer2Baslik append values by
// position, so any change here must be made in both.
const QList<std::pair<QString, ColumnType>> &statementColumns()
{
    static const QList<std::pair<QString, ColumnType>> cols = {
        {u"CARINO"_s, ColumnType::Int32},    {u"TARIH"_s, ColumnType::Date},
        {u"TURADI"_s, ColumnType::String},   {u"EVRAK"_s, ColumnType::String},
        {u"BORC"_s, ColumnType::Double},     {u"ALACAK"_s, ColumnType::Double},
        {u"KUR"_s, ColumnType::String},      {u"BAKIYE"_s, ColumnType::Double},
        {u"D"_s, ColumnType::String},        {u"IDNO"_s, ColumnType::Int32},
        {u"ACIKLAMA"_s, ColumnType::String},
    };
    return cols;
}

// Statement rows in date order with the running balance, starting from
// opening (the balance carried over from before the first row).
wire::Table statement(int carino, const QString &from, const QString &to, double opening)
{
    // The COALESCE picks the invoice id, else the collection id, else 0, and that value fills
    // IDNO. faturaGetir and tahsilat take such an id as idnosu.
    QString sql = u"SELECT carino, move_date, type_name, doc_no, debit, credit, currency, "
                  "COALESCE(invoice_id, collection_id, 0), description "
                  "FROM account_movements WHERE carino = ?"_s;
    QVariantList binds{carino};
    // An empty bound leaves that side of the range open. Both bounds empty gives the whole history
    // of the account.
    if (!from.isEmpty()) {
        sql += u" AND move_date >= ?"_s;
        binds.append(from);
    }
    if (!to.isEmpty()) {
        // A movement stamped with a time on the last day still belongs to it.
        sql += u" AND move_date < ?"_s;
        binds.append(QDate::fromString(to, Qt::ISODate).addDays(1).toString(Qt::ISODate));
    }
    // Rows with the same move_date are ordered by id, which keeps the running balance the same
    // from call to call.
    sql += u" ORDER BY move_date, id"_s;
    QSqlQuery q = exec(sql, binds);
    wire::Table t = ledger::tableWith(statementColumns());
    // Each row adds debit minus credit to the balance it starts from. With an opening of 100, a
    // debit of 50 and then a credit of 30 show 150 and then 120. The balance is not rounded here.
    double b = opening;
    while (q.next()) {
        const double debit = q.value(4).toDouble();
        const double credit = q.value(5).toDouble();
        b += debit - credit;
        t.rows.append({q.value(0).toInt(), dateOrNull(q.value(1)), q.value(2).toString(),
                       q.value(3).toString(), debit, credit, q.value(6).toString(), b,
                       ledger::balanceMark(b), q.value(7).toInt(), q.value(8).toString()});
    }
    return t;
}

// Both day counts are turned into ISO dates and swapped when given backwards. The swap happens
// only when both are non-empty, so a single open bound stays on its side.
std::pair<QString, QString> orderedRange(double t1, double t2)
{
    QString a = ledger::isoDate(t1), b = ledger::isoDate(t2);
    if (!a.isEmpty() && !b.isEmpty() && a > b)
        std::swap(a, b);
    return {a, b};
}

// Lira and an empty currency use rate 1. An unknown currency, or a stored rate of zero or less,
// also falls back to 1, so a missing rate leaves amounts unchanged instead of zeroing them.
double rateOf(const QString &currency)
{
    if (currency.isEmpty() || currency == u"TL"_s || currency == u"TRY"_s)
        return 1;
    const double r =
        scalar(u"SELECT rate_tl FROM exchange_rates WHERE currency = ?"_s, {currency}, 1)
            .toDouble();
    return r > 0 ? r : 1;
}

// This is the same lira test as the start of rateOf. Both must change together, or a currency
// could be converted and flagged as lira at once.
bool isLira(const QString &currency)
{
    return currency.isEmpty() || currency == u"TL"_s || currency == u"TRY"_s;
}

void cariEkstreVer(CallContext &c)
{
    // Every movement of the account is listed with no opening balance, so the running balance
    // starts at zero.
    c.setResult(statement(c.integer(u"carino"_s), {}, {}, 0));
}

void cariEkstreVer2(CallContext &c)
{
    const int carino = c.integer(u"carino"_s);
    // The two bounds arrive as numbers and may be in either order.
    const auto [from, to] = orderedRange(c.number(u"TARIH1"_s), c.number(u"TARIH2"_s));
    double opening = 0;
    // The opening is the ledger balance up to the day before from, so the first row's running
    // balance continues from it. Without from, the opening stays 0 and the whole history is
    // listed.
    if (!from.isEmpty())
        opening =
            ledger::balanceOf(carino, QDate::fromString(from, Qt::ISODate).addDays(-1)).balance();
    c.setResult(statement(carino, from, to, opening));
}

// This builds the single carry-over row ("Devir") that goes above a dated statement. It uses the
// same columns as statement, so both lists line up.
void cariEkstreVer2Baslik(CallContext &c)
{
    const int carino = c.integer(u"carino"_s);
    const QDate first = wire::dateFromDayCount(c.number(u"tarih1"_s));
    ledger::Balance b;
    // An invalid tarih1 leaves a default Balance and a null date in the row.
    if (first.isValid())
        b = ledger::balanceOf(carino, first.addDays(-1));
    wire::Table t = ledger::tableWith(statementColumns());
    t.rows.append({carino, first.isValid() ? QVariant(first) : QVariant(), u"Devir"_s, QString(),
                   b.debit, b.credit, u"TL"_s, b.balance(), ledger::balanceMark(b.balance()), 0,
                   u"Devreden bakiye"_s});
    c.setResult(t);
}

void faturaGetir(CallContext &c)
{
    const int carino = c.integer(u"carino"_s);
    const int id = c.integer(u"idnosu"_s);
    // requireOwned checks that the invoice exists and that the caller may see its customer. The
    // check after it also refuses an invoice of a different account than the one asked for.
    const int owner = requireOwned(c, u"invoices"_s, id, u"Fatura bulunamadı (%1)"_s.arg(id));
    if (owner != carino)
        throw ServiceError(u"Fatura bu cari hesaba ait değil"_s);

    // These columns are filled strictly by position in the row built below, so adding, removing or
    // moving a column means changing both lists together.
    static const QList<std::pair<QString, ColumnType>> cols = {
        {u"OEMNO"_s, ColumnType::String},
        {u"STOKADI"_s, ColumnType::String},
        {u"FINISHKOD"_s, ColumnType::String},
        {u"MARKA"_s, ColumnType::String},
        {u"MODEL"_s, ColumnType::String},
        {u"ANAGRUP"_s, ColumnType::String},
        {u"BIRIM"_s, ColumnType::String},
        {u"STOKHAR_MIKTAR"_s, ColumnType::Double},
        {u"STOKHAR_TLBIRIMFIYATI"_s, ColumnType::Double},
        {u"STOKHAR_TLTUTAR"_s, ColumnType::Double},
        {u"STOKHAR_INDIRIM1"_s, ColumnType::Double},
        {u"STOKHAR_INDIRIM2"_s, ColumnType::Double},
        {u"KDV"_s, ColumnType::Double},
        {u"STOKHAR_TOPLAMINDIRIM"_s, ColumnType::Double},
        {u"STOKHAR_TOPLAMMASRAF"_s, ColumnType::Double},
        {u"STOKHAR_NETTLBIRIMFIYATI"_s, ColumnType::Double},
        {u"STOKHAR_NETTLTUTAR"_s, ColumnType::Double},
        {u"OZELKOD"_s, ColumnType::String},
        {u"BARKOD"_s, ColumnType::String},
        {u"STOKHAR_HAREKETTARIHI"_s, ColumnType::Date},
        {u"STOKHAR_HAREKETTIPI2"_s, ColumnType::String},
        {u"EVRAKNO"_s, ColumnType::String},
        {u"STOKHAR_TLVERGI"_s, ColumnType::Double},
        {u"IRSALIYEEVRAKNO"_s, ColumnType::String},
        {u"STOKHAR_IRSTARIHI"_s, ColumnType::Date},
        {u"SATIRACIKLMASI"_s, ColumnType::String},
        {u"STOKHAR_SAAT"_s, ColumnType::String},
        {u"STOKHAR_VADE"_s, ColumnType::Int32},
        {u"SIPARISEVRAKNO"_s, ColumnType::String},
        {u"SIPARISTARIHI"_s, ColumnType::Date},
        {u"IRSALIYETIP2"_s, ColumnType::String},
        {u"STOKHAR_INDIRIM3"_s, ColumnType::Double},
        {u"STOKHAR_INDIRIM4"_s, ColumnType::Double},
        {u"STOKHAR_INDIRIM5"_s, ColumnType::Double},
        {u"STOKHAR_INDIRIM6"_s, ColumnType::Double},
        {u"STOKHAR_INDIRIM7"_s, ColumnType::Double},
        {u"STOKHAR_INDIRIM8"_s, ColumnType::Double},
        {u"STOKHAR_DOVIZBIRIMFIYATI"_s, ColumnType::Double},
        {u"STOKHAR_DOVIZVERGI"_s, ColumnType::Double},
        {u"STOKHAR_DOVIZTUTAR"_s, ColumnType::Double},
        {u"STOKHAR_PARTI"_s, ColumnType::String},
        {u"STOKHAR_BEDEN"_s, ColumnType::String},
        {u"STOKHAR_RENK"_s, ColumnType::String},
        {u"STOKHAR_MASRAF1"_s, ColumnType::Double},
        {u"STOKHAR_MASRAF2"_s, ColumnType::Double},
        {u"STOKHAR_DOVIZTOPLAMINDIRIM"_s, ColumnType::Double},
        {u"STOKHAR_DOVIZTOPLAMMASRAF"_s, ColumnType::Double},
        {u"STOKHAR_NETDOVIZBIRIMFIYATI"_s, ColumnType::Double},
        {u"STOKHAR_NETDOVIZTUTAR"_s, ColumnType::Double},
        {u"STOKHAR_KURTL"_s, ColumnType::Double},
        {u"SIPARISTIPI"_s, ColumnType::Int32},
        {u"IRSALIYETIPINO"_s, ColumnType::Int32},
        {u"STOKCARIKOD"_s, ColumnType::String},
        {u"SUBE_NO"_s, ColumnType::Int32},
        {u"STOKHAR_CARINO"_s, ColumnType::Int32},
        {u"KUR_KURSIMGE"_s, ColumnType::String},
        {u"SATICIADI"_s, ColumnType::String},
        {u"URETICIKODU"_s, ColumnType::String},
        {u"DPKOD"_s, ColumnType::String},
        {u"ENADI"_s, ColumnType::String},
        {u"PKOD"_s, ColumnType::String},
        {u"BELGENO"_s, ColumnType::String},
        {u"IDNO"_s, ColumnType::Int32},
    };

    // Item fields come through a LEFT JOIN, so a line whose item row is gone still appears with
    // empty codes. Values are read by index, so the order of this select list is what the row
    // below relies on.
    QSqlQuery q = exec(
        u"SELECT COALESCE(s.oem_no, ''), l.item_name, COALESCE(s.code, ''), COALESCE(s.brand, ''), "
        "COALESCE(s.car_model, ''), COALESCE(s.main_group, ''), l.unit, l.quantity, l.unit_price, "
        "l.amount, l.discount1, l.discount2, l.discount3, l.discount4, l.vat_rate, "
        "l.discount_amount, l.expense_amount, l.net_unit_price, l.net_amount, l.vat_amount, "
        "COALESCE(s.special_code, ''), l.barcode, l.note, COALESCE(s.item_size, ''), "
        "COALESCE(s.colour, ''), COALESCE(s.manufacturer_code, ''), COALESCE(s.dp_code, ''), "
        "COALESCE(s.other_name, ''), COALESCE(s.p_code, ''), "
        "i.invoice_date, i.invoice_time, i.kind_name, i.doc_no, i.rep_name, i.due_days, "
        "i.currency, "
        "i.waybill_no, i.waybill_date, i.waybill_kind, i.order_doc_no, i.order_date, i.carino, "
        "i.id, COALESCE(c.carikod, '') "
        "FROM invoice_lines l JOIN invoices i ON i.id = l.invoice_id "
        "LEFT JOIN stock_items s ON s.stokno = l.stokno "
        "LEFT JOIN customers c ON c.carino = i.carino "
        "WHERE l.invoice_id = ? ORDER BY l.line_no, l.id"_s,
        {id});
    wire::Table t = ledger::tableWith(cols);
    while (q.next()) {
        auto v = [&](int i) { return q.value(i); };
        auto d = [&](int i) { return q.value(i).toDouble(); };
        // The currency and the rate come from the invoice header, so every line of one invoice
        // uses the same rate.
        const QString currency = v(35).toString();
        const bool lira = isLira(currency);
        // For a USD invoice at a stored rate of 30, a unit price of 2 shows as 60 in the TL column
        // and 2 in the foreign-currency column. A lira invoice shows its stored figures times 1
        // and zeros in the foreign-currency columns.
        const double rate = rateOf(currency);
        // Amounts are held in the invoice's currency; lira figures are derived.
        auto tl = [&](int i) { return d(i) * rate; };
        auto fx = [&](int i) { return lira ? 0.0 : d(i); };
        // Discount rates stay as stored, with no conversion. Discounts 5 to 8, both expense
        // columns, the lot, the order and waybill type numbers and the branch are fixed at zero or
        // empty. EVRAKNO and BELGENO both carry the invoice document number.
        t.rows.append({
            v(0),      v(1),   v(2),          v(3),   v(4),
            v(5),      v(6),   d(7),          tl(8),  tl(9),
            d(10),     d(11),  d(14),         tl(15), tl(16),
            tl(17),    tl(18), v(20),         v(21),  dateOrNull(v(29)),
            v(31),     v(32),  tl(19),        v(36),  dateOrNull(v(37)),
            v(22),     v(30),  v(34).toInt(), v(39),  dateOrNull(v(40)),
            v(38),     d(12),  d(13),         0.0,    0.0,
            0.0,       0.0,    fx(8),         fx(19), fx(9),
            QString(), v(23),  v(24),         0.0,    0.0,
            fx(15),    fx(16), fx(17),        fx(18), rate,
            0,         0,      v(43),         0,      v(41).toInt(),
            currency,  v(33),  v(25),         v(26),  v(27),
            v(28),     v(32),  v(42).toInt(),
        });
    }
    c.setResult(t);
}

void faturaAltGetir(CallContext &c)
{
    const int id = c.integer(u"idnosu"_s);
    requireOwned(c, u"invoices"_s, id, u"Fatura bulunamadı (%1)"_s.arg(id));
    // Totals are returned as stored, in the invoice's own currency, with no lira conversion,
    // unlike the line figures in faturaGetir. No carino match is made here, only the caller check.
    QSqlQuery q = exec(u"SELECT total, discount_total, net_total, grand_total, vat_total, "
                       "expense_total, currency FROM invoices WHERE id = ?"_s,
                       {id});
    wire::Table t = ledger::tableWith({{u"TOPLAM"_s, ColumnType::Double},
                                       {u"TOPLAMINDIRIM"_s, ColumnType::Double},
                                       {u"MATRAH"_s, ColumnType::Double},
                                       {u"KDVDAHIL"_s, ColumnType::Double},
                                       {u"KDVTUTAR"_s, ColumnType::Double},
                                       {u"TOPLAMMASRAF"_s, ColumnType::Double},
                                       {u"KUR"_s, ColumnType::String}});
    if (q.next())
        t.rows.append({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                       q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble(),
                       q.value(6).toString()});
    c.setResult(t);
}

void tahsilat(CallContext &c)
{
    const int id = c.integer(u"idnosu"_s);
    requireOwned(c, u"collections"_s, id, u"Tahsilat bulunamadı (%1)"_s.arg(id));
    QSqlQuery q = exec(u"SELECT coll_date, kind_name, method, due_date, amount, description, "
                       "doc_no, ref, coll_time, currency, rate_tl FROM collections WHERE id = ?"_s,
                       {id});
    // The detail window shows these names as its column headers.
    wire::Table t = ledger::tableWith({{u"Tarih"_s, ColumnType::Date},
                                       {u"Türü"_s, ColumnType::String},
                                       {u"Cins"_s, ColumnType::String},
                                       {u"Vade"_s, ColumnType::Date},
                                       {u"Tutar"_s, ColumnType::Double},
                                       {u"Açıklama"_s, ColumnType::String},
                                       {u"EvrakNo"_s, ColumnType::String},
                                       {u"Ref"_s, ColumnType::String},
                                       {u"Saat"_s, ColumnType::String},
                                       {u"Kur"_s, ColumnType::String},
                                       {u"KurTL"_s, ColumnType::Double},
                                       {u"Döviz Tutar"_s, ColumnType::Double}});
    while (q.next()) {
        const QString currency = q.value(9).toString();
        const double amount = q.value(4).toDouble();
        // The rate stored on the collection wins. Only a missing or non-positive one falls back to
        // today's exchange rate.
        double rate = q.value(10).toDouble();
        if (rate <= 0)
            rate = rateOf(currency);
        // Tutar is always in lira. A foreign amount of 100 at rate 30 shows 3000, KurTL 30 and
        // Döviz Tutar 100. A lira collection shows its amount, rate 1 and 0.
        t.rows.append({dateOrNull(q.value(0)), q.value(1), q.value(2), dateOrNull(q.value(3)),
                       isLira(currency) ? amount : amount * rate, q.value(5), q.value(6),
                       q.value(7), q.value(8), currency, isLira(currency) ? 1.0 : rate,
                       isLira(currency) ? 0.0 : amount});
    }
    c.setResult(t);
}

void sanalposSiranoVer(CallContext &c)
{
    const int id = c.integer(u"idnosu"_s);
    requireOwned(c, u"collections"_s, id, u"Tahsilat bulunamadı (%1)"_s.arg(id));
    // Returns the lowest-numbered POS payment recorded against the collection, or 0 when there is
    // none.
    c.setResult(
        scalar(u"SELECT id FROM pos_payments WHERE collection_id = ? ORDER BY id"_s, {id}, 0)
            .toInt());
}

// A card number is printed with at most its first six and last four digits.
QString maskedCard(const QString &card)
{
    int digits = 0;
    for (QChar ch : card)
        digits += ch.isDigit() ? 1 : 0;
    // Ten digits or fewer are returned unchanged, since the first six and the last four would show
    // them all anyway.
    if (digits <= 10)
        return card;
    QString out;
    int seen = 0;
    // Separators are kept and only digits are counted. For 16 digits, digits 7 to 12 become '*',
    // so "1234 5678 9012 3456" prints as "1234 56** **** 3456".
    for (QChar ch : card) {
        if (ch.isDigit()) {
            ++seen;
            out += (seen <= 6 || seen > digits - 4) ? ch : u'*';
        } else {
            out += ch;
        }
    }
    return out;
}

QByteArray receiptPdf(int id)
{
    QSqlQuery q =
        exec(u"SELECT p.paid_at, p.amount, p.currency, p.installments, p.card_holder, "
             "p.card_masked, p.bank, p.auth_code, p.order_ref, p.status, p.collection_id, "
             "c.carikod, c.name, c.address1, c.district, c.city "
             "FROM pos_payments p JOIN customers c ON c.carino = p.carino WHERE p.id = ?"_s,
             {id});
    // The inner join means a payment whose customer row is missing is reported as not found, the
    // same as a missing payment.
    if (!q.next())
        throw ServiceError(u"Sanal POS ödemesi bulunamadı (%1)"_s.arg(id));
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    QString paidAt = q.value(0).toString();
    // A space-separated timestamp is made ISO before parsing. Because replace changes paidAt
    // itself, a value that still fails to parse is printed with its space turned into 'T'.
    const QDateTime dt = QDateTime::fromString(paidAt.replace(u' ', u'T'), Qt::ISODate);
    const QString when = dt.isValid() ? tr.toString(dt, u"dd.MM.yyyy HH:mm:ss"_s) : paidAt;
    const QString currency = q.value(2).toString();
    // Zero or one installment prints as a single payment; two or more print their count.
    const int installments = q.value(3).toInt();

    reports::PdfDocument doc;
    doc.title = u"Sanal POS Ödeme Dekontu"_s;
    doc.subtitle = ledger::setting(u"firm_name"_s, u"Korvan Oto"_s);
    // Empty or whitespace-only address parts are dropped before joining, so no stray commas
    // appear.
    doc.fields = {
        {u"Ödeme No:"_s, QString::number(id)},
        {u"İşlem Tarihi:"_s, when},
        {u"Cari Kod:"_s, q.value(11).toString()},
        {u"Cari Adı:"_s, q.value(12).toString()},
        {u"Adres:"_s,
         QStringList{q.value(13).toString(), q.value(14).toString(), q.value(15).toString()}
             .filter(QRegularExpression(u"\\S"_s))
             .join(u", "_s)},
        {u"Kart Sahibi:"_s, q.value(4).toString()},
        {u"Kart No:"_s, maskedCard(q.value(5).toString())},
        {u"Banka:"_s, q.value(6).toString()},
        {u"Taksit:"_s, installments <= 1 ? u"Tek çekim"_s : u"%1 taksit"_s.arg(installments)},
        {u"Onay Kodu:"_s, q.value(7).toString()},
        {u"Sipariş Ref.:"_s, q.value(8).toString()},
        {u"Durum:"_s, q.value(9).toString()},
    };
    reports::PdfTable t;
    t.columns = {{u"Açıklama"_s, 3, false}, {u"Kur"_s, 1, false}, {u"Tutar"_s, 1.5, true}};
    // The single row and the total carry the same amount in the payment's own currency.
    t.rows.append({u"Kredi kartı ile tahsilat"_s, currency, reports::money(q.value(1).toDouble())});
    t.totals = {u"Toplam"_s, currency, reports::money(q.value(1).toDouble())};
    doc.tables.append(t);
    doc.notes = {u"Bu dekont sanal POS üzerinden yapılan kart ödemesinin bilgilendirme "
                 "belgesidir. Ödeme, tahsilat olarak cari hesabınıza işlenmiştir."_s};
    return reports::renderPdf(doc);
}

void sanalPosPdfVer(CallContext &c)
{
    const int id = c.integer(u"sirano"_s);
    requireOwned(c, u"pos_payments"_s, id, u"Sanal POS ödemesi bulunamadı (%1)"_s.arg(id));
    const QByteArray stored =
        scalar(u"SELECT receipt_pdf FROM pos_payments WHERE id = ?"_s, {id}).toByteArray();
    // A stored receipt is sent only when it starts with the PDF signature. Otherwise a receipt is
    // rendered from the current payment and customer data, and it is not stored.
    c.setStream(stored.startsWith("%PDF") ? stored : receiptPdf(id));
}

void cariDurumVer(CallContext &c)
{
    // The payment page reads a plain number with a decimal point.
    const double b = ledger::balanceOf(c.integer(u"carino"_s)).balance();
    // Adding 0.0 turns a rounded -0 into 0, so a tiny negative balance prints as "0.00".
    // QString::number always writes a decimal point, whatever the locale.
    c.setResult(QString::number(ledger::round2(b) + 0.0, 'f', 2));
}

void kurlariAl(CallContext &c)
{
    QSqlQuery q =
        exec(u"SELECT currency, rate_tl FROM exchange_rates WHERE currency IN ('USD', 'EUR')"_s);
    int found = 0;
    while (q.next()) {
        const QString cur = q.value(0).toString();
        // The query only returns USD and EUR, so every other row here is EUR. Whichever rates
        // exist are still set as outputs even when one is missing.
        c.setOut(cur == u"USD"_s ? u"usd"_s : u"eur"_s, q.value(1).toDouble());
        ++found;
    }
    // The result is 1 only when both rates were found, and 0 otherwise.
    c.setResult(found == 2 ? 1 : 0);
}

void carileriVer(CallContext &c)
{
    QJsonArray out;
    const QSet<int> allowed = c.allowedCustomers();
    // Only the customers the context allows are listed, ordered by account code. The allowed ids
    // are written into the SQL text by ledger::inList. A customer without a rep gets an empty
    // SATICISI.
    QSqlQuery q = exec(u"SELECT c.carino, c.carikod, c.name, COALESCE(r.name, '') FROM customers c "
                       "LEFT JOIN reps r ON r.id = c.rep_id WHERE c.carino IN "_s +
                       ledger::inList(allowed) + u" ORDER BY c.carikod"_s);
    while (q.next())
        out.append(QJsonObject{{u"CARINO"_s, q.value(0).toInt()},
                               {u"CARIKOD"_s, q.value(1).toString()},
                               {u"CARIADI"_s, q.value(2).toString()},
                               {u"SATICISI"_s, q.value(3).toString()}});
    c.setResult(out);
}

} // namespace

void registerAccount(Registry &r)
{
    // Each handler is bound to the method name callers send, spelled exactly as written here, so
    // renaming an entry changes what callers must send.
    r.add(u"CariEkstreVer"_s, cariEkstreVer);
    r.add(u"CariEkstreVer2"_s, cariEkstreVer2);
    r.add(u"CariEkstreVer2Baslik"_s, cariEkstreVer2Baslik);
    r.add(u"FaturaGetir"_s, faturaGetir);
    r.add(u"FaturaAltGetir"_s, faturaAltGetir);
    r.add(u"Tahsilat"_s, tahsilat);
    r.add(u"SanalposSiranoVer"_s, sanalposSiranoVer);
    r.add(u"SAnalPosPdfVer"_s, sanalPosPdfVer);
    r.add(u"CariDurumVer"_s, cariDurumVer);
    r.add(u"KurlariAl"_s, kurlariAl);
    r.add(u"CarileriVer"_s, carileriVer);
}

} // namespace korvan::service::methods
