#pragma once
// The stock tab: the search box's key handling, the background search into `stok`, the stock
// grid with its price-information column and width rule, and the grid's context menu.

#include "remote/dataset.h"
#include "widgets/sekmeyerlesimi.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;
class QLineEdit;
class QMenu;

namespace korvan::client {

class AnaPencereBaglami;
class Grid;
class UrunGirisi;

class StokListesiSayfasi : public QWidget
{
    Q_OBJECT
public:
    // Builds itself into the stock tab's sheet and takes over the search box's keys.
    StokListesiSayfasi(AnaPencereBaglami &ana, UrunGirisi &giris, QWidget *sekme);
    ~StokListesiSayfasi() override;

    Grid *grid() const { return m_grid; }
    DataSet &stok() { return *m_stok; }
    QMenu *popstok() const { return m_menu; }

    // "Ara": acts as Enter in the search box while it is enabled.
    void Ara();
    // "Temizle": while the box is enabled, empties the list, the caption, the filter and the box.
    void Temizle();
    // Another customer account was chosen: the list empties and reads "0=Stok Listesi".
    void CariDegisti();
    // The user-type rule for the stock grid's columns.
    void KullaniciTipiUygula(int tip);
    // The width rule; runs on every resize of the grid while no search runs.
    void StokGridDuzenle();

    bool aramaSuruyor() const { return m_araniyor; }

    // "Siparişleri Göster": the order movements of one item (set by the main window).
    std::function<void(int stokno)> siparisHareketleriAc;
    // "Sipariş Bakiyeleriniz": no action unless the main window gives one.
    std::function<void()> siparisBakiyeleriAc;

signals:
    void aramaBitti(bool hata);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool araeditKeyPress(QKeyEvent *event);
    void AramaYap();
    void SepeteEkle();
    void SiparisleriGoster();
    void menuGoster(const QPoint &pos);

    AnaPencereBaglami &m_ana;
    UrunGirisi &m_giris;
    QPointer<QLineEdit> m_araedit;
    std::shared_ptr<DataSet> m_stok;
    Grid *m_grid = nullptr;
    QMenu *m_menu = nullptr;
    int m_tip = 0;
    bool m_araniyor = false;
    bool m_cariDegisti = false; // another customer was chosen while a search ran
};

} // namespace korvan::client
