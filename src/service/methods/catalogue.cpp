/*
 * Registers the catalogue's remote methods: item searches, lists of new and campaign items,
 * departments, paged searches for the mobile client, and a search log. Each handler reads its
 * parameters from the CallContext, calls the stock search and item-table helpers, and stores a
 * table text, a result or output values. Several method names are registered with the same
 * handler. registerCatalogue() is the single entry point and adds the search, list and mobile
 * groups to the registry.
 */
#include "methods/catalogue_search.h"
#include "methods/catalogue_stock.h"
#include "methods/methods.h"
#include "methods/registry.h"
#include "methods/text.h"
#include "store/store.h"

#include <QDateTime>

namespace korvan::service::methods {

using namespace Qt::StringLiterals;
using stock::CustomerTerms;
using stock::Item;
using stock::ListKind;

namespace {

QByteArray itemsWhere(const CallContext &c, int carino, ListKind kind, const QString &where,
                      const QString &orderBy)
{
    // The item columns are selected from stock_items under the caller's condition and order, then
    // priced with the terms of customer carino.
    return stock::queryItemTableText(u"SELECT "_s + stock::itemColumnsSql() +
                                         u" FROM stock_items s WHERE "_s + where + u" ORDER BY "_s +
                                         orderBy,
                                     {}, stock::customerTerms(c, carino), kind);
}

QByteArray newItems(const CallContext &c, int carino)
{
    // Newest items come first, and code and stock number break ties so that the order is stable.
    return itemsWhere(c, carino, ListKind::Stock, stock::newItemsWhereSql(),
                      u"s.added_on DESC, s.code, s.stokno"_s);
}

// satici is the user type the client sends; type 4 users see no campaigns,
// whatever the client claims for them.
QByteArray campaignItems(const CallContext &c, int carino, int satici)
{
    // Either the client's type or the caller's own type being 4 is enough to withhold campaigns.
    if (satici != 4 && c.caller().userType != 4)
        return itemsWhere(c, carino, ListKind::Campaign, stock::campaignItemsWhereSql(),
                          u"s.code, s.stokno"_s);
    // The withheld case still returns a campaign table, built from no items, so the client
    // receives the usual columns.
    return stock::itemTableText({}, stock::customerTerms(c, carino), ListKind::Campaign);
}

QByteArray searchTable(const CallContext &c, const QString &kod, int carino)
{
    return stock::searchTableText(kod, c, carino);
}

void registerSearch(Registry &r)
{
    // searchTableText confirms the session in its first statement.
    constexpr auto confirmed = Registry::Session::ConfirmedByHandler;
    r.add(
        u"StokAraGetir"_s,
        [](CallContext &c) {
            // The customer used for pricing is taken from the bilgi parameter through
            // pricingCustomer.
            c.setTableText(searchTable(c, c.text(u"kod"_s), stock::pricingCustomer(c, u"bilgi"_s)));
        },
        confirmed);
    // The same search with only the columns the client's screens read.
    r.add(
        u"StokAraGetirKisa"_s,
        [](CallContext &c) {
            // The scope is created before the search so that the Screen column set is in force
            // while searchTable builds the table.
            const stock::ItemColumnsScope screen(stock::ItemColumns::Screen);
            c.setTableText(searchTable(c, c.text(u"kod"_s), stock::pricingCustomer(c, u"bilgi"_s)));
        },
        confirmed);
    r.add(
        u"StokAra"_s,
        [](CallContext &c) {
            // An empty or non-numeric carino parses as 0, and the search is then priced for the
            // caller's own customer.
            const int carino = c.text(u"carino"_s).trimmed().toInt();
            c.setTableText(
                searchTable(c, c.text(u"kod"_s), carino ? carino : c.caller().ownCustomer));
        },
        confirmed);
    // The older searches of the makers' catalogues answer the same search.
    for (const QString &m : {u"StokAraTelmo"_s, u"StokAraMadrel"_s, u"StokAraMadrel2"_s,
                             u"StokAraPirel"_s, u"Zermal"_s})
        r.add(
            m,
            [](CallContext &c) {
                c.setTableText(
                    searchTable(c, c.text(u"kod"_s), stock::pricingCustomer(c, u"bilgi"_s)));
            },
            confirmed);
    r.add(
        u"PireldeAra"_s,
        [](CallContext &c) {
            // This variant takes its text from parameter s and always prices for the caller's own
            // customer.
            c.setTableText(searchTable(c, c.text(u"s"_s), c.caller().ownCustomer));
        },
        confirmed);
}

void registerLists(Registry &r)
{
    // These four method names share one handler, and each reads the customer from carino.
    for (const QString &m :
         {u"YenilerVer"_s, u"YenilerVer2"_s, u"YenilerVerMobile"_s, u"PirelYenilerVer"_s})
        r.add(m, [](CallContext &c) { c.setTableText(newItems(c, c.integer(u"carino"_s))); });

    // These handlers read the customer from parameter cario.
    for (const QString &m : {u"KampanyaliVer"_s, u"KampanyaliVer2"_s, u"KampanyaliVermMobil"_s,
                             u"PirelKampanyaliVer"_s})
        r.add(m, [](CallContext &c) {
            c.setTableText(campaignItems(c, c.integer(u"cario"_s), c.integer(u"satici"_s)));
        });

    r.add(u"DepartmanlariGetir"_s, [](CallContext &c) {
        // Departments are listed by name, with their id exposed as SIRANO and their name as ADI.
        c.setResult(queryTable(
            u"SELECT id AS SIRANO, name AS ADI FROM departments ORDER BY name"_s, {},
            {{u"SIRANO"_s, wire::ColumnType::Int32}, {u"ADI"_s, wire::ColumnType::String}}));
    });
}

// The compact interface: neresi is where a page starts in the result, nekadar
// how many rows it holds at most (0 or less: up to the search limit).
QList<Item> page(const QList<Item> &all, int from, int count)
{
    // A negative start is treated as 0, and a start past the end gives no rows. For 10 items, from
    // 8 and count 5 yield the last 2.
    from = std::max(0, from);
    if (from >= all.size())
        return {};
    return count > 0 ? all.mid(from, count) : all.mid(from);
}

wire::TMobilStoklar mobileList(const QList<Item> &items, const CustomerTerms &terms)
{
    // Items are converted in order with the same customer terms, so the ranking of the search is
    // kept.
    wire::TMobilStoklar list;
    list.items.reserve(items.size());
    for (const Item &i : items)
        list.items.append(stock::mobileItem(i, terms));
    return list;
}

void registerMobile(Registry &r)
{
    r.add(u"MobilStokara"_s, [](CallContext &c) {
        // The search uses the default options, so its row cap comes from searchLimit.
        const auto all = stock::search(c.text(u"kod"_s));
        const auto terms = stock::customerTerms(c, stock::pricingCustomer(c, u"bilgi"_s));
        c.setResult(mobileList(page(all, c.integer(u"neresi"_s), c.integer(u"nekadar"_s)), terms));
    });
    r.add(u"MobilStokaraAdimli"_s, [](CallContext &c) {
        // Paging happens in two steps: neresi and nekadar cut a window from the search, then ilk
        // and Adet cut this call's rows from that window.
        const auto window =
            page(stock::search(c.text(u"kod"_s)), c.integer(u"neresi"_s), c.integer(u"nekadar"_s));
        const int first = std::max(0, c.integer(u"ilk"_s));
        const auto rows = page(window, first, c.integer(u"Adet"_s));
        const auto terms = stock::customerTerms(c, stock::pricingCustomer(c, u"bilgi"_s));
        // kalan tells whether rows remain after this step. With a window of 50, ilk 40 and Adet
        // 20, 10 rows come back and 40 + 10 is not below 50, so kalan is false.
        c.setOut(u"kalan"_s, first + rows.size() < window.size());
        c.setOut(u"toplam"_s, int(window.size()));
        c.setResult(mobileList(rows, terms));
    });
    // The service never calls the client back; it answers with the number of
    // rows the same search would deliver.
    r.add(u"MobilStokaraGeri"_s, [](CallContext &c) {
        const auto rows =
            page(stock::search(c.text(u"kod"_s)), c.integer(u"neresi"_s), c.integer(u"nekadar"_s));
        c.setResult(int(rows.size()));
    });
    r.add(u"MobilStokNoAra"_s, [](CallContext &c) {
        const auto item = stock::loadItem(c.integer(u"stokno"_s));
        // A missing item and an inactive item both raise the same error naming the requested stock
        // number.
        if (!item || !item->active)
            throw ServiceError(u"Stok bulunamadı (stok no %1)"_s.arg(c.integer(u"stokno"_s)));
        const auto terms = stock::customerTerms(c, stock::pricingCustomer(c, u"bilgi"_s));
        c.setResult(stock::mobileItem(*item, terms));
    });
    r.add(u"AramaGonderAl"_s, [](CallContext &c) {
        const auto b = c.record<wire::TSonucBilgisi>(u"b"_s);
        // A zero customer in the record falls back to the caller's own customer.
        const int carino = b.CARINO() ? b.CARINO() : c.caller().ownCustomer;
        // Each call inserts one log row and sets no result. The query text is cut to 200
        // characters and a negative count is stored as 0.
        exec(u"INSERT INTO search_log(searched_at, user_id, carino, query_text, result_count) "
             "VALUES (?, ?, ?, ?, ?)"_s,
             {QDateTime::currentDateTime().toString(Qt::ISODate), c.caller().userId, carino,
              nn(c.text(u"kod"_s).left(200)), std::max(0, c.integer(u"Adet"_s))});
    });
}

} // namespace

void registerCatalogue(Registry &r)
{
    // All three groups are added to the same registry.
    registerSearch(r);
    registerLists(r);
    registerMobile(r);
}

} // namespace korvan::service::methods
