/*
 * Declares the record base and builds each concrete record class from an X-macro field list.
 * KORVAN_DECLARE_RECORD expands that list once into members with a reader and a writer, once into
 * field names, and once each into the JSON writer and reader. RecordList wraps a QList of one
 * record type under a single array field and reuses Record's envelope for each item.
 * recordTypeName maps a bare class name onto the unit-qualified name these classes report.
 */
#pragma once
// Records that cross the connection. Each field F<Name> has a reader <Name>()
// and a writer Set<Name>(); the field names are the wire names of the "fields"
// member. A member missing from received JSON keeps the Create default.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvan::wire {

using namespace Qt::StringLiterals;

// Abstract base: each subclass supplies its type name and its field conversion, and the
// non-virtual toJson/fromJson add the envelope around them.
class Record
{
public:
    // Virtual so that a record can be destroyed through a Record pointer.
    virtual ~Record() = default;
    // Unit-qualified class name, e.g. "baglantiu.TSonucBilgisi".
    virtual QString typeName() const = 0;
    // Returns only the inner fields object, without the type/id envelope.
    virtual QJsonObject fieldsToJson() const = 0;
    // Receives the inner fields object; the generated classes leave fields missing from it
    // unchanged, while RecordList clears its items first.
    virtual void fieldsFromJson(const QJsonObject &fields) = 0;

    // {"type": ..., "id": id, "fields": {...}}
    QJsonObject toJson(int id = 1) const;
    // Accepts an object whose "type" is absent or names this class (with or
    // without its unit). Returns false with a message otherwise.
    bool fromJson(const QJsonObject &obj, QString *error = nullptr);
    // Required by the defaulted operator== of every derived class, which compares base subobjects
    // first; with no data members it always yields true.
    bool operator==(const Record &) const = default;
};

namespace detail {
// The macros pick an overload by field type, so a field type with no overload here does not
// compile.
QJsonValue toJsonValue(const QString &v);
QJsonValue toJsonValue(qint32 v);
QJsonValue toJsonValue(double v);
QJsonValue toJsonValue(bool v);
void fromJsonValue(const QJsonValue &j, QString &v);
void fromJsonValue(const QJsonValue &j, qint32 &v);
void fromJsonValue(const QJsonValue &j, double &v);
void fromJsonValue(const QJsonValue &j, bool &v);
} // namespace detail

// The fields of each record, in their wire order: one line per field.
// clang-format off
#define KORVAN_FIELDS_TSonucBilgisi(X) \
    X(QString, BILGISAYARID, {}) \
    X(QString, SaticiMail, {}) \
    X(qint32, Sirano, 0) \
    X(QString, CariAdi, {}) \
    X(QString, SIFRE, {}) \
    X(qint32, SaticiNo, 0) \
    X(qint32, CARINO, 0) \
    X(qint32, AKTIF, 0) \
    X(QString, Kullanicimail, {}) \
    X(QString, ADI, {}) \
    X(QString, SaticiTelefon, {}) \
    X(QString, carikod, {}) \
    X(bool, Varmi, false) \
    X(QString, SaticiAdi, {}) \
    X(QString, BilgiSayarAdi, {}) \
    X(QString, Disip, {}) \
    X(QString, Icip, {}) \
    X(QString, BilgisayarKullanici, {}) \
    X(qint32, MusteriTipi, 1) \
    X(qint32, Version, 1) \

// Every field of this record is a string defaulting to empty.
#define KORVAN_FIELDS_TSiparisDipAyrinti(X) \
    X(QString, SizinMesaj, {}) \
    X(QString, Durumu, {}) \
    X(QString, Veren, {}) \
    X(QString, Kargo, {}) \
    X(QString, BizimMesaj, {}) \
    X(QString, TeslimCinsi, {}) \
    X(QString, KargoCinsi, {}) \
    X(QString, SaticiNotu, {}) \

