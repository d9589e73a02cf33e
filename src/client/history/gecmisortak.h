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

// Fits the visible columns to their content, then stretches them in proportion so that together
// they fill the grid's width (columns that need more keep their fitted widths).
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

// One attempt to open the connection, then one proxy and the calls of islem, then close. A
// connection that does not open reads "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!", an
// error raised by a call shows its own text; either way the result is not Tamam.
template <typename F> CagriSonucu tekDenemeCagir(Baglanti &baglanti, F &&islem)
{
    try {
        baglanti.open();
    } catch (const std::exception &) {
        baglanti.close();
        MesajGoster(kBaglantiKurulamiyor, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
        return CagriSonucu::BaglantiYok;
    }
    std::exception_ptr hata;
    {
        WaitCursorGuard bekle;
        try {
            TServerMethods1Client proxy(baglanti);
            islem(proxy);
        } catch (...) {
            hata = std::current_exception();
        }
    }
    baglanti.close();
    if (hata) {
        HataGoster(hata);
        return CagriSonucu::Hata;
    }
    return CagriSonucu::Tamam;
}

} // namespace korvan::client
