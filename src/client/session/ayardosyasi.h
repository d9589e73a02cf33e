#pragma once
// "ayar.ini": the remembered login, section "kullanici", keys "isim", "sifre"
// and "hatırla". A Windows-style INI file in UTF-8 whose keys are written as
// they are (not escaped), read back with section and key names compared
// without regard to case. Other sections and keys of the file are kept.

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
    QString sifre;
};

// nullopt when the file does not exist.
std::optional<HatirlananGiris> AyarOku(const QString &yol);
// Writes the three keys; false when the file cannot be written (the old file stays whole).
bool AyarKaydet(const QString &yol, const QString &isim, const QString &sifre, bool hatirla);

// The small INI reader and writer behind them.
class IniDosyasi
{
public:
    bool yukle(const QString &yol); // false when the file cannot be read
    bool kaydet(const QString &yol) const;

    std::optional<QString> deger(const QString &bolum, const QString &anahtar) const;
    void degerYaz(const QString &bolum, const QString &anahtar, const QString &deger);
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
