/*
 * Declares the typed client whose every remote operation comes from one X-macro list. Each entry
 * gives the method name, the C++ return type, the parameter list, and the argument list to
 * forward, and the implementation expands the same list both to define the bodies and to build
 * signatures(). In the argument list, a reference parameter wrapped in out() is an output filled
 * from the reply; every other argument is sent as an input. The client holds a reference to a
 * Baglanti, which must outlive it, and keeps an optional progress callback that is used only while
 * a stream result is read.
 */
#pragma once
// The typed proxy of the order service: one operation per remote method, all
// driven by the wire catalogue. Inputs are taken by value (a record handed in is
// the caller's copy); everything returned belongs to the caller. A proxy works
// on an open connection and is used by one thread.
//
// Results: tables as wire::Table, records as std::optional (nullopt for a null
// result), streams as the bytes received, accepted only when their count equals
// the announced size (otherwise empty). A service-side error throws RemoteError
// with the service's text, a broken connection TransportError.

#include "catalogue.h"
#include "records.h"
#include "remote/baglanti.h"
#include "table.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A forward declaration is enough because QObject appears only as a pointer parameter, and that
// pointer is sent as null.
class QObject;

namespace korvan::client {

// A callback argument; it travels as null, the service never calls back.
struct TDBXCallback
{
};

// clang-format off
#define KORVAN_PROXY_METHODS(X) \
    X(DSServerModuleCreate, void, (const QObject *Sender), (Sender)) \
    X(EchoString, QString, (const QString &Value), (Value)) \
    X(ReverseString, QString, (const QString &Value), (Value)) \
    X(StokAra, wire::Table, (const QString &kod, const QString &carino, qint32 satici), (kod, carino, satici)) \
    X(SepetVer, wire::Table, (qint32 carino), (carino)) \
    X(SepetVer2, wire::Table, (qint32 carino), (carino)) \
    X(OncekiSiparisler, wire::Table, (qint32 carino), (carino)) \
    X(OncekiSiparisler2, wire::Table, (qint32 carino), (carino)) \
    X(CariEkstreVer, wire::Table, (qint32 carino), (carino)) \
    X(CariEkstreVer2, wire::Table, (qint32 carino, double TARIH1, double TARIH2), (carino, TARIH1, TARIH2)) \
    X(CariEkstreVer2Baslik, wire::Table, (qint32 carino, double tarih1), (carino, tarih1)) \
    X(YenilerVer, wire::Table, (qint32 carino), (carino)) \
    X(PirelYenilerVer, wire::Table, (qint32 carino), (carino)) \
    X(YenilerVerMobile, wire::Table, (qint32 carino), (carino)) \
    X(KampanyaliVer, wire::Table, (qint32 cario, qint32 satici), (cario, satici)) \
    X(KampanyaliVer2, wire::Table, (qint32 cario, qint32 satici), (cario, satici)) \
    X(PirelKampanyaliVer, wire::Table, (qint32 cario, qint32 satici), (cario, satici)) \
    X(KampanyaliVermMobil, wire::Table, (qint32 cario, qint32 satici), (cario, satici)) \
    X(DuyuruVer, wire::Table, (), ()) \
    X(DuyuruVer2, wire::Table, (), ()) \
    X(BakiyelerVer, wire::Table, (qint32 carino), (carino)) \
    X(BakiyelerVer2, wire::Table, (qint32 carino), (carino)) \
    X(BuyukGetir, std::optional<wire::TSonucBilgisi>, (const QString &idsi), (idsi)) \
    X(ResimVer5, QByteArray, (qint32 stokno, qint64 &boy), (stokno, out(boy))) \
    X(SAnalPosPdfVer, QByteArray, (qint32 sirano, qint64 &boy), (sirano, out(boy))) \
    X(ResimVer6, QJsonArray, (qint32 stokno, qint64 &boy), (stokno, out(boy))) \
    X(StokAraTelmo, wire::Table, (const QString &kod, std::optional<wire::TSonucBilgisi> bilgi), (kod, std::move(bilgi))) \
    X(StokAraGetir, wire::Table, (const QString &kod, std::optional<wire::TSonucBilgisi> bilgi), (kod, std::move(bilgi))) \
    X(StokAraGetirKisa, wire::Table, (const QString &kod, std::optional<wire::TSonucBilgisi> bilgi), (kod, std::move(bilgi))) \
    X(StokAraMadrel2, wire::Table, (const QString &kod, std::optional<wire::TSonucBilgisi> bilgi), (kod, std::move(bilgi))) \
    X(YenilerVer2, wire::Table, (qint32 carino), (carino)) \
    X(Zermal, wire::Table, (const QString &kod, std::optional<wire::TSonucBilgisi> bilgi), (kod, std::move(bilgi))) \
    X(StokAraPirel, wire::Table, (const QString &kod, std::optional<wire::TSonucBilgisi> bilgi), (kod, std::move(bilgi))) \
    X(StokAraMadrel, wire::Table, (const QString &kod, std::optional<wire::TSonucBilgisi> bilgi), (kod, std::move(bilgi))) \
    X(TeslimVer, wire::Table, (), ()) \
    X(KargoVer, wire::Table, (), ()) \
    X(KargolarVer, wire::Table, (qint32 gn), (gn)) \
    X(SepetEkle, qint32, (std::optional<wire::TSonucBilgisi> bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double indirim, qint32 verenid, qint32 k), (std::move(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, indirim, verenid, k)) \
    X(SepetEkle2, qint32, (std::optional<wire::TSonucBilgisi> bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, qint32 verenid, qint32 k, double ind2, double ind3, double ind4), (std::move(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1, verenid, k, ind2, ind3, ind4)) \
    X(SepetGuncelle, qint32, (std::optional<wire::TSonucBilgisi> bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double indirim, qint32 verenid, qint32 _sepetsirano), (std::move(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, indirim, verenid, _sepetsirano)) \
    X(SepetGuncelle2, qint32, (std::optional<wire::TSonucBilgisi> bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, qint32 verenid, qint32 _sepetsirano, double ind2, double ind3, double ind4), (std::move(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1, verenid, _sepetsirano, ind2, ind3, ind4)) \
    X(SepetHepsiniSil, qint32, (std::optional<wire::TSonucBilgisi> bilgi), (std::move(bilgi))) \
    X(CikisGonder, void, (std::optional<wire::TSonucBilgisi> bilgi), (std::move(bilgi))) \
    X(SepetSatirSil, qint32, (std::optional<wire::TSonucBilgisi> bilgi, qint32 satirno, const QString &aciklamam), (std::move(bilgi), satirno, aciklamam)) \
    X(SiparisKaydet, bool, (std::optional<wire::TSonucBilgisi> BB, qint32 _carino, qint32 _teslim, qint32 _kargo, const QString &_aciklama, qint32 _verenid, qint32 _kargoyeni), (std::move(BB), _carino, _teslim, _kargo, _aciklama, _verenid, _kargoyeni)) \
    X(Oncekiler, wire::Table, (qint32 carino), (carino)) \
    X(SiparisAyrintisi, wire::Table, (qint32 carino, qint32 idnosu), (carino, idnosu)) \
    X(SiparisAyrintisi2, wire::Table, (qint32 carino, qint32 idnosu), (carino, idnosu)) \
    X(FaturaGetir, wire::Table, (qint32 carino, qint32 idnosu), (carino, idnosu)) \
    X(FaturaAltGetir, wire::Table, (qint32 idnosu), (idnosu)) \
    X(Tahsilat, wire::Table, (qint32 idnosu), (idnosu)) \
    X(SanalposSiranoVer, qint32, (qint32 idnosu), (idnosu)) \
    X(BakiyeDuzenle, qint32, (std::optional<wire::TSonucBilgisi> k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano, double Adet, double Bakiye, const QString &barkod), (std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod)) \
    X(BakiyeDegistir, qint32, (std::optional<wire::TSonucBilgisi> k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano, double Adet, double Bakiye, const QString &barkod), (std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod)) \
    X(BakiyeFiyatDegistir, qint32, (std::optional<wire::TSonucBilgisi> k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano, double Adet, double Bakiye, const QString &barkod, double fiyat, double ind), (std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod, fiyat, ind)) \
    X(SiparisAytintisiDip, std::optional<wire::TSiparisDipAyrinti>, (qint32 carino, qint32 siranosu), (carino, siranosu)) \
    X(CariAra, wire::Table, (std::optional<wire::TSonucBilgisi> bil, const QString &aranan), (std::move(bil), aranan)) \
    X(SepetSayisi, qint32, (std::optional<wire::TSonucBilgisi> bil), (std::move(bil))) \
    X(TusSonuclariVer, std::optional<wire::TTusSonuclari>, (std::optional<wire::TSonucBilgisi> bil), (std::move(bil))) \
    X(CariSepetVer, wire::Table, (std::optional<wire::TSonucBilgisi> bil, qint32 n), (std::move(bil), n)) \
    X(DosyaIndir, QByteArray, (qint64 &size), (out(size))) \
    X(BelgeIndir, QByteArray, (qint32 sirano, qint64 &size, QString &adi), (sirano, out(size), out(adi))) \
    X(BelgeIndir2, QByteArray, (qint32 sirano, qint64 &size, QString &adi, std::optional<wire::TSonucBilgisi> bilgi), (sirano, out(size), out(adi), std::move(bilgi))) \
    X(KayanYaziGetir, QString, (), ()) \
    X(BannerResimVer, QByteArray, (qint64 &size), (out(size))) \
    X(RaporGetir, QByteArray, (qint32 raporno, qint32 bolum, qint32 idno, qint32 carino, const QString &saticiadi, double tarih1, double tarih2, qint64 &size), (raporno, bolum, idno, carino, saticiadi, tarih1, tarih2, out(size))) \
    X(KurlariAl, qint32, (double &usd, double &eur), (out(usd), out(eur))) \
    X(BalonGetir, wire::Table, (std::optional<wire::TSonucBilgisi> bil), (std::move(bil))) \
    X(TumSiparislerVer, wire::Table, (qint32 carino, qint32 stokno), (carino, stokno)) \
    X(SepetSecimGuncelle, void, (qint32 sirano, qint32 secim), (sirano, secim)) \
    X(MobilStokara, std::optional<wire::TMobilStoklar>, (const QString &kod, std::optional<wire::TSonucBilgisi> bilgi, qint32 neresi, qint32 nekadar), (kod, std::move(bilgi), neresi, nekadar)) \
    X(MobilStokNoAra, std::optional<wire::TMobilStok>, (qint32 stokno, std::optional<wire::TSonucBilgisi> bilgi), (stokno, std::move(bilgi))) \
    X(SepetMobilVer, std::optional<wire::TMobilSepetler>, (qint32 carino), (carino)) \
    X(MailGonserCari, qint32, (const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1, const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon, const QString &fax, const QString &vd, const QString &vn, const QString &yetkili, const QString &kullaniciadi, const QString &sifre, const QString &mail, const QString &kargoambar), (idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar)) \
    X(MailGonserCariNormal, qint32, (const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1, const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon, const QString &fax, const QString &vd, const QString &vn, const QString &yetkili, const QString &kullaniciadi, const QString &sifre, const QString &mail, const QString &kargoambar, const QString &konu), (idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar, konu)) \
    X(MobilCariBilgisiGetir, std::optional<wire::TMobilCariBilgisi>, (qint32 sirano, const QString &_idsi), (sirano, _idsi)) \
    X(AcilisReklamAdet, qint32, (), ()) \
    X(AcilisREklamVer, std::optional<wire::TAcilisEkran>, (qint32 sira), (sira)) \
    X(AcilisEkranlarVer, std::optional<wire::TAcilisEkranlar>, (), ()) \
    X(AcilisEkranlarVer2, std::optional<wire::TAcilisEkranlariki>, (), ()) \
    X(MobilStokaraGeri, qint32, (const QString &kod, std::optional<wire::TSonucBilgisi> bilgi, qint32 neresi, qint32 nekadar, TDBXCallback geri), (kod, std::move(bilgi), neresi, nekadar, geri)) \
    X(MobilStokaraAdimli, std::optional<wire::TMobilStoklar>, (const QString &kod, std::optional<wire::TSonucBilgisi> bilgi, qint32 neresi, qint32 nekadar, qint32 ilk, qint32 Adet, bool &kalan, qint32 &toplam), (kod, std::move(bilgi), neresi, nekadar, ilk, Adet, out(kalan), out(toplam))) \
    X(DepartmanlariGetir, wire::Table, (), ()) \
    X(PireldeAra, wire::Table, (const QString &s), (s)) \
    X(DosyaListesi, wire::Table, (), ()) \
    X(DosyaListesi2, wire::Table, (), ()) \
    X(AcilisEkranlariVerData, wire::Table, (), ()) \
    X(BuyukResimVer, QString, (qint32 stokno, qint32 &boy), (stokno, out(boy))) \
    X(HttpResimVer, QByteArray, (qint32 stokno), (stokno)) \
    X(KucukResimVer, QString, (qint32 stokno), (stokno)) \
    X(SifremiUnuttum, bool, (const QString &idsi, qint32 &mailvarmi), (idsi, out(mailvarmi))) \
    X(BalonGetir2, qint32, (qint32 carino, qint32 &sepet, qint32 &yenistok, qint32 &kampnayali, qint32 &duyuru, qint32 &Bakiye, qint32 &dosya), (carino, out(sepet), out(yenistok), out(kampnayali), out(duyuru), out(Bakiye), out(dosya))) \
    X(MobilSiparisKaydet, qint32, (qint32 idnosu), (idnosu)) \
    X(RaporAlinanSiparisler, wire::Table, (std::optional<wire::TSonucBilgisi> bilgi, double tarih1, double tarih2), (std::move(bilgi), tarih1, tarih2)) \
    X(RaporEnCokSatilanStoklar, wire::Table, (std::optional<wire::TSonucBilgisi> bilgi, double tarih1, double tarih2), (std::move(bilgi), tarih1, tarih2)) \
    X(ParsevoVer, QByteArray, (), ()) \
    X(CariDurumVer, QString, (qint32 carino), (carino)) \
    X(AramaGonderAl, void, (std::optional<wire::TSonucBilgisi> b, const QString &kod, qint32 Adet), (std::move(b), kod, Adet)) \
    X(CarileriVer, QJsonArray, (), ()) \
    X(CariListesi, wire::Table, (std::optional<wire::TSonucBilgisi> bil, const QString &aranan, qint32 n), (std::move(bil), aranan, n)) \
    X(CariBilgisi, wire::Table, (std::optional<wire::TSonucBilgisi> bil, qint32 carino), (std::move(bil), carino))

// clang-format on

class TServerMethods1Client
{
public:
    // Keeps only a reference to the connection; opening, tokens and login data all stay in the
    // Baglanti.
    explicit TServerMethods1Client(Baglanti &connection);
    // Not copyable or assignable; the reference member could not be reseated anyway.
    TServerMethods1Client(const TServerMethods1Client &) = delete;
    TServerMethods1Client &operator=(const TServerMethods1Client &) = delete;

    // Returns the borrowed connection, writable even through a const proxy.
    Baglanti &connection() const { return m_connection; }

    // Reports bytes received and the announced size while a stream is read.
    using Progress = std::function<void(qint64 received, qint64 total)>;
    // Replaces any earlier callback; invoke() passes it to each stream read, so it must be set
    // before the stream operation is called.
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The raw outcome of invoke(), before call() turns it into output arguments and a typed return
    // value.
    struct Result
    {
        // Outputs come first, so for KurlariAl(out(usd), out(eur)) values[0] is usd, values[1] is
        // eur and the last element is the qint32 result.
        QJsonArray values; // outputs in declaration order, then the return value
        // Read only when the catalogue declares the result as a stream; otherwise it stays empty.
        QByteArray stream; // stream results: the bytes, empty unless complete
        // Set only when the table is the sole value; in every other case invoke() writes it into
        // values[0] as JSON and clears this field.
        std::optional<wire::Table> firstTable; // a table result read straight from the text
    };
    // Calls a method by name with its inputs in declaration order. The login call
    // carries the connection's typed pair and stores the token it returns.
    Result invoke(const QString &method, const QJsonArray &inputs);

// One member declaration per entry: X(SepetVer, wire::Table, (qint32 carino), (carino)) becomes
// wire::Table SepetVer(qint32 carino);.
#define KORVAN_PROXY_DECLARE(Name, R, Params, Args) R Name Params;
    // For an entry with outputs, such as KurlariAl, the declaration keeps the reference parameters
    // (double &usd, double &eur), and those variables are overwritten after the reply.
    KORVAN_PROXY_METHODS(KORVAN_PROXY_DECLARE)
#undef KORVAN_PROXY_DECLARE

    // The operations as declared in C++, described in catalogue terms.
    struct Signature
    {
        // The C++ operation name, which is also the name sent on the wire.
        QString method;
        // One entry per C++ parameter, in order, marked out for non-const references.
        QList<wire::ParamDef> params; // names left empty
        // Kind::None for void, Kind::Reader for tables, Kind::Stream for byte results and
        // Kind::Record for optional records.
        wire::Kind result;
        // Empty except for record results, where it is the record type name after its first dot.
        QString resultClass;
    };
    // Builds a new list on each call, one Signature per entry, in the list's order.
    static QList<Signature> signatures();

private:
    // Encodes the inputs, runs invoke(), writes outputs back through out() references and decodes
    // the return value.
    template <class R, class... A> R call(const QString &method, A &&...args);

    // A reference, so the proxy never opens or owns a connection of its own; invoke() may reopen
    // this one.
    Baglanti &m_connection;
    // Empty unless setProgress() was called.
    Progress m_progress;
};

} // namespace korvan::client
