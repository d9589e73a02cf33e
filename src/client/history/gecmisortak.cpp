#include "history/gecmisortak.h"

#include "catalogue/sepetsayfasi.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace korvan::client {

using namespace Qt::StringLiterals;

std::function<QString(QWidget *)> gecmisExcelDosyaAdi;
std::function<int(QDialog &)> gecmisModalGoster;

void GridSekmeGorunumu::gostergeyiGoster(bool gorunur)
{
    WidgetSekmeGorunumu g;
    g.gosterge = gosterge;
    g.gostergeyiGoster(gorunur);
}

void GridSekmeGorunumu::gridiAyir()
{
    if (!grid)
        return;
    grid->setEnabled(false);
    grid->detach();
    grid->view()->setUpdatesEnabled(false);
}

void GridSekmeGorunumu::gridiBagla()
{
    if (!grid)
        return;
    grid->attach();
    grid->view()->setUpdatesEnabled(true);
    grid->setEnabled(true);
}

GridStyle gecmisGridStili()
{
    GridStyle stil;
    stil.font = QFont(u"Tahoma"_s);
    stil.headerFont = QFont(u"Tahoma"_s, -1, QFont::Bold);
    stil.fontPixelSize = 13;
    stil.rowHeight = 40;
    stil.headerHeight = 40;
    return stil;
}

void gecmisGridiKur(Grid &grid, const QList<ColumnDef> &sutunlar)
{
    grid.setColumns(sutunlar);
    grid.setGridStyle(gecmisGridStili());
    grid.setFilterButtonsVisible(true);
    grid.setColumnChooserEnabled(true);
    grid.setIncrementalSearch(true);
    grid.setGroupingEnabled(false);
}

Grid *gecmisGridiOlustur(QWidget *sahip, const QString &ad, const QList<ColumnDef> &sutunlar)
{
    auto *grid = new Grid(sahip);
    grid->setObjectName(ad);
    gecmisGridiKur(*grid, sutunlar);
    return grid;
}

QVBoxLayout *gecmisPenceresiniKur(QDialog &pencere, const QString &ad, const QString &baslik,
                                  QSize boyut)
{
    pencere.setObjectName(ad);
    pencere.setWindowTitle(baslik);
    pencere.resize(boyut);
    auto *yerlesim = new QVBoxLayout(&pencere);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(0);
    return yerlesim;
}

void satirMenusunuAc(Grid &grid, QMenu &menu, const QPoint &pos)
{
    const QModelIndex index = grid.view()->indexAt(pos);
    if (index.isValid()) {
        const int row = grid.rowAt(index.row());
        if (row >= 0)
            grid.setCurrentRow(row);
    }
    menu.popup(grid.view()->viewport()->mapToGlobal(pos));
}

QList<Summary> siparisOzetleri()
{
    return {{u"VERILISTARIHI"_s, SummaryKind::Count},
            {u"MIKTAR"_s, SummaryKind::Sum},
            {u"KALAN"_s, SummaryKind::Sum}};
}

void genisligeYay(Grid &grid)
{
    const int hedef = grid.view()->viewport()->width() - 2;
    if (hedef <= 0 || !grid.isVisible())
        return;
    grid.bestFit();
    const QStringList sutunlar = grid.visibleColumns();
    int toplam = 0;
    for (const QString &id : sutunlar)
        toplam += grid.columnWidth(id);
    // Only stretched: columns wider together than the grid keep their fitted widths.
    if (toplam <= 0 || toplam >= hedef)
        return;
    const double oran = double(hedef) / toplam;
    int kalan = hedef;
    for (int i = 0; i < sutunlar.size(); ++i) {
        const int w =
            i + 1 == sutunlar.size() ? kalan : int(grid.columnWidth(sutunlar.at(i)) * oran);
        grid.setColumnWidth(sutunlar.at(i), w);
        kalan -= w;
    }
}

void ExcelKaydet(QWidget *parent, const Grid &grid)
{
    const QString yol =
        gecmisExcelDosyaAdi ? gecmisExcelDosyaAdi(parent) : excelDosyaAdiSor(parent);
    if (yol.isEmpty())
        return;
    QString hata;
    if (!grid.exportToExcel(yol, &hata))
        MesajGoster(hata, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
}

int modalGoster(QDialog &pencere)
{
    if (gecmisModalGoster)
        return gecmisModalGoster(pencere);
    return pencere.exec();
}

} // namespace korvan::client
