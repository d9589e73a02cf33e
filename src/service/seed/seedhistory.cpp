/*
 * Builds a long, reproducible order history and account statement for one existing dealer in an
 * already seeded database. seedLongHistory looks up the dealer's user, customer and
 * representative, and loads up to 400 priced stock items. It then spreads o.orders orders and
 * o.statementRows statement rows evenly over five years ending at the chosen day, drawing times,
 * quantities and kinds from a seeded Rng. Ids are set explicitly from MAX(id) + 1 of each table,
 * and on Postgres the id sequences are moved past them afterwards. Everything runs in one
 * transaction committed only at the end.
 */
#include "seed/seedhistory.h"

#include "domain/pricing.h"
#include "methods/context.h"
#include "seed/seedutil.h"
#include "store/store.h"

#include <QSqlQuery>

#include <vector>

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

// A priced stock row, loaded once so order and invoice lines can reuse it without further queries.
struct Item
{
    int stokno = 0;
    QString barcode, name, unit;
    double price = 0, vat = 20;
};

// Ids are assigned explicitly; an empty table gives 1.
int nextId(const QString &table)
{
    return scalar(u"SELECT COALESCE(MAX(id), 0) + 1 FROM %1"_s.arg(table)).toInt();
}

QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// Time of day as zero-padded "HH:MM:SS", e.g. hour 9 and minute 5 give "09:05:..", with the hour
// drawn from rng.range(8, 18).
QString clock(seed::Rng &rng)
{
    return u"%1:%2:%3"_s.arg(rng.range(8, 18), 2, 10, QChar(u'0'))
        .arg(rng.range(0, 59), 2, 10, QChar(u'0'))
        .arg(rng.range(0, 59), 2, 10, QChar(u'0'));
}

// Money amounts are rounded to two decimals through the shared pricing rule.
double kurus(double x)
{
    return pricing::round2(x);
}

} // namespace

bool databaseIsEmpty()
{
    // Any row in users counts as seeded.
    return !scalar(u"SELECT 1 FROM users LIMIT 1"_s).isValid();
}

