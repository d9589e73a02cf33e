#pragma once
// The main window: header with the logo, the user, firm and representative
// labels, the banner and the general menu; the search bar with the loading
// indicators; the ten tabs; the status legend and the ticker. It owns the live
// session record and the main connection for the whole run.

#include "records.h"
#include "remote/baglanti.h"
#include "session/anapencerebaglami.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QMovie;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace korvan::client {

struct BalonSatiri;
class GecmisSayfalari;
class DosyalarSayfasi;
class KatalogSayfalari;
class Marquee;
class SanalPosSayfasi;

class TForm1 : public QMainWindow, public AnaPencereBaglami
{
    Q_OBJECT

public:
    // When the window is built: at once, or (the program's start) only once the login has
    // succeeded, so that the login dialog is on screen before the window's many parts are made.
    enum class Kurulum { Hemen, GiristenSonra };
    explicit TForm1(QWidget *parent = nullptr, Kurulum kurulum = Kurulum::Hemen);
    ~TForm1() override;

    // Titles, session record with the machine fields, the connection, the login,
    // the user type, then the start-up sequence in the background. Returns false
    // when the program has ended (the login was cancelled or refused).
    bool FormCreate();

    // The order service's port for test and benchmark services on free ports
    // (0: the fixed port).
    static void setServisPortu(quint16 port);

    // AnaPencereBaglami
    Baglanti &bagc() override { return m_bagc; }
    wire::TSonucBilgisi &sbilgi() override { return m_sbilgi; }
    QTabWidget *sayfalar() override;
    QWidget *sekme(Sekme s) override;
    void sekmeyeGec(Sekme s) override;
    void sekmeBasligiYaz(Sekme s, int sayi) override;
    QLineEdit *araedit() override { return m_araedit; }
    void stokAra(const QString &metin) override;
    QWidget *gosterge(Gosterge g) override;
    void sepetiYenile() override;

    // The tab's title as its count badge is written ("Kampanyalı" for the
    // campaign tab), and its caption before any count.
    static QString sekmeRozetBasligi(Sekme s);
    static QString sekmeBasligi(Sekme s);
    // The caption the tab shows now ("12=Sepet" or "Sepet").
    QString sekmeYazisi(Sekme s) const;
    bool sekmeGorunur(Sekme s) const;

    QLabel *kullanicilbl() const { return m_kullanicilbl; }
    QLabel *cariadilbl() const { return m_cariadilbl; }
    QLabel *saticilbl() const { return m_saticilbl; }
    QLabel *banner() const { return m_banner; }
    Marquee *kayanyazi() const { return m_kayanyazi; }
    QToolButton *Button3() const { return m_button3; }
    QMenu *Genelmenu() const { return m_genelmenu; }
    QAction *R1() const { return m_r1; }
    QAction *G1() const { return m_g1; }
    QAction *websitemenu1() const { return m_websitemenu1; }
    QPushButton *musteritus() const { return m_musteritus; }
    int acilisAdet() const { return m_acilisadet; }
    bool baslangicBitti() const { return m_baslangicBitti; }
    bool bannerYuklendi() const { return m_bannerYuklendi; }
    KatalogSayfalari *katalog() const { return m_katalog; }
    GecmisSayfalari *gecmis() const { return m_gecmis; }

    void SpeedButton1Click(); // "Temizle"
    // "Başka Cari Seç": the desk, then the header, the basket and the stock list
    // of the (possibly new) customer.
    void CariDegistir();
    // The tab badges of the current customer, read again in the background.
    void RozetleriYenile();
    void M1Click(); // "Mail Gönder"
    void N4Click(); // "Şifre Değiştirme İsteği"
    SanalPosSayfasi *sanalPos() const { return m_sanalPos; }
    DosyalarSayfasi *dosyalar() const { return m_dosyalar; }
    void SpeedButton2Click(); // "Ara"

Q_SIGNALS:
    // The background start-up sequence has ended (before the opening screens).
    void baslangicTamamlandi();
    // Menu items whose windows live elsewhere.
    void mailGonderIstendi();      // M1 "Mail Gönder"
    void sifreDegistirmeIstendi(); // N4 "Şifre Değiştirme İsteği"
    void raporlarIstendi();        // R1 "Raporlar"
    void baskaCariSecimiIstendi(); // "Başka Cari Seç"
    void rozetlerYenilendi();      // the tab badges read again after a customer change

protected:
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery

private:
    void kur();
    QWidget *basligiKur();
    QWidget *aramaCubugunuKur();
    void sekmeleriKur();
    QWidget *aciklamayiKur();
    void menuyuKur();
    void ekleriKur();

    void GirisYap();
    void KullaniciTipiniUygula();
    void BaslangicSirasiniBaslat();
    void AnaBilgiAl();
    void KayanYaziYaz(const QString &metin);
    void BannerYaz(const QByteArray &resim);
    void AcilisReklamGoster();
    void websitemenu1Click();
    void sekmeYazisiYaz(Sekme s, const QString &yazi);
    void rozetleriYaz(const BalonSatiri &s);

    Baglanti m_bagc;
    wire::TSonucBilgisi m_sbilgi;
    int m_acilisadet = 0;
    bool m_acilisgoruldu = false;
    bool m_indirmeyapiliyormu = false;
    bool m_baslangicBitti = false;
    bool m_bannerYuklendi = false;
    bool m_girisBasarili = false;
    bool m_kuruldu = false;

    QLabel *m_kullanicilbl = nullptr;
    QLabel *m_cariadilbl = nullptr;
    QLabel *m_saticilbl = nullptr;
    QLabel *m_banner = nullptr;
    QMovie *m_bannerFilm = nullptr;
    QToolButton *m_button3 = nullptr;
    QMenu *m_genelmenu = nullptr;
    QAction *m_m1 = nullptr;
    QAction *m_n4 = nullptr;
    QAction *m_websitemenu1 = nullptr;
    QAction *m_g1 = nullptr;
    QAction *m_r1 = nullptr;
    QLineEdit *m_araedit = nullptr;
    QPushButton *m_musteritus = nullptr;
    QList<QWidget *> m_gostergeler;
    QTabWidget *m_sayfalar = nullptr;
    QList<QWidget *> m_sekmeler;
    Marquee *m_kayanyazi = nullptr;
    KatalogSayfalari *m_katalog = nullptr;
    GecmisSayfalari *m_gecmis = nullptr;
    SanalPosSayfasi *m_sanalPos = nullptr;
    DosyalarSayfasi *m_dosyalar = nullptr;
};

} // namespace korvan::client
