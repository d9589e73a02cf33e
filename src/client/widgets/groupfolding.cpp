/*
 * Tracks which groups of a grouped Grid are folded and hides the rows of folded groups in the
 * grid's table view. Groups are stored by their text in two sets whose meaning flips with
 * m_allCollapsed, so the state survives rebuilds that renumber groups. apply runs after each state
 * change and on every model reset or layout change. A click on a group header row toggles that
 * group through setExpanded.
 */
#include "widgets/groupfolding.h"

#include "widgets/grid.h"
#include "widgets/gridmodel.h"

#include <QTableView>

namespace korvan::client {

GroupFolding::GroupFolding(Grid *grid) : QObject(grid), m_grid(grid)
{
    // The connections bind to the model the view has at construction, so the view's model must
    // already be set.
    QAbstractItemModel *model = grid->view()->model();
    connect(model, &QAbstractItemModel::modelReset, this, &GroupFolding::apply);
    connect(model, &QAbstractItemModel::layoutChanged, this, &GroupFolding::apply);
    connect(grid->view(), &QAbstractItemView::clicked, this, &GroupFolding::clicked);
}

void GroupFolding::collapseAll()
{
    m_allCollapsed = true;
    m_expanded.clear();
    m_collapsed.clear();
    apply();
}

void GroupFolding::expandAll()
{
    m_allCollapsed = false;
    m_expanded.clear();
    m_collapsed.clear();
    apply();
}

bool GroupFolding::isExpanded(int group) const
{
    const QString text = m_grid->groupText(group);
    // After collapseAll, a group is expanded only if it is listed in m_expanded; otherwise it is
    // expanded unless it is listed in m_collapsed.
    return m_allCollapsed ? m_expanded.contains(text) : !m_collapsed.contains(text);
}

void GroupFolding::setExpanded(int group, bool expanded)
{
    // Out-of-range group numbers are ignored without touching state or reapplying.
    if (group < 0 || group >= m_grid->groupCount())
        return;
    const QString text = m_grid->groupText(group);
    if (m_allCollapsed) {
        if (expanded)
            m_expanded.insert(text);
        else
            m_expanded.remove(text);
    } else {
        if (expanded)
            m_collapsed.remove(text);
        else
            m_collapsed.insert(text);
    }
    apply();
}

void GroupFolding::clicked(const QModelIndex &index)
{
    const auto kind = GridModel::RowKind(index.data(GridModel::RowKindRole).toInt());
    if (kind != GridModel::GroupHeaderRow)
        return;
    const int group = index.data(GridModel::GroupRole).toInt();
    setExpanded(group, !isExpanded(group));
}

void GroupFolding::apply()
{
    QTableView *view = m_grid->view();
    QAbstractItemModel *model = view->model();
    const int rows = model->rowCount();
    // shown carries the state of the last header down to the rows below it; data rows before any
    // header stay visible.
    bool shown = true;
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model->index(r, 0);
        const auto kind = GridModel::RowKind(index.data(GridModel::RowKindRole).toInt());
        if (kind == GridModel::GroupHeaderRow) {
            shown = isExpanded(index.data(GridModel::GroupRole).toInt());
            // Header and footer rows stay visible even for a folded group, so the group can still
            // be clicked open.
            view->setRowHidden(r, false);
        } else if (kind == GridModel::GroupFooterRow) {
            view->setRowHidden(r, false);
        } else {
            view->setRowHidden(r, !shown);
        }
    }
}

int GroupFolding::visibleDataRows() const
{
    QTableView *view = m_grid->view();
    QAbstractItemModel *model = view->model();
    int n = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        const auto kind =
            GridModel::RowKind(model->index(r, 0).data(GridModel::RowKindRole).toInt());
        if (kind == GridModel::DataRow && !view->isRowHidden(r))
            ++n;
    }
    return n;
}

} // namespace korvan::client
