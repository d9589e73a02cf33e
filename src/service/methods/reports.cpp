// Period reports for representatives (received orders, sold items) and the
// printed customer reports of the desk.

#include "domain/pricing.h"
#include "message.h"
#include "methods/methods.h"
#include "methods/registry.h"
#include "money.h"
#include "reports/ledger.h"
#include "reports/pdfdocument.h"
#include "store/store.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace korvan::service::methods {

using namespace Qt::StringLiterals;
using wire::ColumnType;

namespace {

// A date range from two day counts: [from, to] as ISO dates, in order.
struct Period
{
    QDate from;
    QDate to;
    // SQL bounds for a text date column: column >= first AND column < afterLast.
    QString first() const { return from.toString(Qt::ISODate); }
    // The day after `to`, used as an exclusive upper bound, so rows on the last day still match
    // even when the column text carries a time after the date; a period ending on the 31st of a
    // month bounds at the 1st of the next.
    QString afterLast() const { return to.addDays(1).toString(Qt::ISODate); }
};

// Turns the two wire day counts into dates. An invalid start falls back to today and an invalid
// end to the start, so a call with neither gives a one-day period of today.
Period periodOf(double t1, double t2)
{
    Period p{wire::dateFromDayCount(t1), wire::dateFromDayCount(t2)};
    if (!p.from.isValid())
        p.from = QDate::currentDate();
    if (!p.to.isValid())
        p.to = p.from;
    // A reversed pair is swapped rather than rejected, so first() never comes after afterLast()
    // and the SQL range cannot be empty because of argument order.
    if (p.from > p.to)
        std::swap(p.from, p.to);
    return p;
}

// Day.month.year form used on printed reports. An invalid date gives an empty string, so a missing
// date prints as a blank cell.
QString trDate(const QDate &d)
{
    return d.isValid() ? d.toString(u"dd.MM.yyyy"_s) : QString();
}

QString trDateText(const QString &iso)
{
    // Only the first ten characters are parsed, so a timestamp text reads as its date part.
    const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
    // Text that still isn't an ISO date is shown unchanged rather than dropped.
    return d.isValid() ? trDate(d) : iso;
}

// ------------------------------------------------------ period readers

// The amounts of an order line as every order screen computes them.
pricing::LineAmounts lineAmounts(const QSqlQuery &q, int first, double quantity)
{
    // first: unit_price, vat_rate, discount1..4 in this order.
    return pricing::lineAmounts(q.value(first).toDouble(), quantity, q.value(first + 1).toDouble(),
                                {q.value(first + 2).toDouble(), q.value(first + 3).toDouble(),
                                 q.value(first + 4).toDouble(), q.value(first + 5).toDouble()});
}

// Orders received in the period from the caller's customers, grouped on
// the client by representative. Amounts are in the order's currency (KUR,
// KURTL), as in the order history: TUTAR gross, NETTUTAR after discounts,
// VERGI the tax, GENELTOPLAM net plus tax.
void raporAlinanSiparisler(CallContext &c)
{
    // Both days of the period are included. The SQL below uses first() and afterLast() as a
    // half-open range.
    const Period p = periodOf(c.number(u"tarih1"_s), c.number(u"tarih2"_s));
    // The caller's allowed customer numbers, spliced into both queries as the IN list, so only
    // orders of those customers are read.
    const QString in = ledger::inList(c.allowedCustomers());
    // The order of these columns must match the order of the values appended to each row below.
    wire::Table t = ledger::tableWith({
        {u"SATICIADI"_s, ColumnType::String},
        {u"IDNO"_s, ColumnType::Double},
        {u"CARINO"_s, ColumnType::Int32},
        {u"TARIH"_s, ColumnType::Date},
        {u"KUR"_s, ColumnType::String},
        {u"KURTL"_s, ColumnType::Double},
        {u"VERENIDNO"_s, ColumnType::Int32},
        {u"KARGO"_s, ColumnType::String},
        {u"TESLIM"_s, ColumnType::String},
        {u"VEREN"_s, ColumnType::String},
        {u"CARIKOD"_s, ColumnType::String},
        {u"CARIADI"_s, ColumnType::String},
        {u"DURUM"_s, ColumnType::String},
        {u"KARGOADI"_s, ColumnType::String},
        {u"VERGI"_s, ColumnType::Double},
        {u"NETTUTAR"_s, ColumnType::Double},
        {u"TUTAR"_s, ColumnType::Double},
        {u"GENELTOPLAM"_s, ColumnType::Double},
    });
    // Both queries bind the same range, so the summed lines and the order headers cover the same
    // orders.
    const QVariantList range{p.first(), p.afterLast()};

    // Each order's lines at their own VAT rates, as its list and detail total it.
    QHash<int, wire::money::TotalsByRate> sums;
    // First pass: lines are summed per order here because the header query below returns one row
    // per order and can't carry line amounts.
    QSqlQuery s = exec(u"SELECT l.order_id, l.quantity, l.unit_price, l.vat_rate, l.discount1, "
                       "l.discount2, l.discount3, l.discount4 "
                       "FROM order_lines l JOIN orders o ON o.id = l.order_id "
                       "WHERE o.carino IN %1 AND o.order_date >= ? AND o.order_date < ?"_s.arg(in),
                       range);
    while (s.next()) {
        // Columns 2 to 7 are unit_price, vat_rate and discount1..4 in the order lineAmounts
        // expects; column 1 is the quantity.
        const auto a = lineAmounts(s, 2, s.value(1).toDouble());
        // Keyed by order id, with each line added under its own VAT rate (column 3), so an order
        // with 10% and 20% lines is taxed per rate.
        sums[s.value(0).toInt()].add(a.tutar, a.indirimTutar, s.value(3).toDouble());
    }

    // One row per order. The LEFT JOINs with COALESCE keep orders whose rep, status, cargo,
    // delivery or giver rows are missing, with empty text or 0 in their place; the giver shows the
    // full name, or the user name when that is blank.
    QSqlQuery q =
        exec(u"SELECT COALESCE(r.name, ''), o.id, o.carino, o.order_date, o.currency, o.rate_tl, "
             "COALESCE(o.giver_user_id, 0), COALESCE(ck.name, ''), COALESCE(d.name, ''), "
             "COALESCE(NULLIF(u.full_name, ''), u.user_name, ''), c.carikod, c.name, "
             "COALESCE(st.name, ''), COALESCE(cc.name, '') "
             "FROM orders o JOIN customers c ON c.carino = o.carino "
             "LEFT JOIN reps r ON r.id = c.rep_id "
             "LEFT JOIN order_statuses st ON st.code = o.status "
             "LEFT JOIN cargo_kinds ck ON ck.id = o.cargo_kind_id "
             "LEFT JOIN cargo_companies cc ON cc.id = o.cargo_company_id "
             "LEFT JOIN delivery_options d ON d.id = o.delivery_id "
             "LEFT JOIN users u ON u.id = o.giver_user_id "
             "WHERE o.carino IN %1 AND o.order_date >= ? AND o.order_date < ? "
             "ORDER BY o.order_date, o.id"_s.arg(in),
             range);
    while (q.next()) {
        const int id = q.value(1).toInt();
        // An order with no lines has no entry in sums, so value() gives a default-constructed
        // TotalsByRate and its amounts come from an empty total.
        const wire::money::Totals o = sums.value(id).totals();
        // IDNO goes out as a double to match its Double column, and TARIH keeps only the date part
        // of order_date.
        t.rows.append({q.value(0), double(id), q.value(2).toInt(),
                       QDate::fromString(q.value(3).toString().left(10), Qt::ISODate), q.value(4),
                       q.value(5).toDouble(), q.value(6).toInt(), q.value(7), q.value(8),
                       q.value(9), q.value(10), q.value(11), q.value(12), q.value(13), o.vat, o.net,
                       o.gross, o.grand});
    }
    c.setResult(t);
}

// Items ordered in the period by the caller's customers, most sold first,
// amounts in lira. A line whose balance was deleted counts with what was
// delivered of it.
void raporEnCokSatilanStoklar(CallContext &c)
{
    // Same inclusive period rules as the received-orders report.
    const Period p = periodOf(c.number(u"tarih1"_s), c.number(u"tarih2"_s));
    const QString in = ledger::inList(c.allowedCustomers());
    wire::Table t = ledger::tableWith({
        {u"BARKOD"_s, ColumnType::String},
        {u"KOD"_s, ColumnType::String},
        {u"ADI"_s, ColumnType::String},
        {u"DEPARTMAN"_s, ColumnType::String},
        {u"MIKTAR"_s, ColumnType::Double},
        {u"NETTUTAR"_s, ColumnType::Double},
        {u"TLVERGI"_s, ColumnType::Double},
        {u"TUTAR"_s, ColumnType::Double},
        {u"STOKNO"_s, ColumnType::Int32},
    });
    // Running totals per stock number: quantity, and net and VAT already converted to lira.
    struct Sold
    {
        double qty = 0, net = 0, vat = 0;
    };
    QHash<int, Sold> sold;
    QSqlQuery q = exec(u"SELECT l.stokno, l.quantity, l.delivered, l.closed, l.unit_price, "
                       "l.vat_rate, l.discount1, l.discount2, l.discount3, l.discount4, l.rate_tl "
                       "FROM order_lines l JOIN orders o ON o.id = l.order_id "
                       "WHERE o.carino IN %1 AND o.order_date >= ? AND o.order_date < ?"_s.arg(in),
                       {p.first(), p.afterLast()});
    while (q.next()) {
        // A line with closed = 1 counts only what was delivered; ordered 10, delivered 4 and
        // closed counts 4. Open lines count their full ordered quantity.
        const double qty = q.value(3).toInt() == 1 ? q.value(2).toDouble() : q.value(1).toDouble();
        // Lines that count nothing, such as closed lines with nothing delivered, are skipped so
        // they create no item row.
        if (qty <= 0)
            continue;
        // Priced for the counted quantity, not the ordered one, with unit_price at column 4.
        const auto a = lineAmounts(q, 4, qty);
        // rate_tl converts the order currency to lira; a zero, negative or missing rate leaves the
        // amount unconverted.
        const double rate = q.value(10).toDouble() > 0 ? q.value(10).toDouble() : 1.0;
        Sold &s = sold[q.value(0).toInt()];
        s.qty += qty;
        // Rounded to two places after every line, so the totals build up in cents rather than
        // carrying fractions between lines.
        s.net = ledger::round2(s.net + a.netTutar * rate);
        s.vat = ledger::round2(s.vat + a.vergiTutari * rate);
    }
    // The sold stock numbers are copied to a set for the IN list and the sort below.
    QSet<int> ids;
    for (auto it = sold.cbegin(); it != sold.cend(); ++it)
        ids.insert(it.key());
    QHash<int, QVariantList> items;
    // One query fetches the descriptive fields of all sold items at once.
    QSqlQuery i = exec(u"SELECT stokno, barcode, code, name, department FROM stock_items "
                       "WHERE stokno IN "_s +
                       ledger::inList(ids));
    while (i.next())
        items.insert(i.value(0).toInt(), {i.value(1).toString(), i.value(2).toString(),
                                          i.value(3).toString(), i.value(4).toString()});
    QList<int> order(ids.cbegin(), ids.cend());
    // Most sold first; on equal quantity the higher net comes first, then the lower stock number,
    // so the order is fully determined. Two items with 5 each and nets 100 and 80 list the 100 one
    // first.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const Sold &x = sold[a], &y = sold[b];
        if (x.qty != y.qty)
            return x.qty > y.qty;
        return x.net != y.net ? x.net > y.net : a < b;
    });
    for (int id : order) {
        const Sold &s = sold[id];
        // An item with no stock_items row still appears, with four empty strings for barcode,
        // code, name and department.
        QVariantList row = items.value(id, {QString(), QString(), QString(), QString()});
        // TUTAR is net plus VAT, rounded again; STOKNO goes last to match the column list.
        row << s.qty << s.net << s.vat << ledger::round2(s.net + s.vat) << id;
        t.rows.append(row);
    }
    c.setResult(t);
}

