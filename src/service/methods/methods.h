#pragma once
// Handler groups by domain; each registers its methods with the dispatcher.

namespace korvan::service {
class Registry;
}

namespace korvan::service::methods {

// clang-format off
void registerSession(Registry &r);   // login and session: BuyukGetir, CikisGonder, SifremiUnuttum, ...
void registerCatalogue(Registry &r); // stock search and lists, new and campaign items, mobile stock
void registerBasket(Registry &r);    // basket lines, ticks, counts
void registerOrders(Registry &r);    // orders, details, balances, delivery and cargo
void registerAccount(Registry &r);   // statement, invoices, collections, virtual POS
void registerDesk(Registry &r);      // representative's desk: customers, counters
void registerMedia(Registry &r);     // pictures, banner, ticker, opening screens, documents
void registerMail(Registry &r);      // mail and request forms
void registerReports(Registry &r);   // PDF and period reports
void registerMisc(Registry &r);      // echo, rates and the rest
// clang-format on

} // namespace korvan::service::methods