bool seedLongHistory(const LongHistoryOptions &o, QString *error)
{
    // Stores the message when error is given and returns false, so every exit is a single return.
    auto fail = [&](const QString &m) {
        if (error)
            *error = m;
        return false;
    };
    // Also keeps the later divisions by o.orders and o.statementRows away from zero.
    if (o.orders < 1 || o.statementRows < 1)
        return fail(u"Sipariş ve ekstre satırı sayısı sıfırdan büyük olmalıdır."_s);
    try {
        QSqlDatabase db = Store::db();
        Transaction tx(db);
        // The join means a user without a customer row is reported as not found.
        QSqlQuery u = exec(u"SELECT u.id, u.carino, c.rep_id, c.discount1 FROM users u "
                           "JOIN customers c ON c.carino = u.carino WHERE u.user_name = ?"_s,
                           {o.user});
        // Returning here leaves tx uncommitted.
        if (!u.next())
            return fail(u"Bayi kullanıcısı bulunamadı: %1"_s.arg(o.user));
        const int userId = u.value(0).toInt();
        const int carino = u.value(1).toInt();
        // The customer's discount1 becomes the first discount on every line and invoice.
        const double discount = u.value(3).toDouble();
        const QString repName =
            scalar(u"SELECT r.name FROM reps r JOIN customers c ON c.rep_id = r.id "
                   "WHERE c.carino = ?"_s,
                   {carino}, QString())
                .toString();

        std::vector<Item> items;
        // Ordered by stokno, so the 200-line order always takes the same first 200 items.
        QSqlQuery q = exec(u"SELECT stokno, barcode, name, unit, list_price, vat_rate "
                           "FROM stock_items WHERE list_price > 0 ORDER BY stokno LIMIT 400"_s);
        while (q.next())
            items.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toDouble(), q.value(5).toDouble()});
        // The newest order indexes items[0] to items[199], so fewer items would run past the
        // vector.
        if (items.size() < 200)
            return fail(u"Uzun geçmiş için en az 200 stok gerekir."_s);

        seed::Rng rng(o.seed ^ 0x5eedu);
        const QDate today = o.today.isValid() ? o.today : QDate::currentDate();
        // 1825 days: dates run from today minus 1825 days forward.
        const int days = 5 * 365;

        // Orders, oldest first; the newest one holds 200 lines.
        int orderId = nextId(u"orders"_s), lineId = nextId(u"order_lines"_s);
        for (int k = 0; k < o.orders; ++k) {
            const bool son = k + 1 == o.orders;
            // Even spread: with 5000 orders, k 0 falls 1825 days back, k 2500 falls 913 back, and
            // k 4999 gives -1825 + 1824, the day before today.
            const QDate date = today.addDays(-days + (days * k) / o.orders);
            const int age = int(date.daysTo(today));
            // Orders older than 30 days are always status 6; recent ones get a random status.
            const int status = age > 30 ? 6 : rng.range(1, 6);
            const QString time = clock(rng);
            exec(u"INSERT INTO orders(id, carino, order_date, order_time, status, delivery_id, "
                 "cargo_kind_id, cargo_company_id, customer_note, firm_message, rep_note, "
                 "giver_user_id, currency, rate_tl) "
                 "VALUES (?, ?, ?, ?, ?, 1, 1, 1, ?, ?, '', ?, 'TL', 1)"_s,
                 {orderId, carino, iso(date), time, status,
                  rng.chance(0.3) ? u"Acil gönderilmesini rica ederiz."_s : u""_s,
                  status >= 2 ? u"Siparişiniz onaylanmıştır, teşekkür ederiz."_s : u""_s, userId});
            const int lines = son ? 200 : rng.range(1, 5);
            for (int l = 0; l < lines; ++l) {
                const Item &it =
                    son ? items[size_t(l)] : items[size_t(rng.below(int(items.size())))];
                const double qty = rng.range(1, 20);
                // Status 6 delivers the full quantity. In states 4 and 6, 15% of lines with
                // quantity above 1 are partial, e.g. quantity 5 delivers 1 to 4.
                double delivered = status == 6 ? qty : 0;
                if ((status == 4 || status == 6) && qty > 1 && rng.chance(0.15))
                    delivered = rng.range(1, int(qty) - 1);
                exec(u"INSERT INTO order_lines(id, order_id, carino, line_no, stokno, barcode, "
                     "item_name, quantity, delivered, unit_price, first_price, vat_rate, "
                     "discount1, discount2, discount3, discount4, campaign, giver_user_id, "
                     "line_date, line_time, currency, rate_tl, note, closed) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?, ?, ?, 'TL', 1, "
                     "'', ?)"_s,
                     {lineId++, orderId, carino, l + 1, it.stokno, it.barcode, it.name, qty,
                      delivered, it.price, it.price, it.vat, discount, userId, iso(date), time,
                      age > 365 ? 1 : 0});
            }
            // Advanced only after the lines, which reference the current orderId.
            ++orderId;
        }

        // The statement: sales and return invoices, collections, payments, transfers.
        int invoiceId = nextId(u"invoices"_s), collectionId = nextId(u"collections"_s);
        int movementId = nextId(u"account_movements"_s);
        // Running debit minus credit; it sizes collections and decides whether payments and
        // transfers may occur.
        double balance = 0;
        for (int k = 0; k < o.statementRows; ++k) {
            const QDate date = today.addDays(-days + (days * k) / o.statementRows);
            // 0-45 sale invoice, 46-49 return, 50-89 collection, 90-94 payment, 95-99 transfer.
            // While the balance is not positive, 90-99 also become collections.
            const int kind = rng.below(100);
            QVariant invoice, collection;
            QString type, doc = u""_s, description = u""_s;
            double debit = 0, credit = 0;
            if (kind < 50) {
                const bool sale = kind < 46;
                type = sale ? u"Satış Faturası"_s : u"İade Faturası"_s;
                // Zero-padded to 8 digits, e.g. invoiceId 12 gives "KRH00000012".
                doc = u"KRH%1"_s.arg(invoiceId, 8, 10, QChar(u'0'));
                const Item &it = items[size_t(rng.below(int(items.size())))];
                const pricing::LineAmounts a =
                    pricing::lineAmounts(it.price, rng.range(1, 10), it.vat, {discount, 0, 0, 0});
                // Grand total is the net amount plus VAT, rounded to two decimals.
                const double grand = kurus(a.netTutar + a.vergiTutari);
                exec(u"INSERT INTO invoices(id, carino, invoice_date, invoice_time, kind_name, "
                     "doc_no, rep_name, due_days, currency, total, discount_total, "
                     "expense_total, net_total, vat_total, grand_total) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, 30, 'TL', ?, ?, 0, ?, ?, ?)"_s,
                     {invoiceId, carino, iso(date), clock(rng), type, doc, repName, a.tutar,
                      a.indirimTutar, a.netTutar, a.vergiTutari, grand});
                invoice = invoiceId++;
                (sale ? debit : credit) = grand;
                description = sale ? u"30 gün vadeli satış"_s : u"İade"_s;
            } else if (kind < 90 || balance <= 0) {
                type = u"Tahsilat"_s;
                // Between 20% and 60% of the balance, at least 100: balance 1000 at 0.4 gives 400.
                // A balance of 0 or less always gives 100.
                credit = kurus(std::max(100.0, balance * rng.real(0.2, 0.6)));
            } else if (kind < 95) {
                type = u"Tediye"_s;
                debit = kurus(rng.real(50, 500));
            } else {
                type = u"Virman"_s;
                doc = u"VRM%1"_s.arg(movementId, 8, 10, QChar(u'0'));
                debit = kurus(rng.real(1, 50));
                description = u"Hesaplar arası virman"_s;
            }
            // Collections and payments also get a collections row; its amount is debit + credit
            // because only one side is non-zero.
            if (type == u"Tahsilat"_s || type == u"Tediye"_s) {
                doc = u"%1%2"_s.arg(type == u"Tahsilat"_s ? u"TAH"_s : u"TED"_s)
                          .arg(collectionId, 8, 10, QChar(u'0'));
                description =
                    type == u"Tahsilat"_s ? u"Havale/EFT tahsilat"_s : u"Fazla ödeme iadesi"_s;
                exec(u"INSERT INTO collections(id, carino, coll_date, coll_time, kind_name, "
                     "method, due_date, amount, currency, rate_tl, doc_no, ref, description) "
                     "VALUES (?, ?, ?, ?, ?, 'Havale/EFT', ?, ?, 'TL', 1, ?, '', ?)"_s,
                     {collectionId, carino, iso(date), clock(rng), type, iso(date), debit + credit,
                      doc, description});
                collection = collectionId++;
            }
            // The balance is updated only after the row's amounts are final.
            balance += debit - credit;
            // invoice and collection remain null QVariants for rows that have none.
            exec(u"INSERT INTO account_movements(id, carino, move_date, type_name, doc_no, debit, "
                 "credit, currency, description, invoice_id, collection_id) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, 'TL', ?, ?, ?)"_s,
                 {movementId++, carino, iso(date), type, doc, debit, credit, description, invoice,
                  collection});
        }
        // Explicit ids do not advance Postgres serial sequences. setval with false makes the next
        // generated id MAX(id) + 1.
        if (Store::dialect() == Dialect::Postgres) {
            for (const QString &t : {u"orders"_s, u"order_lines"_s, u"invoices"_s, u"collections"_s,
                                     u"account_movements"_s})
                exec(u"SELECT setval(pg_get_serial_sequence('%1', 'id'), "
                     "COALESCE((SELECT MAX(id) FROM %1), 0) + 1, false)"_s.arg(t));
        }
        tx.commit();
    } catch (...) {
        // Catches any exception type and turns it into the message via seed::caughtErrorText.
        return fail(seed::caughtErrorText());
    }
    return true;
}

} // namespace korvan::service
