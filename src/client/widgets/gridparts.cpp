/*
 * Paints and handles input for the parts of a grid widget: its table view, column header, row
 * indicator strip, totals footer and cell delegate. Each part keeps a Grid pointer and reads the
 * GridModel, the view and the GridStyle through it, so all of them work from the same column
 * definitions, filters and footer texts. GridView builds a typed search prefix that restarts after
 * a pause, and it repaints the footer whenever horizontal scrolling or resizing moves the columns.
 * GridHeader draws its own sections with a filter funnel and a sort arrow, and it opens the filter
 * popup. GridDelegate builds one Cell bundle per paint and passes it to a painter chosen by row
 * kind and column kind.
 */
#include "widgets/gridparts.h"

#include "widgets/grid.h"
#include "widgets/gridmodel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>

using namespace Qt::StringLiterals;

namespace korvan::client {

namespace {

// Horizontal inset of text inside cells, header sections and footer cells, on each side.
constexpr int kPad = 4;
// Side of the square funnel area at the right of a filterable header section.
constexpr int kFilterButton = 14;
// Pause in milliseconds after which the next typed key starts a new search instead of extending
// the old one.
constexpr int kSearchResetMs = 1500;

// Sets a pixel size only when the style gives a positive one; zero or less keeps the font's own
// size.
QFont pixelFont(QFont font, int pixels)
{
    if (pixels > 0)
        font.setPixelSize(pixels);
    return font;
}

// A number or total wider than its column is written smaller (down to two thirds of its
// size) before anything of it is cut.
QFont shrunkToFit(QFont font, const QString &text, int room)
{
    // Shrinking steps in pixels, so a font sized in points first takes its resolved pixel size;
    // otherwise pixelSize() is -1 and the loop below never runs.
    if (font.pixelSize() <= 0)
        font.setPixelSize(QFontInfo(font).pixelSize());
    // The floor is two thirds of the start size but never under 8 px: 15 px gives 10, and 9 px
    // gives 8. The loop can stop at the floor with the text still too wide, so callers elide
    // afterwards.
    const int smallest = std::max(8, font.pixelSize() * 2 / 3);
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pixelSize() > smallest)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

} // namespace

// ---- GridView ------------------------------------------------------------------------------

GridView::GridView(Grid *grid) : QTableView(grid), m_grid(grid)
{
}

// Typed text adds to a prefix across keystrokes, and the prefix grows only when searchFor accepts
// it. With "ab" matched, typing an "x" that matches nothing keeps m_search at "ab" and leaves the
// match where it was.
void GridView::keyboardSearch(const QString &search)
{
    if (!m_grid->incrementalSearch() || search.isEmpty())
        return;
    // An invalid timer means no key has been typed yet; after 1500 ms of quiet the prefix is
    // dropped.
    if (!m_lastKey.isValid() || m_lastKey.elapsed() > kSearchResetMs)
        m_search.clear();
    m_lastKey.start();
    const QString wanted = m_search + search;
    if (m_grid->searchFor(wanted))
        m_search = wanted;
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Space toggles a check box cell only while no search is running; during a search it passes to
    // the base class and so to keyboardSearch as text. Group rows (source row below 0) are
    // skipped.
    if (event->key() == Qt::Key_Space && current.isValid() && m_search.isEmpty()) {
        const GridModel *model = m_grid->m_model;
        const ColumnDef &def = model->columns().at(current.column());
        if (model->sourceRowAt(current.row()) >= 0 && def.kind == ColumnKind::CheckBox) {
            m_grid->cellClicked(current.row(), current.column(), true);
            event->accept();
            return;
        }
    }
    // Backspace shortens the prefix and restarts the pause timer. An emptied prefix is not
    // searched again, so the current row stays where it is.
    if (event->key() == Qt::Key_Backspace && !m_search.isEmpty()) {
        m_search.chop(1);
        m_lastKey.start();
        if (!m_search.isEmpty())
            m_grid->searchFor(m_search);
        event->accept();
        return;
    }
    // Escape is taken here only to end a running search; otherwise the base class gets it.
    if (event->key() == Qt::Key_Escape && !m_search.isEmpty()) {
        m_search.clear();
        event->accept();
        return;
    }
    // Shift is excluded because it produces no text but is pressed while typing capitals.
    if (event->key() != Qt::Key_Shift && event->text().isEmpty())
        m_search.clear(); // navigation keys end a search
    QTableView::keyPressEvent(event);
}

// Footer totals are placed at the columns' viewport positions, so only horizontal scrolling moves
// them.
void GridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0)
        m_grid->updateFooter();
}

