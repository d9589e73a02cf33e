/*
 * Builds a popup with a search line and a checkable list: a first "(Tümü)" item standing for all
 * values, then one item per value with its raw value under ValueRole. itemChanged keeps the all
 * item and the value items consistent, and m_updating makes it ignore the itemChanged signals its
 * own setCheckState calls raise. narrow hides value items that do not contain the search text.
 * accept emits applied with selectedValues, which is empty when every value is ticked.
 */
#include "widgets/filterpopup.h"

#include "remote/dataset.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvan::client {

namespace {
constexpr int ValueRole = Qt::UserRole;
}

FilterPopup::FilterPopup(const QStringList &values, const QSet<QString> &selected, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    // Both Tamam and Vazgeç end in close(), so with this attribute the popup is destroyed either
    // way.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(u"Ara..."_s);
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list);

    m_all = new QListWidgetItem(u"(Tümü)"_s, m_list);
    m_all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    bool all = true;
    for (const QString &v : values) {
        // An empty value is shown as "(Boş)", but ValueRole keeps the empty string, which is what
        // selectedValues returns for it.
        auto *item = new QListWidgetItem(v.isEmpty() ? u"(Boş)"_s : v, m_list);
        item->setData(ValueRole, v);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const bool on = selected.isEmpty() || selected.contains(v);
        all = all && on;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    m_all->setCheckState(all ? Qt::Checked : Qt::PartiallyChecked);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(u"Tamam"_s, this);
    auto *cancel = new QPushButton(u"Vazgeç"_s, this);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_list, &QListWidget::itemChanged, this, &FilterPopup::itemChanged);
    connect(m_search, &QLineEdit::textChanged, this, &FilterPopup::narrow);
    connect(ok, &QPushButton::clicked, this, &FilterPopup::accept);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(260, 320);
}

void FilterPopup::itemChanged(QListWidgetItem *item)
{
    if (m_updating)
        return;
    m_updating = true;
    if (item == m_all) {
        // Any state but Unchecked, including the partial one, becomes Checked, so the all item is
        // two-state before its state is copied down.
        const Qt::CheckState state =
            m_all->checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
        m_all->setCheckState(state);
        // Row 0 is the all item, so value items start at 1; items hidden by the search keep their
        // state.
        for (int i = 1; i < m_list->count(); ++i) {
            if (!m_list->item(i)->isHidden())
                m_list->item(i)->setCheckState(state);
        }
    } else {
        int on = 0;
        for (int i = 1; i < m_list->count(); ++i)
            on += m_list->item(i)->checkState() == Qt::Checked ? 1 : 0;
        // Every value item is counted, hidden or not; e.g. 3 of 5 ticked gives PartiallyChecked, 5
        // of 5 Checked.
        m_all->setCheckState(on == m_list->count() - 1 ? Qt::Checked
                             : on == 0                 ? Qt::Unchecked
                                                       : Qt::PartiallyChecked);
    }
    m_updating = false;
}

void FilterPopup::narrow(const QString &text)
{
    // Both sides are lower-cased with the display locale, so the match ignores case; a blank
    // search text shows every item.
    const QString wanted = displayLocale().toLower(text.trimmed());
    for (int i = 1; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        item->setHidden(!wanted.isEmpty() &&
                        !displayLocale().toLower(item->text()).contains(wanted));
    }
}

QStringList FilterPopup::selectedValues() const
{
    QStringList out;
    bool all = true;
    for (int i = 1; i < m_list->count(); ++i) {
        const QListWidgetItem *item = m_list->item(i);
        if (item->checkState() == Qt::Checked)
            out.append(item->data(ValueRole).toString());
        else
            all = false;
    }
    return all ? QStringList() : out;
}

void FilterPopup::accept()
{
    emit applied(selectedValues());
    close();
}

} // namespace korvan::client
