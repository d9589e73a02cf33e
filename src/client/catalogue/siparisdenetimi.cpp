/*
 * Holds the checks and texts for sending an order. SiparisDenetle ranks the blockers,
 * SiparisUyarisi turns one blocker into its warning, and SiparisOzeti builds the confirmation
 * text.
 */
#include "catalogue/siparisdenetimi.h"

#include "remote/dataset.h"

namespace korvan::client {

using namespace Qt::StringLiterals;

SiparisEngeli SiparisDenetle(DataSet &sepet, const SiparisSecimleri &secimler)
{
    // With nothing ticked and no delivery chosen the result is ParcaYok, since the checks stop at
    // the first failure.
    if (!SecimVarmi(sepet))
        return SiparisEngeli::ParcaYok;
    if (!secimler.teslimSecili)
        return SiparisEngeli::TeslimYok;
    if (!secimler.kargoTuruSecili)
        return SiparisEngeli::KargoTuruYok;
    // The combo's blank " " entry trims to empty, so it counts as no company.
    if (secimler.kargoFirmasi.trimmed().isEmpty())
        return SiparisEngeli::KargoFirmaYok;
    return SiparisEngeli::Yok;
}

QString SiparisUyarisi(SiparisEngeli engel)
{
    switch (engel) {
    case SiparisEngeli::Yok:
        return {};
    case SiparisEngeli::ParcaYok:
        return u"Gönderilecek Parça Yok "_s;
    case SiparisEngeli::TeslimYok:
        return u"Lütfen Teslim Durumu Seçiniz !"_s;
    case SiparisEngeli::KargoTuruYok:
        return u"Lütfen Kargo Türünü Seçiniz !"_s;
    case SiparisEngeli::KargoFirmaYok:
        return u"Lütfen Kargo  Seçiniz !"_s;
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString SiparisOzeti(const QString &kullanici, const QString &cari, const QString &teslim,
                     const QString &tutar, const QString &aciklama)
{
    const QString crlf = u"\r\n"_s;
    return u"Kullanıcı: "_s + kullanici + crlf + u"Cari     : "_s + cari + crlf + u"Teslim   : "_s +
           teslim + crlf + crlf + u"Tutar    : "_s + tutar + crlf + u"Açıklama : "_s + aciklama;
}

} // namespace korvan::client
