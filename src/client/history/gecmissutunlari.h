#pragma once
// The column tables of the history grids and the column rules of the user types.

#include "widgets/grid.h"

#include <QList>

namespace korvan::client {

QList<ColumnDef> oncekiSutunlari();       // previous orders (cxGridDBTableView2)
QList<ColumnDef> siparisSatirSutunlari(); // order detail lines
QList<ColumnDef> tumSiparisSutunlari();   // order movements
QList<ColumnDef> ekstreSutunlari();       // account statement (cxGridDBTableView4)
QList<ColumnDef> faturaSutunlari();       // invoice detail lines
QList<ColumnDef> tahsilatSutunlari();     // collection detail
QList<ColumnDef> bakiyeSutunlari();       // order balances
QList<ColumnDef> raporSiparisSutunlari(); // received orders report
QList<ColumnDef> raporStokSutunlari();    // sold items report

// Showing a column makes it visible and lets the chooser offer it; hiding does the opposite.
void sutunGoster(QList<ColumnDef> &sutunlar, QStringView id, bool goster);

} // namespace korvan::client
