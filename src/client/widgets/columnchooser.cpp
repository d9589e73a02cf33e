/*
 * Builds a modal column chooser as a list of checkable, draggable rows, each carrying its column
 * id under IdRole. The user reorders rows by dragging within the list or with the Yukarı/Aşağı
 * buttons, which call moveCurrent. Once the dialog is accepted, entries() reads the list back in
 * its current order with each row's id, caption and check state. The caller therefore gets the
 * user's order and visibility together in one list.
 */
#include "widgets/columnchooser.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvan::client {

namespace {
// The column id is stored under this role so entries() can return ids even though only captions
// are shown.
constexpr int IdRole = Qt::UserRole;
}

ColumnChooser::ColumnChooser(const QList<ChooserEntry> &entries, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Sütun Seçici"_s);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_list = new QListWidget(this);
    // InternalMove with MoveAction lets rows be dragged only within this list, which reorders them
    // rather than copying them.
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    for (const ChooserEntry &e : entries) {
        auto *item = new QListWidgetItem(e.caption, m_list);
        item->setData(IdRole, e.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemIsDragEnabled);
        item->setCheckState(e.shown ? Qt::Checked : Qt::Unchecked);
    }
    row->addWidget(m_list);
    auto *arrows = new QVBoxLayout;
    auto *up = new QPushButton(u"Yukarı"_s, this);
    auto *down = new QPushButton(u"Aşağı"_s, this);
    arrows->addWidget(up);
    arrows->addWidget(down);
    arrows->addStretch();
    row->addLayout(arrows);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"Tamam"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Vazgeç"_s);
    layout->addWidget(buttons);
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(320, 420);
}

void ColumnChooser::moveCurrent(int delta)
{
    const int from = m_list->currentRow();
    const int to = from + delta;
    // Nothing moves without a current row or past either end; e.g. delta -1 on row 0 gives to = -1
    // and returns.
    if (from < 0 || to < 0 || to >= m_list->count())
        return;
    // The item is taken out and reinserted, so it keeps its id and check state, and the current
    // row then follows it.
    QListWidgetItem *item = m_list->takeItem(from);
    m_list->insertItem(to, item);
    m_list->setCurrentRow(to);
}

QList<ChooserEntry> ColumnChooser::entries() const
{
    QList<ChooserEntry> out;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem *item = m_list->item(i);
        out.append(ChooserEntry{item->data(IdRole).toString(), item->text(),
                                item->checkState() == Qt::Checked});
    }
    return out;
}

} // namespace korvan::client
