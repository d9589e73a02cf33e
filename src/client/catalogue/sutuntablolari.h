#pragma once
// The column tables of the catalogue grids (stock list, basket, new items, campaign items) and
// the user-type rule that shows or hides some of their columns.

#include "widgets/grid.h"

#include <QList>

namespace korvan::client {

enum class KatalogListesi { Stok, Sepet, YeniStoklar, Kampanyali };

// The id of the stock list's drawn price column.
inline const QString kFiyatBilgisiSutunu = QStringLiteral("FiyatBilgisi");

QList<ColumnDef> stokSutunlari();
QList<ColumnDef> sepetSutunlari();
QList<ColumnDef> yeniStokSutunlari();
QList<ColumnDef> kampanyaliSutunlari();
QList<ColumnDef> katalogSutunlari(KatalogListesi liste);

// Showing a column makes it visible and lets the column chooser offer it; hiding does the
// opposite. Types 1 and 2 show the remaining quantity and order columns, type 3 hides the
// basket's status, type 4 hides the campaign columns; other types change nothing.
void KullaniciTipiniUygula(QList<ColumnDef> &sutunlar, KatalogListesi liste, int tip);

// Columns the stock list's width rule switches: shown only in the wide layout.
QStringList genisFiyatSutunlari(); // LISTEFIYAT1, NETFIYAT, KDVDAHIL, KAMPFIYAT

// The picture columns' value lists.
QList<ImageItem> durumResimleri();
QList<ImageItem> resimVarResimleri();
QList<ImageItem> evetHayirResimleri(bool hayirResmi);

} // namespace korvan::client
