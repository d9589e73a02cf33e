#pragma once
// Basket lines and order lines share their shape: an item, a quantity, a unit
// price with four cascaded discounts and a VAT rate, who gave it and when.
// This reads either kind with its item, customer and giver, and writes the
// columns both kinds of table carry.

#include "domain/pricing.h"
#include "methods/catalogue_stock.h"
#include "table.h"

#include <QDate>
#include <QSqlQuery>

namespace korvan::service::lines {

struct Line
{
    int sirano = 0;
    int carino = 0;
    int stokno = 0;
    QString barcode, itemName, lineTime, currency, note, giverName, carikod, cariAdi;
    QDate lineDate;
    double quantity = 0, unitPrice = 0, vatRate = 0, rateTl = 1;
    pricing::Discounts rates{};
    int campaign = 0;
    int giverId = 0;
    stock::Item item; // zeros when the item is gone
    pricing::LineAmounts amounts;
};

// Columns over the line table aliased l, joined by joinsSql(); readLine()
// reads them in this order and leaves `col` after the last one.
QString selectSql();
QString joinsSql();
Line readLine(const QSqlQuery &q, int &col);

QDate isoDate(const QString &text);

// Column definitions and values common to basket and order line tables.
void addCommonColumns(wire::Table &t);
void appendCommon(wire::Row &row, const Line &l);

} // namespace korvan::service::lines
