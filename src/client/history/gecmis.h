#pragma once
// The history's pages in the main window's tabs and the windows opened from them: previous
// orders, the account statement, the order balances tab, the order movements and the reports.
//
// The main window makes one GecmisSayfalari after its tab sheets and the catalogue's pages
// exist. The pages build themselves into their sheets and load when their tab is shown; the
// stock list's "Siparişleri Göster" and "Sipariş Bakiyeleriniz" are attached here, and the
// main window's "Raporlar" calls RaporlariAc().

#include "history/bakiyesiparisler.h"
#include "records.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvan::client {

class AnaPencereBaglami;
class CariEkstreSayfasi;
class OncekiSiparislerSayfasi;
class StokListesiSayfasi;

class GecmisSayfalari : public QObject
{
    Q_OBJECT
public:
    // pencere: the main window (owner of the windows, and of this object).
    GecmisSayfalari(AnaPencereBaglami &ana, QWidget *pencere, StokListesiSayfasi *stokListesi);

    // SiparisHareketleriAc: the order movements of one item (0: every item).
    void SiparisHareketleriAc(int stokno);
    // BakiyeSiparisleriAc: the balances window, modal.
    void BakiyeSiparisleriAc();
    // R1Click: the reports, modal and maximised.
    void RaporlariAc();

    // The embedded balances window while the tab "Bakiyeler" is shown; null otherwise.
    Tbakiyesiparisler *benimbakiyesiparisler() const { return m_bakiyeler; }

    OncekiSiparislerSayfasi *oncekiSiparisler = nullptr;
    CariEkstreSayfasi *cariEkstre = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sTabbakiyelerShow();
    void sTabbakiyelerHide();

    AnaPencereBaglami &m_ana;
    QWidget *m_pencere;
    QWidget *m_bakiyeSekmesi;
    QPointer<Tbakiyesiparisler> m_bakiyeler;
};

} // namespace korvan::client