// A resize changes the viewport width, which the footer uses as its clip.
void GridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    m_grid->updateFooter();
}

// ---- GridHeader ----------------------------------------------------------------------------

GridHeader::GridHeader(Grid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(true);
    // Sections can be moved, so visual and logical order differ; every method here works in
    // logical indices.
    setSectionsMovable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setMinimumSectionSize(10);
    setDefaultAlignment(Qt::AlignCenter);
    // Mouse tracking delivers moves with no button held, which the hover funnel needs.
    setMouseTracking(true);
}

void GridHeader::setHover(int logicalIndex)
{
    // Repaints only on a real change; -1 means the mouse is over no section.
    if (logicalIndex == m_hover)
        return;
    m_hover = logicalIndex;
    viewport()->update();
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    setHover(logicalIndexAt(event->position().toPoint()));
    QHeaderView::mouseMoveEvent(event);
}

void GridHeader::leaveEvent(QEvent *event)
{
    setHover(-1);
    QHeaderView::leaveEvent(event);
}

void GridHeader::setFilterButtonsVisible(bool visible)
{
    m_filterButtons = visible;
    viewport()->update();
}

bool GridHeader::hasFilterButton(int logicalIndex) const
{
    const GridModel *model = m_grid->m_model;
    // The range check matters because logicalIndexAt gives -1 outside sections, and columns().at
    // must not see that.
    return m_filterButtons && logicalIndex >= 0 && logicalIndex < model->columnCount() &&
           model->columns().at(logicalIndex).filterable;
}

QRect GridHeader::buttonRectIn(const QRect &section) const
{
    // A square set 3 px in from the section's right edge and centred in height. A section ending
    // at x 99 with centre y 12 gives QRect(82, 5, 14, 14).
    return QRect(section.right() - kFilterButton - 3, section.center().y() - kFilterButton / 2,
                 kFilterButton, kFilterButton);
}

