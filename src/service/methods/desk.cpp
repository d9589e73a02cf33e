// The representative's desk: the customers a user may work for, searched or
// listed by the state of their baskets and orders, with per-state counters.

#include "methods/methods.h"
#include "methods/registry.h"
#include "reports/ledger.h"
#include "store/rowcursor.h"
#include "store/store.h"
#include "store/textfold.h"

namespace korvan::service::methods {

using namespace Qt::StringLiterals;
using wire::ColumnType;

namespace {

// Order states as stored, in the order of the counters.
enum OrderState { Alindi = 1, Onaylandi, Goruldu, ParcaliHazirlandi, Hazirlandi, SevkEdildi };

bool isRepresentative(const CallContext &c)
{
    return c.caller().userType == 1 || c.caller().userType == 2;
}

// The customers a desk call covers, as a subquery with its binds: a representative's
// customers, or the caller's own account. A representative may have tens of thousands, so
// they stay in the database rather than travel in an IN list.
struct Scope
{
    QString sql; // "SELECT carino FROM ..." (never empty)
    QVariantList binds;
};

Scope deskScope(const CallContext &c)
{
    const Caller &k = c.caller();
    if (!k.authenticated)
        return {u"SELECT carino FROM customers WHERE 0 = 1"_s, {}};
    Scope s;
    s.sql = u"SELECT carino FROM customers WHERE carino = ?"_s;
    s.binds = {k.ownCustomer};
    if (isRepresentative(c)) {
        s.sql += u" UNION SELECT c.carino FROM customers c JOIN users u ON u.rep_id = c.rep_id "
                 "WHERE u.id = ? AND u.rep_id IS NOT NULL"_s;
        s.binds.append(k.userId);
    }
    return s;
}

const QList<std::pair<QString, ColumnType>> &customerColumns()
{
    static const QList<std::pair<QString, ColumnType>> cols = {
        {u"CARIKOD"_s, ColumnType::String},
        {u"CARIADI"_s, ColumnType::String},
        {u"SATICISI"_s, ColumnType::String},
        {u"TLBAKIYE"_s, ColumnType::Double},
        {u"DURUM"_s, ColumnType::String},
        {u"SEPET"_s, ColumnType::Int32},
        {u"ALINDI"_s, ColumnType::Int32},
        {u"ONAYLANDI"_s, ColumnType::Int32},
        {u"GORULDU"_s, ColumnType::Int32},
        {u"HAZIRLANDI"_s, ColumnType::Int32},
        {u"PARCALIHAZIRLANDI"_s, ColumnType::Int32},
        {u"SEVKEDILDI"_s, ColumnType::Int32},
        {u"CARINO"_s, ColumnType::Int32},
        {u"OZELKOD"_s, ColumnType::String},
        {u"KOD1"_s, ColumnType::String},
        {u"KOD2"_s, ColumnType::String},
        {u"KOD3"_s, ColumnType::String},
        {u"KOD4"_s, ColumnType::String},
        {u"KOD5"_s, ColumnType::String},
        {u"TEL1"_s, ColumnType::String},
        {u"TEL2"_s, ColumnType::String},
        {u"ILCE"_s, ColumnType::String},
        {u"IL"_s, ColumnType::String},
        {u"GSM"_s, ColumnType::String},
        {u"YETKILI"_s, ColumnType::String},
        {u"INDIRIM"_s, ColumnType::Double},
        {u"VADE"_s, ColumnType::Int32},
        {u"VADEKONTROLGUN"_s, ColumnType::Int32},
        {u"VADEKONTROLAY"_s, ColumnType::Int32},
        {u"VERGIDAIRESI"_s, ColumnType::String},
        {u"VERGINO"_s, ColumnType::String},
        {u"ADRES1"_s, ColumnType::String},
        {u"ADRES2"_s, ColumnType::String},
        {u"ANAGRUP"_s, ColumnType::String},
        {u"ALTGRUP"_s, ColumnType::String},
        {u"FAX1"_s, ColumnType::String},
        {u"FAX2"_s, ColumnType::String},
        {u"EMAIL"_s, ColumnType::String},
    };
    return cols;
}

// The columns the desk's list shows (and its key): the slim list's answer. The rest of a
// customer's row the desk reads one customer at a time (CariBilgisi).
const QList<std::pair<QString, ColumnType>> &slimColumns()
{
    static const QList<std::pair<QString, ColumnType>> cols = {
        {u"CARINO"_s, ColumnType::Int32},     {u"CARIKOD"_s, ColumnType::String},
        {u"CARIADI"_s, ColumnType::String},   {u"SATICISI"_s, ColumnType::String},
        {u"TLBAKIYE"_s, ColumnType::Double},  {u"DURUM"_s, ColumnType::String},
        {u"SEPET"_s, ColumnType::Int32},      {u"ALINDI"_s, ColumnType::Int32},
        {u"ONAYLANDI"_s, ColumnType::Int32},  {u"GORULDU"_s, ColumnType::Int32},
        {u"HAZIRLANDI"_s, ColumnType::Int32}, {u"PARCALIHAZIRLANDI"_s, ColumnType::Int32},
        {u"SEVKEDILDI"_s, ColumnType::Int32},
    };
    return cols;
}

// The customer list of the desk for the customers of the scope, by customer code, as the
// answer's table text; when search is not empty only customers whose code, name, city or
// district holds it (compared after folding case and Turkish letters). A representative's
// list may hold tens of thousands of customers: it is read in one statement, with the
// balances and the basket and order counts joined in, and written to the wire as it is read.
QByteArray customerList(const Scope &scope, const QString &search = {}, bool slim = false)
{
    Scope list = scope;
    const QString needle = foldSearchText(search);
    if (!needle.isEmpty()) {
        // Only the searched fields of every customer first; the whole rows of those found.
        RowCursor f(u"SELECT c.carino, c.carikod, c.name, c.city, c.district FROM customers c "
                    "WHERE c.carino IN ("_s +
                        scope.sql + u")"_s,
                    scope.binds);
        QSet<int> hits;
        while (f.next()) {
            const QString hay = foldSearchText(
                QStringList{f.text(1), f.text(2), f.text(3), f.text(4)}.join(u" | "_s));
            if (hay.contains(needle))
                hits.insert(int(f.integer(0)));
        }
        list.sql = hits.isEmpty()
                       ? u"SELECT 0 WHERE 0 = 1"_s
                       : u"SELECT carino FROM customers WHERE carino IN "_s + ledger::inList(hits);
        list.binds.clear();
    }
    const QString in = u" IN ("_s + list.sql + u")"_s;
    const QString details =
        slim ? QString()
             : u", c.special_code, c.kod1, c.kod2, c.kod3, c.kod4, c.kod5, "
               "c.phone1, c.phone2, c.district, c.city, c.gsm, c.contact, c.discount1, c.due_days, "
               "c.tax_office, c.tax_no, c.address1, c.address2, c.main_group, c.sub_group, c.fax1, "
               "c.fax2, c.email"_s;
    const QString sql =
        u"SELECT c.carikod, c.name, COALESCE(r.name, ''), COALESCE(m.balance, 0), "
        "COALESCE(b.n, 0), COALESCE(o.alindi, 0), COALESCE(o.onaylandi, 0), "
        "COALESCE(o.goruldu, 0), COALESCE(o.hazirlandi, 0), COALESCE(o.parcali, 0), "
        "COALESCE(o.sevk, 0), c.carino"_s +
        details +
        u" FROM customers c LEFT JOIN reps r ON r.id = c.rep_id "
        "LEFT JOIN (SELECT carino, COALESCE(SUM(debit), 0) - COALESCE(SUM(credit), 0) AS balance "
        "FROM account_movements WHERE carino"_s +
        in +
        u" GROUP BY carino) m ON m.carino = c.carino "
        "LEFT JOIN (SELECT carino, COUNT(*) AS n FROM basket_lines WHERE carino"_s +
        in +
        u" GROUP BY carino) b ON b.carino = c.carino "
        "LEFT JOIN (SELECT carino, "
        "SUM(CASE WHEN status = %1 THEN 1 ELSE 0 END) AS alindi, "
        "SUM(CASE WHEN status = %2 THEN 1 ELSE 0 END) AS onaylandi, "
        "SUM(CASE WHEN status = %3 THEN 1 ELSE 0 END) AS goruldu, "
        "SUM(CASE WHEN status = %4 THEN 1 ELSE 0 END) AS parcali, "
        "SUM(CASE WHEN status = %5 THEN 1 ELSE 0 END) AS hazirlandi, "
        "SUM(CASE WHEN status = %6 THEN 1 ELSE 0 END) AS sevk "
        "FROM orders WHERE carino"_s.arg(Alindi)
            .arg(Onaylandi)
            .arg(Goruldu)
            .arg(ParcaliHazirlandi)
            .arg(Hazirlandi)
            .arg(SevkEdildi) +
        in + u" GROUP BY carino) o ON o.carino = c.carino WHERE c.carino"_s + in +
        u" ORDER BY c.carikod"_s;
    const QVariantList binds = list.binds + list.binds + list.binds + list.binds;

    static const QList<wire::Column> columns = ledger::tableWith(customerColumns()).columns;
    static const QList<wire::Column> slimmed = ledger::tableWith(slimColumns()).columns;
    wire::TableTextWriter w(slim ? slimmed : columns);
    RowCursor q(sql, binds);
    const auto text = [&](int i) {
        if (q.isNull(i))
            w.addNull();
        else
            w.addUtf8(q.utf8(i));
    };
    while (q.next()) {
        w.beginRow();
        if (slim) {
            w.add(int(q.integer(11)));
            text(0);
            text(1);
            text(2);
            const double balance = ledger::round2(q.real(3));
            w.add(balance);
            w.add(ledger::balanceMark(balance).trimmed());
            for (int i = 4; i <= 10; ++i) // basket, the six states
                w.add(int(q.integer(i)));
            continue;
        }
        text(0);
        text(1);
        text(2);
        const double balance = ledger::round2(q.real(3));
        w.add(balance);
        w.add(ledger::balanceMark(balance).trimmed());
        for (int i = 4; i <= 11; ++i) // basket, the six states, carino
            w.add(int(q.integer(i)));
        for (int i = 12; i <= 23; ++i)
            text(i);
        w.add(q.real(24));
        const int due = int(q.integer(25));
        w.add(due);
        w.add(due);
        w.add((due + 29) / 30);
        for (int i = 26; i <= 34; ++i)
            text(i);
    }
    return w.finish();
}

void cariAra(CallContext &c)
{
    c.setTableText(customerList(deskScope(c), c.text(u"aranan"_s).trimmed()));
}

// The customers of a state list: n 1 with basket lines, 2 to 7 with orders in the states
// Alındı, Onaylandı, Görüldü, Parçalı Hazırlandı, Hazırlandı, Sevk Edildi.
Scope stateScope(const CallContext &c, int n)
{
    if (n < 1 || n > 7)
        throw ServiceError(u"Geçersiz liste seçimi: %1"_s.arg(n));
    const Scope all = deskScope(c);
    Scope s;
    if (n == 1) {
        s.sql = u"SELECT DISTINCT carino FROM basket_lines WHERE carino IN ("_s + all.sql + u")"_s;
        s.binds = all.binds;
    } else {
        s.sql = u"SELECT DISTINCT carino FROM orders WHERE status = ? AND carino IN ("_s + all.sql +
                u")"_s;
        s.binds = QVariantList{n - 1} + all.binds;
    }
    return s;
}

// The desk's list with the columns it shows only: n 0 searches for aranan (empty: all the
// caller's customers), 1 to 7 list by state as CariSepetVer does.
void cariListesi(CallContext &c)
{
    const int n = c.integer(u"n"_s);
    if (n == 0)
        c.setTableText(customerList(deskScope(c), c.text(u"aranan"_s).trimmed(), true));
    else
        c.setTableText(customerList(stateScope(c, n), {}, true));
}

// One customer's whole row of the desk's list (its information panel), when the caller may
// work for it; an empty table otherwise.
void cariBilgisi(CallContext &c)
{
    const Scope all = deskScope(c);
    Scope one;
    one.sql = u"SELECT carino FROM customers WHERE carino = ? AND carino IN ("_s + all.sql + u")"_s;
    one.binds = QVariantList{c.integer(u"carino"_s)} + all.binds;
    c.setTableText(customerList(one));
}

void sepetSayisi(CallContext &c)
{
    // The number of customers with something in their basket: what the
    // basket button of the desk lists.
    const Scope s = deskScope(c);
    c.setResult(scalar(u"SELECT COUNT(DISTINCT carino) FROM basket_lines WHERE carino IN ("_s +
                           s.sql + u")"_s,
                       s.binds, 0)
                    .toInt());
}

void tusSonuclariVer(CallContext &c)
{
    const Scope s = deskScope(c);
    int n[7] = {};
    QSqlQuery q = exec(u"SELECT status, COUNT(*) FROM orders WHERE carino IN ("_s + s.sql +
                           u") GROUP BY status"_s,
                       s.binds);
    while (q.next()) {
        const int st = q.value(0).toInt();
        if (st >= Alindi && st <= SevkEdildi)
            n[st] = q.value(1).toInt();
    }
    wire::TTusSonuclari r;
    r.SetAlindi(n[Alindi]);
    r.SetOnaylandi(n[Onaylandi]);
    r.SetGoruldu(n[Goruldu]);
    r.SetParcaliHazirlandi(n[ParcaliHazirlandi]);
    r.SetHazirlandi(n[Hazirlandi]);
    r.SetSevkEdildi(n[SevkEdildi]);
    c.setResult(r);
}

void cariSepetVer(CallContext &c)
{
    c.setTableText(customerList(stateScope(c, c.integer(u"n"_s))));
}

} // namespace

void registerDesk(Registry &r)
{
    r.add(u"CariAra"_s, cariAra);
    r.add(u"SepetSayisi"_s, sepetSayisi);
    r.add(u"TusSonuclariVer"_s, tusSonuclariVer);
    r.add(u"CariSepetVer"_s, cariSepetVer);
    r.add(u"CariListesi"_s, cariListesi);
    r.add(u"CariBilgisi"_s, cariBilgisi);
}

} // namespace korvan::service::methods
