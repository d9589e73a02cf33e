#pragma once
// A seeded service plus a small set of known accounts, items and shipping
// choices written straight into its database, so the tests can name exact
// prices and owners whatever else the seed holds.

#include "servicefixture.h"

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

using korvan::test::Account;
inline constexpr Account kDealer{u"PC-BAYI1", u"BAYI1", u"SIFRE1"};       // type 3, kCustomer
inline constexpr Account kOtherDealer{u"PC-BAYI2", u"BAYI2", u"SIFRE2"};  // type 0, kOtherCustomer
inline constexpr Account kRepUser{u"PC-SATICI", u"SATICI1", u"SIFRE3"};   // type 2, kRep
inline constexpr Account kType4{u"PC-TIP4", u"TIP4", u"SIFRE4"};          // type 4, kCustomer
inline constexpr Account kInactiveUser{u"PC-PASIF", u"PASIF", u"SIFRE5"}; // type 3, not active

class Fixture : public ServiceFixture
{
protected:
    void writeData() override;
};

} // namespace korvan::test::a
