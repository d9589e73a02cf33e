#pragma once
// The tab "Cari Ekstre": the customer's account statement, loaded in the background on every
// showing, with the running balance and its mark computed here; "Hareket İncele" opens the
// invoice or the collection of a movement.

#include "remote/dataset.h"

#include <QWidget>

#include <memory>

class QMenu;

namespace korvan::client {

class AnaPencereBaglami;
class Grid;
class Tayrinti_fatura;
class Tayrinti_tahsilat;

class CariEkstreSayfasi : public QWidget
{
    Q_OBJECT
public:
    CariEkstreSayfasi(AnaPencereBaglami &ana, QWidget *pencere, QWidget *sekme);
    ~CariEkstreSayfasi() override;

    void sccariekstreShow();
    bool yukleniyor() const { return m_yukleme > 0; }

    void H1Click(); // "Hareket İncele" (also a double click)
    // The detail windows of a movement, loaded and not shown.
    std::unique_ptr<Tayrinti_fatura> FaturaHazirla(int idno);
    std::unique_ptr<Tayrinti_tahsilat> TahsilatHazirla(int idno);

    Grid *grid() const { return m_grid; }
    DataSet &EKSTRE() { return *m_veri; }
    QMenu *popekstre() const { return m_menu; }

signals:
    void yuklendi(bool hata);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void menuGoster(const QPoint &pos);

    AnaPencereBaglami &m_ana;
    QWidget *m_pencere;
    QWidget *m_sekme;
    std::shared_ptr<DataSet> m_veri;
    Grid *m_grid = nullptr;
    QMenu *m_menu = nullptr;
    int m_yukleme = 0;
};

} // namespace korvan::client
