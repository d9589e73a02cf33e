#pragma once
// "Evrak Ayrıntı": the rows of a collection or payment; for a virtual-POS card payment "PDF Al"
// downloads the receipt into the Documents folder as sanalposodeme<N>.pdf and opens it.

#include "remote/dataset.h"

#include <QDialog>

class QPushButton;

namespace korvan::client {

class Baglanti;
class Grid;

class Tayrinti_tahsilat : public QDialog
{
    Q_OBJECT
public:
    // con: the main connection, used by "PDF Al" (not owned).
    explicit Tayrinti_tahsilat(Baglanti &con, QWidget *AOwner = nullptr);
    ~Tayrinti_tahsilat() override;

    DataSet &TAH() { return m_tah; }
    // The money format on the float columns, then the column widths.
    void EnIyile();
    // "PDF Al": the receipt download. Returns the file when it was saved (and opened).
    QString belgeyazClick();

    int sirano = 0; // the virtual-POS payment number; 0 or less: none
    Grid *grid() const { return m_grid; }
    QPushButton *belgeyaz = nullptr; // "PDF Al"
    QPushButton *Kapat = nullptr;
    QPushButton *Button2 = nullptr; // "Excel Kaydet"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Baglanti &m_con;
    DataSet m_tah;
    Grid *m_grid = nullptr;
};

} // namespace korvan::client