// Six qint32 fields, each defaulting to 0.
#define KORVAN_FIELDS_TTusSonuclari(X) \
    X(qint32, Alindi, 0) \
    X(qint32, Onaylandi, 0) \
    X(qint32, ParcaliHazirlandi, 0) \
    X(qint32, SevkEdildi, 0) \
    X(qint32, Hazirlandi, 0) \
    X(qint32, Goruldu, 0) \

// Two defaults differ from zero or empty: Birim starts as "ADET" and KDV as 18, and these survive
// when the received fields omit them.
#define KORVAN_FIELDS_TMobilStok(X) \
    X(qint32, StokNo, 0) \
    X(qint32, ResimVar, 0) \
    X(QString, Resim, {}) \
    X(qint32, Yeni, 0) \
    X(QString, Departman, {}) \
    X(double, VerilenSiparis, 0) \
    X(QString, AltGrup, {}) \
    X(qint32, Durum, 0) \
    X(QString, Renk, {}) \
    X(QString, Birim, u"ADET"_s) \
    X(double, KDV, 18) \
    X(double, AlinanSiparis, 0) \
    X(double, Isk2, 0) \
    X(QString, AnaGrup, {}) \
    X(QString, Kod, {}) \
    X(double, Isk3, 0) \
    X(double, ListeFiyati, 0) \
    X(QString, Beden, {}) \
    X(double, NetFiyat, 0) \
    X(double, Isk1, 0) \
    X(double, KDVliFiyat, 0) \
    X(double, Isk4, 0) \
    X(QString, OzelKod, {}) \
    X(qint32, Kampnayali, 0) \
    X(QString, Barkod, {}) \
    X(double, IndirimOran, 0) \
    X(double, Kalan, 0) \
    X(QString, UreticiKod, {}) \
    X(double, KampanyaliFiyat, 0) \
    X(QString, OemNo, {}) \
    X(qint32, BarkodNo, 0) \
    X(QString, PKod, {}) \
    X(QString, DpKod, {}) \
    X(QString, Adi, {}) \
    X(double, Fiyat, 0) \

// Unlike TMobilStok, KDV here defaults to 0.
#define KORVAN_FIELDS_TMobilSepet(X) \
    X(qint32, KARGOID, 0) \
    X(qint32, StokNo, 0) \
    X(double, TARIH, 0) \
    X(qint32, SIRANO, 0) \
    X(QString, CARIADI, {}) \
    X(double, VERILISTARIHI, 0) \
    X(qint32, Durum, 0) \
    X(double, MIKTAR, 0) \
    X(qint32, VERENIDNO, 0) \
    X(double, NETTUTAR, 0) \
    X(double, KDVLITUTAR, 0) \
    X(double, KDV, 0) \
    X(qint32, AKTAR, 0) \
    X(QString, SAAT, {}) \
    X(double, VERGITUTARI, 0) \
    X(QString, PKod, {}) \
    X(QString, MODEL, {}) \
    X(double, INDIRIMTUTAR, 0) \
    X(qint32, STOK_STOKNO, 0) \
    X(double, BIRIMFIYAT, 0) \
    X(qint32, SEC, 0) \
    X(QString, OEM2, {}) \
    X(QString, OEM3, {}) \
    X(QString, AnaGrup, {}) \
    X(QString, MARKA, {}) \
    X(QString, VEREN, {}) \
    X(QString, STOKADI, {}) \
    X(QString, OEM1, {}) \
    X(qint32, CARINO, 0) \
    X(qint32, VERENSIRANO, 0) \
    X(qint32, ACIKLAMA, 0) \
    X(double, INDIRIMORANI2, 0) \
    X(QString, OEM4, {}) \
    X(QString, KUR, {}) \
    X(double, INDIRIMORANI3, 0) \
    X(qint32, SIPARISNO, 0) \
    X(double, IDNO, 0) \
    X(QString, OzelKod, {}) \
    X(QString, DpKod, {}) \
    X(double, KURTL, 0) \
    X(double, INDIRIMORANI1, 0) \
    X(QString, DIGERADI, {}) \
    X(QString, Barkod, {}) \
    X(double, TUTAR, 0) \
    X(QString, URETICIKODU, {}) \
    X(double, Kalan, 0) \
    X(QString, FINISHKOD, {}) \
    X(QString, CARIKOD, {}) \
    X(double, NETBIRIMFIYAT, 0) \
    X(QString, OemNo, {}) \
    X(qint32, TESLIMID, 0) \
    X(qint32, ResimVar, 0) \
    X(QString, Resim, {}) \

