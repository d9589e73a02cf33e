/*
 * Seeds the test database with a small, fixed set of accounts so the tests can check exact
 * figures. Each row is keyed by a constant from the header and written through the inherited sql
 * helper, which binds the QVariantList values to the ? placeholders in order. The data covers two
 * representatives, three customers, four login users, one stock item, two invoices with lines,
 * collections, card payments, ledger movements, orders, basket lines and documents. Related rows
 * are tied together by those shared ids, such as a payment pointing at its collection or a
 * movement at its invoice.
 */
#include "fixture.h"

namespace korvan::test::b {

using namespace Qt::StringLiterals;

void Fixture::writeData()
{
    // kRep gets phone and email; kOtherRep below gets only a name.
    sql(u"INSERT INTO reps(id, name, phone, email) VALUES (?, 'TEST TEMSİLCİ B', "
        "'0216 555 00 02', 'temsilci.b@korvan.test')"_s,
        {kRep});
    sql(u"INSERT INTO reps(id, name) VALUES (?, 'DİĞER TEMSİLCİ')"_s, {kOtherRep});
    // Each list is bound in the INSERT's placeholder order: id, code, name, rep, district, city,
    // due days and contact. kOtherCustomer has zero due days and an empty contact. kCustomer and
    // kSecond belong to kRep, and kOtherCustomer to kOtherRep.
    const QList<QVariantList> customers = {
        {kCustomer, u"B-880001"_s, u"ÇAĞLAR OTO YEDEK PARÇA"_s, kRep, u"Ümraniye"_s, u"İSTANBUL"_s,
         30, u"Ayşe Çağlar"_s},
        {kSecond, u"B-880002"_s, u"IŞIK FREN SİSTEMLERİ"_s, kRep, u"Bornova"_s, u"İZMİR"_s, 60,
         u"Ilgaz Işık"_s},
        {kOtherCustomer, u"B-880003"_s, u"BAŞKA BAYİ"_s, kOtherRep, u"Çankaya"_s, u"ANKARA"_s, 0,
         u""_s},
    };
    // Address, phone, email and tax fields are the same literals for every customer.
    for (const QVariantList &c : customers)
        sql(u"INSERT INTO customers(carino, carikod, name, rep_id, district, city, due_days, "
            "contact, address1, phone1, email, tax_office, tax_no) VALUES (?, ?, ?, ?, ?, ?, "
            "?, "
            "?, 'Sanayi Sitesi 1. Blok No: 5', '0216 111 22 33', 'bilgi@bayi.test', "
            "'Kozyatağı', '1234567890')"_s,
            c);

    // Each user is linked either to a customer number or to a representative number, with the
    // other left 0. Only the type-1 user carries a rep.
    const struct
    {
        Account a;
        int type;
        int carino;
        int rep;
    } users[] = {{kDealer, 3, kCustomer, 0},
                 {kOtherDealer, 3, kOtherCustomer, 0},
                 {kRepUser, 1, 0, kRep},
                 {kType4, 4, kCustomer, 0}};
    for (const auto &u : users)
        addUser(u.a, u.type, u.carino, u.rep);

    // The one stock item referenced by invoice, order and basket lines.
    sql(u"INSERT INTO stock_items(stokno, code, name, brand, department, barcode, list_price, "
        "vat_rate, search_text, active) VALUES (?, 'B-STK-1', 'TEST BALATA B', 'TESTMARKA', "
        "'FREN', '8690000880501', 100, 20, 'B-STK-1 | TEST BALATA B', 1)"_s,
        {kItem});

    // The statement of kCustomer: 100 debit, then 30, 70 and 5 credit.
    sql(u"INSERT INTO invoices(id, carino, invoice_date, invoice_time, kind_name, doc_no, "
        "rep_name, due_days, waybill_no, total, discount_total, net_total, vat_total, "
        "grand_total) VALUES (?, ?, '2026-01-05', '10:15:00', 'Toptan Satış Faturası', "
        "'F-880101', 'TEST TEMSİLCİ B', 30, 'İ-77', 110, 25, 85, 15, 100)"_s,
        {kInvoice, kCustomer});
    sql(u"INSERT INTO invoice_lines(invoice_id, line_no, stokno, barcode, item_name, quantity, "
        "unit_price, amount, discount1, discount_amount, vat_rate, vat_amount, net_unit_price, "
        "net_amount) VALUES (?, 1, ?, '8690000880501', 'TEST BALATA B', 4, 25, 100, 25, 25, "
        "20, "
        "15, 18.75, 75)"_s,
        {kInvoice, kItem});
    // A freight line with no stock number, barcode or discount columns.
    sql(u"INSERT INTO invoice_lines(invoice_id, line_no, item_name, quantity, unit_price, "
        "amount, vat_rate, net_unit_price, net_amount) VALUES (?, 2, 'NAKLİYE', 1, 10, 10, 0, "
        "10, 10)"_s,
        {kInvoice});
    // The other customer's invoice sets only its number, date and grand total.
    sql(u"INSERT INTO invoices(id, carino, invoice_date, doc_no, grand_total) "
        "VALUES (?, ?, '2026-01-06', 'F-880102', 50)"_s,
        {kOtherInvoice, kOtherCustomer});
    sql(u"INSERT INTO invoice_lines(invoice_id, line_no, item_name, quantity, unit_price, "
        "amount, vat_rate, net_amount) VALUES (?, 1, 'GİZLİ KALEM', 1, 50, 50, 0, 50)"_s,
        {kOtherInvoice});

    // Fields are id, customer, date, kind, method, amount and document number. The 30 and 70
    // collections account for kCustomer's credits.
    const QList<QVariantList> collections = {
        {kCashCollection, kCustomer, u"2026-01-10"_s, u"Tahsilat"_s, u"Nakit"_s, 30.0, u"T-1"_s},
        {kCardCollection, kCustomer, u"2026-01-15"_s, u"Tahsilat"_s, u"Kredi Kartı"_s, 70.0,
         u"T-2"_s},
        {kOtherCollection, kOtherCustomer, u"2026-01-16"_s, u"Tahsilat"_s, u"Kredi Kartı"_s, 50.0,
         u"T-3"_s},
    };
    // Every collection gets the same time and description.
    for (const QVariantList &c : collections)
        sql(u"INSERT INTO collections(id, carino, coll_date, coll_time, kind_name, method, "
            "amount, doc_no, description) VALUES (?, ?, ?, '14:00:00', ?, ?, ?, ?, "
            "'Test tahsilatı')"_s,
            c);
    // The card payment for kCardCollection, with the same 70 amount. kCashCollection has no
    // payment row.
    sql(u"INSERT INTO pos_payments(id, carino, collection_id, paid_at, amount, installments, "
        "card_holder, card_masked, bank, auth_code, order_ref) VALUES (?, ?, ?, "
        "'2026-01-15T13:59:12', 70, 3, 'AYŞE ÇAĞLAR', '4543601234567890', 'TEST BANK', "
        "'A1B2C3', 'SP-880301')"_s,
        {kPayment, kCustomer, kCardCollection});
    // A bare payment for the other customer, linked to kOtherCollection.
    sql(u"INSERT INTO pos_payments(id, carino, collection_id, paid_at, amount) "
        "VALUES (?, ?, ?, '2026-01-16T10:00:00', 50)"_s,
        {kOtherPayment, kOtherCustomer, kOtherCollection});

    // Fields are customer, date, type, document, debit, credit, invoice id and collection id. The
    // transfer row links to neither, so it has no document id of either kind.
    const QList<QVariantList> moves = {
        {kCustomer, u"2026-01-05"_s, u"Toptan Satış Faturası"_s, u"F-880101"_s, 100.0, 0.0,
         kInvoice, QVariant()},
        {kCustomer, u"2026-01-10"_s, u"Tahsilat"_s, u"T-1"_s, 0.0, 30.0, QVariant(),
         kCashCollection},
        {kCustomer, u"2026-01-15"_s, u"Tahsilat"_s, u"T-2"_s, 0.0, 70.0, QVariant(),
         kCardCollection},
        {kCustomer, u"2026-02-01"_s, u"Virman"_s, u"V-1"_s, 0.0, 5.0, QVariant(), QVariant()},
        {kOtherCustomer, u"2026-01-06"_s, u"Satış Faturası"_s, u"F-880102"_s, 50.0, 0.0,
         kOtherInvoice, QVariant()},
        {kOtherCustomer, u"2026-01-16"_s, u"Tahsilat"_s, u"T-3"_s, 0.0, 50.0, QVariant(),
         kOtherCollection},
    };
    // All movements share one description text.
    for (const QVariantList &m : moves)
        sql(u"INSERT INTO account_movements(carino, move_date, type_name, doc_no, debit, "
            "credit, invoice_id, collection_id, description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
            "'hareket')"_s,
            m);

    // Orders: kCustomer in states 1, 1, 2, 3, 5 and 6 (the last in April),
    // kSecond in 1 and 4, kOtherCustomer in 1. One line each of kItem at
    // 100 with 10 % off and 20 % tax; the quantity is the order's position.
    const QList<QVariantList> orders = {
        {880401, kCustomer, u"2026-03-02"_s, 1, 1.0, 0.0, 0},
        {880402, kCustomer, u"2026-03-03"_s, 1, 2.0, 0.0, 0},
        {880403, kCustomer, u"2026-03-04"_s, 2, 3.0, 0.0, 0},
        {880404, kCustomer, u"2026-03-05"_s, 3, 4.0, 0.0, 0},
        {880405, kCustomer, u"2026-03-06"_s, 5, 5.0, 5.0, 0},
        {880406, kCustomer, u"2026-04-02"_s, 6, 6.0, 6.0, 0},
        {880407, kSecond, u"2026-03-10"_s, 1, 5.0, 2.0, 1},
        {880408, kSecond, u"2026-03-11"_s, 4, 8.0, 1.0, 0},
        {880409, kOtherCustomer, u"2026-03-12"_s, 1, 9.0, 0.0, 0},
    };
    // o holds id, customer, date, status, quantity, delivered and closed flag. The date serves as
    // both the order date and the line date. Only kSecond's status-1 order is marked closed.
    for (const QVariantList &o : orders) {
        sql(u"INSERT INTO orders(id, carino, order_date, order_time, status) "
            "VALUES (?, ?, ?, '09:00:00', ?)"_s,
            {o[0], o[1], o[2], o[3]});
        // Each order gets exactly one line, at price 100, 20 % VAT and 10 % discount.
        sql(u"INSERT INTO order_lines(order_id, carino, line_no, stokno, item_name, quantity, "
            "delivered, unit_price, first_price, vat_rate, discount1, line_date, closed) "
            "VALUES (?, ?, 1, ?, 'TEST BALATA B', ?, ?, 100, 100, 20, 10, ?, ?)"_s,
            {o[0], o[1], kItem, o[4], o[5], o[2], o[6]});
    }
    // Two basket lines for kSecond (quantities 2 and 1) and one for kOtherCustomer, all of kItem
    // at 100.
    for (const QVariantList &b :
         QList<QVariantList>{{kSecond, 2.0}, {kSecond, 1.0}, {kOtherCustomer, 1.0}})
        sql(u"INSERT INTO basket_lines(carino, stokno, item_name, quantity, unit_price, "
            u"vat_rate, "
            "line_date) VALUES (?, ?, 'TEST BALATA B', ?, 100, 20, '2026-03-20')"_s,
            {b[0], kItem, b[1]});

    // The file name is stored with a relative-path prefix. The body is a minimal PDF byte string.
    sql(u"INSERT INTO documents(id, description, file_name, content_type, data, sort_order, "
        "active) VALUES (?, 'B Fiyat Listesi', '../../gizli/fiyat listesi.pdf', "
        "'application/pdf', ?, 900, 1)"_s,
        {kDocument, QByteArray("%PDF-1.4 test belgesi\n%%EOF\n")});
    // Inactive (active 0), with a 3000-byte body of 'x' and no content type.
    sql(u"INSERT INTO documents(id, description, file_name, data, sort_order, active) "
        "VALUES (?, 'Yayından kalkmış', 'eski.xls', ?, 901, 0)"_s,
        {kHiddenDocument, QByteArray(3000, 'x')});
}

} // namespace korvan::test::b