// ------------------------------------------------------ printed reports

struct Customer
{
    int carino = 0;
    // Display texts already combined for a printed header.
    QString code, name, rep, address, phone, tax;
    int dueDays = 0;
};

// Loads one customer for a printed report; an unknown number throws ServiceError, which ends the
// report before anything is rendered.
Customer customerOf(int carino)
{
    QSqlQuery q = exec(u"SELECT c.carikod, c.name, COALESCE(r.name, ''), c.address1, c.address2, "
                       "c.district, c.city, c.phone1, c.tax_office, c.tax_no, c.due_days "
                       "FROM customers c LEFT JOIN reps r ON r.id = c.rep_id WHERE c.carino = ?"_s,
                       {carino});
    if (!q.next())
        throw ServiceError(u"Cari hesap bulunamadı (%1)"_s.arg(carino));
    // Parts with no non-space character are dropped before joining, so blank fields leave no stray
    // separators: an empty address2 gives "A, D / C" rather than "A, , D / C".
    auto join = [](const QStringList &parts, const QString &sep) {
        return QStringList(parts).filter(QRegularExpression(u"\\S"_s)).join(sep);
    };
    Customer c;
    c.carino = carino;
    c.code = q.value(0).toString();
    c.name = q.value(1).toString();
    c.rep = q.value(2).toString();
    // Street lines, then district and city joined as one part; when both district and city are
    // blank that inner part vanishes too.
    c.address = join({q.value(3).toString(), q.value(4).toString(),
                      join({q.value(5).toString(), q.value(6).toString()}, u" / "_s)},
                     u", "_s);
    c.phone = q.value(7).toString();
    c.tax = join({q.value(8).toString(), q.value(9).toString()}, u" / "_s);
    c.dueDays = q.value(10).toInt();
    return c;
}

