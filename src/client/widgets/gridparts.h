/*
 * Declares the parts a Grid is built from: a table view subclass, a column header, a second header
 * used as the row indicator, a footer widget and a styled item delegate. Each part is constructed
 * with the Grid it belongs to and keeps it in m_grid, so each reaches the grid's state through
 * that pointer rather than through the other parts. The view overrides key handling, scrolling and
 * resizing and keeps a type-ahead string. The header paints sections with optional filter buttons
 * and tracks the hovered column. The delegate sends painting to one static painter per column
 * kind, all taking a shared Cell description.
 */
#pragma once
// The pieces the Grid is made of: its table view, header, row indicator, footer and the cell
// delegate. Internal to widgets/grid.cpp and its tests.

#include <QElapsedTimer>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace korvan::client {

class Grid;
class GridModel;

class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(Grid *grid);

    void keyboardSearch(const QString &search) override;
    // Returns the current type-ahead text; clearSearch is the only public way to reset it.
    QString searchText() const { return m_search; }
    void clearSearch() { m_search.clear(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Grid *m_grid;
    QString m_search;
    QElapsedTimer m_lastKey;
};

class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(Grid *grid);
    // Switches the filter buttons on or off; m_filterButtons starts true, so they show until this
    // is called with false.
    void setFilterButtonsVisible(bool visible);
    bool filterButtonsVisible() const { return m_filterButtons; }
    QRect filterButtonRect(int logicalIndex) const; // in header coordinates; empty when none

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool hasFilterButton(int logicalIndex) const;
    void setHover(int logicalIndex);
    QRect buttonRectIn(const QRect &section) const;

    Grid *m_grid;
    bool m_filterButtons = true;
    bool m_swallowRelease = false;
    int m_hover = -1; // the column under the mouse
};

class GridIndicator : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridIndicator(Grid *grid);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    Grid *m_grid;
};

class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(Grid *grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Grid *m_grid;
};

class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(Grid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Width the column's content needs for one row (best fit).
    int contentWidth(const QFont &font, int sourceRow, int column) const;

private:
    void paintGroupHeader(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const;
    // One painter per column kind; paint() fills the background and draws the grid lines.
    struct Cell;
    // Being static, this and the painters below get no this pointer, so everything they draw from
    // must travel in Cell; drawCellText takes the alignment and wrap flag explicitly so each
    // caller chooses its own.
    static void drawCellText(const Cell &c, const QString &text, int alignment, bool wrap);
    static void paintGroupFooter(const Cell &c);
    static void paintText(const Cell &c);
    static void paintMemo(const Cell &c);
    static void paintPicture(const Cell &c);
    static void paintCheckBox(const Cell &c);
    static void paintButton(const Cell &c);
    static void paintProgress(const Cell &c);
    static void paintCustom(const Cell &c);

    Grid *m_grid;
};

} // namespace korvan::client
