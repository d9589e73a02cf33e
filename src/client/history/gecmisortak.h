#pragma once
// What the history windows share: the look of their grids, the "Excel Kaydet" of a grid, the
// modal showing of their windows (tests may take it over), and a call on a connection that is
// opened once, without the retry rule.

#include "session/cagri.h"
#include "session/sekmeyukleme.h"
#include "widgets/grid.h"

#include <QPointer>

#include <QString>

#include <functional>

class QDialog;
class QMenu;
class QPoint;
class QSize;
class QVBoxLayout;
class QWidget;

namespace korvan::client {

// A tab's grid while its list loads in the background: disabled, detached and not drawn; the
// history tabs carry no count badge.
class GridSekmeGorunumu : public SekmeGorunumu
{
public:
    QPointer<Grid> grid;
    QPointer<QWidget> gosterge;

    void gostergeyiGoster(bool gorunur) override;
    void gridiAyir() override;
    void gridiBagla() override;
    void basligiYaz(int) override {}
};

// Rows and header 40 pixels, Tahoma.
GridStyle gecmisGridStili();
// Read-only grid with incremental search, filter buttons, the chooser, no group box.
void gecmisGridiKur(Grid &grid, const QList<ColumnDef> &sutunlar);
// A new grid on sahip, named ad, set up by gecmisGridiKur.
Grid *gecmisGridiOlustur(QWidget *sahip, const QString &ad, const QList<ColumnDef> &sutunlar);
// The frame of a history window: its name, caption and size, and a column layout without
// margins or spacing, which is returned.
QVBoxLayout *gecmisPenceresiniKur(QDialog &pencere, const QString &ad, const QString &baslik,
                                  QSize boyut);
// The context menu of a grid at pos (in its view): the row under it becomes the current row.
void satirMenusunuAc(Grid &grid, QMenu &menu, const QPoint &pos);
// The footer of the order line grids: the count of lines, the sum of quantities and balances.
QList<Summary> siparisOzetleri();

// Fits the visible columns to their content, then stretches or narrows them in proportion so
// that together they fill the grid's width without a horizontal scroll bar. Narrowing spares the
// number columns (an amount is never cut) and keeps every text column at least 40 pixels; the
// grid scrolls sideways only when even that does not fit.
void genisligeYay(Grid &grid);

// "Excel Kaydet": the save dialog ("Excel|*.xls*"), then the grid's .xlsx export; a failed
// export shows its message. Cancelling does nothing.
void ExcelKaydet(QWidget *parent, const Grid &grid);
// The save dialog used by ExcelKaydet; tests may replace it (an empty name cancels).
extern std::function<QString(QWidget *)> gecmisExcelDosyaAdi;

// Shows a window modally and returns its result. Tests may replace how (the hook gets the
// window, already built and loaded, and returns the result).
extern std::function<int(QDialog &)> gecmisModalGoster;
int modalGoster(QDialog &pencere);

} // namespace korvan::client