// What of a customer's balance on a day has fallen due: invoice debits
// count as not yet due until their invoice date plus its due days.
struct DueSplit
{
    // Only a positive balance is split into notDue and overdue; a zero or negative one leaves both
    // at 0.
    double balance = 0;
    double notDue = 0;
    double overdue = 0;
};

// Two steps: ledger balances as of day, then the sum of invoice debits up to day whose invoice
// date plus due days falls after day. That pending sum caps the not-yet-due share of a positive
// balance; the rest counts as overdue.
QHash<int, DueSplit> dueSplits(const QSet<int> &customers, const QDate &day)
{
    QHash<int, DueSplit> out;
    const auto balances = ledger::balancesOf(customers, day);
    QHash<int, double> pending;
    // move_date < day + 1 includes movements dated on the report day itself.
    QSqlQuery q =
        exec(u"SELECT m.carino, m.debit, i.invoice_date, i.due_days FROM account_movements m "
             "JOIN invoices i ON i.id = m.invoice_id WHERE m.carino IN %1 "
             "AND m.move_date < ? AND m.debit > 0"_s.arg(ledger::inList(customers)),
             {day.addDays(1).toString(Qt::ISODate)});
    while (q.next()) {
        const QDate date = QDate::fromString(q.value(2).toString().left(10), Qt::ISODate);
        // The due days come from the invoice. An invoice dated 10 days before day with 30 due days
        // is still pending, and one with 5 is already due. Rows with an unparseable invoice date
        // never count as pending.
        if (date.isValid() && date.addDays(q.value(3).toInt()) > day)
            pending[q.value(0).toInt()] += q.value(1).toDouble();
    }
    // Only customers returned by balancesOf get an entry; callers read with value(), so any other
    // customer gets a zero DueSplit.
    for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
        DueSplit s;
        s.balance = ledger::round2(it->balance());
        const double open = std::max(0.0, s.balance);
        // Balance 1000 with 1500 pending gives notDue 1000 and overdue 0; balance 1000 with 300
        // pending gives 300 and 700.
        s.notDue = ledger::round2(std::min(open, pending.value(it.key())));
        s.overdue = ledger::round2(open - s.notDue);
        out.insert(it.key(), s);
    }
    return out;
}

