#pragma once
// The login dialog: user name and password, the external address, the account
// bound to this computer, and the decision (self-update, request form, name and
// password, active account, customer choice for representatives). Fills the
// main window's live session record in place.

#include "records.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvan::client {

class Baglanti;

// <site address>formmailgonder.aspx?carino=0&kullanici= &id=<computer id>
QString IstekFormuAdresi(const QString &siteAdresi, const QString &bilgisayarId);

class Tgirisform : public QDialog
{
    Q_OBJECT

public:
    // bagim: the main connection (its host is set here, the login pair is given
    // to it); Bilgim: the live session record.
    Tgirisform(QWidget *owner, Baglanti &bagim, wire::TSonucBilgisi &Bilgim);
    ~Tgirisform() override;

    // Representatives (types 1 and 2) choose the customer account to work for
    // right after the login: the customer desk installs this. It gets the dialog,
    // the connection and the live record, writes the chosen account into the
    // record and returns false when the choice was cancelled (the program ends).
    using CariSecimi =
        std::function<bool(QWidget *sahip, Baglanti &baglanti, wire::TSonucBilgisi &bilgi)>;
    static void setCariSecimi(CariSecimi secim);

    // The request form shown for a computer the service does not know, given the
    // complete address. The program installs its window (GirisPencereleriniKur);
    // tests replace it.
    using IstekFormu = std::function<void(QWidget *sahip, const QString &adres)>;
    static void setIstekFormu(IstekFormu form);

    // The self-update shown when the service requires another version: gets the
    // dialog, the connection and the required version; ends the program itself
    // (ProgramiSonlandir) when the update starts.
    using Guncelleme = std::function<void(QWidget *sahip, Baglanti &baglanti, int surum)>;
    static void setGuncelleme(Guncelleme guncelleme);

    // Pause between two external-address lookups (1000 ms).
    static void setDisIpBeklemesi(int ms);

    QLineEdit *adi() const { return m_adi; }
    QLineEdit *sifre() const { return m_sifre; }
    QCheckBox *benihatirla() const { return m_benihatirla; }
    QPushButton *Button1() const { return m_button1; }
    QPushButton *Button2() const { return m_button2; }
    QWidget *RxGIFAnimator1() const { return m_gosterge; }
    QString idsi() const { return m_idsi; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void kur();
    void AyarOku();
    void AyarKaydet();
    void Button1Click();
    void Button2Click();
    void Devamet(const QString &ip, bool lanAdresi);
    void Karar(bool sonuc, const wire::TSonucBilgisi &yanit);
    void CariSecimiAc();
    void IstekFormuAc(const QString &adres);
    void hatali(const QString &mesaj, bool uyari);
    void gostergeyiCalistir(bool calissin);

    Baglanti &m_bagim;
    wire::TSonucBilgisi &m_bilgim;
    QString m_idsi;
    // Set when the dialog goes away, so a pending address lookup gives up.
    std::shared_ptr<std::atomic<bool>> m_kapandi;

    QWidget *m_image1 = nullptr; // the drawn background
    QLabel *m_rxLabel1 = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLineEdit *m_adi = nullptr;
    QLineEdit *m_sifre = nullptr;
    QCheckBox *m_benihatirla = nullptr;
    QPushButton *m_button1 = nullptr;
    QPushButton *m_button2 = nullptr;
    QWidget *m_gosterge = nullptr;
};

} // namespace korvan::client
