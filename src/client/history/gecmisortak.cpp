/*
 * What the history windows share: grid setup and look, the loading view of a tab's grid, the row
 * context menu, and column fitting to the grid width. Also the Excel export and modal showing,
 * with test hooks. The two std::function hooks are empty by default; when set, they replace the
 * save dialog and QDialog::exec, and ExcelKaydet and modalGoster consult them on every call.
 */
#include "history/gecmisortak.h"

#include "catalogue/sepetsayfasi.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace korvan::client {

using namespace Qt::StringLiterals;

std::function<QString(QWidget *)> gecmisExcelDosyaAdi;
std::function<int(QDialog &)> gecmisModalGoster;

// The indicator is delegated to a temporary WidgetSekmeGorunumu holding the same gosterge, so both
// views show it identically.
void GridSekmeGorunumu::gostergeyiGoster(bool gorunur)
{
    WidgetSekmeGorunumu g;
    g.gosterge = gosterge;
    g.gostergeyiGoster(gorunur);
}

void GridSekmeGorunumu::gridiAyir()
{
    // The grid is a QPointer; if it was destroyed during the load, both methods do nothing.
    if (!grid)
        return;
    // Disabled first so no input reaches it while detached; gridiBagla reverses the three steps in
    // the opposite order.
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
        // rowAt maps the view's row to a dataset row; a negative result leaves the current row
        // alone, and the menu still opens.
        const int row = grid.rowAt(index.row());
        if (row >= 0)
            grid.setCurrentRow(row);
    }
    // pos is in viewport coordinates, as customContextMenuRequested gives it for the view.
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
    QTableView *v = grid.view();
    // A hidden grid is skipped because its geometry does not yet give the room the columns have.
    if (!grid.isVisible())
        return;
    // The room the columns have: the view less its frame, and less a vertical scroll bar
    // when the rows need one (at a Show event it may not be laid out yet).
    const int yukseklik = v->height() - 2 * v->frameWidth() - v->horizontalHeader()->height();
    // A vertical bar is predicted when the rows' total height exceeds the room under the header,
    // and its width is then reserved.
    const bool dikeyCubuk = v->verticalHeader()->length() > yukseklik;
    const int hedef =
        v->width() - 2 * v->frameWidth() - v->verticalHeader()->width() -
        (dikeyCubuk ? v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v) : 0) - 1;
    if (hedef <= 0)
        return;
    // Columns start from their content widths, and the proportions below are taken from those.
    grid.bestFit();
    struct Sutun
    {
        QString id;
        int genislik;
        bool sayi;
    };
    QList<Sutun> sutunlar;
    int toplam = 0, sayilar = 0;
    for (const QString &id : grid.visibleColumns()) {
        const Sutun s{id, grid.columnWidth(id), grid.numberWidth(id) > 0};
        toplam += s.genislik;
        sayilar += s.sayi ? s.genislik : 0;
        sutunlar.append(s);
    }
    // Columns that already fill the target exactly are left as they are.
    if (toplam <= 0 || toplam == hedef)
        return;
    // Wider than the grid: the texts give way (down to a narrow minimum); an amount keeps the
    // width of its widest value, and only then does the grid scroll sideways.
    const bool daralt = toplam > hedef;
    constexpr int kEnDar = 40;
    const int esnek = daralt ? toplam - sayilar : toplam;
    // When narrowing, only the text columns share what the number columns leave; if the numbers
    // alone fill the target, the function returns and the grid scrolls.
    const int yer = daralt ? hedef - sayilar : hedef;
    if (esnek <= 0 || yer <= 0)
        return;
    const double oran = double(yer) / esnek;
    int kalan = yer;
    qsizetype son = -1;
    // son is the last column that gets resized; it takes the remainder, so the truncation by int()
    // is absorbed and the widths add up to the target.
    for (qsizetype i = 0; i < sutunlar.size(); ++i)
        if (!daralt || !sutunlar.at(i).sayi)
            son = i;
    for (qsizetype i = 0; i < sutunlar.size(); ++i) {
        const Sutun &s = sutunlar.at(i);
        if (daralt && s.sayi)
            continue;
        // Narrowing to 500 with text 400, text 200 and number 100: esnek 600, yer 400, so the
        // first text gets 266, the last 134, and the number keeps 100. Widening 100 and 150 to
        // 500: 200, then the remainder 300.
        const int w = i == son ? kalan : int(s.genislik * oran);
        grid.setColumnWidth(s.id, daralt ? std::max(w, kEnDar) : w);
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
    // The hook receives the window already built and stands in for exec.
    if (gecmisModalGoster)
        return gecmisModalGoster(pencere);
    return pencere.exec();
}

} // namespace korvan::client