QString signedMoney(double v)
{
    // The amount is printed without its sign, so any difference between a negative and a positive
    // value in this text comes only from the balanceMark part.
    return reports::money(std::abs(v)) + u" "_s + ledger::balanceMark(v).trimmed();
}

// Report 6 for one customer: the account on a day, its last movements and
// the open order balances.
reports::PdfDocument customerSummary(const Customer &cu, const QString &rep, const QDate &day)
{
    reports::PdfDocument doc;
    doc.title = u"Cari Özeti"_s;
    doc.subtitle = cu.code + u" - "_s + cu.name;
    // A blank or "." rep parameter counts as none given, so the customer's own representative is
    // printed.
    doc.fields = {{u"Rapor Tarihi:"_s, trDate(day)},
                  {u"Temsilci:"_s, rep.trimmed().isEmpty() || rep == u"."_s ? cu.rep : rep},
                  {u"Adres:"_s, cu.address},
                  {u"Telefon:"_s, cu.phone},
                  {u"Vergi D. / No:"_s, cu.tax},
                  {u"Vade (Gün):"_s, QString::number(cu.dueDays)}};

    // Totals up to and including day; the due split comes from dueSplits for just this customer.
    const ledger::Balance b = ledger::balanceOf(cu.carino, day);
    const DueSplit due = dueSplits({cu.carino}, day).value(cu.carino);
    reports::PdfTable account;
    account.heading = u"Hesap Durumu"_s;
    account.columns = {{u"Kalem"_s, 3, false}, {u"Tutar (TL)"_s, 2, true}};
    account.rows = {{u"Toplam Borç"_s, reports::money(b.debit)},
                    {u"Toplam Alacak"_s, reports::money(b.credit)},
                    {u"Bakiye"_s, signedMoney(b.balance())},
                    {u"Vadesi Gelmemiş Borç"_s, reports::money(due.notDue)},
                    {u"Vadesi Geçmiş Borç"_s, reports::money(due.overdue)}};
    doc.tables.append(account);

    // The last 90 days up to the report day, with the balance carried over.
    const QDate since = day.addDays(-89);
    // The carry-over is the balance as of the day before since, so since's own movements aren't
    // counted twice. since = day - 89 makes a window of 90 days that includes day.
    double running = ledger::balanceOf(cu.carino, since.addDays(-1)).balance();
    reports::PdfTable moves;
    moves.heading = u"Son Hareketler (%1 - %2)"_s.arg(trDate(since), trDate(day));
    moves.columns = {{u"Tarih"_s, 1.2, false},    {u"Tür"_s, 1.8, false},
                     {u"Evrak No"_s, 1.4, false}, {u"Açıklama"_s, 2.6, false},
                     {u"Borç"_s, 1.3, true},      {u"Alacak"_s, 1.3, true},
                     {u"Bakiye"_s, 1.5, true}};
    // The carry-over (Devir) is the first row, so the balance column starts from it.
    moves.rows.append(
        {QString(), u"Devir"_s, QString(), QString(), QString(), QString(), signedMoney(running)});
    // Half-open range from since to the day after day, in date then id order, so the running
    // balance follows entry order within a day.
    QSqlQuery m =
        exec(u"SELECT move_date, type_name, doc_no, description, debit, credit "
             "FROM account_movements WHERE carino = ? AND move_date >= ? AND move_date < ? "
             "ORDER BY move_date, id"_s,
             {cu.carino, since.toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate)});
    double sumDebit = 0, sumCredit = 0;
    while (m.next()) {
        const double d = m.value(4).toDouble(), cr = m.value(5).toDouble();
        // Balance after each movement: a debit raises it and a credit lowers it.
        running += d - cr;
        sumDebit += d;
        sumCredit += cr;
        moves.rows.append({trDateText(m.value(0).toString()), m.value(1).toString(),
                           m.value(2).toString(), m.value(3).toString(), reports::money(d),
                           reports::money(cr), signedMoney(running)});
    }
    // The balance total is the final running value, not sumDebit - sumCredit, because it includes
    // the carry-over.
    moves.totals = {u"Toplam"_s,
                    QString(),
                    QString(),
                    QString(),
                    reports::money(sumDebit),
                    reports::money(sumCredit),
                    signedMoney(running)};
    doc.tables.append(moves);

    reports::PdfTable open;
    open.heading = u"Açık Sipariş Bakiyeleri"_s;
    open.emptyText = u"Açık sipariş bakiyesi yok."_s;
    open.columns = {{u"Sipariş No"_s, 1, false},  {u"Tarih"_s, 1.1, false},
                    {u"Stok Kodu"_s, 1.5, false}, {u"Stok Adı"_s, 3, false},
                    {u"Sipariş"_s, 0.9, true},    {u"Teslim"_s, 0.9, true},
                    {u"Kalan"_s, 0.9, true},      {u"Net Tutar"_s, 1.4, true}};
    // Open lines only: not closed, with undelivered quantity left, from orders dated up to day,
    // filtered by the line's own carino.
    QSqlQuery o = exec(
        u"SELECT o.id, o.order_date, COALESCE(s.code, ''), l.item_name, l.quantity, "
        "l.delivered, l.unit_price, l.vat_rate, l.discount1, l.discount2, "
        "l.discount3, l.discount4, l.rate_tl FROM order_lines l JOIN orders o ON o.id = l.order_id "
        "LEFT JOIN stock_items s ON s.stokno = l.stokno "
        "WHERE l.carino = ? AND l.closed = 0 AND l.quantity - l.delivered > 0 "
        "AND o.order_date < ? ORDER BY o.order_date, o.id, l.line_no, l.id"_s,
        {cu.carino, day.addDays(1).toString(Qt::ISODate)});
    double openTotal = 0;
    while (o.next()) {
        // Remaining quantity: 10 ordered and 4 delivered leaves 6, and the net is priced for those
        // 6.
        const double left = o.value(4).toDouble() - o.value(5).toDouble();
        const double rate = o.value(12).toDouble() > 0 ? o.value(12).toDouble() : 1.0;
        // Converted with rate_tl (1 when not positive) and rounded to cents before being summed
        // into openTotal.
        const double net = ledger::round2(lineAmounts(o, 6, left).netTutar * rate);
        openTotal += net;
        open.rows.append({o.value(0).toString(), trDateText(o.value(1).toString()),
                          o.value(2).toString(), o.value(3).toString(),
                          reports::quantity(o.value(4).toDouble()),
                          reports::quantity(o.value(5).toDouble()), reports::quantity(left),
                          reports::money(net)});
    }
    // An empty table gets no Toplam row.
    if (!open.rows.isEmpty())
        open.totals = {u"Toplam"_s, QString(), QString(), QString(),
                       QString(),   QString(), QString(), reports::money(openTotal)};
    doc.tables.append(open);
    return doc;
}

