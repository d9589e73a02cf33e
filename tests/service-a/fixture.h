#pragma once
// A seeded service plus a small set of known accounts, items and shipping
// choices written straight into its database, so the tests can name exact
// prices and owners whatever else the seed holds.

#include "records.h"
#include "serviceprocess.h"
#include "table.h"
#include "testdb.h"

#include <QJsonObject>
#include <QSqlDatabase>
#include <QVariantList>

#include <memory>

namespace korvan::test::a {

// Customers, representatives and users of the fixture.
inline constexpr int kRep = 9001;
inline constexpr int kOtherRep = 9002;
inline constexpr int kCustomer = 990001;      // rep kRep, discounts 10 + 5
inline constexpr int kOtherCustomer = 990002; // rep kOtherRep, no discounts
inline constexpr int kRepsSecond = 990003;    // rep kRep, discount 20

// Items (stock numbers).
inline constexpr int kPads = 990101;     // TST-BAL-001, ÖN FREN BALATASI, 100.00, KDV 20
inline constexpr int kPadsSet = 990102;  // TST-BAL-0012, ARKA FREN BALATA TAKIMI, 50.00
inline constexpr int kSeal = 990103;     // TST-SNZ-500, ŞANZIMAN YAĞ KEÇESİ, 33.33
inline constexpr int kCampaign = 990104; // TST-CMP-900, list 120.00, campaign 80.00
inline constexpr int kInactive = 990105; // TST-OLD-1, ESKİ BALATA, not for sale
inline constexpr int kNew = 990106;      // TST-NEW-1, YENİ SİLECEK, new item

// Shipping choices.
inline constexpr int kDelivery = 901;
inline constexpr int kCargoKind = 901;
inline constexpr int kCargoCompany = 901;
inline constexpr int kOtherKindCompany = 902; // belongs to cargo kind 902

struct Account
{
    const char16_t *computer;
    const char16_t *user;
    const char16_t *password;
};
inline constexpr Account kDealer{u"PC-BAYI1", u"BAYI1", u"SIFRE1"};       // type 3, kCustomer
inline constexpr Account kOtherDealer{u"PC-BAYI2", u"BAYI2", u"SIFRE2"};  // type 0, kOtherCustomer
inline constexpr Account kRepUser{u"PC-SATICI", u"SATICI1", u"SIFRE3"};   // type 2, kRep
inline constexpr Account kType4{u"PC-TIP4", u"TIP4", u"SIFRE4"};          // type 4, kCustomer
inline constexpr Account kInactiveUser{u"PC-PASIF", u"PASIF", u"SIFRE5"}; // type 3, not active

class Fixture
{
public:
    ~Fixture();
    // Starts the service and writes the fixture data; false with a message on failure.
    bool start(QString *error, bool seed = true);
    ServiceProcess &service() { return *m_svc; }

    // Runs SQL on the service's database from the test; throws std::runtime_error.
    void sql(const QString &statement, const QVariantList &binds = {});
    QVariant value(const QString &query, const QVariantList &binds = {});
    bool onPostgres() { return isPostgres(db()); }

    TestSession login(const Account &a) const;
    // A copy of the session record of s, with another customer when carino is not 0.
    static QJsonObject record(const TestSession &s, int carino = 0);

private:
    bool writeData(QString *error);
    QSqlDatabase db();

    std::unique_ptr<ServiceProcess> m_svc;
    QString m_connection;
};

// The table a call returned (its last value).
wire::Table tableOf(const wire::CallOutcome &o);
// Row index of the row whose column equals value, -1 when none.
int findRow(const wire::Table &t, const QString &column, const QVariant &value);
// The error text a call fails with; empty when it succeeds.
QString callError(const TestSession &s, const QString &method, const QJsonArray &inputs);

} // namespace korvan::test::a
