/*
 * Adds a batch of bulk demo customers to the representative linked to the user temsilci1, and adds
 * orders and basket lines for some of them, all inside one transaction. seedDeskCustomers builds
 * each row from the fixed city, word and name lists by cycling an index. It collects the bound
 * values into three flat lists, and flush turns each list into a single multi-row INSERT with one
 * placeholder group per row. A ServiceError is caught, reported through error, and the commit is
 * skipped.
 */
#include "seed/seeddesk.h"

#include "methods/context.h"
#include "store/store.h"

#include <QDate>
#include <QStringList>

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

// clang-format off
const QStringList kCities = {u"İSTANBUL"_s, u"ANKARA"_s, u"İZMİR"_s, u"BURSA"_s, u"KONYA"_s,
                             u"KAYSERİ"_s, u"MERSİN"_s, u"ESKİŞEHİR"_s, u"DİYARBAKIR"_s,
                             u"SAMSUN"_s};
const QStringList kWords = {u"OTO"_s, u"YEDEK PARÇA"_s, u"MOTOR"_s, u"FREN"_s, u"ELEKTRİK"_s,
                            u"AKSESUAR"_s, u"LASTİK"_s, u"ŞANZIMAN"_s, u"SOĞUTMA"_s, u"DİNAMO"_s};
const QStringList kNames = {u"YILDIZ"_s, u"GÜNEŞ"_s, u"ÖZTÜRK"_s, u"ÇELİK"_s, u"KARA"_s,
                            u"DOĞAN"_s, u"AYDIN"_s, u"ŞAHİN"_s, u"ARSLAN"_s, u"KILIÇ"_s, u"ERDEM"_s};
// clang-format on

// Runs one multi-row INSERT for the collected rows.
void flush(const QString &head, int columns, QVariantList &values)
{
    // An empty list sends no statement, so the final flushes are harmless when, for example, no
    // basket line was collected.
    if (values.isEmpty())
        return;
    // One placeholder group per row, e.g. columns 3 gives "(?, ?, ?)".
    const QString one = u"("_s + QStringList(columns, u"?"_s).join(u", "_s) + u")"_s;
    // The list must hold whole rows: 9 values with 3 columns give 3 groups.
    const int rows = int(values.size()) / columns;
    exec(head + QStringList(rows, one).join(u", "_s), values);
    // Clearing lets the same list collect the next batch.
    values.clear();
}

} // namespace

bool seedDeskCustomers(int count, QString *error)
{
    try {
        Transaction tx;
        // The user name is matched case-insensitively.
        const QVariant rep = scalar(u"SELECT rep_id FROM users WHERE LOWER(user_name) = "
                                    "'temsilci1'"_s);
        // Invalid means no such user; null means the user has no representative.
        if (!rep.isValid() || rep.isNull())
            throw ServiceError(u"the demo representative temsilci1 is missing: seed first"_s);
        // Numbering continues after the highest existing carino, so an empty table starts at 1.
        const int first = scalar(u"SELECT COALESCE(MAX(carino), 0) FROM customers"_s).toInt() + 1;
        // Every basket line uses this one lowest stock number.
        const QVariant stokno = scalar(u"SELECT MIN(stokno) FROM stock_items"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QVariantList customers, orders, basket;
        const QString customerHead =
            u"INSERT INTO customers(carino, carikod, name, rep_id, contact, address1, district, "
            "city, phone1, tax_office, tax_no, main_group, due_days, branch, active) VALUES "_s;
        const QString orderHead = u"INSERT INTO orders(carino, order_date, status) VALUES "_s;
        const QString basketHead =
            u"INSERT INTO basket_lines(carino, stokno, quantity, unit_price, vat_rate, line_date) "
            "VALUES "_s;
        for (int i = 0; i < count; ++i) {
            const int carino = first + i;
            const QString city = kCities[i % kCities.size()];
            // Fifteen values per customer, e.g. carino 42 gives carikod "320.000042"; i 0 gives
            // the name "YILDIZ OTO 1", and the word changes only every 11 customers.
            customers << carino << u"320.%1"_s.arg(carino, 6, 10, QChar(u'0'))
                      << u"%1 %2 %3"_s
                             .arg(kNames[i % kNames.size()], kWords[(i / 11) % kWords.size()])
                             .arg(i + 1)
                      << rep << u"Yetkili %1"_s.arg(i + 1)
                      << u"Sanayi Sitesi %1. Blok"_s.arg(i % 40 + 1) << u"Merkez"_s << city
                      << u"0212 555 %1"_s.arg(i % 10000, 4, 10, QChar(u'0')) << city
                      << QString::number(1000000000LL + i) << u"BAYİ"_s << 30 << u"MERKEZ"_s << 1;
            // Every third customer gets an order; the status cycles 1..6: i 0 gives 1, i 15 gives
            // 6, i 18 gives 1 again.
            if (i % 3 == 0)
                orders << carino << today << (i / 3) % 6 + 1;
            // Every seventh customer gets one basket line, starting with i 0.
            if (i % 7 == 0 && stokno.isValid())
                basket << carino << stokno << 1 << 10.0 << 20.0 << today;
            // Orders and basket lines follow their customers.
            if (customers.size() >= 15 * 60) {
                flush(customerHead, 15, customers);
                flush(orderHead, 3, orders);
                flush(basketHead, 6, basket);
            }
        }
        // Writes the rows left over after the last full batch.
        flush(customerHead, 15, customers);
        flush(orderHead, 3, orders);
        flush(basketHead, 6, basket);
        tx.commit();
        return true;
    } catch (const ServiceError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace korvan::service