QRect GridHeader::filterButtonRect(int logicalIndex) const
{
    if (!hasFilterButton(logicalIndex) || isSectionHidden(logicalIndex))
        return {};
    // The section rect is built in viewport coordinates, so scrolling and moved sections are taken
    // into account; an empty QRect means no button, and callers test it with isValid().
    const QRect section(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex),
                        height());
    return buttonRectIn(section);
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const GridStyle &st = m_grid->gridStyle();
    const GridModel *model = m_grid->m_model;
    // The section is painted here instead of by the style. The funnel and the sort arrow each take
    // room off the right of textRect, in that order, so the caption never runs under them.
    painter->save();
    painter->fillRect(rect, st.headerBackground);
    painter->setPen(st.gridLine);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    QRect textRect = rect.adjusted(kPad, 2, -kPad, -2);
    const bool filtered = !model->filter(logicalIndex).isEmpty();
    // The funnel shows on the column under the mouse and on filtered columns, so that
    // narrow columns keep their caption readable.
    if (hasFilterButton(logicalIndex) && (filtered || logicalIndex == m_hover)) {
        const QRect b = buttonRectIn(rect);
        textRect.setRight(b.left() - 2);
        // A wide top edge narrowing into a short stem. It is filled when the column is filtered
        // and only outlined when it shows for hover.
        QPainterPath funnel;
        funnel.moveTo(b.left() + 1, b.top() + 2);
        funnel.lineTo(b.right() - 1, b.top() + 2);
        funnel.lineTo(b.center().x() + 2, b.center().y() + 1);
        funnel.lineTo(b.center().x() + 2, b.bottom() - 1);
        funnel.lineTo(b.center().x() - 2, b.bottom() - 3);
        funnel.lineTo(b.center().x() - 2, b.center().y() + 1);
        funnel.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(st.headerText, 1));
        painter->setBrush(filtered ? QBrush(st.headerText) : Qt::NoBrush);
        painter->drawPath(funnel);
        // Smoothing is turned off again so the sort arrow and the caption are drawn without it.
        painter->setRenderHint(QPainter::Antialiasing, false);
    }
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        // The arrow sits at the right end of whatever caption room the funnel left, and points up
        // for ascending. Taking 10 px off keeps the caption clear of it.
        const int cx = textRect.right() - 4;
        const int cy = rect.center().y();
        QPolygon arrow;
        if (sortIndicatorOrder() == Qt::AscendingOrder)
            arrow << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
        else
            arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
        painter->setPen(Qt::NoPen);
        painter->setBrush(st.headerText);
        painter->drawPolygon(arrow);
        textRect.setRight(textRect.right() - 10);
    }
    painter->setPen(st.headerText);
    painter->setFont(pixelFont(st.headerFont, st.fontPixelSize));
    const QString text = model->headerData(logicalIndex, Qt::Horizontal).toString();
    // A word wider than the column is elided at its end rather than cut on both sides.
    const QFontMetrics fm = painter->fontMetrics();
    // Only single words are measured. "Order Date" in 40 px, where "Order" is 35 px wide, wraps
    // onto two lines; "Quantity" at 50 px in 40 px makes the whole caption elided on one line.
    int widest = 0;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    if (widest > textRect.width())
        painter->drawText(textRect, Qt::AlignCenter,
                          fm.elidedText(text, Qt::ElideRight, textRect.width()));
    else
        painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, text);
    painter->restore();
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    const GridStyle &st = m_grid->gridStyle();
    const QFontMetrics fm(pixelFont(st.headerFont, st.fontPixelSize));
    const QString text = m_grid->m_model->headerData(logicalIndex, Qt::Horizontal).toString();
    // Caption width plus padding on both sides plus 12 px for the sort arrow, which takes 10 px
    // when drawn. The height always comes from the style, not from the text.
    int w = fm.horizontalAdvance(text) + 2 * kPad + 12;
    if (hasFilterButton(logicalIndex))
        w += kFilterButton + 4;
    return QSize(w, st.headerHeight);
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int logical = logicalIndexAt(event->position().toPoint());
        setHover(logical);
        const QRect b = filterButtonRect(logical);
        // The hit area is grown by 2 px on each side. A press there opens the popup and never
        // reaches QHeaderView, so it neither sorts nor starts a drag.
        if (b.isValid() && b.adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
            // The release that belongs to this press must also be kept from the base class, which
            // did not see the press.
            m_swallowRelease = true;
            event->accept();
            m_grid->showFilterPopup(m_grid->m_model->columns().at(logical).id());
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_swallowRelease) {
        m_swallowRelease = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

// ---- GridIndicator -------------------------------------------------------------------------

GridIndicator::GridIndicator(Grid *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    // Rows in this strip cannot be clicked or resized, and paintSection only fills them, so it
    // shows as one coloured band beside the rows.
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(1);
    setSectionResizeMode(QHeaderView::Fixed);
}

void GridIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    Q_UNUSED(logicalIndex);
    painter->fillRect(rect, m_grid->gridStyle().indicator);
}

// ---- GridFooter ----------------------------------------------------------------------------

GridFooter::GridFooter(Grid *grid) : QWidget(grid), m_grid(grid)
{
    // The height is fixed at sizeHint: one line of the grid font plus 14 px. The width of 100 is
    // only nominal, since the horizontal policy is Preferred.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GridFooter::sizeHint() const
{
    const GridStyle &st = m_grid->gridStyle();
    const QFontMetrics fm(pixelFont(st.font, st.fontPixelSize));
    return QSize(100, fm.height() + 14);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    const GridStyle &st = m_grid->gridStyle();
    const GridModel *model = m_grid->m_model;
    QTableView *view = m_grid->m_view;
    const QHeaderView *header = view->horizontalHeader();
    QPainter p(this);
    p.fillRect(rect(), st.footerBackground);
    p.setPen(st.indicator);
    // Top rule separating the totals from the rows above.
    p.drawLine(0, 0, width(), 0);

    // The footer and the view are separate children of the grid. Mapping the viewport's origin
    // into grid coordinates and subtracting the footer's position gives the viewport's place
    // inside the footer. Clipping to it keeps totals out from under the row indicator and the
    // scroll bar.
    const QRect viewport(view->viewport()->mapTo(m_grid, QPoint(0, 0)) - pos(),
                         view->viewport()->size());
    p.setClipRect(QRect(viewport.left(), 0, viewport.width(), height()));
    QFont font = pixelFont(st.font, st.fontPixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int l = 0; l < header->count(); ++l) {
        if (header->isSectionHidden(l))
            continue;
        const QString text = model->footerText(l);
        if (text.isEmpty())
            continue;
        // With the viewport at x 30 and a column scrolled to viewport position -20, the cell
        // starts at x 10, and the clip cuts it off at 30.
        const int x = viewport.left() + header->sectionViewportPosition(l);
        const QRect cell(x, 1, header->sectionSize(l), height() - 1);
        const int room = cell.width() - 2 * kPad;
        // A total is shrunk first, then elided at its left, so the right-hand end of the number
        // stays visible. The unshrunk font is restored for the next column.
        p.setFont(shrunkToFit(font, text, room));
        p.drawText(cell.adjusted(kPad, 0, -kPad, 0), Qt::AlignRight | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text, Qt::ElideLeft, room));
        p.setFont(font);
    }
}