// Report 6 for all customers: the balances on a day split by due date.
reports::PdfDocument receivablesByDue(const QSet<int> &customers, const QString &rep,
                                      const QDate &day)
{
    reports::PdfDocument doc;
    doc.title = u"Cari Toplu Alacak Vadeleri"_s;
    doc.subtitle = ledger::setting(u"firm_name"_s, u"Korvan Oto"_s);
    doc.fields = {{u"Rapor Tarihi:"_s, trDate(day)}};
    // The representative line appears only for a real filter value; blank or "." means none.
    if (!rep.trimmed().isEmpty() && rep != u"."_s)
        doc.fields.append({u"Temsilci:"_s, rep});

    const QHash<int, DueSplit> splits = dueSplits(customers, day);
    reports::PdfTable t;
    t.emptyText = u"Bu tarihte bakiyesi olan cari yok."_s;
    t.columns = {{u"Cari Kod"_s, 1.3, false},    {u"Cari Adı"_s, 3, false},
                 {u"Temsilci"_s, 1.6, false},    {u"Vade"_s, 0.6, true},
                 {u"Bakiye"_s, 1.5, true},       {u"Vadesi Gelmemiş"_s, 1.5, true},
                 {u"Vadesi Geçmiş"_s, 1.5, true}};
    double total = 0, notDue = 0, overdue = 0;
    // Rows come from the customer table in carikod order, so the report lists only customers that
    // have a customer row.
    QSqlQuery q = exec(u"SELECT c.carino, c.carikod, c.name, COALESCE(r.name, ''), c.due_days "
                       "FROM customers c LEFT JOIN reps r ON r.id = c.rep_id WHERE c.carino IN %1 "
                       "ORDER BY c.carikod"_s.arg(ledger::inList(customers)));
    while (q.next()) {
        const DueSplit s = splits.value(q.value(0).toInt());
        // Balances under half a cent either way are treated as settled and left out: 0.004 is
        // skipped, -0.01 is kept.
        if (std::abs(s.balance) < 0.005)
            continue;
        // The totals add the already rounded per-customer values.
        total += s.balance;
        notDue += s.notDue;
        overdue += s.overdue;
        t.rows.append({q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toString(), signedMoney(s.balance), reports::money(s.notDue),
                       reports::money(s.overdue)});
    }
    // The second column counts the printed customers, not the requested ones.
    t.totals = {u"Toplam"_s,
                u"%1 cari"_s.arg(t.rows.size()),
                QString(),
                QString(),
                signedMoney(total),
                reports::money(notDue),
                reports::money(overdue)};
    doc.tables.append(t);
    doc.notes = {
        u"Vadesi gelmemiş tutar, fatura tarihine vade günü eklendiğinde rapor tarihinden "
        "sonraya düşen fatura borçlarıdır; bakiyenin geri kalanı vadesi geçmiş sayılır."_s};
    return doc;
}

