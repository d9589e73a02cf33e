#pragma once
// Stock items as the catalogue hands them out: the row read from the
// database, its prices for one customer, and the tables and records built
// from them (the stock grid columns, the campaign list, TMobilStok).

#include "domain/pricing.h"
#include "records.h"
#include "store/rowcursor.h"
#include "table.h"

#include <QList>
#include <QSqlQuery>
#include <QString>

#include <optional>

namespace korvan::service {
class CallContext;
}

namespace korvan::service::stock {

struct Item
{
    int stokno = 0;
    QString code, oemNo, oem1, oem2, oem3, oem4, name, otherName, brand, model, mainGroup, subGroup,
        department, unit, currency;
    double listPrice = 0, vatRate = 0, campaignPrice = 0, remaining = 0, receivedOrders = 0,
           placedOrders = 0;
    int campaign = 0, isNew = 0, state = 0, barcodeNo = 0, hasPicture = 0, active = 0;
    QString specialCode, manufacturerCode, barcode, pCode, dpCode, colour, size;
};

// The column list of stock_items under the alias s, in the order readItem() expects.
QString itemColumnsSql();
// Reads an Item from the current row, starting at column `first`.
Item readItem(const QSqlQuery &q, int first = 0);
// The same, leaving `col` after the item's last column.
Item readItemAt(const QSqlQuery &q, int &col);
// Runs a query whose columns are itemColumnsSql() and reads every row; room for expected rows
// is made at once.
QList<Item> queryItems(const QString &sql, const QVariantList &binds, qsizetype expected = 0,
                       RowCursor::Statement statement = RowCursor::Statement::OneOff);
std::optional<Item> loadItem(int stokno);

// The discounts a customer gets (all zero for 0 or an unknown customer) and
// whether campaign prices apply: users of type 4 take no part in campaigns.
struct CustomerTerms
{
    int carino = 0;
    pricing::Discounts discounts{};
    bool campaigns = true;
};
CustomerTerms customerTerms(const CallContext &ctx, int carino);

// The customer a catalogue call prices for: the session record's CARINO when
// given (the dispatcher has checked it), else the caller's own account.
int pricingCustomer(const CallContext &ctx, const QString &recordParam);

// An item's prices for a customer. A campaign item is sold at its campaign
// price, which is already a net price: the customer's discounts do not apply
// on top of it. Where campaigns do not apply it is priced like any other item.
struct Price
{
    int k = 0;                // 1 when the campaign price applies
    double listPrice = 0;     // LISTEFIYAT1
    double campaignPrice = 0; // KAMPFIYAT, 0 outside a campaign
    double unitPrice = 0;     // FIYAT: what the discounts apply to
    pricing::Discounts rates{};
    double net = 0;           // NETFIYAT
    double vatIncluded = 0;   // KDVDAHIL
    int vatRate = 0;          // KDV
    double totalDiscount = 0; // INDIRIM: percent below the list price
    QString text;             // INDIRIMYAZI
};
Price priceFor(const Item &item, const CustomerTerms &terms);

enum class ListKind {
    Stock,    // search results, new items
    Campaign, // FIYAT is the campaign price, ESKIFIYAT the list price
};

// The stock grid columns a table carries: every one, as callers have always had them, or only
// those the client's screens read (the search and its list are large, and the line is slow).
enum class ItemColumns {
    All,
    Screen,
};
// While alive, the stock grid tables written on this thread (itemTableText,
// queryItemTableText) carry the given columns; the searches behind the many search methods take
// the choice of their caller this way.
class ItemColumnsScope
{
public:
    explicit ItemColumnsScope(ItemColumns columns);
    ~ItemColumnsScope();
    ItemColumnsScope(const ItemColumnsScope &) = delete;
    ItemColumnsScope &operator=(const ItemColumnsScope &) = delete;

private:
    ItemColumns m_previous;
};

// The stock grid table (empty rows keep every column).
QByteArray itemTableText(const QList<Item> &items, const CustomerTerms &terms, ListKind kind);
// The same straight from a query whose columns are itemColumnsSql(), rows in its order.
QByteArray queryItemTableText(const QString &sql, const QVariantList &binds,
                              const CustomerTerms &terms, ListKind kind, qsizetype rowsHint = 0,
                              RowCursor::Statement statement = RowCursor::Statement::OneOff);
wire::TMobilStok mobileItem(const Item &item, const CustomerTerms &terms);

// Counts shown as tab badges, defined once so the lists and the badges agree.
// New items: active and flagged new. Campaign items: active, in a campaign,
// with a campaign price; none for user type 4.
QString newItemsWhereSql();      // over alias s
QString campaignItemsWhereSql(); // over alias s

} // namespace korvan::service::stock