// TLBORC, TLALACAK and TLBAKIYE are the only doubles and CARINO the only integer; the rest are
// strings.
#define KORVAN_FIELDS_TMobilCariBilgisi(X) \
    X(QString, BILGISAYARID, {}) \
    X(QString, SEHIR, {}) \
    X(QString, FAX1, {}) \
    X(QString, SATICIMAIL, {}) \
    X(QString, SATICIADI, {}) \
    X(QString, CARIADI, {}) \
    X(QString, EMAIL, {}) \
    X(QString, VERGIDAIRESI, {}) \
    X(QString, YETKILI, {}) \
    X(QString, AltGrup, {}) \
    X(QString, TEL2, {}) \
    X(QString, SIFRE, {}) \
    X(QString, GSM, {}) \
    X(QString, TEL1, {}) \
    X(QString, ADRES2, {}) \
    X(double, TLBORC, 0) \
    X(double, TLALACAK, 0) \
    X(QString, ADRES1, {}) \
    X(QString, ULKE, {}) \
    X(QString, AnaGrup, {}) \
    X(qint32, CARINO, 0) \
    X(double, TLBAKIYE, 0) \
    X(QString, VERGINO, {}) \
    X(QString, MAIL, {}) \
    X(QString, OzelKod, {}) \
    X(QString, KULLANICIADI, {}) \
    X(QString, SATICITELEFON, {}) \
    X(QString, CARIKOD, {}) \
    X(QString, FAX2, {}) \
    X(QString, ILCE, {}) \

// The one record kept in two list types, TAcilisEkranlar and TAcilisEkranlariki, which differ only
// in class name and array field.
#define KORVAN_FIELDS_TAcilisEkran(X) \
    X(qint32, SiraNo, 0) \
    X(QString, Resim, {}) \
    X(QString, Baslik, {}) \
    X(QString, Arama, {}) \
// clang-format on

