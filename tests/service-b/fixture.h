#pragma once
// A seeded service plus a small account world of our own written straight
// into its database (a representative with two dealers, a dealer of another
// representative, statement movements, an invoice, collections with a card
// payment, orders in every state, baskets and documents), so the tests can
// name exact figures whatever else the seed holds.

#include "servicefixture.h"

namespace korvan::test::b {

inline constexpr int kRep = 8801;
inline constexpr int kOtherRep = 8802;
inline constexpr int kCustomer = 880001;      // kRep; movements 100/-30/-70/-5, balance -5
inline constexpr int kSecond = 880002;        // kRep; two basket lines
inline constexpr int kOtherCustomer = 880003; // kOtherRep

inline constexpr int kInvoice = 880101;         // kCustomer, two lines, grand total 100
inline constexpr int kOtherInvoice = 880102;    // kOtherCustomer
inline constexpr int kCashCollection = 880201;  // kCustomer, 30, no card payment
inline constexpr int kCardCollection = 880202;  // kCustomer, 70, card payment kPayment
inline constexpr int kOtherCollection = 880203; // kOtherCustomer, card payment kOtherPayment
inline constexpr int kPayment = 880301;
inline constexpr int kOtherPayment = 880302;
inline constexpr int kItem = 880501;           // B-STK-1
inline constexpr int kDocument = 880601;       // stored as "../../gizli/fiyat listesi.pdf"
inline constexpr int kHiddenDocument = 880602; // not published

using korvan::test::Account;
inline constexpr Account kDealer{u"PC-B-BAYI", u"BBAYI", u"BSIFRE1"}; // type 3, kCustomer
inline constexpr Account kOtherDealer{u"PC-B-BAYI3", u"BBAYI3",
                                      u"BSIFRE3"}; // type 3, kOtherCustomer
inline constexpr Account kRepUser{u"PC-B-TEMSILCI", u"BTEMSILCI", u"BSIFRE2"}; // type 1, kRep
inline constexpr Account kType4{u"PC-B-TIP4", u"BTIP4", u"BSIFRE4"};           // type 4, kCustomer

class Fixture : public ServiceFixture
{
protected:
    void writeData() override;
};

} // namespace korvan::test::b
