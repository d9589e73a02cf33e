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

// The customers whose figures a desk call sums: a representative's
// customers, or the dealer's own account.
QSet<int> deskCustomers(const CallContext &c)
{
    if (isRepresentative(c))
        return c.allowedCustomers();
    QSet<int> own;
    if (c.caller().ownCustomer > 0)
        own.insert(c.caller().ownCustomer);
    return own;
}

struct Counts
{
    int basketLines = 0;
    int byState[7] = {};
};

QHash<int, Counts> countsOf(const QSet<int> &customers)
{
    QHash<int, Counts> out;
    if (customers.isEmpty())
        return out;
    const QString in = ledger::inList(customers);
    QSqlQuery b = exec(u"SELECT carino, COUNT(*) FROM basket_lines WHERE carino IN "_s + in +
                       u" GROUP BY carino"_s);
    while (b.next())
        out[b.value(0).toInt()].basketLines = b.value(1).toInt();
    QSqlQuery o = exec(u"SELECT carino, status, COUNT(*) FROM orders WHERE carino IN "_s + in +
                       u" GROUP BY carino, status"_s);
    while (o.next()) {
        const int s = o.value(1).toInt();
        if (s >= Alindi && s <= SevkEdildi)
            out[o.value(0).toInt()].byState[s] += o.value(2).toInt();
    }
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

// The customer list of the desk for these customers, by customer code; when
// search is not empty only customers whose code, name, city or district
// holds it (compared after folding case and Turkish letters).
wire::Table customerList(const QSet<int> &customers, const QString &search = {})
{
    wire::Table t = ledger::tableWith(customerColumns());
    if (customers.isEmpty())
        return t;
    const QString needle = foldSearchText(search);
    QSqlQuery q =
        exec(u"SELECT c.carino, c.carikod, c.name, COALESCE(r.name, ''), c.special_code, c.kod1, "
             "c.kod2, c.kod3, c.kod4, c.kod5, c.phone1, c.phone2, c.district, c.city, c.gsm, "
             "c.contact, c.discount1, c.due_days, c.tax_office, c.tax_no, c.address1, c.address2, "
             "c.main_group, c.sub_group, c.fax1, c.fax2, c.email "
             "FROM customers c LEFT JOIN reps r ON r.id = c.rep_id WHERE c.carino IN "_s +
             ledger::inList(customers) + u" ORDER BY c.carikod"_s);
    struct Found
    {
        int carino;
        QVariantList values;
    };
    QList<Found> found;
    QSet<int> ids;
    while (q.next()) {
        if (!needle.isEmpty()) {
            const QString hay =
                foldSearchText(QStringList{q.value(1).toString(), q.value(2).toString(),
                                           q.value(13).toString(), q.value(12).toString()}
                                   .join(u" | "_s));
            if (!hay.contains(needle))
                continue;
        }
        QVariantList v;
        for (int i = 0; i < 27; ++i)
            v.append(q.value(i));
        found.append({q.value(0).toInt(), v});
        ids.insert(q.value(0).toInt());
    }
    const QHash<int, ledger::Balance> balances = ledger::balancesOf(ids);
    const QHash<int, Counts> counts = countsOf(ids);
    for (const Found &f : found) {
        const QVariantList &v = f.values;
        const double balance = ledger::round2(balances.value(f.carino).balance());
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
    c.setResult(customerList(c.allowedCustomers(), c.text(u"aranan"_s).trimmed()));
}

void sepetSayisi(CallContext &c)
{
    // The number of customers with something in their basket: what the
    // basket button of the desk lists.
    const QSet<int> customers = deskCustomers(c);
    if (customers.isEmpty()) {
        c.setResult(0);
        return;
    }
    c.setResult(scalar(u"SELECT COUNT(DISTINCT carino) FROM basket_lines WHERE carino IN "_s +
                           ledger::inList(customers),
                       {}, 0)
                    .toInt());
}

void tusSonuclariVer(CallContext &c)
{
    const QSet<int> customers = deskCustomers(c);
    int n[7] = {};
    if (!customers.isEmpty()) {
        QSqlQuery q = exec(u"SELECT status, COUNT(*) FROM orders WHERE carino IN "_s +
                           ledger::inList(customers) + u" GROUP BY status"_s);
        while (q.next()) {
            const int s = q.value(0).toInt();
            if (s >= Alindi && s <= SevkEdildi)
                n[s] = q.value(1).toInt();
        }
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
    const QSet<int> allowed = c.allowedCustomers();
    QSet<int> matching;
    if (!allowed.isEmpty()) {
        QSqlQuery q;
        if (n == 1)
            q = exec(u"SELECT DISTINCT carino FROM basket_lines WHERE carino IN "_s +
                     ledger::inList(allowed));
        else if (n >= 2 && n <= 7)
            q = exec(u"SELECT DISTINCT carino FROM orders WHERE status = ? AND carino IN "_s +
                         ledger::inList(allowed),
                     {n - 1});
        else
            throw ServiceError(u"Geçersiz liste seçimi: %1"_s.arg(n));
        while (q.next())
            matching.insert(q.value(0).toInt());
    } else if (n < 1 || n > 7) {
        throw ServiceError(u"Geçersiz liste seçimi: %1"_s.arg(n));
    }
    c.setResult(customerList(matching));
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