#define KORVAN_RECORD_MEMBER(T, N, D)                                                              \
    T F##N = D;                                                                                    \
    const T &N() const { return F##N; }                                                            \
    void Set##N(const T &v) { F##N = v; }
// The wire key is the field name with an F prefix: field CARINO travels as "FCARINO".
#define KORVAN_RECORD_TO_JSON(T, N, D) o.insert(u"F" #N ""_s, detail::toJsonValue(F##N));
// A key absent from the object leaves the field at its current value, which for a fresh object is
// the default from the list.
#define KORVAN_RECORD_FROM_JSON(T, N, D)                                                           \
    if (auto it = o.constFind(u"F" #N ""_s); it != o.constEnd())                                   \
        detail::fromJsonValue(*it, F##N);
// Expands to one brace-list element per field, so fieldNames() lists the F-prefixed keys in list
// order.
#define KORVAN_RECORD_FIELD_NAME(T, N, D) u"F" #N ""_s,

// Builds one record class: a member with a reader and a writer per field, the unit-qualified
// static type name, a copy via Kopyala, and JSON conversion. Writing emits every field; reading
// touches only those present.
#define KORVAN_DECLARE_RECORD(CLASS, UNIT)                                                         \
    class CLASS : public Record                                                                    \
    {                                                                                              \
    public:                                                                                        \
        KORVAN_FIELDS_##CLASS(KORVAN_RECORD_MEMBER)                                                \
        static QString staticTypeName() { return u"" UNIT "." #CLASS ""_s; }                       \
        static QStringList fieldNames() { return {KORVAN_FIELDS_##CLASS(KORVAN_RECORD_FIELD_NAME)}; } \
        QString typeName() const override { return staticTypeName(); }                            \
        void Kopyala(const CLASS &source) { *this = source; }                                      \
        QJsonObject fieldsToJson() const override                                                  \
        {                                                                                          \
            QJsonObject o;                                                                         \
            KORVAN_FIELDS_##CLASS(KORVAN_RECORD_TO_JSON) return o;                                 \
        }                                                                                          \
        void fieldsFromJson(const QJsonObject &o) override                                         \
        {                                                                                          \
            KORVAN_FIELDS_##CLASS(KORVAN_RECORD_FROM_JSON)                                         \
        }                                                                                          \
        bool operator==(const CLASS &) const = default;                                            \
    };

// The second argument becomes the unit part of the type name, e.g. "mobilstokunit.TMobilStok".
KORVAN_DECLARE_RECORD(TSonucBilgisi, "baglantiu")
KORVAN_DECLARE_RECORD(TSiparisDipAyrinti, "baglantiu")
KORVAN_DECLARE_RECORD(TTusSonuclari, "baglantiu")
KORVAN_DECLARE_RECORD(TMobilStok, "mobilstokunit")
KORVAN_DECLARE_RECORD(TMobilSepet, "mobilstokunit")
KORVAN_DECLARE_RECORD(TMobilCariBilgisi, "mobilstokunit")
KORVAN_DECLARE_RECORD(TAcilisEkran, "mobilstokunit")

// A list record: the items travel as a JSON array of record objects under a
// single field ("FItems" for the owned lists, "FEkranlar" for the screens).
template <class Item, const char16_t *Unit, const char16_t *Class, const char16_t *Field>
class RecordList : public Record
{
public:
    // The records in list order; fieldsFromJson replaces them wholesale.
    QList<Item> items;
    // Built from the Unit and Class template arguments, e.g. "mobilstokunit.TMobilStoklar".
    static QString staticTypeName() { return QString::fromUtf16(Unit) + u'.' + QString::fromUtf16(Class); }
    QString typeName() const override { return staticTypeName(); }
    // Kopyala is a plain assignment of the whole list, item records included.
    void Kopyala(const RecordList &source) { *this = source; }
    QJsonObject fieldsToJson() const override
    {
        QJsonArray arr;
        // Item ids count up from 2, so the first item is id 2 and the next is 3; the list's own
        // envelope takes the default id 1 when written by toJson().
        int id = 2;
        for (const Item &i : items)
            arr.append(i.toJson(id++));
        return {{QString::fromUtf16(Field), arr}};
    }
    void fieldsFromJson(const QJsonObject &o) override
    {
        // Cleared first, so a missing or non-array field yields an empty list rather than keeping
        // old items.
        items.clear();
        const QJsonArray arr = o.value(QString::fromUtf16(Field)).toArray();
        for (const QJsonValue &v : arr) {
            Item i;
            // An element that is not an object, or whose type names another class, is skipped
            // silently; its error text is not collected.
            if (v.isObject() && i.fromJson(v.toObject()))
                items.append(i);
        }
    }
};

namespace names {
// A non-type template argument cannot be a string literal, hence these named arrays with linkage.
inline constexpr char16_t unit[] = u"mobilstokunit";
inline constexpr char16_t stoklar[] = u"TMobilStoklar";
inline constexpr char16_t sepetler[] = u"TMobilSepetler";
inline constexpr char16_t ekranlar[] = u"TAcilisEkranlar";
inline constexpr char16_t ekranlariki[] = u"TAcilisEkranlariki";
inline constexpr char16_t items[] = u"FItems";
inline constexpr char16_t fekranlar[] = u"FEkranlar";
} // namespace names

using TMobilStoklar = RecordList<TMobilStok, names::unit, names::stoklar, names::items>;
using TMobilSepetler = RecordList<TMobilSepet, names::unit, names::sepetler, names::items>;
using TAcilisEkranlar = RecordList<TAcilisEkran, names::unit, names::ekranlar, names::items>;
using TAcilisEkranlariki =
    RecordList<TAcilisEkran, names::unit, names::ekranlariki, names::fekranlar>;

// The type name ("unit.Class") of every record class the catalogue names, by
// bare class name; empty when unknown.
QString recordTypeName(const QString &className);

} // namespace korvan::wire
