#pragma once
// What "Gönder" checks before an order goes out, and the summary the confirmation shows.

#include <QString>

namespace korvan::client {

class DataSet;

enum class SiparisEngeli {
    Yok,           // everything is chosen
    ParcaYok,      // no ticked line (or no basket)
    TeslimYok,     // no delivery option
    KargoTuruYok,  // no cargo type
    KargoFirmaYok, // the blank company entry or none
};

struct SiparisSecimleri
{
    bool teslimSecili = false;
    bool kargoTuruSecili = false;
    // The company entry's text; the blank first entry and an empty text count as no choice.
    QString kargoFirmasi;
};

// The checks in their order; the first failing one wins. SecimVarmi moves the basket's cursor.
SiparisEngeli SiparisDenetle(DataSet &sepet, const SiparisSecimleri &secimler);
// The warning of a failed check ("Gönderilecek Parça Yok ", "Lütfen Teslim Durumu Seçiniz !",
// "Lütfen Kargo Türünü Seçiniz !", "Lütfen Kargo  Seçiniz !"); empty for Yok.
QString SiparisUyarisi(SiparisEngeli engel);

inline const QString kSiparisGonderildi = QStringLiteral("Siparişiniz Gönderildi !");
inline const QString kSiparisHatasi = QStringLiteral("Sipariş Göndermede Hata");
inline const QString kSiparisOnaySorusu =
    QStringLiteral("Yukarıda bilgileri verilen siparişi onaylıyor musunuz ?");

// The confirmation summary: user, account, delivery, an empty line, amount, note; every label
// padded to nine characters before its colon; lines joined by CR LF.
QString SiparisOzeti(const QString &kullanici, const QString &cari, const QString &teslim,
                     const QString &tutar, const QString &aciklama);

} // namespace korvan::client
