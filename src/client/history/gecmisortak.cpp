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

void hizliEnIyiGenislik(Grid &grid)
{
    const DataSet *ds = grid.dataSet();
    QTableView *view = grid.view();
    const QFontMetrics fm(view->font());
    constexpr int kPay = 2 * 4 + 2; // the cell's padding on both sides, and a hair
    for (const QString &id : grid.visibleColumns()) {
        const ColumnDef *def = grid.column(id);
        const int logical = grid.columnIndex(id);
        if (!def || logical < 0)
            continue;
        int w = view->horizontalHeader()->sectionSizeHint(logical);
        const int col = ds && !def->field.isEmpty() ? ds->columnIndex(def->field) : -1;
        if (col >= 0 && def->kind == ColumnKind::Picture) {
            for (const QPixmap &p : def->imageList)
                w = qMax(w, int(p.deviceIndependentSize().width()) + 8);
        } else if (col >= 0 && (def->kind == ColumnKind::Text || def->kind == ColumnKind::Memo)) {
            const int n = ds->recordCount();
            QList<int> adaylar; // rows whose value may be the widest
            if (ds->column(col).type == wire::ColumnType::String) {
                // The three longest texts.
                QList<std::pair<qsizetype, int>> enUzun;
                for (int r = 0; r < n; ++r) {
                    const qsizetype uzunluk = ds->value(r, col).toString().size();
                    if (enUzun.size() < 3 || uzunluk > enUzun.last().first) {
                        enUzun.append({uzunluk, r});
                        std::sort(enUzun.begin(), enUzun.end(), std::greater<>());
                        if (enUzun.size() > 3)
                            enUzun.removeLast();
                    }
                }
                for (const auto &[uzunluk, r] : std::as_const(enUzun))
                    adaylar.append(r);
            } else {
                // The largest and the smallest value, and the first row (dates, codes).
                int enBuyuk = -1, enKucuk = -1;
                for (int r = 0; r < n; ++r) {
                    const QVariant &v = ds->value(r, col);
                    if (v.isNull())
                        continue;
                    const double x = v.toDouble();
                    if (enBuyuk < 0 || x > ds->value(enBuyuk, col).toDouble())
                        enBuyuk = r;
                    if (enKucuk < 0 || x < ds->value(enKucuk, col).toDouble())
                        enKucuk = r;
                }
                adaylar = {0, enBuyuk, enKucuk};
            }
            int icerik = 0;
            for (int r : std::as_const(adaylar)) {
                if (r < 0 || r >= n)
                    continue;
                for (const QString &satir : ds->displayText(r, col).split(u'\n'))
                    icerik = qMax(icerik, fm.horizontalAdvance(satir));
            }
            icerik += kPay;
            w = qMax(w, def->kind == ColumnKind::Memo ? qMin(300, icerik) : icerik);
        }
        grid.setColumnWidth(id, qMax(w, def->minWidth));
    }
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
