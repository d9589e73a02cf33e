/*
 * Holds a fixed table of remote methods, each with its ordered parameters (kind, record type name,
 * out flag) and its return kind, plus helpers over that table. catalogue() builds the table once
 * as a function-local static and hands out a reference. findMethod() builds a name-to-entry hash
 * from the same table on first use and keeps pointers into it, so the table must never change
 * after it is built. The MethodDef helpers split the parameter list by its out flag and keep the
 * declared order. commandText() puts commandPrefix() in front of the name, and findMethod() strips
 * it off again.
 */
#include "catalogue.h"

#include <QHash>

namespace korvan::wire {

using namespace Qt::StringLiterals;

// Each case returns fixed text, not something derived from the enumerator, so None and String come
// out lowercase while the others keep their capitals. A value outside the listed enumerators falls
// through the switch and gives an empty string.
QString kindName(Kind k)
{
    // clang-format off
    switch (k) {
    case Kind::None: return u"none"_s;
    case Kind::String: return u"string"_s;
    case Kind::Integer: return u"Integer"_s;
    case Kind::Int64: return u"Int64"_s;
    case Kind::Double: return u"Double"_s;
    case Kind::Boolean: return u"Boolean"_s;
    // From here on, except Record, the written type name differs from the enumerator's own name:
    // DataPacket is written as OleVariant, Reader as TDBXReader, and so on.
    case Kind::DataPacket: return u"OleVariant"_s;
    case Kind::Reader: return u"TDBXReader"_s;
    case Kind::Stream: return u"TStream"_s;
    case Kind::JsonArray: return u"TJSONArray"_s;
    // Only the generic word is written here. The table entries carry the concrete record type
    // name, such as TSonucBilgisi, separately.
    case Kind::Record: return u"record"_s;
    case Kind::Callback: return u"TDBXCallback"_s;
    case Kind::Object: return u"TObject"_s;
    }
    // clang-format on
    return {};
}

// The prefix followed by the bare name. findMethod() accepts this form as well as the bare name,
// so the result leads back to the same entry.
QString MethodDef::commandText() const
{
    return commandPrefix() + name;
}

// Counts the parameters whose out flag is false. For BelgeIndir2, which has sirano (in), size
// (out), adi (out) and bilgi (in), the count is 2, the same as inputs().size().
int MethodDef::inputCount() const
{
    int n = 0;
    // Adds one for each in parameter; an empty parameter list, as in DuyuruVer, gives 0.
    for (const ParamDef &p : params)
        n += p.out ? 0 : 1;
    return n;
}

// Copies the in parameters in declared order; for BelgeIndir2 that is sirano, then bilgi.
// Positions in this list differ from positions in params, so indices into params must come from
// indexOfParam().
QList<ParamDef> MethodDef::inputs() const
{
    QList<ParamDef> r;
    for (const ParamDef &p : params)
        if (!p.out)
            r.append(p);
    return r;
}

// The complement of inputs(), also in declared order; for BelgeIndir2 that is size, then adi. A
// method with no out parameters, such as EchoString, gives an empty list, because the return value
// is described by the entry's return kind and not by a parameter.
QList<ParamDef> MethodDef::outputs() const
{
    QList<ParamDef> r;
    for (const ParamDef &p : params)
        if (p.out)
            r.append(p);
    return r;
}

// Returns the position in the full params list, with out parameters counted, using an exact,
// case-sensitive name comparison; -1 means no such parameter. For BelgeIndir2, "bilgi" gives 3,
// not its position 1 among the inputs.
int MethodDef::indexOfParam(const QString &paramName) const
{
    // A linear scan in declared order, so if two parameters shared a name, the earlier one would
    // be reported.
    for (int i = 0; i < params.size(); ++i)
        if (params[i].name == paramName)
            return i;
    return -1;
}

// The list is a function-local static, so C++ builds it once on the first call, even with
// concurrent callers, and keeps it until the program exits. Each entry holds name, parameters,
// return kind and return record type name; each parameter holds name, kind, record type name and
// out flag. The entries fill in the record type name next to Kind::Record and leave it empty
// otherwise. Iteration sees the list order. findMethod() keeps pointers to these elements, so the
// list stays const.
const QList<MethodDef> &catalogue()
{
    // clang-format off
    static const QList<MethodDef> methods = {
    {u"DSServerModuleCreate"_s, {{u"Sender"_s, Kind::Object, u""_s, false}}, Kind::None, u""_s},
    {u"EchoString"_s, {{u"Value"_s, Kind::String, u""_s, false}}, Kind::String, u""_s},
    {u"ReverseString"_s, {{u"Value"_s, Kind::String, u""_s, false}}, Kind::String, u""_s},
    {u"StokAra"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"carino"_s, Kind::String, u""_s, false}, {u"satici"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"SepetVer"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"SepetVer2"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::DataPacket, u""_s},
    {u"OncekiSiparisler"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"OncekiSiparisler2"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"CariEkstreVer"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"CariEkstreVer2"_s, {{u"carino"_s, Kind::Integer, u""_s, false}, {u"TARIH1"_s, Kind::Double, u""_s, false}, {u"TARIH2"_s, Kind::Double, u""_s, false}}, Kind::Reader, u""_s},
    {u"CariEkstreVer2Baslik"_s, {{u"carino"_s, Kind::Integer, u""_s, false}, {u"tarih1"_s, Kind::Double, u""_s, false}}, Kind::Reader, u""_s},
    {u"YenilerVer"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"PirelYenilerVer"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"YenilerVerMobile"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"KampanyaliVer"_s, {{u"cario"_s, Kind::Integer, u""_s, false}, {u"satici"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"KampanyaliVer2"_s, {{u"cario"_s, Kind::Integer, u""_s, false}, {u"satici"_s, Kind::Integer, u""_s, false}}, Kind::DataPacket, u""_s},
    {u"PirelKampanyaliVer"_s, {{u"cario"_s, Kind::Integer, u""_s, false}, {u"satici"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"KampanyaliVermMobil"_s, {{u"cario"_s, Kind::Integer, u""_s, false}, {u"satici"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"DuyuruVer"_s, {}, Kind::Reader, u""_s},
    {u"DuyuruVer2"_s, {}, Kind::Reader, u""_s},
    {u"BakiyelerVer"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"BakiyelerVer2"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"BuyukGetir"_s, {{u"idsi"_s, Kind::String, u""_s, false}}, Kind::Record, u"TSonucBilgisi"_s},
    {u"ResimVer5"_s, {{u"stokno"_s, Kind::Integer, u""_s, false}, {u"boy"_s, Kind::Int64, u""_s, true}}, Kind::Stream, u""_s},
    {u"SAnalPosPdfVer"_s, {{u"sirano"_s, Kind::Integer, u""_s, false}, {u"boy"_s, Kind::Int64, u""_s, true}}, Kind::Stream, u""_s},
    {u"ResimVer6"_s, {{u"stokno"_s, Kind::Integer, u""_s, false}, {u"boy"_s, Kind::Int64, u""_s, true}}, Kind::JsonArray, u""_s},
    {u"StokAraTelmo"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::Reader, u""_s},
    {u"StokAraGetir"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::DataPacket, u""_s},
    {u"StokAraGetirKisa"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::DataPacket, u""_s},
    {u"StokAraMadrel2"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::DataPacket, u""_s},
    {u"YenilerVer2"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::DataPacket, u""_s},
    {u"Zermal"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::Reader, u""_s},
    {u"StokAraPirel"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::Reader, u""_s},
    {u"StokAraMadrel"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::Reader, u""_s},
    {u"TeslimVer"_s, {}, Kind::Reader, u""_s},
    {u"KargoVer"_s, {}, Kind::Reader, u""_s},
    {u"KargolarVer"_s, {{u"gn"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"SepetEkle"_s, {{u"bilgim"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"carino"_s, Kind::Integer, u""_s, false}, {u"stokno"_s, Kind::Integer, u""_s, false}, {u"barkod"_s, Kind::String, u""_s, false}, {u"stokadi"_s, Kind::String, u""_s, false}, {u"miktar"_s, Kind::Double, u""_s, false}, {u"kdv"_s, Kind::Double, u""_s, false}, {u"fiyat"_s, Kind::Double, u""_s, false}, {u"indirim"_s, Kind::Double, u""_s, false}, {u"verenid"_s, Kind::Integer, u""_s, false}, {u"k"_s, Kind::Integer, u""_s, false}}, Kind::Integer, u""_s},
    {u"SepetEkle2"_s, {{u"bilgim"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"carino"_s, Kind::Integer, u""_s, false}, {u"stokno"_s, Kind::Integer, u""_s, false}, {u"barkod"_s, Kind::String, u""_s, false}, {u"stokadi"_s, Kind::String, u""_s, false}, {u"miktar"_s, Kind::Double, u""_s, false}, {u"kdv"_s, Kind::Double, u""_s, false}, {u"fiyat"_s, Kind::Double, u""_s, false}, {u"ind1"_s, Kind::Double, u""_s, false}, {u"verenid"_s, Kind::Integer, u""_s, false}, {u"k"_s, Kind::Integer, u""_s, false}, {u"ind2"_s, Kind::Double, u""_s, false}, {u"ind3"_s, Kind::Double, u""_s, false}, {u"ind4"_s, Kind::Double, u""_s, false}}, Kind::Integer, u""_s},
    {u"SepetGuncelle"_s, {{u"bilgim"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"carino"_s, Kind::Integer, u""_s, false}, {u"stokno"_s, Kind::Integer, u""_s, false}, {u"barkod"_s, Kind::String, u""_s, false}, {u"stokadi"_s, Kind::String, u""_s, false}, {u"miktar"_s, Kind::Double, u""_s, false}, {u"kdv"_s, Kind::Double, u""_s, false}, {u"fiyat"_s, Kind::Double, u""_s, false}, {u"indirim"_s, Kind::Double, u""_s, false}, {u"verenid"_s, Kind::Integer, u""_s, false}, {u"_sepetsirano"_s, Kind::Integer, u""_s, false}}, Kind::Integer, u""_s},
    {u"SepetGuncelle2"_s, {{u"bilgim"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"carino"_s, Kind::Integer, u""_s, false}, {u"stokno"_s, Kind::Integer, u""_s, false}, {u"barkod"_s, Kind::String, u""_s, false}, {u"stokadi"_s, Kind::String, u""_s, false}, {u"miktar"_s, Kind::Double, u""_s, false}, {u"kdv"_s, Kind::Double, u""_s, false}, {u"fiyat"_s, Kind::Double, u""_s, false}, {u"ind1"_s, Kind::Double, u""_s, false}, {u"verenid"_s, Kind::Integer, u""_s, false}, {u"_sepetsirano"_s, Kind::Integer, u""_s, false}, {u"ind2"_s, Kind::Double, u""_s, false}, {u"ind3"_s, Kind::Double, u""_s, false}, {u"ind4"_s, Kind::Double, u""_s, false}}, Kind::Integer, u""_s},
    {u"SepetHepsiniSil"_s, {{u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::Integer, u""_s},
    {u"CikisGonder"_s, {{u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::None, u""_s},
    {u"SepetSatirSil"_s, {{u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"satirno"_s, Kind::Integer, u""_s, false}, {u"aciklamam"_s, Kind::String, u""_s, false}}, Kind::Integer, u""_s},
    {u"SiparisKaydet"_s, {{u"BB"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"_carino"_s, Kind::Integer, u""_s, false}, {u"_teslim"_s, Kind::Integer, u""_s, false}, {u"_kargo"_s, Kind::Integer, u""_s, false}, {u"_aciklama"_s, Kind::String, u""_s, false}, {u"_verenid"_s, Kind::Integer, u""_s, false}, {u"_kargoyeni"_s, Kind::Integer, u""_s, false}}, Kind::Boolean, u""_s},
    {u"Oncekiler"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"SiparisAyrintisi"_s, {{u"carino"_s, Kind::Integer, u""_s, false}, {u"idnosu"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"SiparisAyrintisi2"_s, {{u"carino"_s, Kind::Integer, u""_s, false}, {u"idnosu"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"FaturaGetir"_s, {{u"carino"_s, Kind::Integer, u""_s, false}, {u"idnosu"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"FaturaAltGetir"_s, {{u"idnosu"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"Tahsilat"_s, {{u"idnosu"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"SanalposSiranoVer"_s, {{u"idnosu"_s, Kind::Integer, u""_s, false}}, Kind::Integer, u""_s},
    {u"BakiyeDuzenle"_s, {{u"k"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"stokno"_s, Kind::Integer, u""_s, false}, {u"sepetsirano"_s, Kind::Integer, u""_s, false}, {u"siparissirano"_s, Kind::Integer, u""_s, false}, {u"Adet"_s, Kind::Double, u""_s, false}, {u"Bakiye"_s, Kind::Double, u""_s, false}, {u"barkod"_s, Kind::String, u""_s, false}}, Kind::Integer, u""_s},
    {u"BakiyeDegistir"_s, {{u"k"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"stokno"_s, Kind::Integer, u""_s, false}, {u"sepetsirano"_s, Kind::Integer, u""_s, false}, {u"siparissirano"_s, Kind::Integer, u""_s, false}, {u"Adet"_s, Kind::Double, u""_s, false}, {u"Bakiye"_s, Kind::Double, u""_s, false}, {u"barkod"_s, Kind::String, u""_s, false}}, Kind::Integer, u""_s},
    {u"BakiyeFiyatDegistir"_s, {{u"k"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"stokno"_s, Kind::Integer, u""_s, false}, {u"sepetsirano"_s, Kind::Integer, u""_s, false}, {u"siparissirano"_s, Kind::Integer, u""_s, false}, {u"Adet"_s, Kind::Double, u""_s, false}, {u"Bakiye"_s, Kind::Double, u""_s, false}, {u"barkod"_s, Kind::String, u""_s, false}, {u"fiyat"_s, Kind::Double, u""_s, false}, {u"ind"_s, Kind::Double, u""_s, false}}, Kind::Integer, u""_s},
    {u"SiparisAytintisiDip"_s, {{u"carino"_s, Kind::Integer, u""_s, false}, {u"siranosu"_s, Kind::Integer, u""_s, false}}, Kind::Record, u"TSiparisDipAyrinti"_s},
    {u"CariAra"_s, {{u"bil"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"aranan"_s, Kind::String, u""_s, false}}, Kind::Reader, u""_s},
    {u"SepetSayisi"_s, {{u"bil"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::Integer, u""_s},
    {u"TusSonuclariVer"_s, {{u"bil"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::Record, u"TTusSonuclari"_s},
    {u"CariSepetVer"_s, {{u"bil"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"n"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"DosyaIndir"_s, {{u"size"_s, Kind::Int64, u""_s, true}}, Kind::Stream, u""_s},
    {u"BelgeIndir"_s, {{u"sirano"_s, Kind::Integer, u""_s, false}, {u"size"_s, Kind::Int64, u""_s, true}, {u"adi"_s, Kind::String, u""_s, true}}, Kind::Stream, u""_s},
    {u"BelgeIndir2"_s, {{u"sirano"_s, Kind::Integer, u""_s, false}, {u"size"_s, Kind::Int64, u""_s, true}, {u"adi"_s, Kind::String, u""_s, true}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::Stream, u""_s},
    {u"KayanYaziGetir"_s, {}, Kind::String, u""_s},
    {u"BannerResimVer"_s, {{u"size"_s, Kind::Int64, u""_s, true}}, Kind::Stream, u""_s},
    {u"RaporGetir"_s, {{u"raporno"_s, Kind::Integer, u""_s, false}, {u"bolum"_s, Kind::Integer, u""_s, false}, {u"idno"_s, Kind::Integer, u""_s, false}, {u"carino"_s, Kind::Integer, u""_s, false}, {u"saticiadi"_s, Kind::String, u""_s, false}, {u"tarih1"_s, Kind::Double, u""_s, false}, {u"tarih2"_s, Kind::Double, u""_s, false}, {u"size"_s, Kind::Int64, u""_s, true}}, Kind::Stream, u""_s},
    {u"KurlariAl"_s, {{u"usd"_s, Kind::Double, u""_s, true}, {u"eur"_s, Kind::Double, u""_s, true}}, Kind::Integer, u""_s},
    {u"BalonGetir"_s, {{u"bil"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::Reader, u""_s},
    {u"TumSiparislerVer"_s, {{u"carino"_s, Kind::Integer, u""_s, false}, {u"stokno"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"SepetSecimGuncelle"_s, {{u"sirano"_s, Kind::Integer, u""_s, false}, {u"secim"_s, Kind::Integer, u""_s, false}}, Kind::None, u""_s},
    {u"MobilStokara"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"neresi"_s, Kind::Integer, u""_s, false}, {u"nekadar"_s, Kind::Integer, u""_s, false}}, Kind::Record, u"TMobilStoklar"_s},
    {u"MobilStokNoAra"_s, {{u"stokno"_s, Kind::Integer, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}}, Kind::Record, u"TMobilStok"_s},
    {u"SepetMobilVer"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Record, u"TMobilSepetler"_s},
    {u"MailGonserCari"_s, {{u"idsi"_s, Kind::String, u""_s, false}, {u"baslik"_s, Kind::String, u""_s, false}, {u"firmaadi"_s, Kind::String, u""_s, false}, {u"adres1"_s, Kind::String, u""_s, false}, {u"adres2"_s, Kind::String, u""_s, false}, {u"ilce"_s, Kind::String, u""_s, false}, {u"sehir"_s, Kind::String, u""_s, false}, {u"telefon"_s, Kind::String, u""_s, false}, {u"fax"_s, Kind::String, u""_s, false}, {u"vd"_s, Kind::String, u""_s, false}, {u"vn"_s, Kind::String, u""_s, false}, {u"yetkili"_s, Kind::String, u""_s, false}, {u"kullaniciadi"_s, Kind::String, u""_s, false}, {u"sifre"_s, Kind::String, u""_s, false}, {u"mail"_s, Kind::String, u""_s, false}, {u"kargoambar"_s, Kind::String, u""_s, false}}, Kind::Integer, u""_s},
    {u"MailGonserCariNormal"_s, {{u"idsi"_s, Kind::String, u""_s, false}, {u"baslik"_s, Kind::String, u""_s, false}, {u"firmaadi"_s, Kind::String, u""_s, false}, {u"adres1"_s, Kind::String, u""_s, false}, {u"adres2"_s, Kind::String, u""_s, false}, {u"ilce"_s, Kind::String, u""_s, false}, {u"sehir"_s, Kind::String, u""_s, false}, {u"telefon"_s, Kind::String, u""_s, false}, {u"fax"_s, Kind::String, u""_s, false}, {u"vd"_s, Kind::String, u""_s, false}, {u"vn"_s, Kind::String, u""_s, false}, {u"yetkili"_s, Kind::String, u""_s, false}, {u"kullaniciadi"_s, Kind::String, u""_s, false}, {u"sifre"_s, Kind::String, u""_s, false}, {u"mail"_s, Kind::String, u""_s, false}, {u"kargoambar"_s, Kind::String, u""_s, false}, {u"konu"_s, Kind::String, u""_s, false}}, Kind::Integer, u""_s},
    {u"MobilCariBilgisiGetir"_s, {{u"sirano"_s, Kind::Integer, u""_s, false}, {u"_idsi"_s, Kind::String, u""_s, false}}, Kind::Record, u"TMobilCariBilgisi"_s},
    {u"AcilisReklamAdet"_s, {}, Kind::Integer, u""_s},
    {u"AcilisREklamVer"_s, {{u"sira"_s, Kind::Integer, u""_s, false}}, Kind::Record, u"TAcilisEkran"_s},
    {u"AcilisEkranlarVer"_s, {}, Kind::Record, u"TAcilisEkranlar"_s},
    {u"AcilisEkranlarVer2"_s, {}, Kind::Record, u"TAcilisEkranlariki"_s},
    {u"MobilStokaraGeri"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"neresi"_s, Kind::Integer, u""_s, false}, {u"nekadar"_s, Kind::Integer, u""_s, false}, {u"geri"_s, Kind::Callback, u""_s, false}}, Kind::Integer, u""_s},
    {u"MobilStokaraAdimli"_s, {{u"kod"_s, Kind::String, u""_s, false}, {u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"neresi"_s, Kind::Integer, u""_s, false}, {u"nekadar"_s, Kind::Integer, u""_s, false}, {u"ilk"_s, Kind::Integer, u""_s, false}, {u"Adet"_s, Kind::Integer, u""_s, false}, {u"kalan"_s, Kind::Boolean, u""_s, true}, {u"toplam"_s, Kind::Integer, u""_s, true}}, Kind::Record, u"TMobilStoklar"_s},
    {u"DepartmanlariGetir"_s, {}, Kind::Reader, u""_s},
    {u"PireldeAra"_s, {{u"s"_s, Kind::String, u""_s, false}}, Kind::Reader, u""_s},
    {u"DosyaListesi"_s, {}, Kind::Reader, u""_s},
    {u"DosyaListesi2"_s, {}, Kind::Reader, u""_s},
    {u"AcilisEkranlariVerData"_s, {}, Kind::Reader, u""_s},
    {u"BuyukResimVer"_s, {{u"stokno"_s, Kind::Integer, u""_s, false}, {u"boy"_s, Kind::Integer, u""_s, true}}, Kind::String, u""_s},
    {u"HttpResimVer"_s, {{u"stokno"_s, Kind::Integer, u""_s, false}}, Kind::Stream, u""_s},
    {u"KucukResimVer"_s, {{u"stokno"_s, Kind::Integer, u""_s, false}}, Kind::String, u""_s},
    {u"SifremiUnuttum"_s, {{u"idsi"_s, Kind::String, u""_s, false}, {u"mailvarmi"_s, Kind::Integer, u""_s, true}}, Kind::Boolean, u""_s},
    {u"BalonGetir2"_s, {{u"carino"_s, Kind::Integer, u""_s, false}, {u"sepet"_s, Kind::Integer, u""_s, true}, {u"yenistok"_s, Kind::Integer, u""_s, true}, {u"kampnayali"_s, Kind::Integer, u""_s, true}, {u"duyuru"_s, Kind::Integer, u""_s, true}, {u"Bakiye"_s, Kind::Integer, u""_s, true}, {u"dosya"_s, Kind::Integer, u""_s, true}}, Kind::Integer, u""_s},
    {u"MobilSiparisKaydet"_s, {{u"idnosu"_s, Kind::Integer, u""_s, false}}, Kind::Integer, u""_s},
    {u"RaporAlinanSiparisler"_s, {{u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"tarih1"_s, Kind::Double, u""_s, false}, {u"tarih2"_s, Kind::Double, u""_s, false}}, Kind::Reader, u""_s},
    {u"RaporEnCokSatilanStoklar"_s, {{u"bilgi"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"tarih1"_s, Kind::Double, u""_s, false}, {u"tarih2"_s, Kind::Double, u""_s, false}}, Kind::Reader, u""_s},
    {u"ParsevoVer"_s, {}, Kind::Stream, u""_s},
    {u"CariDurumVer"_s, {{u"carino"_s, Kind::Integer, u""_s, false}}, Kind::String, u""_s},
    {u"AramaGonderAl"_s, {{u"b"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"kod"_s, Kind::String, u""_s, false}, {u"Adet"_s, Kind::Integer, u""_s, false}}, Kind::None, u""_s},
    {u"CarileriVer"_s, {}, Kind::JsonArray, u""_s},
    {u"CariListesi"_s, {{u"bil"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"aranan"_s, Kind::String, u""_s, false}, {u"n"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    {u"CariBilgisi"_s, {{u"bil"_s, Kind::Record, u"TSonucBilgisi"_s, false}, {u"carino"_s, Kind::Integer, u""_s, false}}, Kind::Reader, u""_s},
    };
    // clang-format on
    return methods;
}

// Looks a method up by its bare name or by its command text, and returns nullptr when no entry
// matches.
const MethodDef *findMethod(const QString &name)
{
    // Built by a lambda that runs only on the first call. The stored pointers point into the
    // static list from catalogue(), which lives for the rest of the program, so they stay valid.
    static const QHash<QString, const MethodDef *> index = [] {
        QHash<QString, const MethodDef *> h;
        // The keys are the bare names, the same form the argument is reduced to below. If two
        // entries shared a name, insert() would keep the later one.
        for (const MethodDef &m : catalogue())
            h.insert(m.name, &m);
        return h;
    }();
    // At most one leading prefix is removed, and only when it is present. The lookup is
    // case-sensitive, so a name that differs in case from the table finds nothing.
    const QString bare = name.startsWith(commandPrefix()) ? name.mid(commandPrefix().size()) : name;
    // With nullptr as the default, the caller must check the result before using it.
    return index.value(bare, nullptr);
}

} // namespace korvan::wire
