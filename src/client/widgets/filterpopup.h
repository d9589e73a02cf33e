#pragma once
// The list that opens under a grid header's filter button: every value of the column with a
// check box, a search line to narrow the list, "Tamam" and "Vazgeç".

#include <QFrame>
#include <QSet>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace korvan::client {

class FilterPopup : public QFrame
{
    Q_OBJECT
public:
    // selected empty: every value is ticked (no filter).
    FilterPopup(const QStringList &values, const QSet<QString> &selected, QWidget *parent);

    // The ticked values; empty when all are ticked (the filter is off).
    QStringList selectedValues() const;
    QListWidget *list() const { return m_list; }
    QLineEdit *searchLine() const { return m_search; }
    // "Tamam": emits applied() and closes.
    void accept();

signals:
    void applied(const QStringList &values);

private:
    void itemChanged(QListWidgetItem *item);
    void narrow(const QString &text);

    QLineEdit *m_search;
    QListWidget *m_list;
    QListWidgetItem *m_all;
    bool m_updating = false;
};

} // namespace korvan::client
