#pragma once
// A small main window for the catalogue pages: a real tab control with the ten tab sheets, a
// search box, the loading indicators and a real connection logged in to a real service.

#include "remote/baglanti.h"
#include "session/anapencerebaglami.h"
#include "session/utils.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <functional>

class QLabel;
class QTabWidget;

namespace korvan::client {
class KatalogSayfalari;
}

namespace katalogtesti {

using namespace korvan::client;

class TestPenceresi : public QMainWindow, public AnaPencereBaglami
{
    Q_OBJECT
public:
    // Logs in with the computer id and typed pair; the pages are built after the login.
    TestPenceresi(const korvan::wire::Endpoint &servis, quint16 webPort, const QString &bilgisayar,
                  const QString &kullanici, const QString &sifre = QStringLiteral("1234"));
    ~TestPenceresi() override;

    bool girisYapildi() const { return m_girisYapildi; }
    KatalogSayfalari &katalog() { return *m_katalog; }
    QString baslik(Sekme s) const;

    Baglanti &bagc() override { return m_bagc; }
    korvan::wire::TSonucBilgisi &sbilgi() override { return m_bilgi; }
    QTabWidget *sayfalar() override { return m_sayfalar; }
    QWidget *sekme(Sekme s) override;
    void sekmeyeGec(Sekme s) override;
    void sekmeBasligiYaz(Sekme s, int sayi) override;
    QLineEdit *araedit() override { return m_araedit; }
    void stokAra(const QString &metin) override;
    QWidget *gosterge(Gosterge g) override;
    void sepetiYenile() override;

private:
    Baglanti m_bagc;
    korvan::wire::TSonucBilgisi m_bilgi;
    QTabWidget *m_sayfalar = nullptr;
    QLineEdit *m_araedit = nullptr;
    QList<QWidget *> m_sekmeler;
    QList<QLabel *> m_gostergeler;
    KatalogSayfalari *m_katalog = nullptr;
    bool m_girisYapildi = false;
};

// Records every message box and answers it: questions from a queue (default "Evet"), the rest
// with "Tamam".
class MesajKaydi
{
public:
    MesajKaydi();
    ~MesajKaydi();
    QList<MesajIstegi> mesajlar;
    QList<int> cevaplar; // answers to questions, in order
    QStringList metinler() const;
    int say(const QString &metin) const;
    void temizle() { mesajlar.clear(); }
};

} // namespace katalogtesti