// ---- GridDelegate --------------------------------------------------------------------------

GridDelegate::GridDelegate(Grid *grid) : QStyledItemDelegate(grid), m_grid(grid)
{
}

void GridDelegate::paintGroupHeader(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const GridStyle &st = m_grid->gridStyle();
    painter->save();
    // Group headers skip the Cell set-up and the per-kind painters, and draw one bold line of text
    // over a group background.
    painter->fillRect(option.rect, st.groupBackground);
    painter->setPen(st.gridLine);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    // The text is laid out against the viewport, not the cell, so that it reads as one line
    // across the row however the columns are scrolled; each cell draws its own slice.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int viewportWidth = view ? view->viewport()->width() : option.rect.width();
    painter->setClipRect(option.rect);
    QFont font = option.font;
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::black);
    // The line starts near the viewport's left edge and runs across the viewport, not the cell.
    // Clipped to option.rect, each cell draws only its own slice, so the text reads as one line.
    // Without a view, the cell width is used instead.
    const QRect line(kPad + 2, option.rect.top(), viewportWidth - 2 * kPad, option.rect.height());
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      index.model()->index(index.row(), 0).data().toString());
    painter->restore();
}

// What every painter of a cell needs: the cell, its column and colours, decided once in paint().
struct GridDelegate::Cell
{
    QPainter *painter;
    // These refer to paint()'s arguments and to the model's column list, so a Cell is valid only
    // during that paint call.
    const QStyleOptionViewItem &option;
    const QModelIndex &index;
    const GridModel *model;
    const ColumnDef &def;
    int row; // source row
    int col;
    QRect rect;
    QRect textRect;
    bool selected;
    QBrush background;
    QColor textColor;
    const QWidget *widget;
    QStyle *style;
};

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const GridModel *model = m_grid->m_model;
    const auto kind = GridModel::RowKind(index.data(GridModel::RowKindRole).toInt());
    if (kind == GridModel::GroupHeaderRow) {
        paintGroupHeader(painter, option, index);
        return;
    }
    const GridStyle &st = m_grid->gridStyle();
    // The selection colour replaces the model's background, but group footer rows take the footer
    // colour even when selected.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QBrush background =
        selected ? QBrush(st.selection) : index.data(Qt::BackgroundRole).value<QBrush>();
    if (kind == GridModel::GroupFooterRow)
        background = st.footerBackground;
    const Cell cell{painter,
                    option,
                    index,
                    model,
                    model->columns().at(index.column()),
                    model->sourceRowAt(index.row()),
                    index.column(),
                    option.rect,
                    option.rect.adjusted(kPad, 2, -kPad, -2),
                    selected,
                    background,
                    selected ? st.selectionText : option.palette.color(QPalette::Text),
                    option.widget,
                    option.widget ? option.widget->style() : QApplication::style()};

    // Saved because the painters change font, pen and brush. The grid lines are drawn after the
    // content so they lie on top of it.
    painter->save();
    painter->fillRect(cell.rect, background);
    painter->setPen(cell.textColor);
    painter->setFont(option.font);
    if (kind == GridModel::GroupFooterRow) {
        paintGroupFooter(cell);
    } else {
        // The switch has no default: a column kind not listed gets only the background and the
        // grid lines.
        switch (cell.def.kind) {
        case ColumnKind::Text:
            paintText(cell);
            break;
        case ColumnKind::Memo:
            paintMemo(cell);
            break;
        case ColumnKind::Picture:
            paintPicture(cell);
            break;
        case ColumnKind::CheckBox:
            paintCheckBox(cell);
            break;
        case ColumnKind::Button:
            paintButton(cell);
            break;
        case ColumnKind::Progress:
            paintProgress(cell);
            break;
        case ColumnKind::Custom:
            paintCustom(cell);
            break;
        }
    }
    painter->setPen(st.gridLine);
    painter->drawLine(cell.rect.topRight(), cell.rect.bottomRight());
    painter->drawLine(cell.rect.bottomLeft(), cell.rect.bottomRight());
    painter->restore();
}

