#pragma once
// The new-item and campaign tabs: each showing of the tab loads its list again in the
// background; a double click enters the item.

#include "remote/dataset.h"

#include <QWidget>

#include <memory>

namespace korvan::client {

class AnaPencereBaglami;
class Grid;
class UrunGirisi;

class UrunListesiSayfasi : public QWidget
{
    Q_OBJECT
public:
    enum class Tur { YeniStoklar, Kampanyali };

    UrunListesiSayfasi(AnaPencereBaglami &ana, UrunGirisi &giris, Tur tur, QWidget *sekme);

    Tur tur() const { return m_tur; }
    Grid *grid() const { return m_grid; }
    DataSet &veri() { return *m_veri; } // YENILER or kampstok
    bool yukleniyor() const { return m_yukleme > 0; }

    // syenilerShow / skampanyaliShow.
    void Yukle();
    void KullaniciTipiUygula(int tip);

signals:
    void yuklendi(bool hata);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AnaPencereBaglami &m_ana;
    UrunGirisi &m_giris;
    Tur m_tur;
    QWidget *m_sekme;
    std::shared_ptr<DataSet> m_veri;
    Grid *m_grid = nullptr;
    int m_yukleme = 0;
};

} // namespace korvan::client
