// The representative's desk: the customers a user may work for, searched or
// listed by the state of their baskets and orders, with per-state counters.

#include "methods/methods.h"
#include "methods/registry.h"
#include "reports/ledger.h"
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

struct Counts
{
    int basketLines = 0;
    int byState[7] = {};
};

// Per-customer basket lines and orders by state, for the customers of the list.
QHash<int, Counts> countsOf(const QString &scopeSql, const QVariantList &binds)
{
    QHash<int, Counts> out;
    QSqlQuery b = exec(u"SELECT carino, COUNT(*) FROM basket_lines WHERE carino IN ("_s + scopeSql +
                           u") GROUP BY carino"_s,
                       binds);
    while (b.next())
        out[b.value(0).toInt()].basketLines = b.value(1).toInt();
    QSqlQuery o = exec(u"SELECT carino, status, COUNT(*) FROM orders WHERE carino IN ("_s +
                           scopeSql + u") GROUP BY carino, status"_s,
                       binds);
    while (o.next()) {
        const int st = o.value(1).toInt();
        if (st >= Alindi && st <= SevkEdildi)
            out[o.value(0).toInt()].byState[st] += o.value(2).toInt();
    }
    return out;
}

QHash<int, double> balancesOf(const QString &scopeSql, const QVariantList &binds)
{
    QHash<int, double> out;
    QSqlQuery q = exec(u"SELECT carino, COALESCE(SUM(debit), 0) - COALESCE(SUM(credit), 0) "
                       "FROM account_movements WHERE carino IN ("_s +
                           scopeSql + u") GROUP BY carino"_s,
                       binds);
    while (q.next())
        out.insert(q.value(0).toInt(), q.value(1).toDouble());
    return out;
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

// The customer list of the desk for the customers of the scope, by customer
// code; when search is not empty only customers whose code, name, city or
// district holds it (compared after folding case and Turkish letters).
wire::Table customerList(const Scope &scope, const QString &search = {})
{
    wire::Table t = ledger::tableWith(customerColumns());
    const QString needle = foldSearchText(search);
    QString where = u"c.carino IN ("_s + scope.sql + u")"_s;
    QVariantList binds = scope.binds;
    if (!needle.isEmpty()) {
        // Only the searched fields of every customer first; the whole rows of those found.
        QSqlQuery f = exec(u"SELECT c.carino, c.carikod, c.name, c.city, c.district FROM "
                           "customers c WHERE "_s +
                               where,
                           binds);
        QSet<int> hits;
        while (f.next()) {
            const QString hay =
                foldSearchText(QStringList{f.value(1).toString(), f.value(2).toString(),
                                           f.value(3).toString(), f.value(4).toString()}
                                   .join(u" | "_s));
            if (hay.contains(needle))
                hits.insert(f.value(0).toInt());
        }
        if (hits.isEmpty())
            return t;
        where = u"c.carino IN "_s + ledger::inList(hits);
        binds.clear();
    }
    QSqlQuery q =
        exec(u"SELECT c.carino, c.carikod, c.name, COALESCE(r.name, ''), c.special_code, c.kod1, "
             "c.kod2, c.kod3, c.kod4, c.kod5, c.phone1, c.phone2, c.district, c.city, c.gsm, "
             "c.contact, c.discount1, c.due_days, c.tax_office, c.tax_no, c.address1, c.address2, "
             "c.main_group, c.sub_group, c.fax1, c.fax2, c.email "
             "FROM customers c LEFT JOIN reps r ON r.id = c.rep_id WHERE "_s +
                 where + u" ORDER BY c.carikod"_s,
             binds);
    struct Found
    {
        int carino;
        QVariantList values;
    };
    QList<Found> found;
    while (q.next()) {
        QVariantList v;
        v.reserve(27);
        for (int i = 0; i < 27; ++i)
            v.append(q.value(i));
        found.append({q.value(0).toInt(), v});
    }
    if (found.isEmpty())
        return t;
    const QHash<int, double> balances = balancesOf(scope.sql, scope.binds);
    const QHash<int, Counts> counts = countsOf(scope.sql, scope.binds);
    t.rows.reserve(found.size());
    for (const Found &f : found) {
        const QVariantList &v = f.values;
        const double balance = ledger::round2(balances.value(f.carino));
        const Counts n = counts.value(f.carino);
        const int due = v[17].toInt();
        t.rows.append({v[1],
                       v[2],
                       v[3],
                       balance,
                       ledger::balanceMark(balance).trimmed(),
                       n.basketLines,
                       n.byState[Alindi],
                       n.byState[Onaylandi],
                       n.byState[Goruldu],
                       n.byState[Hazirlandi],
                       n.byState[ParcaliHazirlandi],
                       n.byState[SevkEdildi],
                       f.carino,
                       v[4],
                       v[5],
                       v[6],
                       v[7],
                       v[8],
                       v[9],
                       v[10],
                       v[11],
                       v[12],
                       v[13],
                       v[14],
                       v[15],
                       v[16].toDouble(),
                       due,
                       due,
                       (due + 29) / 30,
                       v[18],
                       v[19],
                       v[20],
                       v[21],
                       v[22],
                       v[23],
                       v[24],
                       v[25],
                       v[26]});
    }
    return t;
}

void cariAra(CallContext &c)
{
    c.setResult(customerList(deskScope(c), c.text(u"aranan"_s).trimmed()));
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
    // n: 1 customers with basket lines; 2 to 7 customers with orders in the
    // states Alındı, Onaylandı, Görüldü, Parçalı Hazırlandı, Hazırlandı,
    // Sevk Edildi.
    const int n = c.integer(u"n"_s);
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
    c.setResult(customerList(s));
}

} // namespace

void registerDesk(Registry &r)
{
    r.add(u"CariAra"_s, cariAra);
    r.add(u"SepetSayisi"_s, sepetSayisi);
    r.add(u"TusSonuclariVer"_s, tusSonuclariVer);
    r.add(u"CariSepetVer"_s, cariSepetVer);
}

} // namespace korvan::service::methods
