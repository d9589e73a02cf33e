#pragma once
// The tab "Önceki Siparişler": the customer's orders, reloaded in the background on every
// showing, and its menu: the order detail, the order balances and the order movements.

#include "records.h"
#include "remote/dataset.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace korvan::client {

class AnaPencereBaglami;
class Grid;
class Tayrinti_siparis;

class OncekiSiparislerSayfasi : public QWidget
{
    Q_OBJECT
public:
    // pencere: the owner of the windows it opens (the main window).
    OncekiSiparislerSayfasi(AnaPencereBaglami &ana, QWidget *pencere, QWidget *sekme);
    ~OncekiSiparislerSayfasi() override;

    // soncekiShow: the background load of OncekiSiparisler into ONCEKILER.
    void soncekiShow();
    bool yukleniyor() const { return m_yukleme > 0; }

    void S1Click(); // "Siparişi İncele" (also a double click)
    void T1Click(); // "Tüm Siparişler"
    void SipariBakiyeleriniz1Click();

    // The lines and the footer of an order into a detail window, on the main connection.
    bool SiparisSatirlariAl(DataSet &set, int idnosu);
    bool SiparisDipAl(wire::TSiparisDipAyrinti &ayrinti, int siranosu);
    // The order detail of one order, loaded and computed, not shown (null when the lines could
    // not be fetched).
    std::unique_ptr<Tayrinti_siparis> SiparisAyrintisiHazirla(int idno);

    // Set by the main window: the movements and balances windows.
    std::function<void(int stokno)> siparisHareketleriAc;
    std::function<void()> siparisBakiyeleriAc;

    Grid *grid() const { return m_grid; }
    DataSet &ONCEKILER() { return *m_veri; }
    QMenu *poponceki() const { return m_menu; }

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
