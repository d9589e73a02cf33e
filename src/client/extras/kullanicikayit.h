#pragma once
// "Şifre Değiştirme İsteği": the dealer's details, prefilled from the service,
// and the requested user name and password, sent to the firm as a request.

#include "records.h"
#include "remote/baglanti.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvan::client {

enum class TIstek { tyeni, teski };

class Tkullanicikayit : public QDialog
{
    Q_OBJECT

public:
    // Ac: own clone of the connection, own copy of the record, the prefill.
    Tkullanicikayit(QWidget *owner, const Baglanti &c, const wire::TSonucBilgisi &b);

    // "firmaadi", "adres1", "adres2", "ilce", "sehir", "telefon", "fax", "vd", "vn",
    // "yetkili", "kullaniciadi", "sifre", "mail", "kargoambar"
    QLineEdit *kutu(const QString &ad) const { return m_kutular.value(ad); }
    QLabel *lblid() const { return m_lblid; }
    QPushButton *Button2() const { return m_button2; } // "Gönder"
    QPushButton *Button1() const { return m_button1; } // "Kapat"
    TIstek durum() const { return m_durum; }

    void Button2Click();

private:
    void OnDoldur();

    Baglanti m_con;
    wire::TSonucBilgisi m_bilgim;
    QString m_idsi;
    TIstek m_durum = TIstek::tyeni;
    QHash<QString, QLineEdit *> m_kutular;
    QLabel *m_lblid = nullptr;
    QPushButton *m_button2 = nullptr;
    QPushButton *m_button1 = nullptr;
};

// Whose address the window starts with: a dealer's own account (0, the
// service's own-account answer); for a representative the customer chosen on
// the desk, which is also the firm name the window shows (0 before one is chosen,
// leaving the address empty).
int adresCarisi(const wire::TSonucBilgisi &b);

// The checks of "Gönder", in order: the first blank edit's name and message;
// an empty name when all are filled.
struct KayitDenetimi
{
    QString kutu;
    QString mesaj;
};
KayitDenetimi kayitDenetle(const std::function<QString(const QString &kutu)> &deger);

} // namespace korvan::client
