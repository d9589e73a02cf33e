#pragma once
// The order balances window: the open order lines of one customer account with the totals of
// the list, the footer of the focused line's order, and the three changes (delete a balance,
// set a new balance, change price and discount). Every change is one call and a full reload.
//
// Three placements, each with its own column set:
//   Yer::Sekme - embedded in the tab "Bakiyeler", created on show, destroyed on hide;
//   Yer::Modal - "Sipariş Bakiyeleriniz" of the previous orders and of the stock list;
//   Yer::Masa  - the customer desk's "Bakiyelerini Göster", modal and maximised (CariIcinAc).

#include "records.h"
#include "remote/dataset.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPushButton;

namespace korvan::client {

class Baglanti;
enum class Dugme;
class Grid;
class TServerMethods1Client;
class SiparisDipPaneli;

class Tbakiyesiparisler : public QDialog
{
    Q_OBJECT
public:
    enum class Yer { Sekme, Modal, Masa };

    // bagim: the connection every call uses (not owned, must outlive the window); bilgi: the
    // session record whose CARINO selects the customer (the window keeps its own copy).
    Tbakiyesiparisler(QWidget *AOwner, Baglanti &bagim, const wire::TSonucBilgisi &bilgi, Yer yer);
    ~Tbakiyesiparisler() override;

    // The desk's entry point: the balances of customer carino, loaded, modal and maximised.
    // The session record is copied with CARINO := carino; the copy lives as long as the window.
    static void CariIcinAc(QWidget *AOwner, Baglanti &c, const wire::TSonucBilgisi &b, int carino);
    // "Sipariş Bakiyeleriniz": the balances of the session's customer, loaded, modal.
    static void ModalAc(QWidget *AOwner, Baglanti &c, const wire::TSonucBilgisi &b);

    // BakiyelerVer2 into the list (one attempt on bagim), then the totals. False when the
    // connection did not open or the call failed (the message was shown; the list is kept).
    bool BakiyeAlalim();
    // Left 50, width screen - 100, height screen - 150.
    void Goster();

    void B1Click();      // "Bakiyeyi Sil"
    void B2Click();      // "Bakiye Değiştir"
    void F1Click();      // "Fiyat Değiştir"
    void Button2Click(); // "Excel Kaydet"

    Yer yer() const { return m_yer; }
    const wire::TSonucBilgisi &bilgi() const { return m_bilgi; }
    Grid *grid() const { return m_grid; }
    DataSet &bakiyesepet() { return *m_veri; }
    const wire::TSiparisDipAyrinti &asagi() const { return m_asagi; }
    SiparisDipPaneli *dipPaneli() const { return m_dip; }
    // The status legend under the grid; in the main window's tab the window's own legend
    // is the one shown.
    QWidget *durumAciklamasi() const { return m_durumAciklamasi; }
    QMenu *PopupMenu1() const { return m_menu; }
    QAction *B1 = nullptr;
    QAction *B2 = nullptr;
    QAction *F1 = nullptr;
    QPushButton *Button1 = nullptr; // "Kapat"
    QPushButton *Button2 = nullptr; // "Excel Kaydet"

    // Shows a dialog of this window modally and returns its result; tests may replace it.
    std::function<int(QDialog &)> dialogGoster;

    // Escape closes the modal placements; the embedded one stays in its tab.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void kur();
    void sutunlariUygula();
    void ToplamlariHesapla();
    void DipGoster();
    void odakDegisti(int row);
    void menuGoster(const QPoint &pos);
    bool odakSatirVar() const;
    // The keys of the focused line that a change of its balance is sent with.
    struct SatirAnahtari
    {
        int stokno;
        int sirano;
        int stokharNo;
        QString barkod;
    };
    SatirAnahtari odakAnahtari() const;
    // The question of a change, answered with "Yes" or not.
    static bool onaylandi(const QString &soru, Dugme varsayilan);
    // One call on bagim with a fresh copy of the session record, then the full reload.
    bool degisiklikGonder(const std::function<void(TServerMethods1Client &,
                                                   std::optional<wire::TSonucBilgisi>)> &islem);
    int dialogCalistir(QDialog &d);

    Baglanti &m_bagim;
    wire::TSonucBilgisi m_bilgi;
    Yer m_yer;
    wire::TSiparisDipAyrinti m_asagi;
    std::shared_ptr<DataSet> m_veri;
    Grid *m_grid = nullptr;
    SiparisDipPaneli *m_dip = nullptr;
    QWidget *m_durumAciklamasi = nullptr;
    QMenu *m_menu = nullptr;
    int m_sonIdno = -1;
};

} // namespace korvan::client
