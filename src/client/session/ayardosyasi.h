#pragma once
// "ayar.ini": the remembered login, section "kullanici", keys "isim" and "hatırla". A
// Windows-style INI file in UTF-8 whose keys are written as they are (not escaped), read back
// with section and key names compared without regard to case. Other sections and keys of the
// file are kept. The file and its folder are the user's alone.
//
// The remembered password lives in the desktop's secret store (platform::secrets()), under the
// user name. A file of an older version may still hold it as "sifre": it is offered once, and
// the next save moves it to the store and out of the file. Without a store the password is not
// remembered at all; the name still is.

#include <QList>
#include <QString>

#include <optional>

namespace korvan::client {

// <UygulamaKlasoru>/ayar.ini
QString AyarDosyasiYolu();

struct HatirlananGiris
{
    bool hatirla = true; // "hatırla"; True when the key is missing
    QString isim;
    QString sifre; // from the secret store, or from an older file's "sifre"
};

// nullopt when the file does not exist. The password is looked up only when hatırla is set.
std::optional<HatirlananGiris> AyarOku(const QString &yol);

enum class SifreSaklama {
    Kasada,   // the password is in the secret store
    Unutuldu, // not remembered (box cleared): removed from the store
    KasaYok,  // no secret store answers: the password is not remembered
};
// Writes the name and the box, drops an older "sifre" from the file, and keeps the password
// in the secret store when hatirla (removes it otherwise). False when the file cannot be
// written (the old file stays whole).
bool AyarKaydet(const QString &yol, const QString &isim, const QString &sifre, bool hatirla,
                SifreSaklama *saklama = nullptr);

// Whether the user has been told once that no secret store keeps the password; notes it.
bool KasaYokDenildi(const QString &yol);
void KasaYokDendi(const QString &yol);

// The small INI reader and writer behind them.
class IniDosyasi
{
public:
    bool yukle(const QString &yol); // false when the file cannot be read
    bool kaydet(const QString &yol) const;

    std::optional<QString> deger(const QString &bolum, const QString &anahtar) const;
    void degerYaz(const QString &bolum, const QString &anahtar, const QString &deger);
    void sil(const QString &bolum, const QString &anahtar);
    // Windows reads a Boolean as an integer: anything but 0 is true; text that is
    // no integer gives the default.
    bool mantiksal(const QString &bolum, const QString &anahtar, bool varsayilan) const;

private:
    struct Satir
    {
        QString bolum;   // section the line belongs to
        QString anahtar; // empty for comments, blank lines and section headers
        QString metin;   // the whole line as written
    };
    QList<Satir> m_satirlar;
};

} // namespace korvan::client