void GridDelegate::drawCellText(const Cell &c, const QString &text, int alignment, bool wrap)
{
    QPainter *painter = c.painter;
    // Order of cases: wrapping wins; text with line breaks is drawn as it is, with no elision;
    // right-aligned text that overflows is taken as a number, shrunk and then elided; anything
    // else is elided at its end. The width check measures with the option's font metrics.
    if (wrap) {
        painter->drawText(c.textRect, alignment | Qt::TextWordWrap, text);
        return;
    }
    if (text.contains(u'\n')) {
        painter->drawText(c.textRect, alignment, text);
        return;
    }
    const QFontMetrics &fm = c.option.fontMetrics;
    const int width = c.textRect.width();
    if ((alignment & Qt::AlignRight) && fm.horizontalAdvance(text) > width) {
        // A number that does not fit
        const QFont before = painter->font();
        painter->setFont(shrunkToFit(before, text, width));
        painter->drawText(c.textRect, alignment,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, width));
        painter->setFont(before);
        return;
    }
    painter->drawText(c.textRect, alignment, fm.elidedText(text, Qt::ElideRight, width));
}

void GridDelegate::paintGroupFooter(const Cell &c)
{
    // The footer's text is the model's display data for this cell, in bold and right-aligned,
    // never wrapped.
    QFont bold = c.option.font;
    bold.setBold(true);
    c.painter->setFont(bold);
    drawCellText(c, c.index.data().toString(), Qt::AlignRight | Qt::AlignVCenter, false);
}

void GridDelegate::paintText(const Cell &c)
{
    // Alignment comes from the model's TextAlignmentRole; when the model gives none, toInt()
    // yields 0. Wrapping is set per column.
    drawCellText(c, c.index.data().toString(), c.index.data(Qt::TextAlignmentRole).toInt(),
                 c.def.wrap);
}

void GridDelegate::paintMemo(const Cell &c)
{
    // Memo cells always wrap, and default to top-left when the column's alignment is 0.
    const int align = c.def.alignment ? int(c.def.alignment) : int(Qt::AlignLeft | Qt::AlignTop);
    drawCellText(c, c.index.data().toString(), align, true);
}

void GridDelegate::paintPicture(const Cell &c)
{
    // An image index outside the column's list draws nothing, so a negative index leaves the cell
    // blank.
    const int image = c.model->imageIndex(c.row, c.col);
    if (image < 0 || image >= c.def.imageList.size())
        return;
    const QPixmap pix = c.def.imageList.at(image);
    const QRect room = c.rect.adjusted(2, 2, -2, -2);
    QSize size = pix.deviceIndependentSize().toSize();
    // Images are only scaled down, never up, and keep their aspect ratio. A 32×32 image in a 20×20
    // area is drawn at 20×20; a 16×16 image stays 16×16.
    if (size.width() > room.width() || size.height() > room.height())
        size.scale(room.size(), Qt::KeepAspectRatio);
    const Qt::Alignment h =
        c.def.alignment ? (c.def.alignment & Qt::AlignHorizontal_Mask) : Qt::AlignHCenter;
    const QRect target = QStyle::alignedRect(Qt::LeftToRight, h | Qt::AlignVCenter, size, room);
    c.painter->setRenderHint(QPainter::SmoothPixmapTransform);
    c.painter->drawPixmap(target, pix);
}

void GridDelegate::paintCheckBox(const Cell &c)
{
    QStyleOptionButton box;
    const int w = c.style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c.widget);
    const int h = c.style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, c.widget);
    // The indicator takes the style's size, centred in the whole cell. Its state comes only from
    // the model and is always enabled.
    box.rect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(w, h), c.rect);
    box.state = QStyle::State_Enabled |
                (c.model->isChecked(c.row, c.col) ? QStyle::State_On : QStyle::State_Off);
    box.palette = c.option.palette;
    c.style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, c.painter, c.widget);
}

void GridDelegate::paintButton(const Cell &c)
{
    QStyleOptionButton button;
    button.rect = c.rect.adjusted(3, 3, -3, -3);
    // A fixed caption set on the column wins over the cell's own text.
    button.text = c.def.buttonText.isEmpty() ? c.index.data().toString() : c.def.buttonText;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.palette = c.option.palette;
    button.fontMetrics = c.option.fontMetrics;
    c.style->drawControl(QStyle::CE_PushButton, &button, c.painter, c.widget);
}

