/*
 * Fills the service database with a fixed set of representatives, customers with known discounts,
 * stock items, one delivery option, two cargo kinds with one company each, and five user accounts.
 * With these, tests can check exact prices and owners. Rows go in through sql() with values bound
 * from the header's constants. Users go in through addUser() and are then adjusted by direct
 * updates, so the updates must run after the loop that adds them.
 */
#include "fixture.h"

namespace korvan::test::a {

using namespace Qt::StringLiterals;

void Fixture::writeData()
{
    // Rep kRep gets contact details, while kOtherRep is stored with an empty phone and email.
    sql(u"INSERT INTO reps(id, name, phone, email) VALUES (?, 'TEST SATICI', '0212 555 00 01', "
        "'satici@korvan.test')"_s,
        {kRep});
    sql(u"INSERT INTO reps(id, name, phone, email) VALUES (?, 'BAŞKA SATICI', '', '')"_s,
        {kOtherRep});
    // Each row gives carino, carikod, name, rep, discount1 and discount2. kCustomer's 10 and 5 are
    // applied in turn, so a price is multiplied by 0.855: 100 becomes 85.5. kRepsSecond has 20
    // only.
    const QList<QVariantList> customers = {
        {kCustomer, u"T-990001"_s, u"TEST OTO YEDEK PARÇA"_s, kRep, 10.0, 5.0},
        {kOtherCustomer, u"T-990002"_s, u"DİĞER OTO"_s, kOtherRep, 0.0, 0.0},
        {kRepsSecond, u"T-990003"_s, u"İKİNCİ BAYİ"_s, kRep, 20.0, 0.0},
    };
    for (const QVariantList &c : customers)
        sql(u"INSERT INTO customers(carino, carikod, name, rep_id, discount1, discount2) "
            "VALUES (?, ?, ?, ?, ?, ?)"_s,
            c);

    // stokno, code, oem, name, search text, list, vat, campaign, campaign price, new, active
    const QList<QVariantList> items = {
        {kPads, u"TST-BAL-001"_s, u"OEM-77881"_s, u"ÖN FREN BALATASI"_s,
         u"TST-BAL-001 | OEM-77881 | ON FREN BALATASI"_s, 100.0, 20.0, 0, 0.0, 0, 1},
        {kPadsSet, u"TST-BAL-0012"_s, u""_s, u"ARKA FREN BALATA TAKIMI"_s,
         u"TST-BAL-0012 | ARKA FREN BALATA TAKIMI"_s, 50.0, 20.0, 0, 0.0, 0, 1},
        {kSeal, u"TST-SNZ-500"_s, u"OEM-5005"_s, u"ŞANZIMAN YAĞ KEÇESİ"_s,
         u"TST-SNZ-500 | OEM-5005 | SANZIMAN YAG KECESI"_s, 33.33, 20.0, 0, 0.0, 0, 1},
        {kCampaign, u"TST-CMP-900"_s, u""_s, u"KAMPANYALI DEBRİYAJ SETİ"_s,
         u"TST-CMP-900 | KAMPANYALI DEBRIYAJ SETI"_s, 120.0, 20.0, 1, 80.0, 0, 1},
        {kInactive, u"TST-OLD-1"_s, u""_s, u"ESKİ BALATA"_s, u"TST-OLD-1 | ESKI BALATA"_s, 10.0,
         20.0, 0, 0.0, 0, 0},
        {kNew, u"TST-NEW-1"_s, u""_s, u"YENİ SİLECEK SÜPÜRGESİ"_s,
         u"TST-NEW-1 | YENI SILECEK SUPURGESI"_s, 40.0, 10.0, 0, 0.0, 1, 1},
    };
    // Brand, state, picture flag and date are the same literals for every item, and only the
    // eleven listed values vary. kInactive has active 0, kCampaign has campaign 1 with price 80,
    // and kNew has is_new 1 with VAT 10.
    for (const QVariantList &i : items)
        sql(u"INSERT INTO stock_items(stokno, code, oem_no, name, search_text, list_price, "
            "vat_rate, campaign, campaign_price, is_new, active, brand, state, has_picture, "
            "added_on) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'TESTMARKA', 1, 0, '2026-12-01')"_s,
            i);

    sql(u"INSERT INTO delivery_options(id, name, sort_order) VALUES (?, 'TEST TESLİM', 900)"_s,
        {kDelivery});
    // Kind and company ids are literals equal to kCargoKind, kCargoCompany and kOtherKindCompany.
    // Company 902 hangs off kind 902, so it does not pair with kind 901.
    sql(u"INSERT INTO cargo_kinds(id, name, sort_order) VALUES (901, 'TEST KARGO TÜRÜ', 900)"_s);
    sql(u"INSERT INTO cargo_kinds(id, name, sort_order) VALUES (902, 'BAŞKA KARGO TÜRÜ', 901)"_s);
    sql(u"INSERT INTO cargo_companies(id, cargo_kind_id, name, warning, sort_order) "
        "VALUES (901, 901, 'TEST KARGO A.Ş.', 'Cumartesi teslim yok', 900)"_s);
    sql(u"INSERT INTO cargo_companies(id, cargo_kind_id, name, sort_order) "
        "VALUES (902, 902, 'BAŞKA KARGO', 901)"_s);

    // Holds the account, the user type, the customer number and the rep number. The rep user has
    // carino 0 and the dealers have rep 0.
    struct U
    {
        Account a;
        int type;
        int carino;
        int rep;
    };
    const QList<U> users = {{kDealer, 3, kCustomer, 0},
                            {kOtherDealer, 0, kOtherCustomer, 0},
                            {kRepUser, 2, 0, kRep},
                            {kType4, 4, kCustomer, 0},
                            {kInactiveUser, 3, kCustomer, 0}};
    for (const U &u : users)
        addUser(u.a, u.type, u.carino, u.rep);
    // The addUser calls above pass no email or full name, so BAYI1 gets them here. The tests read
    // the name back as the giver, "Bayi Bir".
    sql(u"UPDATE users SET email = 'bayi1@korvan.test', full_name = 'Bayi Bir' "
        "WHERE user_name = 'BAYI1'"_s);
    // PASIF is added like any other dealer and only afterwards switched to inactive.
    sql(u"UPDATE users SET active = 0 WHERE user_name = 'PASIF'"_s);
}

} // namespace korvan::test::a
