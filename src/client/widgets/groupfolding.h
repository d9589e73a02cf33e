#pragma once
// Collapsing and expanding the groups of a grouped Grid. A collapsed group shows its header row
// and its footer row only; a click on a header row toggles that group. The state is applied
// again after every rebuild of the grid's rows (load, filter, sort).

#include <QObject>
#include <QSet>
#include <QString>

namespace korvan::client {

class Grid;

class GroupFolding : public QObject
{
    Q_OBJECT
public:
    explicit GroupFolding(Grid *grid);

    void collapseAll();
    void expandAll();
    void setExpanded(int group, bool expanded);
    bool isExpanded(int group) const;
    // Data rows the grid shows now (rows of collapsed groups are not).
    int visibleDataRows() const;

private:
    void apply();
    void clicked(const QModelIndex &index);

    Grid *m_grid;
    bool m_allCollapsed = false;
    QSet<QString> m_expanded;  // group texts expanded while m_allCollapsed
    QSet<QString> m_collapsed; // group texts collapsed otherwise
};

} // namespace korvan::client
