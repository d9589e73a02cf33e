#pragma once
// The stock search behind every search method: by code, OEM number, barcode or
// any part of the name, insensitive to case and Turkish letters, best matches
// first (exact code, code prefix, exact OEM number or barcode, then the rest).

#include "methods/catalogue_stock.h"
#include "store/store.h"
#include <QVariantList>

namespace korvan::service::stock {

// Rows a search returns at most: the settings row "search_limit", else the
// environment variable KORVAN_SEARCH_LIMIT, else 1000.
int searchLimit();

struct SearchOptions
{
    int limit = 0; // 0: searchLimit()
    int offset = 0;
    QString brand; // only items of this brand (compared folded); empty: all
};

QList<Item> search(const QString &text, const SearchOptions &options = {});
// The stock grid table of a search's first searchLimit() rows, priced for customer carino
// (customerTerms()).
QByteArray searchTableText(const QString &text, const CallContext &ctx, int carino);

// The ranking query of a search: item numbers in the order shown, at most limit after offset.
// Empty sql when the text holds nothing to search for. Apart for reading its query plan.
// columns (over alias s of stock_items) replaces the item number in the result.
struct SearchSql
{
    QString sql; // positional ? binds
    QVariantList binds;
};
// pilotMatches: what pilotSql counted (PostgreSQL, a text with a word of three letters or more);
// it chooses between reading the items in item order and the trigram index.
SearchSql rankingSql(const QString &text, int limit, int offset, Dialect dialect,
                     const QString &columns = {}, qint64 pilotMatches = 0);
// PostgreSQL: counts the matches among the first items in item order, a cheap measure of how
// common the text is. Empty sql on SQLite or for a text with nothing to search for.
SearchSql pilotSql(const QString &text, Dialect dialect);

} // namespace korvan::service::stock