void GridDelegate::paintProgress(const Cell &c)
{
    QStyleOptionProgressBar bar;
    const QRect r = c.rect;
    // Bar height is the lesser of the row height minus 6 and the text height plus 6.
    const int h = qMin(r.height() - 6, c.option.fontMetrics.height() + 6);
    bar.rect = QRect(r.left() + 3, r.center().y() - h / 2, r.width() - 6, h);
    bar.minimum = 0;
    bar.maximum = 1000;
    // The range 0..1000 holds tenths of a percent. With progressMax 250 and a raw value of 75, v
    // is 0.3, progress is 300 and the text is "%30". A progressMax that is not positive means 100,
    // and values outside the range are clamped.
    const double max = c.def.progressMax > 0 ? c.def.progressMax : 100;
    const double v = qBound(0.0, c.model->rawValue(c.row, c.col).toDouble() / max, 1.0);
    bar.progress = int(v * 1000);
    bar.textVisible = true;
    bar.text = u"%"_s + QString::number(qRound(v * 100));
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    bar.palette = c.option.palette;
    bar.fontMetrics = c.option.fontMetrics;
    c.style->drawControl(QStyle::CE_ProgressBar, &bar, c.painter, c.widget);
}

void GridDelegate::paintCustom(const Cell &c)
{
    // A Custom column with no paint callback is drawn as plain text.
    if (!c.def.paint) {
        paintText(c);
        return;
    }
    CellPaintContext ctx;
    ctx.dataSet = c.model->dataSet();
    ctx.row = c.row;
    ctx.viewRow = c.index.row();
    ctx.selected = c.selected;
    ctx.background = c.background;
    ctx.textColor = c.textColor;
    ctx.font = c.option.font;
    ctx.column = &c.def;
    // The painter is saved and clipped so the callback cannot draw into other cells or leave state
    // behind for the grid lines drawn afterwards.
    c.painter->save();
    c.painter->setClipRect(c.rect);
    c.def.paint(c.painter, c.rect, ctx);
    c.painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = m_grid->m_model->sourceRowAt(index.row());
    // Group header and footer rows report width 0, so they never widen a column that is sized to
    // its contents. The height is always the grid's row height.
    const int w = row < 0 ? 0 : contentWidth(option.font, row, index.column());
    return QSize(w, m_grid->rowHeight());
}

int GridDelegate::contentWidth(const QFont &font, int sourceRow, int column) const
{
    const GridModel *model = m_grid->m_model;
    const ColumnDef &def = model->columns().at(column);
    // Checkbox and progress widths are fixed. A picture column takes the widest image in its list
    // plus 8, whichever image the cell shows. A memo column is measured as one line and capped at
    // 300. Text is measured by its widest line.
    switch (def.kind) {
    case ColumnKind::Picture: {
        int w = 0;
        for (const QPixmap &p : def.imageList)
            w = qMax(w, int(p.deviceIndependentSize().width()));
        return w + 8;
    }
    case ColumnKind::CheckBox:
        return 24;
    case ColumnKind::Progress:
        return 80;
    case ColumnKind::Memo:
        return qMin(300, QFontMetrics(font).horizontalAdvance(model->cellText(sourceRow, column)) +
                             2 * kPad);
    case ColumnKind::Button: {
        const QString t =
            def.buttonText.isEmpty() ? model->cellText(sourceRow, column) : def.buttonText;
        return QFontMetrics(font).horizontalAdvance(t) + 24;
    }
    case ColumnKind::Custom:
    case ColumnKind::Text:
        break;
    }
    const QString text = model->cellText(sourceRow, column);
    const QFontMetrics fm(font);
    int w = 0;
    for (const QString &line : text.split(u'\n'))
        w = qMax(w, fm.horizontalAdvance(line));
    return w + 2 * kPad + 2;
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    Q_UNUSED(model);
    const GridModel *gm = m_grid->m_model;
    // Only data rows of checkbox and button columns react.
    if (!index.isValid() || gm->sourceRowAt(index.row()) < 0)
        return false;
    const ColumnKind kind = gm->columns().at(index.column()).kind;
    if (kind != ColumnKind::CheckBox && kind != ColumnKind::Button)
        return false;
    // The view hands a release to the delegate only when it ends a single click on the same
    // cell (never the release after a double click).
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Only a left-button release inside the cell counts as a click. The method always returns
    // false, so the view goes on with its own handling of the event, such as selection.
    if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint()))
        m_grid->cellClicked(index.row(), index.column(), true);
    return false;
}

} // namespace korvan::client
