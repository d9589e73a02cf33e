#pragma once
// The tab "Önceki Siparişler": the customer's orders, reloaded in the background on every
// showing, and its menu: the order detail, the order balances and the order movements.

#include "history/gecmissayfasi.h"
#include "records.h"

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace korvan::client {

class Tayrinti_siparis;

class OncekiSiparislerSayfasi : public GecmisSekmeSayfasi
{
    Q_OBJECT
public:
    // pencere: the owner of the windows it opens (the main window).
    OncekiSiparislerSayfasi(AnaPencereBaglami &ana, QWidget *pencere, QWidget *sekme);
    ~OncekiSiparislerSayfasi() override;

    // soncekiShow: the background load of OncekiSiparisler into ONCEKILER.
    void soncekiShow();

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

    DataSet &ONCEKILER() { return *m_veri; }
    QMenu *poponceki() const { return m_menu; }

protected:
    void sekmeGosterildi() override { soncekiShow(); }
};

} // namespace korvan::client
