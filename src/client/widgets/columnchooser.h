#pragma once
// "Sütun Seçici": the user's list of the grid's columns (locked ones are not offered); tick to
// show, drag or use the arrows to reorder.

#include "widgets/grid.h"

#include <QDialog>

class QListWidget;

namespace korvan::client {

class ColumnChooser : public QDialog
{
    Q_OBJECT
public:
    ColumnChooser(const QList<ChooserEntry> &entries, QWidget *parent = nullptr);

    QList<ChooserEntry> entries() const;
    QListWidget *list() const { return m_list; }
    void moveCurrent(int delta);

private:
    QListWidget *m_list;
};

} // namespace korvan::client
