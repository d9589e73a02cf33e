#pragma once
// The representative's desk "Cari Seçimi": the customers the user may work for,
// searched or listed by the state of their baskets and orders, the focused
// customer's details, that customer's balances and reports, and the choice of
// the customer the session works for. Every call runs on the UI thread on the
// opener's connection, opened once without retry.

#include "records.h"
#include "remote/dataset.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTimer;

namespace korvan::client {

class Baglanti;
class Grid;
struct RaporIstegi;

class Tseccari : public QDialog
{
    Q_OBJECT

public:
    explicit Tseccari(QWidget *owner);
    ~Tseccari() override;

    Baglanti *bag = nullptr;               // the opener's connection
    wire::TSonucBilgisi *bilgim = nullptr; // the live session record; "Seç" writes into it
    // "Bakiyelerini Göster": the order balances of this customer (modal, maximised).
    std::function<void(int carino)> bakiyeleriGoster;

    // The counters, filled by the opener before the window is shown.
    void SepetSayisiYaz();
    void TusSonuclari();

    // The reports' date dialog; tests answer it. Returns false when it was cancelled.
    using TarihSecici = std::function<bool(bool ikiTarih, QDate &t1, QDate &t2)>;
    static void setTarihSecici(TarihSecici secici);
    // Where the reports are saved (the Documents folder when empty); for tests.
    static void setRaporKlasoru(const QString &klasor);

    // Controls, for tests and pictures.
    QPushButton *sayacDugmesi(int n) const; // 0 = all customers, 1 basket, 2..7 order states
    QLineEdit *NEdit1() const { return m_nedit1; }
    Grid *cxGrid1() const { return m_grid; }
    DataSet &CARILER() { return m_cariler; }
    QGroupBox *GroupBox1() const { return m_groupBox1; }
    QLabel *bilgiEtiketi(const QString &ad) const; // "carikod", "ilce", "bakiye", ...
    QPushButton *Button1() const { return m_button1; }
    QPushButton *Button2() const { return m_button2; }
    QMenu *PopupMenu1() const { return m_popup; }
    QAction *menuOgesi(const QString &ad) const; // "C1", "B1", "CariAlSatTablosuSatcl1", ...
    // The focused customer's whole row has been read for the information panel.
    bool ayrintiHazir() const;

    // The handlers, as the controls call them.
    void sBitBtn2Click();
    void DurumaGoreListele(int n);
    void CarileriAra();
    void CariSec();
    void Button2Click();
    void B1Click();
    void C1Click();
    void CariAlSatTablosuSatcl1Click();
    void CariTopluAlacakVadeleri1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void kur();
    QWidget *dugmeleriKur();
    QWidget *bilgiPaneliniKur();
    void ListeyiYenile(wire::Table tablo);
    void OdakDegisti();
    void AyrintiAl();
    bool tamListeGerekir() const;
    QString alan(int satir, QStringView sutun) const;
    bool odakliCari(int &carino, QString &satici) const;
    bool tarihSec(bool ikiTarih, QDate &t1, QDate &t2);
    void RaporAl(const RaporIstegi &istek);
    void aramaKutusunaDon();
    template <typename F> bool cagir(F &&islem);

    DataSet m_cariler;
    QList<QPushButton *> m_sayaclar;
    QLineEdit *m_nedit1 = nullptr;
    Grid *m_grid = nullptr;
    QGroupBox *m_groupBox1 = nullptr;
    QHash<QString, QLabel *> m_bilgi;
    QPushButton *m_button1 = nullptr;
    QPushButton *m_button2 = nullptr;
    QMenu *m_popup = nullptr;
    QHash<QString, QAction *> m_menu;
    // The lists carry the columns the grid shows; the rest of a customer's row (the panel's
    // address, phones, ...) is read when it is focused, and kept by customer number.
    QHash<int, QHash<QString, QString>> m_ayrintilar;
    QTimer *m_ayrintiZamani = nullptr;
};

// Opens the desk for the session's user over the connection: counters, modal
// showing; true when a customer was chosen (written into the record).
bool CariSecimiAc(QWidget *sahip, Baglanti &bag, wire::TSonucBilgisi &bilgi);

// The order balances window of one customer, modal and maximised: what both
// openers give the desk as bakiyeleriGoster. The window belongs to another
// screen; the program installs it (setBakiyePenceresi), and without one
// nothing opens.
void BakiyeleriAc(QWidget *sahip, Baglanti &bag, wire::TSonucBilgisi &bilgi, int carino);
using BakiyePenceresi =
    std::function<void(QWidget *sahip, Baglanti &bag, wire::TSonucBilgisi &bilgi, int carino)>;
void setBakiyePenceresi(BakiyePenceresi pencere);

} // namespace korvan::client