// Report 7: sales and collections of a customer in a period, with the
// representative of each invoice and a monthly summary.
reports::PdfDocument salesTable(const QSet<int> &customers, int carino, const QString &rep,
                                const Period &p)
{
    reports::PdfDocument doc;
    doc.title = u"Cari Alış Satış Tablosu (Satıcılı)"_s;
    doc.landscape = true;
    // With one customer the header shows its code and name, and its rep when no rep was given;
    // otherwise the firm name.
    if (carino > 0) {
        const Customer cu = customerOf(carino);
        doc.subtitle = cu.code + u" - "_s + cu.name;
        doc.fields.append(
            {u"Temsilci:"_s, rep.trimmed().isEmpty() || rep == u"."_s ? cu.rep : rep});
    } else {
        doc.subtitle = ledger::setting(u"firm_name"_s, u"Korvan Oto"_s);
        if (!rep.trimmed().isEmpty() && rep != u"."_s)
            doc.fields.append({u"Temsilci:"_s, rep});
    }
    doc.fields.append({u"Dönem:"_s, trDate(p.from) + u" - "_s + trDate(p.to)});

    const QString in = ledger::inList(customers);
    const QVariantList range{p.first(), p.afterLast()};
    // Every account movement of the customers in the period; the joins bring in the invoice's rep
    // and the collection method where linked.
    QSqlQuery q =
        exec(u"SELECT m.move_date, m.doc_no, m.type_name, COALESCE(i.rep_name, ''), m.debit, "
             "m.credit, m.invoice_id, COALESCE(k.method, ''), c.carikod "
             "FROM account_movements m JOIN customers c ON c.carino = m.carino "
             "LEFT JOIN invoices i ON i.id = m.invoice_id "
             "LEFT JOIN collections k ON k.id = m.collection_id "
             "WHERE m.carino IN %1 AND m.move_date >= ? AND m.move_date < ? "
             "ORDER BY m.move_date, m.id"_s.arg(in),
             range);
    reports::PdfTable invoices, payments;
    invoices.heading = u"Faturalar"_s;
    invoices.emptyText = u"Bu dönemde fatura yok."_s;
    invoices.columns = {{u"Tarih"_s, 1.1, false},
                        {u"Cari Kod"_s, 1.2, false},
                        {u"Evrak No"_s, 1.4, false},
                        {u"Tür"_s, 2, false},
                        {u"Temsilci"_s, 1.8, false},
                        {u"Satış (Borç)"_s, 1.5, true},
                        {u"Alış/İade (Alacak)"_s, 1.5, true}};
    payments.heading = u"Tahsilat ve Ödemeler"_s;
    payments.emptyText = u"Bu dönemde tahsilat ya da ödeme yok."_s;
    payments.columns = {{u"Tarih"_s, 1.1, false},    {u"Cari Kod"_s, 1.2, false},
                        {u"Evrak No"_s, 1.4, false}, {u"Tür"_s, 2, false},
                        {u"Cins"_s, 1.8, false},     {u"Borç"_s, 1.5, true},
                        {u"Alacak"_s, 1.5, true}};
    QMap<QString, std::pair<double, double>> months;
    double invD = 0, invC = 0, payD = 0, payC = 0;
    while (q.next()) {
        const QString date = q.value(0).toString();
        const double d = q.value(4).toDouble(), cr = q.value(5).toDouble();
        // Keyed by the first seven characters of the ISO date (year-month), which QMap keeps in
        // calendar order for the monthly summary.
        auto &month = months[date.left(7)];
        month.first += d;
        month.second += cr;
        // A movement counts as an invoice if it links to an invoice id above 0 or its type name
        // contains "Fatura"; everything else goes to the payments table.
        const bool invoice = (!q.value(6).isNull() && q.value(6).toInt() > 0) ||
                             q.value(2).toString().contains(u"Fatura"_s);
        // Both tables share this layout. The fifth column holds the invoice's rep for invoices and
        // the collection method for payments.
        QStringList row{trDateText(date),
                        q.value(8).toString(),
                        q.value(1).toString(),
                        q.value(2).toString(),
                        invoice ? q.value(3).toString() : q.value(7).toString(),
                        reports::money(d),
                        reports::money(cr)};
        if (invoice) {
            invD += d;
            invC += cr;
            invoices.rows.append(row);
        } else {
            payD += d;
            payC += cr;
            payments.rows.append(row);
        }
    }
    invoices.totals = {u"Toplam"_s,          QString(),           QString(), QString(), QString(),
                       reports::money(invD), reports::money(invC)};
    payments.totals = {u"Toplam"_s,          QString(),           QString(), QString(), QString(),
                       reports::money(payD), reports::money(payC)};
    doc.tables << invoices << payments;

    reports::PdfTable summary;
    summary.heading = u"Aylık Özet"_s;
    summary.emptyText = u"Bu dönemde hareket yok."_s;
    summary.columns = {{u"Ay"_s, 2, false},
                       {u"Borç"_s, 1.5, true},
                       {u"Alacak"_s, 1.5, true},
                       {u"Fark"_s, 1.5, true}};
    // The Turkish locale prints month names in Turkish; a key that doesn't parse as a month is
    // printed as it stands.
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    double sd = 0, sc = 0;
    for (auto it = months.cbegin(); it != months.cend(); ++it) {
        const QDate first = QDate::fromString(it.key() + u"-01"_s, Qt::ISODate);
        sd += it->first;
        sc += it->second;
        summary.rows.append({first.isValid() ? tr.toString(first, u"MMMM yyyy"_s) : it.key(),
                             reports::money(it->first), reports::money(it->second),
                             signedMoney(it->first - it->second)});
    }
    // Summary totals cover invoices and payments together, so they equal the two tables' totals
    // combined.
    summary.totals = {u"Toplam"_s, reports::money(sd), reports::money(sc), signedMoney(sd - sc)};
    doc.tables.append(summary);
    return doc;
}

// RaporGetir: report 6 is the customer summary (one customer) or the
// receivables by due date (carino 0: all of the caller's customers) on
// tarih1; report 7 the sales table of tarih1 to tarih2.
void raporGetir(CallContext &c)
{
    const int raporno = c.integer(u"raporno"_s);
    const int bolum = c.integer(u"bolum"_s);
    const int carino = c.integer(u"carino"_s);
    // The rep filter is cut to 100 characters.
    const QString rep = c.text(u"saticiadi"_s).left(100);
    const Period p = periodOf(c.number(u"tarih1"_s), c.number(u"tarih2"_s));
    // bolum must equal raporno; a mismatch is rejected before any data is read.
    if (bolum != raporno)
        throw ServiceError(u"Tanımsız rapor bölümü: %1/%2"_s.arg(raporno).arg(bolum));
    QSet<int> customers;
    // A single customer is checked with requireCustomer; carino 0 or below uses all of the
    // caller's allowed customers.
    if (carino > 0) {
        c.requireCustomer(carino);
        customers.insert(carino);
    } else {
        customers = c.allowedCustomers();
    }
    reports::PdfDocument doc;
    // Report 6 uses only p.from as its report day, so tarih2 has no effect on it; report 7 uses
    // the whole period.
    if (raporno == 6 && carino > 0)
        doc = customerSummary(customerOf(carino), rep, p.from);
    else if (raporno == 6)
        doc = receivablesByDue(customers, rep, p.from);
    else if (raporno == 7)
        doc = salesTable(customers, carino, rep, p);
    else
        throw ServiceError(u"Tanımsız rapor: %1"_s.arg(raporno));
    // The rendered PDF goes back as a stream rather than a table result.
    c.setStream(reports::renderPdf(doc));
}

} // namespace

// No Session argument is passed, so all three methods use Session::Read.
void registerReports(Registry &r)
{
    r.add(u"RaporAlinanSiparisler"_s, raporAlinanSiparisler);
    r.add(u"RaporEnCokSatilanStoklar"_s, raporEnCokSatilanStoklar);
    r.add(u"RaporGetir"_s, raporGetir);
}

} // namespace korvan::service::methods
