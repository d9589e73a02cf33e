/*
 * Fills an empty database with a complete demo data set in one transaction: settings, shipping
 * options, representatives, customers and their logins, then a stock catalogue of options.items
 * rows with pictures, and from that catalogue baskets, orders, invoices, collections, documents
 * and screen images. Every step works on one Builder holding the connection, the dialect, one Rng
 * seeded from options.seed, and the item, customer and rep references that later steps draw from.
 * Because of this, the steps must run in the order seedDatabase calls them. The stock is loaded
 * with its indexes dropped and recreated afterwards. On PostgreSQL, the id sequences are moved
 * past the explicit ids at the end. demoAccounts lists the seeded logins with their shared
 * password.
 */
#include "seed/seed.h"

#include "domain/pricing.h"
#include "domain/serviceerror.h"
#include "methods/auth.h"
#include "seed/seedmedia.h"
#include "seed/seedutil.h"
#include "store/store.h"
#include "store/textfold.h"

#include "money.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <future>
#include <map>

namespace korvan::service {

using namespace Qt::StringLiterals;
using seed::BatchInsert;
using seed::PartShape;
using seed::Rng;

namespace {

// ---------------------------------------------------------------- fixed lists

struct PartType
{
    // This is the catalogue name. The item name adds the position words and the car model to it,
    // for example AMORTİSÖR ARKA SAĞ KARTAL 1.4.
    QString name;
    // Written as the item's other_name.
    QString other;
    QString mainGroup;
    QString subGroup;
    QString unit;
    // This is the price before the brand factor and a random spread of 0.8 to 1.25 are applied.
    // For example, 850 with MEGAFREN's 1.10 and a spread of 1.0 gives 935, which listPrice keeps
    // as 935.00.
    double basePrice;
    int positions; // 0 none, 1 front/rear, 2 right/left, 3 both
    // Lamp shapes also get a colour column. The shape is passed on to the drawn picture.
    PartShape shape;
    int weight; // how common the part is in the catalogue
};

// Built once on first use and shared by reference. seedStock indexes it by position, so the
// picture keys (type index times 100) depend on this order.
const std::vector<PartType> &partTypes()
{
    static const std::vector<PartType> types = {
        {u"FREN BALATASI"_s, u"DİSK BALATA TAKIMI"_s, u"FREN SİSTEMİ"_s, u"BALATA"_s, u"TAKIM"_s,
         850, 1, PartShape::Pad, 9},
        {u"FREN DİSKİ"_s, u"FREN AYNASI"_s, u"FREN SİSTEMİ"_s, u"DİSK"_s, u"ADET"_s, 1400, 1,
         PartShape::Disc, 7},
        {u"FREN KAMPANASI"_s, u"KAMPANA"_s, u"FREN SİSTEMİ"_s, u"KAMPANA"_s, u"ADET"_s, 1100, 0,
         PartShape::Ring, 3},
        {u"FREN MERKEZİ"_s, u"ANA FREN SİLİNDİRİ"_s, u"FREN SİSTEMİ"_s, u"HİDROLİK"_s, u"ADET"_s,
         2100, 0, PartShape::Cylinder, 2},
        {u"FREN HORTUMU"_s, u"FREN FLEKSİ"_s, u"FREN SİSTEMİ"_s, u"HİDROLİK"_s, u"ADET"_s, 240, 3,
         PartShape::Cylinder, 3},
        {u"EL FRENİ TELİ"_s, u"PARK FRENİ TELİ"_s, u"FREN SİSTEMİ"_s, u"TEL"_s, u"ADET"_s, 380, 2,
         PartShape::Ring, 2},
        {u"DEBRİYAJ SETİ"_s, u"KAVRAMA SETİ"_s, u"DEBRİYAJ"_s, u"SET"_s, u"TAKIM"_s, 4200, 0,
         PartShape::Disc, 5},
        {u"DEBRİYAJ RULMANI"_s, u"BASKI RULMANI"_s, u"DEBRİYAJ"_s, u"RULMAN"_s, u"ADET"_s, 650, 0,
         PartShape::Ring, 3},
        {u"DEBRİYAJ MERKEZİ"_s, u"DEBRİYAJ ÜST MERKEZ"_s, u"DEBRİYAJ"_s, u"HİDROLİK"_s, u"ADET"_s,
         900, 0, PartShape::Cylinder, 2},
        {u"VOLANT"_s, u"ÇİFT KÜTLELİ VOLANT"_s, u"DEBRİYAJ"_s, u"VOLANT"_s, u"ADET"_s, 7800, 0,
         PartShape::Disc, 1},
        {u"AMORTİSÖR"_s, u"GAZLI AMORTİSÖR"_s, u"SÜSPANSİYON"_s, u"AMORTİSÖR"_s, u"ADET"_s, 1800, 3,
         PartShape::Cylinder, 8},
        {u"AMORTİSÖR TAKOZU"_s, u"AMORTİSÖR ÜST BAĞLANTI"_s, u"SÜSPANSİYON"_s, u"TAKOZ"_s,
         u"ADET"_s, 420, 1, PartShape::Ring, 4},
        {u"HELEZON YAY"_s, u"SÜSPANSİYON YAYI"_s, u"SÜSPANSİYON"_s, u"YAY"_s, u"ADET"_s, 950, 1,
         PartShape::Cylinder, 3},
        {u"Z ROT"_s, u"VİRAJ DEMİR ROTU"_s, u"SÜSPANSİYON"_s, u"ROT"_s, u"ADET"_s, 300, 3,
         PartShape::Cylinder, 3},
        {u"ROTİL"_s, u"SALINCAK ROTİLİ"_s, u"ÖN DÜZEN"_s, u"ROTİL"_s, u"ADET"_s, 380, 2,
         PartShape::Ring, 5},
        {u"ROT BAŞI"_s, u"ROT UCU"_s, u"ÖN DÜZEN"_s, u"ROT"_s, u"ADET"_s, 340, 2, PartShape::Ring,
         5},
        {u"ROT MİLİ"_s, u"AKS ROTU"_s, u"ÖN DÜZEN"_s, u"ROT"_s, u"ADET"_s, 520, 2,
         PartShape::Cylinder, 3},
        {u"SALINCAK"_s, u"ALT TABLA"_s, u"ÖN DÜZEN"_s, u"SALINCAK"_s, u"ADET"_s, 1650, 2,
         PartShape::Box, 4},
        {u"SALINCAK BURCU"_s, u"SALINCAK TAKOZU"_s, u"ÖN DÜZEN"_s, u"BURÇ"_s, u"ADET"_s, 160, 0,
         PartShape::Ring, 3},
        {u"AKS KÖRÜĞÜ"_s, u"AKS MANŞONU"_s, u"AKTARMA"_s, u"KÖRÜK"_s, u"ADET"_s, 180, 0,
         PartShape::Ring, 3},
        {u"AKS KOMPLE"_s, u"AKS MİLİ"_s, u"AKTARMA"_s, u"AKS"_s, u"ADET"_s, 3600, 2,
         PartShape::Cylinder, 2},
        {u"TEKER RULMANI"_s, u"BİLYA"_s, u"AKTARMA"_s, u"RULMAN"_s, u"ADET"_s, 700, 1,
         PartShape::Ring, 5},
        {u"YAĞ FİLTRESİ"_s, u"MOTOR YAĞ FİLTRESİ"_s, u"FİLTRE"_s, u"YAĞ FİLTRESİ"_s, u"ADET"_s, 160,
         0, PartShape::Cylinder, 8},
        {u"HAVA FİLTRESİ"_s, u"MOTOR HAVA FİLTRESİ"_s, u"FİLTRE"_s, u"HAVA FİLTRESİ"_s, u"ADET"_s,
         210, 0, PartShape::Box, 7},
        {u"POLEN FİLTRESİ"_s, u"KABİN FİLTRESİ"_s, u"FİLTRE"_s, u"POLEN FİLTRESİ"_s, u"ADET"_s, 190,
         0, PartShape::Box, 5},
        {u"YAKIT FİLTRESİ"_s, u"MAZOT FİLTRESİ"_s, u"FİLTRE"_s, u"YAKIT FİLTRESİ"_s, u"ADET"_s, 260,
         0, PartShape::Cylinder, 5},
        {u"TRİGER SETİ"_s, u"EKSANTRİK KAYIŞ SETİ"_s, u"MOTOR"_s, u"TRİGER"_s, u"TAKIM"_s, 2400, 0,
         PartShape::Ring, 5},
        {u"TRİGER KAYIŞI"_s, u"EKSANTRİK KAYIŞI"_s, u"MOTOR"_s, u"TRİGER"_s, u"ADET"_s, 700, 0,
         PartShape::Ring, 3},
        {u"V KAYIŞI"_s, u"ALTERNATÖR KAYIŞI"_s, u"MOTOR"_s, u"KAYIŞ"_s, u"ADET"_s, 220, 0,
         PartShape::Ring, 4},
        {u"SİLİNDİR KAPAK CONTASI"_s, u"SKC CONTASI"_s, u"MOTOR"_s, u"CONTA"_s, u"ADET"_s, 700, 0,
         PartShape::Box, 3},
        {u"MOTOR TAKOZU"_s, u"MOTOR KULAĞI"_s, u"MOTOR"_s, u"TAKOZ"_s, u"ADET"_s, 600, 2,
         PartShape::Box, 3},
        {u"TURBO HORTUMU"_s, u"İNTERCOOLER HORTUMU"_s, u"MOTOR"_s, u"HORTUM"_s, u"ADET"_s, 650, 0,
         PartShape::Cylinder, 2},
        {u"DEVİRDAİM POMPASI"_s, u"SU POMPASI"_s, u"SOĞUTMA"_s, u"POMPA"_s, u"ADET"_s, 1300, 0,
         PartShape::Disc, 4},
        {u"RADYATÖR"_s, u"MOTOR SU RADYATÖRÜ"_s, u"SOĞUTMA"_s, u"RADYATÖR"_s, u"ADET"_s, 3200, 0,
         PartShape::Box, 3},
        {u"TERMOSTAT"_s, u"TERMOSTAT GÖVDESİ"_s, u"SOĞUTMA"_s, u"TERMOSTAT"_s, u"ADET"_s, 420, 0,
         PartShape::Ring, 3},
        {u"FAN MOTORU"_s, u"RADYATÖR FANI"_s, u"SOĞUTMA"_s, u"FAN"_s, u"ADET"_s, 2600, 0,
         PartShape::Disc, 2},
        {u"ANTİFRİZ"_s, u"SOĞUTMA SIVISI"_s, u"SIVILAR"_s, u"ANTİFRİZ"_s, u"LİTRE"_s, 140, 0,
         PartShape::Box, 2},
        {u"MOTOR YAĞI 10W-40"_s, u"MADENİ YAĞ 4 LT"_s, u"SIVILAR"_s, u"YAĞ"_s, u"ADET"_s, 1200, 0,
         PartShape::Box, 2},
        {u"BUJİ"_s, u"ATEŞLEME BUJİSİ"_s, u"ATEŞLEME"_s, u"BUJİ"_s, u"ADET"_s, 150, 0,
         PartShape::Cylinder, 4},
        {u"ATEŞLEME BOBİNİ"_s, u"BOBİN"_s, u"ATEŞLEME"_s, u"BOBİN"_s, u"ADET"_s, 900, 0,
         PartShape::Box, 3},
        {u"MARŞ MOTORU"_s, u"STARTER"_s, u"ELEKTRİK"_s, u"MARŞ"_s, u"ADET"_s, 4800, 0,
         PartShape::Cylinder, 2},
        {u"ŞARJ DİNAMOSU"_s, u"ALTERNATÖR"_s, u"ELEKTRİK"_s, u"ŞARJ"_s, u"ADET"_s, 5200, 0,
         PartShape::Disc, 2},
        {u"AKÜ 60 AH"_s, u"BAKIMSIZ AKÜ"_s, u"ELEKTRİK"_s, u"AKÜ"_s, u"ADET"_s, 3100, 0,
         PartShape::Box, 2},
        {u"FAR"_s, u"ÖN FAR"_s, u"AYDINLATMA"_s, u"FAR"_s, u"ADET"_s, 3900, 2, PartShape::Lamp, 4},
        {u"STOP LAMBASI"_s, u"ARKA STOP"_s, u"AYDINLATMA"_s, u"STOP"_s, u"ADET"_s, 1500, 2,
         PartShape::Lamp, 4},
        {u"SİS FARI"_s, u"SİS LAMBASI"_s, u"AYDINLATMA"_s, u"SİS"_s, u"ADET"_s, 800, 2,
         PartShape::Lamp, 2},
        {u"DİKİZ AYNASI"_s, u"YAN AYNA"_s, u"KAPORTA"_s, u"AYNA"_s, u"ADET"_s, 1200, 2,
         PartShape::Lamp, 3},
        {u"SİLECEK SÜPÜRGESİ"_s, u"SİLECEK LASTİĞİ"_s, u"KAPORTA"_s, u"SİLECEK"_s, u"TAKIM"_s, 180,
         0, PartShape::Cylinder, 3},
        {u"ÖN TAMPON"_s, u"TAMPON"_s, u"KAPORTA"_s, u"TAMPON"_s, u"ADET"_s, 2900, 0, PartShape::Box,
         2},
        {u"KAPI KOLU"_s, u"DIŞ KAPI KOLU"_s, u"KAPORTA"_s, u"KOL"_s, u"ADET"_s, 350, 3,
         PartShape::Box, 2},
        {u"EGZOZ SUSTURUCU"_s, u"ARKA SUSTURUCU"_s, u"EGZOZ"_s, u"SUSTURUCU"_s, u"ADET"_s, 1700, 0,
         PartShape::Cylinder, 2},
        {u"KATALİTİK KONVERTÖR"_s, u"KATALİZÖR"_s, u"EGZOZ"_s, u"KATALİZÖR"_s, u"ADET"_s, 9800, 0,
         PartShape::Box, 1},
        {u"KLİMA KOMPRESÖRÜ"_s, u"KLİMA POMPASI"_s, u"KLİMA"_s, u"KOMPRESÖR"_s, u"ADET"_s, 8900, 0,
         PartShape::Disc, 1},
        {u"KALORİFER RADYATÖRÜ"_s, u"KALORİFER PETEĞİ"_s, u"KLİMA"_s, u"KALORİFER"_s, u"ADET"_s,
         1600, 0, PartShape::Box, 2},
    };
    return types;
}

struct Brand
{
    QString name;
    // Leads every stock code (such as FRS-...) and every manufacturer code of the brand.
    QString prefix;
    // Multiplies the part's base price, so a factor below 1 makes the brand cheaper.
    double priceFactor;
};

const std::vector<Brand> &brands()
{
    // Positions matter here: brandIndex % 6 picks both the picture key and accentOf's colour.
    static const std::vector<Brand> list = {
        {u"FRENSAN"_s, u"FRS"_s, 1.00},        {u"DURAPART"_s, u"DRP"_s, 0.92},
        {u"ANATOLİA PARTS"_s, u"ANP"_s, 0.85}, {u"MEGAFREN"_s, u"MGF"_s, 1.10},
        {u"ROTAŞ"_s, u"RTS"_s, 0.88},          {u"KARTEKS"_s, u"KTX"_s, 0.95},
        {u"OTOMAX"_s, u"OMX"_s, 0.80},         {u"NOVAPART"_s, u"NVP"_s, 1.05},
        {u"EUROKRAFT"_s, u"EKR"_s, 1.25},      {u"SÜPERFİLTRE"_s, u"SFL"_s, 0.90},
        {u"ATLAS YEDEK"_s, u"ATY"_s, 0.87},    {u"DELTAMOTİV"_s, u"DLT"_s, 1.15},
        {u"PRİMAX"_s, u"PRX"_s, 1.00},         {u"STARLİNE"_s, u"STL"_s, 0.93},
        {u"MARMARA KAUÇUK"_s, u"MKC"_s, 0.78}, {u"BORATEK"_s, u"BRT"_s, 1.08},
        {u"VİTESTEK"_s, u"VTK"_s, 1.02},       {u"ÖZKAN DÖKÜM"_s, u"OZD"_s, 0.90},
        {u"GÜÇLÜ ELEKTRİK"_s, u"GCE"_s, 1.00}, {u"IŞIKSAN"_s, u"ISK"_s, 0.94},
        {u"TERMOTEKNİK"_s, u"TRM"_s, 1.06},    {u"SİLVERSTAR"_s, u"SVS"_s, 1.20},
        {u"KORFEZ PARÇA"_s, u"KRF"_s, 0.83},   {u"TUNÇ METAL"_s, u"TNC"_s, 0.97},
    };
    return list;
}

struct CarModel
{
    QString name;
    // One of the names in departments below, written as the item's department.
    QString department;
};

const std::vector<CarModel> &carModels()
{
    static const std::vector<CarModel> list = {
        {u"KARTAL 1.4"_s, u"BİNEK"_s},
        {u"ŞAHİN 1.6"_s, u"BİNEK"_s},
        {u"DOĞANAY 1.3 MULTİJET"_s, u"BİNEK"_s},
        {u"RAVENA 1.6 16V"_s, u"BİNEK"_s},
        {u"TARSUS 2.0 TDİ"_s, u"BİNEK"_s},
        {u"MELTEM 1.5 DCİ"_s, u"BİNEK"_s},
        {u"SERHAT VAN 1.9 D"_s, u"HAFİF TİCARİ"_s},
        {u"ÇINAR 1.2"_s, u"BİNEK"_s},
        {u"YILDIZ 1.8 T"_s, u"BİNEK"_s},
        {u"ANKA 2.2 CRDİ"_s, u"BİNEK"_s},
        {u"SEMERKANT 1.6 BENZİNLİ"_s, u"BİNEK"_s},
        {u"POYRAZ 2.5 KAMYONET"_s, u"HAFİF TİCARİ"_s},
        {u"FIRTINA 3.0 KAMYON"_s, u"AĞIR VASITA"_s},
        {u"ZEYBEK 1.4 TSİ"_s, u"BİNEK"_s},
        {u"KORSAN 1.6 HDİ"_s, u"BİNEK"_s},
        {u"TUNA 1.0 ECO"_s, u"BİNEK"_s},
        {u"ERCİYES 2.4 MİNİBÜS"_s, u"HAFİF TİCARİ"_s},
        {u"ALTAY 1.7 CDTİ"_s, u"BİNEK"_s},
        {u"SELÇUK 2.8 PANELVAN"_s, u"HAFİF TİCARİ"_s},
        {u"TOROS 4.5 ÇEKİCİ"_s, u"AĞIR VASITA"_s},
    };
    return list;
}

// Inserted into departments by seedSettings, in this order.
const QStringList departments = {u"BİNEK"_s, u"HAFİF TİCARİ"_s, u"AĞIR VASITA"_s};

// Cycles through six colours by index, so index 6 gives the first colour again.
QColor accentOf(int i)
{
    static const QList<QColor> colours = {QColor(200, 40, 40),  QColor(30, 90, 170),
                                          QColor(20, 140, 90),  QColor(230, 120, 0),
                                          QColor(110, 60, 160), QColor(40, 40, 40)};
    return colours[i % colours.size()];
}

struct UserSeed
{
    QString computer;
    QString user;
    // Stored as user_type.
    int type;
    int customer; // index into the customers, -1 for a representative
    int rep;      // rep id of a representative
    // Stored as active. pasif1 is the only entry with 0.
    int active;
    // Stored as required_version. surum7 is the only entry with 7.
    int version;
    QString fullName;
    QString role;
};

// Every seeded login; all passwords are "1234".
const QList<UserSeed> &userSeeds()
{
    // Position gives the user id: the first entry becomes id 1, so bayi1 is user 1 and temsilci1
    // is user 2. The customer values are indexes 0 to 4 into seedPeople's customer list.
    static const QList<UserSeed> users = {
        {u"DEMO-BAYI-01"_s, u"bayi1"_s, 3, 0, 0, 1, 6, u"Mehmet Aksoy"_s, u"demo dealer"_s},
        {u"DEMO-TEMSILCI-01"_s, u"temsilci1"_s, 1, -1, 1, 1, 6, u"Serkan Demir"_s,
         u"sales representative"_s},
        {u"DEMO-TEMSILCI-02"_s, u"temsilci2"_s, 2, -1, 2, 1, 6, u"Ayşe Kaplan"_s,
         u"sales representative who may change prices"_s},
        {u"DEMO-BAYI-TIP0"_s, u"bayi0"_s, 0, 1, 0, 1, 6, u"Hasan Yıldız"_s,
         u"dealer, user type 0"_s},
        {u"DEMO-BAYI-TIP4"_s, u"bayi4"_s, 4, 2, 0, 1, 6, u"Cemal Uzun"_s,
         u"dealer without campaigns (type 4)"_s},
        {u"DEMO-PASIF-01"_s, u"pasif1"_s, 3, 3, 0, 0, 6, u"Selin Ege"_s,
         u"inactive user (login refused)"_s},
        {u"DEMO-SURUM7-01"_s, u"surum7"_s, 3, 4, 0, 1, 7, u"İbrahim Koç"_s,
         u"dealer whose required version is 7 (self-update)"_s},
    };
    return users;
}

// Shared by every seeded login and returned by demoAccounts. seedPeople hashes it only once.
const QString demoPassword = u"1234"_s;

// ---------------------------------------------------------------- helpers

QString isoDate(const QDate &d)
{
    // Gives yyyy-MM-dd, the form the date columns here are written in. Timestamps append a T and a
    // time to it.
    return d.toString(Qt::ISODate);
}

QString clock(Rng &rng, int fromHour = 8, int toHour = 18)
{
    // The hour comes from rng.range(fromHour, toHour - 1), and the minutes and seconds from
    // rng.below(60). The result is formatted as HH:mm:ss.
    return QTime(rng.range(fromHour, toHour - 1), rng.below(60), rng.below(60))
        .toString(u"HH:mm:ss"_s);
}

QString ean13(quint64 twelve)
{
    // Left-pads to twelve digits. The loop reads only the first twelve characters.
    QString s = QString::number(twelve).rightJustified(12, u'0');
    int sum = 0;
    // Computes the EAN-13 check digit. Even positions weigh 1 and odd positions weigh 3, and the
    // check digit tops the sum up to a multiple of ten. For 869000100037 the sum is 60, so the
    // code becomes 8690001000370.
    for (int i = 0; i < 12; ++i)
        sum += (s[i].unicode() - u'0') * ((i % 2) ? 3 : 1);
    s += QChar(u'0' + (10 - sum % 10) % 10);
    return s;
}

QString oemNumber(Rng &rng)
{
    // Picks one of six layouts evenly. Each case comment shows the layout it builds.
    switch (rng.below(6)) {
    case 0: // 1K0 615 301 AA
        return u"%1%2%3 %4 %5 %6"_s.arg(rng.range(1, 9))
            .arg(rng.letters(1))
            .arg(rng.below(10))
            .arg(rng.digits(3), rng.digits(3), rng.letters(2));
    case 1: // 04465-02220
        return rng.digits(5) + u'-' + rng.digits(5);
    case 2: // 34116761280
        return rng.digits(11);
    case 3: // 7701208265
        return u"77"_s + rng.digits(8);
    case 4: // 1606 4270 80
        return rng.digits(4) + u' ' + rng.digits(4) + u' ' + rng.digits(2);
    default: // A2034201220
        return rng.letters(1) + rng.digits(10);
    }
}

double money(double x)
{
    // Rounds to cents through pricing::round2.
    return pricing::round2(x);
}

// A price as a wholesaler prints it: .00, .50 or .90 endings.
double listPrice(double x)
{
    // Prices under 50 keep their cents. Larger prices snap by their fraction: 1234.20 gives
    // 1234.00, 1234.40 gives 1234.50, and 1234.70 gives 1234.90.
    if (x < 50)
        return money(x);
    const double whole = std::floor(x);
    const double frac = x - whole;
    return whole + (frac < 0.33 ? 0.0 : frac < 0.66 ? 0.5 : 0.9);
}

// A snapshot of a stock row. Baskets, orders, invoices and documents copy it into their lines
// without reading stock_items back.
struct ItemRef
{
    int stokno = 0;
    QString barcode;
    QString name;
    QString code;
    QString brand;
    QString model;
    QString department;
    QString unit;
    double listPrice = 0;
    // Zero for non-campaign items. priceFor uses it only when campaign is also set.
    double campaignPrice = 0;
    // 1 for a campaign item, 0 otherwise. It is copied into the campaign column of the lines.
    int campaign = 0;
    // seedStock sets it to either 18 or 20.
    double vat = 20;
};

struct CustomerRef
{
    // Runs from 1001 upward in the order of seedPeople's list.
    int carino = 0;
    QString carikod;
    QString name;
    int repId = 0;
    // The four rates from the customer's seed row, applied only to non-campaign lines.
    pricing::Discounts discounts{};
    int dueDays = 30;
    int userId = 0; // its dealer user, 0 when none
    // The user of the customer's representative. It is 0 when that rep has no login; if userId is
    // also 0, giver_user_id is left NULL.
    int repUserId = 0;
};

struct RepRef
{
    // Runs from 1 to 3. Lookups use id minus one as the index into Builder::reps.
    int id = 0;
    QString name;
    QString phone;
    QString email;
    // Set by seedPeople when a representative login refers to this rep.
    int userId = 0;
};

// Everything the steps share.
struct Builder
{
    QSqlDatabase db;
    // Selects the SQLite or PostgreSQL statements in the index, cache, sequence and ANALYZE steps.
    Dialect dialect;
    SeedOptions options;
    QDate today;
    // Every random value comes from this one generator, so the values depend on the order in which
    // the steps draw from it.
    Rng rng;
    std::vector<ItemRef> pool;      // items orders, baskets and invoices draw from
    // seedStock adds every campaign item here, whatever its stock number.
    std::vector<ItemRef> campaigns; // campaign items among the first ones
    std::vector<CustomerRef> customers;
    std::vector<RepRef> reps;

    // Runs one statement on the builder's connection. Each bind first passes through
    // seed::textOrValue.
    void run(const QString &sql, const QVariantList &binds = {})
    {
        QVariantList values;
        values.reserve(binds.size());
        for (const QVariant &v : binds)
            values.append(seed::textOrValue(v));
        exec(sql, values, db);
    }

    // Line price for a customer: campaign items at their campaign price with
    // no further discount, the others at list price with the customer's rates.
    std::pair<double, pricing::Discounts> priceFor(const ItemRef &item, const CustomerRef &c) const
    {
        // Both conditions are needed: a flagged item with a zero campaign price falls back to list
        // price with discounts. For example, with list 1000 and campaign price 800, a customer
        // with a 10% rate pays 800 and gets no discount.
        if (item.campaign > 0 && item.campaignPrice > 0)
            return {item.campaignPrice, pricing::Discounts{}};
        return {item.listPrice, c.discounts};
    }

    // A uniform pick from pool, so pool must not be empty. seedBaskets and seedOrders return early
    // on an empty pool, and seedAccounts then draws no invoices.
    const ItemRef &anyItem() { return pool[size_t(rng.below(int(pool.size())))]; }
    // Returns the dealer's own user, otherwise its rep's user, otherwise 0.
    int giverFor(const CustomerRef &c) const { return c.userId ? c.userId : c.repUserId; }
};

void requireEmpty(Builder &b)
{
    // A row in any of these tables aborts the seed before a single insert.
    static const QStringList tables = {
        u"users"_s,  u"customers"_s, u"reps"_s,      u"computers"_s,    u"stock_items"_s,
        u"orders"_s, u"settings"_s,  u"documents"_s, u"basket_lines"_s, u"account_movements"_s};
    // scalar gives an invalid QVariant when the LIMIT 1 query finds no row.
    for (const QString &t : tables)
        if (scalar(u"SELECT 1 FROM %1 LIMIT 1"_s.arg(t), {}, {}, b.db).isValid())
            throw ServiceError(
                u"Veritabanı boş değil (%1 tablosunda kayıt var): örnek veri yalnızca boş bir "
                "veritabanına yüklenir; hiçbir şey değiştirilmedi."_s.arg(t));
}

// ---------------------------------------------------------------- steps

void seedSettings(Builder &b)
{
    // The seed, seed_items and seed_date rows record the options and date the data was built with.
    const QList<std::pair<QString, QString>> settings = {
        {u"firm_name"_s, u"KORVAN OTO YEDEK PARÇA SAN. VE TİC. A.Ş."_s},
        {u"firm_address"_s, u"Sanayi Mah. Yedek Parça Sitesi 4. Blok No: 12 Ostim / ANKARA"_s},
        {u"firm_phone"_s, u"0312 385 40 40"_s},
        {u"firm_fax"_s, u"0312 385 40 41"_s},
        {u"firm_email"_s, u"siparis@korvanoto.com.tr"_s},
        {u"web_base_url"_s, b.options.webBaseUrl},
        {u"ticker_text"_s, u"KORVAN OTO B2B SİPARİŞ SİSTEMİNE HOŞ GELDİNİZ   •   Saat 16:00'ya "
                           u"kadar verilen siparişler aynı gün "
                           "kargoya teslim edilir   •   Fren balatası ve disklerinde %15'e varan "
                           "kampanya devam ediyor   •   "
                           "Yeni gelen ürünler için \"Yeni Stoklar\" sekmesine bakınız   •   "
                           "Cumartesi günleri depomuz 13:00'e "
                           "kadar açıktır"_s},
        {u"seed"_s, QString::number(b.options.seed)},
        {u"seed_items"_s, QString::number(b.options.items)},
        {u"seed_date"_s, isoDate(b.today)},
    };
    for (const auto &[k, v] : settings)
        b.run(u"INSERT INTO settings(name, value) VALUES (?, ?)"_s, {k, v});

    // Fixed rates, each stamped with today's date at 09:30.
    const QList<std::pair<QString, double>> rates = {
        {u"TL"_s, 1.0}, {u"USD"_s, 34.25}, {u"EUR"_s, 37.10}, {u"GBP"_s, 43.60}};
    for (const auto &[c, r] : rates)
        b.run(u"INSERT INTO exchange_rates(currency, rate_tl, updated_at) VALUES (?, ?, ?)"_s,
              {c, r, QString(isoDate(b.today) + u"T09:30:00"_s)});
    for (const QString &d : departments)
        b.run(u"INSERT INTO departments(name) VALUES (?)"_s, {d});
}

void seedShipping(Builder &b)
{
    // The ids are explicit so that cargo companies and orders can refer to them. sort_order
    // follows the list position, starting at 1.
    const QList<std::pair<int, QString>> delivery = {{1, u"Kargo ile Gönderim"_s},
                                                     {2, u"Depodan Teslim Alınacak"_s},
                                                     {3, u"Servis Aracı ile Teslim"_s}};
    for (int i = 0; i < delivery.size(); ++i)
        b.run(u"INSERT INTO delivery_options(id, name, sort_order) VALUES (?, ?, ?)"_s,
              {delivery[i].first, delivery[i].second, i + 1});
    const QList<std::pair<int, QString>> kinds = {
        {1, u"Anlaşmalı Kargo"_s}, {2, u"Ambar / Nakliye"_s}, {3, u"Otobüs ile Gönderim"_s}};
    for (int i = 0; i < kinds.size(); ++i)
        b.run(u"INSERT INTO cargo_kinds(id, name, sort_order) VALUES (?, ?, ?)"_s,
              {kinds[i].first, kinds[i].second, i + 1});
    struct Company
    {
        int id;
        int kind;
        QString name;
        QString warning;
    };
    // Each kind names an id from kinds. seedOrders' companiesOfKind repeats this grouping (1-4,
    // 5-7, 8-9) and has to change along with it.
    const QList<Company> companies = {
        {1, 1, u"Hızır Kargo"_s,
         u"Saat 16:00'dan sonraki siparişler ertesi gün kargoya verilir."_s},
        {2, 1, u"Anadolu Ekspres Kargo"_s,
         u"Alıcı ödemeli gönderilir. Desi ücreti faturaya eklenmez."_s},
        {3, 1, u"Yeşil Kargo"_s, u""_s},
        {4, 1, u"Pars Lojistik Kargo"_s,
         u"Doğu ve Güneydoğu illerine teslim süresi 3 iş günüdür."_s},
        {5, 2, u"Marmara Ambarı"_s,
         u"Ambar teslimlerinde paketler ambar adresinden teslim alınmalıdır."_s},
        {6, 2, u"Ege Nakliyat"_s, u"Sadece İzmir, Manisa ve Aydın'a gönderim yapılır."_s},
        {7, 2, u"Karadeniz Ambarı"_s, u""_s},
        {8, 3, u"Başkent Turizm Emanet"_s,
         u"Otobüs emanetine teslim edilir, alıcı terminalden almalıdır."_s},
        {9, 3, u"Kervan Seyahat Kargo"_s, u"Kırılacak parçalar otobüsle gönderilmez."_s},
    };
    for (int i = 0; i < companies.size(); ++i)
        b.run(u"INSERT INTO cargo_companies(id, cargo_kind_id, name, warning, sort_order, active) "
              "VALUES (?, ?, ?, ?, ?, 1)"_s,
              {companies[i].id, companies[i].kind, companies[i].name, companies[i].warning, i + 1});
}

void seedPeople(Builder &b)
{
    // Ids 1 to 3 match the rep values in userSeeds and the i % 3 assignment below.
    b.reps = {
        {1, u"SERKAN DEMİR"_s, u"0532 411 22 33"_s, u"serkan.demir@korvanoto.com.tr"_s, 0},
        {2, u"AYŞE KAPLAN"_s, u"0533 512 44 55"_s, u"ayse.kaplan@korvanoto.com.tr"_s, 0},
        {3, u"OĞUZ ERDEM"_s, u"0535 623 66 77"_s, u"oguz.erdem@korvanoto.com.tr"_s, 0},
    };
    for (const RepRef &r : b.reps)
        b.run(u"INSERT INTO reps(id, name, phone, email, active) VALUES (?, ?, ?, ?, 1)"_s,
              {r.id, r.name, r.phone, r.email});

    struct CustomerSeed
    {
        QString name;
        QString contact;
        QString district;
        QString city;
        QString taxOffice;
        pricing::Discounts discounts;
        int dueDays;
    };
    // Order matters: userSeeds links logins to the customers at indexes 0 to 4.
    const QList<CustomerSeed> list = {
        {u"AKSOY OTO YEDEK PARÇA LTD. ŞTİ."_s,
         u"Mehmet Aksoy"_s,
         u"İkitelli"_s,
         u"İSTANBUL"_s,
         u"İkitelli"_s,
         {10, 5, 0, 0},
         60},
        {u"YILDIZ OTOMOTİV SAN. VE TİC. A.Ş."_s,
         u"Hasan Yıldız"_s,
         u"Ostim"_s,
         u"ANKARA"_s,
         u"Ostim"_s,
         {15, 5, 2, 0},
         90},
        {u"KARADENİZ OTO MARKET"_s,
         u"Cemal Uzun"_s,
         u"Ortahisar"_s,
         u"TRABZON"_s,
         u"Karadeniz"_s,
         {12.5, 0, 0, 0},
         30},
        {u"EGE FREN VE DEBRİYAJ"_s,
         u"Selin Ege"_s,
         u"Bornova"_s,
         u"İZMİR"_s,
         u"Bornova"_s,
         {10, 0, 0, 0},
         45},
        {u"ANADOLU YEDEK PARÇA TİC. LTD. ŞTİ."_s,
         u"İbrahim Koç"_s,
         u"Karatay"_s,
         u"KONYA"_s,
         u"Selçuk"_s,
         {20, 5, 0, 0},
         60},
        {u"BAŞKENT OTO SANAYİ"_s,
         u"Zeynep Şahin"_s,
         u"Siteler"_s,
         u"ANKARA"_s,
         u"Altındağ"_s,
         {8, 4, 2, 1},
         30},
        {u"MARMARA OTOMOTİV PAZARLAMA"_s,
         u"Burak Özdemir"_s,
         u"Osmangazi"_s,
         u"BURSA"_s,
         u"Çekirge"_s,
         {15, 0, 0, 0},
         60},
        {u"ÇUKUROVA OTO PARÇA"_s,
         u"Ali Çelik"_s,
         u"Seyhan"_s,
         u"ADANA"_s,
         u"Seyhan"_s,
         {10, 10, 0, 0},
         90},
        {u"DOĞU OTO YEDEK PARÇA"_s,
         u"Ferhat Aydın"_s,
         u"Yakutiye"_s,
         u"ERZURUM"_s,
         u"Aziziye"_s,
         {5, 0, 0, 0},
         30},
        {u"TOROS MOTORLU ARAÇLAR"_s,
         u"Gökhan Toros"_s,
         u"Akdeniz"_s,
         u"MERSİN"_s,
         u"Uray"_s,
         {12, 3, 0, 0},
         45},
        {u"KAPADOKYA OTO ELEKTRİK"_s,
         u"Nuri Kaya"_s,
         u"Melikgazi"_s,
         u"KAYSERİ"_s,
         u"Erciyes"_s,
         {7.5, 2.5, 0, 0},
         30},
        {u"BOĞAZİÇİ OTO AKSESUAR"_s,
         u"Deniz Arslan"_s,
         u"Ümraniye"_s,
         u"İSTANBUL"_s,
         u"Sarıgazi"_s,
         {18, 2, 0, 0},
         60},
    };
    const QStringList groups = {u"BAYİ"_s, u"SERVİS"_s, u"PERAKENDE"_s};
    const QStringList subGroups = {u"A SINIFI"_s, u"B SINIFI"_s, u"C SINIFI"_s};
    for (int i = 0; i < list.size(); ++i) {
        const CustomerSeed &s = list[i];
        CustomerRef c;
        // The first customer gets carino 1001 and the twelfth gets 1012. The carikod pads i + 1 to
        // four digits, as in 120.01.0001.
        c.carino = 1001 + i;
        c.carikod = u"120.01.%1"_s.arg(i + 1, 4, 10, QChar(u'0'));
        c.name = s.name;
        // Assigns reps round-robin: customers 0, 3, 6 and 9 get rep 1, customers 1, 4, 7 and 10
        // get rep 2, and the rest get rep 3.
        c.repId = b.reps[size_t(i % 3)].id;
        c.discounts = s.discounts;
        c.dueDays = s.dueDays;
        // The contact's first word, folded by foldSearchText and lower-cased, becomes the email's
        // local part. The firm's first word, folded the same way, becomes the domain.
        const QString slug = foldSearchText(s.contact.section(u' ', 0, 0)).toLower();
        // A landline with an area code between 212 and 488 and three random digit groups. phone2
        // and fax1 reuse its first nine characters.
        const QString phone = u"0%1 %2 %3 %4"_s.arg(b.rng.range(212, 488))
                                  .arg(b.rng.digits(3), b.rng.digits(2), b.rng.digits(2));
        b.run(u"INSERT INTO customers(carino, carikod, name, rep_id, discount1, discount2, "
              u"discount3, discount4, "
              "contact, address1, address2, district, city, country, phone1, phone2, fax1, fax2, "
              "gsm, email, "
              "email2, tax_office, tax_no, special_code, main_group, sub_group, kod1, kod2, kod3, "
              "kod4, kod5, "
              "due_days, branch, active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'TÜRKİYE', "
              "?, ?, ?, ?, "
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'MERKEZ', 1)"_s,
              {c.carino,
               c.carikod,
               c.name,
               c.repId,
               s.discounts[0],
               s.discounts[1],
               s.discounts[2],
               s.discounts[3],
               s.contact,
               u"%1 Sanayi Sitesi %2. Blok No: %3"_s.arg(s.district)
                   .arg(b.rng.range(1, 12))
                   .arg(b.rng.range(1, 80)),
               u"%1 Cad. No: %2"_s
                   .arg(b.rng.pick(QStringList{u"Atatürk"_s, u"Cumhuriyet"_s, u"İnönü"_s, u"Gazi"_s,
                                               u"Fevzi Çakmak"_s}))
                   .arg(b.rng.range(1, 200)),
               s.district,
               s.city,
               phone,
               i % 2 ? QString() : QString(phone.left(9) + b.rng.digits(2)),
               QString(phone.left(9) + b.rng.digits(2)),
               QString(),
               u"05%1 %2 %3 %4"_s.arg(b.rng.range(30, 55))
                   .arg(b.rng.digits(3), b.rng.digits(2), b.rng.digits(2)),
               u"%1@%2.com.tr"_s.arg(slug, foldSearchText(s.name.section(u' ', 0, 0)).toLower()),
               i % 3 ? QString()
                     : u"muhasebe@%1.com.tr"_s.arg(
                           foldSearchText(s.name.section(u' ', 0, 0)).toLower()),
               s.taxOffice,
               b.rng.digits(10),
               QString(QChar(u'A' + i % 3)),
               groups[i % 3],
               subGroups[i % 3],
               s.city.left(3),
               i % 2 ? u"TOPTAN"_s : u"PERAKENDE"_s,
               QString(),
               QString(),
               QString(),
               s.dueDays});
        // Later steps need only the number, code, rep, discounts, due days and user links from
        // each customer.
        b.customers.push_back(c);
    }

    const QList<UserSeed> &users = userSeeds();
    // Every demo computer is recorded as bound 200 days before today, at 10:00.
    const QString bound = isoDate(b.today.addDays(-200)) + u"T10:00:00"_s;
    // The demo users share one password and so one hash: each Argon2id hash costs a good
    // fraction of a second and a lot of memory.
    const QString demoHash = auth::hashPassword(demoPassword);
    for (int i = 0; i < users.size(); ++i) {
        const UserSeed &u = users[i];
        // Ids follow userSeeds order. requireEmpty has already made sure the users table is empty.
        const int id = i + 1;
        // Representatives get carino 0 rather than NULL, while dealers leave rep_id NULL.
        QVariant carino = 0;
        QVariant repId;
        QString email;
        if (u.customer >= 0) {
            CustomerRef &c = b.customers[size_t(u.customer)];
            carino = c.carino;
            // Only the first login that points at a customer becomes its giver user.
            if (!c.userId)
                c.userId = id;
            email =
                u"%1@%2.com.tr"_s.arg(u.user, foldSearchText(c.name.section(u' ', 0, 0)).toLower());
        } else {
            repId = u.rep;
            // u.rep is a rep id, so its index is u.rep - 1.
            b.reps[size_t(u.rep - 1)].userId = id;
            email = b.reps[size_t(u.rep - 1)].email;
        }
        b.run(
            u"INSERT INTO users(id, user_name, password_hash, user_type, active, "
            u"required_version, carino, "
            "rep_id, email, full_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {id, u.user, demoHash, u.type, u.active, u.version, carino, repId, email, u.fullName});
        b.run(u"INSERT INTO computers(computer_id, user_id, bound_at) VALUES (?, ?, ?)"_s,
              {u.computer, id, bound});
    }
    // Runs after all users exist. Rep 3 has no login, so its customers keep repUserId 0.
    for (CustomerRef &c : b.customers)
        c.repUserId = b.reps[size_t(c.repId - 1)].userId;
}

// Stock items in one pass, many rows per statement. Indexes and the search
// index are built once afterwards, which is far faster than keeping them up
// to date row by row.
void seedStock(Builder &b)
{
    const int n = b.options.items;
    // Campaign and new items stay a list a person can read, whatever the size.
    const double pCampaign = std::min(0.05, 250.0 / std::max(1, n));
    const double pNew = std::min(0.04, 160.0 / std::max(1, n));
    // Only the first 3000 stock numbers can get a random picture. Campaign and new items get one
    // at any number.
    const int pictureRange = std::min(n, 3000);

    const std::vector<PartType> &types = partTypes();
    std::vector<int> weighted;
    // Each type index appears weight times, so a uniform draw makes FREN BALATASI (weight 9) nine
    // times as likely as VOLANT (weight 1).
    for (int i = 0; i < int(types.size()); ++i)
        for (int k = 0; k < types[size_t(i)].weight; ++k)
            weighted.push_back(i);

    static const QStringList front = {u"ÖN"_s, u"ARKA"_s};
    static const QStringList side = {u"SAĞ"_s, u"SOL"_s};
    // The two empty entries make a blank special code twice as likely as any one letter.
    static const QStringList special = {QString(), QString(),  u"A"_s,    u"B"_s,
                                        u"C"_s,    u"İTHAL"_s, u"YERLİ"_s};
    static const QStringList colours = {u"SİYAH"_s, u"KROM"_s, u"FÜME"_s, u"ŞEFFAF"_s};

    const QStringList columns = {u"stokno"_s,        u"code"_s,           u"oem_no"_s,
                                 u"oem1"_s,          u"oem2"_s,           u"oem3"_s,
                                 u"oem4"_s,          u"name"_s,           u"other_name"_s,
                                 u"brand"_s,         u"car_model"_s,      u"main_group"_s,
                                 u"sub_group"_s,     u"department"_s,     u"unit"_s,
                                 u"list_price"_s,    u"vat_rate"_s,       u"currency"_s,
                                 u"campaign"_s,      u"campaign_price"_s, u"is_new"_s,
                                 u"state"_s,         u"remaining"_s,      u"received_orders"_s,
                                 u"placed_orders"_s, u"special_code"_s,   u"manufacturer_code"_s,
                                 u"barcode"_s,       u"barcode_no"_s,     u"p_code"_s,
                                 u"dp_code"_s,       u"colour"_s,         u"item_size"_s,
                                 u"has_picture"_s,   u"active"_s,         u"added_on"_s,
                                 u"search_text"_s};
    // Rows are collected and written many per statement. The flush after the loop writes the rows
    // still pending.
    BatchInsert items(b.db, u"stock_items"_s, columns, 40);

    struct Picture
    {
        int stokno;
        int key;
    };
    std::vector<Picture> pictures;
    // Holds one encoded picture per key, shared by every item with that key.
    std::map<int, QByteArray> pictureCache;
    std::map<int, std::pair<int, int>> pictureSource; // key -> (type, brand)

    const QString currency = u"TL"_s;
    // Rows are made on a second thread, one chunk ahead of the inserts.
    auto generate = [&](int from, int to, std::vector<QVariantList> &out) {
        for (int stokno = from; stokno <= to; ++stokno) {
            Rng &r = b.rng;
            // A uniform pick from the weighted list, so common part types come up more often.
            const int typeIndex = weighted[size_t(r.below(int(weighted.size())))];
            const PartType &t = types[size_t(typeIndex)];
            const int brandIndex = r.below(int(brands().size()));
            const Brand &brand = brands()[size_t(brandIndex)];
            const CarModel &model = r.pick(carModels());

            // Bit 1 of positions adds ÖN or ARKA and bit 2 adds SAĞ or SOL. The model name always
            // comes last.
            QString name = t.name;
            if (t.positions & 1)
                name += u' ' + r.pick(front);
            if (t.positions & 2)
                name += u' ' + r.pick(side);
            name += u' ' + model.name;

            // A unique code: the brand prefix and a number that runs through
            // 0..9999999 in a scrambled order.
            const quint64 number = (quint64(stokno) * 4256249u + 104729u) % 10000000u;
            // 4256249 is odd and not a multiple of 5, so it is coprime to 10^7, and distinct stock
            // numbers below 10^7 get distinct numbers. Stokno 1 gives 4360978, so a FRENSAN item
            // is coded FRS-4360978.
            const QString code = u"%1-%2"_s.arg(brand.prefix).arg(number, 7, 10, QChar(u'0'));
            const QString oem1 = oemNumber(r);
            // OEM numbers fill in as a chain: oem3 only when oem2 exists, and oem4 only when oem3
            // exists.
            const QString oem2 = r.chance(0.6) ? oemNumber(r) : QString();
            const QString oem3 = !oem2.isEmpty() && r.chance(0.45) ? oemNumber(r) : QString();
            const QString oem4 = !oem3.isEmpty() && r.chance(0.4) ? oemNumber(r) : QString();

            // Base price times the brand factor times a random spread, then snapped by listPrice.
            const double price = listPrice(t.basePrice * brand.priceFactor * r.real(0.8, 1.25));
            const double vat = r.chance(0.1) ? 18.0 : 20.0;
            const bool campaign = r.chance(pCampaign);
            // The campaign price is 70% to 90% of the list price, rounded to cents.
            const double campaignPrice = campaign ? money(price * r.real(0.7, 0.9)) : 0.0;
            const bool isNew = r.chance(pNew);

            const double s = r.unit();
            // One uniform draw picks the state: 60% get 1, 12% get 0, 8% each get 2 or 3, and 6%
            // each get 4 or 5.
            const int state = s < 0.60   ? 1
                              : s < 0.72 ? 0
                              : s < 0.80 ? 2
                              : s < 0.88 ? 3
                              : s < 0.94 ? 4
                                         : 5;
            // Only state 1 items have stock left, 1 to 250 units.
            const double remaining = state == 1 ? r.range(1, 250) : 0;
            const double received = r.chance(0.2) ? r.range(1, 40) : 0;
            // States 3 and 5 always have placed orders. Other states have them 10% of the time.
            const double placed = (state == 3 || state == 5 || r.chance(0.1)) ? r.range(5, 120) : 0;

            // Twelve digits are derived from the stock number and then given a check digit. Stokno
            // 1 gives 869000100037, which becomes 8690001000370.
            const QString barcode =
                ean13(869000000000ull + (quint64(stokno) * 37u + 100000u) % 1000000000u);
            const QString manufacturer = brand.prefix + r.letters(1) + r.digits(5);
            const QString pcode = u"P%1"_s.arg(r.range(100, 999));
            const QString dpcode = u"DP%1"_s.arg(r.range(10, 99));
            const QString colour = t.shape == PartShape::Lamp ? r.pick(colours) : QString();
            const QString size = t.unit == u"LİTRE"_s
                                     ? u"%1 LT"_s.arg(r.pick(QStringList{u"1"_s, u"3"_s, u"5"_s}))
                                     : QString();

            // Campaign and new items always get a picture. Others get one with 35% chance, and
            // only within pictureRange.
            const bool picture = campaign || isNew || (stokno <= pictureRange && r.chance(0.35));
            // New items were added within the last 30 days, and others 60 to 3000 days ago.
            const QDate added =
                isNew ? b.today.addDays(-r.range(0, 30)) : b.today.addDays(-r.range(60, 3000));

            // The values follow columns exactly. oem1 appears twice (as oem_no and oem1), and
            // stokno appears again as barcode_no.
            out.push_back(QVariantList{stokno,
                                       code,
                                       oem1,
                                       oem1,
                                       oem2,
                                       oem3,
                                       oem4,
                                       name,
                                       t.other,
                                       brand.name,
                                       model.name,
                                       t.mainGroup,
                                       t.subGroup,
                                       model.department,
                                       t.unit,
                                       price,
                                       vat,
                                       currency,
                                       campaign ? 1 : 0,
                                       campaignPrice,
                                       isNew ? 1 : 0,
                                       state,
                                       remaining,
                                       received,
                                       placed,
                                       r.pick(special),
                                       manufacturer,
                                       barcode,
                                       stokno,
                                       pcode,
                                       dpcode,
                                       colour,
                                       size,
                                       picture ? 1 : 0,
                                       1,
                                       isoDate(added),
                                       stockSearchText({code, oem1, oem2, oem3, oem4, name})});

            if (picture) {
                // A key per part type and brandIndex % 6, so at most six distinct pictures exist
                // per type.
                const int key = typeIndex * 100 + brandIndex % 6;
                pictures.push_back({stokno, key});
                // Later items with the same key overwrite this entry, so the drawn picture names
                // the brand of the last such item. The accent colour is the same for all of them,
                // because accentOf also uses the index modulo 6.
                pictureSource[key] = {typeIndex, brandIndex};
            }
            // Items past stock number 2000 reach later steps only as campaign items.
            if (stokno <= 2000 || campaign) {
                ItemRef ref{
                    stokno,           barcode, name,  code,          brand.name,       model.name,
                    model.department, t.unit,  price, campaignPrice, campaign ? 1 : 0, vat};
                if (campaign)
                    b.campaigns.push_back(ref);
                if (stokno <= 2000)
                    b.pool.push_back(std::move(ref));
            }
        }
    };
    // Uses a two-chunk pipeline. For n = 10000, rows 1 to 4000 are made inline. Then, while each
    // chunk is inserted, the next one (4001 to 8000, then 8001 to 10000) is generated on a second
    // thread. The last pass starts no thread.
    constexpr int chunk = 4000;
    std::vector<QVariantList> current, ahead;
    generate(1, std::min(n, chunk), current);
    for (int from = 1; from <= n; from += chunk) {
        const int nextFrom = from + chunk;
        std::future<void> next;
        if (nextFrom <= n)
            next = std::async(std::launch::async, [&] {
                generate(nextFrom, std::min(n, nextFrom + chunk - 1), ahead);
            });
        for (QVariantList &row : current)
            items.add(std::move(row));
        // Cleared before the swap so that ahead starts empty for the next chunk; otherwise its old
        // rows would be inserted again.
        current.clear();
        // get() waits for the next chunk and rethrows any exception from generate.
        if (next.valid()) {
            next.get();
            std::swap(current, ahead);
        }
    }
    items.flush();

    BatchInsert pics(b.db, u"stock_pictures"_s,
                     {u"stokno"_s, u"seq"_s, u"content_type"_s, u"data"_s}, 20);
    // Pictures are written only after all stock rows. Each key is drawn and encoded on its first
    // use and reused afterwards.
    for (const Picture &p : pictures) {
        auto it = pictureCache.find(p.key);
        if (it == pictureCache.end()) {
            const auto [typeIndex, brandIndex] = pictureSource[p.key];
            const PartType &t = types[size_t(typeIndex)];
            it = pictureCache
                     .emplace(p.key, seed::partPicture(t.name, brands()[size_t(brandIndex)].name,
                                                       t.shape, accentOf(brandIndex)))
                     .first;
        }
        // Every picture is stored as seq 1 with type image/jpeg.
        pics.add(QVariantList{p.stokno, 1, u"image/jpeg"_s, it->second});
    }
    pics.flush();
}

// Drops the indexes (and, on SQLite, the triggers) of stock_items for the
// bulk load and gives back the statements that create them again.
QStringList dropStockIndexes(Builder &b)
{
    QStringList recreate;
    QStringList drops;
    if (b.dialect == Dialect::Sqlite) {
        // SQLite's automatic indexes behind PRIMARY KEY or UNIQUE have NULL sql, so they are left
        // alone. Ordering by type puts indexes before triggers when the statements are replayed.
        QSqlQuery q =
            exec(u"SELECT type, name, sql FROM sqlite_master WHERE tbl_name = 'stock_items' "
                 "AND type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY type, name"_s,
                 {}, b.db);
        while (q.next()) {
            drops << u"DROP %1 %2"_s.arg(q.value(0).toString().toUpper(), q.value(1).toString());
            recreate << q.value(2).toString();
        }
    } else {
        QSqlQuery q =
            exec(u"SELECT indexname, indexdef FROM pg_indexes WHERE tablename = 'stock_items' "
                 "AND indexname NOT IN (SELECT conname FROM pg_constraint) ORDER BY indexname"_s,
                 {}, b.db);
        while (q.next()) {
            drops << u"DROP INDEX %1"_s.arg(q.value(0).toString());
            recreate << q.value(1).toString();
        }
    }
    // The returned statements are the stored creation texts. restoreStockIndexes replays them
    // unchanged after the load.
    for (const QString &d : drops)
        b.run(d);
    return recreate;
}

void restoreStockIndexes(Builder &b, const QStringList &recreate)
{
    for (const QString &sql : recreate)
        b.run(sql);
    // The FTS 'rebuild' command refills stock_search from its content in one pass. It runs only on
    // SQLite, and only when that table exists.
    if (b.dialect == Dialect::Sqlite &&
        scalar(u"SELECT 1 FROM sqlite_master WHERE name = 'stock_search'"_s, {}, {}, b.db)
            .isValid())
        b.run(u"INSERT INTO stock_search(stock_search) VALUES ('rebuild')"_s);
}

void seedBaskets(Builder &b)
{
    // Needs the pool from seedStock. With zero items, no baskets are made.
    if (b.pool.empty())
        return;
    int id = 0;
    // Only the first eight customers get a basket. Line ids run on across all of them, starting at
    // 1.
    for (int ci = 0; ci < 8 && ci < int(b.customers.size()); ++ci) {
        const CustomerRef &c = b.customers[size_t(ci)];
        // The demo dealer (customer 0) always gets six lines; the others get two to six.
        const int lines = ci == 0 ? 6 : b.rng.range(2, 6);
        for (int l = 0; l < lines; ++l) {
            // The demo dealer gets a campaign item in the basket.
            const ItemRef &item =
                (ci == 0 && l == 0 && !b.campaigns.empty()) ? b.campaigns.front() : b.anyItem();
            const auto [price, disc] = b.priceFor(item, c);
            // A giver of 0 is written as NULL.
            const int giver = b.giverFor(c);
            b.run(u"INSERT INTO basket_lines(id, carino, stokno, barcode, item_name, quantity, "
                  u"unit_price, "
                  "vat_rate, discount1, discount2, discount3, discount4, campaign, selected, "
                  "giver_user_id, "
                  "line_date, line_time, currency, rate_tl, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                  "?, ?, ?, ?, ?, "
                  "?, ?, ?, ?, 'TL', 1, '')"_s,
                  {++id, c.carino, item.stokno, item.barcode, item.name, double(b.rng.range(1, 10)),
                   price, item.vat, disc[0], disc[1], disc[2], disc[3], item.campaign,
                   b.rng.chance(0.8) ? 1 : 0, giver ? QVariant(giver) : QVariant(),
                   isoDate(b.today.addDays(-b.rng.range(0, 6))), clock(b.rng)});
        }
    }
}

// Creates orders for the first ten customers, sorts them by date and time so that ids grow with
// time, and inserts them with their lines. It then adds the open quantity of each unclosed line to
// the item's received_orders. The WHERE of that UPDATE limits it to items with an open line,
// because for the other items the subquery's SUM would be NULL and would turn received_orders into
// NULL.
void seedOrders(Builder &b)
{
    if (b.pool.empty())
        return;
    // The blank entries make an empty note more likely.
    static const QStringList customerNotes = {QString(),
                                              QString(),
                                              u"Acil gönderilmesini rica ederiz."_s,
                                              u"Eksik ürün varsa muadil göndermeyin."_s,
                                              u"Faturayı siparişle birlikte gönderiniz."_s,
                                              u"Kargo ücreti bizde, alıcı ödemeli gönderin."_s,
                                              u"Öğleden sonra teslim alınacak."_s};
    static const QStringList firmMessages = {
        QString(), u"Siparişiniz onaylanmıştır, teşekkür ederiz."_s,
        u"Eksik ürünler tedarik edildiğinde ayrıca gönderilecektir."_s,
        u"Kampanyalı ürünler stoklarla sınırlıdır."_s, u"Siparişiniz depoda hazırlanıyor."_s};
    static const QStringList repNotes = {
        QString(), QString(), u"Müşteri ile telefonda görüşüldü."_s,
        u"Vade farkı uygulanmayacak."_s, u"Ödeme çekle yapılacak."_s};

    struct Line
    {
        ItemRef item;
        double qty;
        double delivered;
        double price;
        pricing::Discounts disc;
        int closed;
    };
    struct Order
    {
        QDate date;
        QString time;
        int carino;
        int status;
        int delivery;
        int cargoKind;
        int cargoCompany;
        QString customerNote, firmMessage, repNote;
        int giver;
        std::vector<Line> lines;
    };
    std::vector<Order> orders;
    // Rows are cargo kinds 1 to 3, padded with 0. They match the company ids inserted by
    // seedShipping.
    static const int companiesOfKind[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 0}, {8, 9, 0, 0}};
    for (int ci = 0; ci < 10 && ci < int(b.customers.size()); ++ci) {
        const CustomerRef &c = b.customers[size_t(ci)];
        // Each customer gets 6 plus rng.range(0, 3) orders.
        const int count = 6 + b.rng.range(0, 3);
        for (int k = 0; k < count; ++k) {
            Order o;
            o.carino = c.carino;
            // The status cycles through 1 to 6 with k, shifted per customer. With at least six
            // orders, each customer has every status.
            o.status = (k + ci) % 6 + 1;
            // Age in days per status, index 0 unused: status 1 orders are 0 to 1 days old, status
            // 6 orders 10 to 80 days old.
            static const int maxAge[7] = {0, 1, 3, 5, 8, 10, 80};
            static const int minAge[7] = {0, 0, 0, 1, 2, 3, 10};
            o.date = b.today.addDays(-b.rng.range(minAge[o.status], maxAge[o.status]));
            o.time = clock(b.rng);
            o.delivery = b.rng.range(1, 3);
            o.cargoKind = o.delivery == 1 ? b.rng.range(1, 3) : 0;
            if (o.cargoKind) {
                const int *row = companiesOfKind[o.cargoKind - 1];
                // Counts the non-zero entries of the row. For kind 3, the row {8, 9, 0, 0} gives
                // 2, so the company is 8 or 9.
                int available = 0;
                while (available < 4 && row[available])
                    ++available;
                o.cargoCompany = row[b.rng.below(available)];
            } else {
                o.cargoCompany = 0;
            }
            o.customerNote = b.rng.pick(customerNotes);
            // Firm messages are set only from status 2 on.
            o.firmMessage = o.status >= 2 ? b.rng.pick(firmMessages) : QString();
            o.repNote = b.rng.pick(repNotes);
            o.giver = b.giverFor(c);
            const int lines = b.rng.range(2, 6);
            bool partialDone = false;
            for (int l = 0; l < lines; ++l) {
                Line line;
                line.item = b.anyItem();
                line.qty = b.rng.range(1, 20);
                const auto [price, disc] = b.priceFor(line.item, c);
                line.price = price;
                line.disc = disc;
                line.delivered = 0;
                line.closed = 0;
                if (o.status == 4) {
                    // partly prepared: at least one line only partly delivered
                    if (!partialDone && line.qty > 1) {
                        // The qty > 1 check keeps the range 1 to qty - 1 non-empty. For example,
                        // qty 5 delivers 1 to 4.
                        line.delivered = b.rng.range(1, int(line.qty) - 1);
                        partialDone = true;
                    } else {
                        line.delivered = b.rng.chance(0.5) ? line.qty : 0;
                    }
                } else if (o.status == 6) {
                    // Status 6 lines are fully delivered, except that 30% of multi-unit lines stop
                    // part way and some of those are closed. Lines of statuses 1, 2, 3 and 5 keep
                    // 0 delivered.
                    if (line.qty > 1 && b.rng.chance(0.3)) {
                        line.delivered = b.rng.range(1, int(line.qty) - 1);
                        line.closed = b.rng.chance(0.2) ? 1 : 0;
                    } else {
                        line.delivered = line.qty;
                    }
                }
                o.lines.push_back(line);
            }
            orders.push_back(std::move(o));
        }
    }
    // stable_sort keeps the order in which orders were made when date and time are equal.
    std::stable_sort(orders.begin(), orders.end(), [](const Order &a, const Order &b2) {
        return std::tie(a.date, a.time) < std::tie(b2.date, b2.time);
    });
    // Both counters start at 1 on first use. Line ids run across all orders.
    int orderId = 0, lineId = 0;
    for (const Order &o : orders) {
        ++orderId;
        b.run(u"INSERT INTO orders(id, carino, order_date, order_time, status, delivery_id, "
              u"cargo_kind_id, "
              "cargo_company_id, customer_note, firm_message, rep_note, giver_user_id, currency, "
              "rate_tl) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'TL', 1)"_s,
              {orderId, o.carino, isoDate(o.date), o.time, o.status, o.delivery,
               o.cargoKind ? QVariant(o.cargoKind) : QVariant(),
               o.cargoCompany ? QVariant(o.cargoCompany) : QVariant(), o.customerNote,
               o.firmMessage, o.repNote, o.giver ? QVariant(o.giver) : QVariant()});
        // line_no starts again at 1 for each order.
        int no = 0;
        for (const Line &l : o.lines) {
            b.run(
                u"INSERT INTO order_lines(id, order_id, carino, line_no, stokno, barcode, "
                u"item_name, quantity, "
                "delivered, unit_price, first_price, vat_rate, discount1, discount2, discount3, "
                "discount4, "
                "campaign, giver_user_id, line_date, line_time, currency, rate_tl, basket_line_id, "
                "note, closed) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'TL', 1, NULL, '', ?)"_s,
                {++lineId,        orderId,
                 o.carino,        ++no,
                 l.item.stokno,   l.item.barcode,
                 l.item.name,     l.qty,
                 l.delivered,     l.price,
                 l.price,         l.item.vat,
                 l.disc[0],       l.disc[1],
                 l.disc[2],       l.disc[3],
                 l.item.campaign, o.giver ? QVariant(o.giver) : QVariant(),
                 isoDate(o.date), o.time,
                 l.closed});
        }
    }
    // Open quantities on customer orders, as the stock list shows them.
    b.run(u"UPDATE stock_items SET received_orders = received_orders + (SELECT SUM(quantity - "
          u"delivered) FROM "
          "order_lines ol WHERE ol.stokno = stock_items.stokno AND ol.closed = 0) WHERE stokno IN "
          "(SELECT "
          "stokno FROM order_lines WHERE closed = 0 AND quantity > delivered)"_s);
}

// For each customer, builds an opening balance, sale and return invoices, collections, an
// occasional payment and card payments. These are sorted by date and written as invoices,
// collections and POS payments, each with its matching account movement.
void seedAccounts(Builder &b)
{
    // These counters are shared by all customers, so ids and document numbers run on across them.
    int invoiceId = 0, invoiceLineId = 0, collectionId = 0, movementId = 0, posId = 0;
    // Each number is incremented before use, so the first invoice is KRV followed by the year and
    // 000101, the first waybill ends in 007001, and the first collection ends in 000501.
    int invoiceNo = 100, collectionNo = 500, waybillNo = 7000;
    const int year = b.today.year();
    for (int ci = 0; ci < int(b.customers.size()); ++ci) {
        const CustomerRef &c = b.customers[size_t(ci)];
        const QString repName = b.reps[size_t(c.repId - 1)].name;
        struct Event
        {
            QDate date;
            int order; // within a day: opening, invoices, collections
            int kind;  // 0 opening, 1 sale, 2 return, 3 collection, 4 payment, 5 card payment
            double amount;
        };
        std::vector<Event> events;
        // The opening balance is dated 150 days ago, with a debit of 5000 to 60000, earlier than
        // any other event.
        const QDate start = b.today.addDays(-150);
        events.push_back({start, 0, 0, double(b.rng.range(5000, 60000))});
        // Draws no invoices when the pool is empty, because anyItem needs items. About 12% of
        // invoices are returns.
        const int invoices = b.pool.empty() ? 0 : b.rng.range(4, 8);
        for (int i = 0; i < invoices; ++i)
            events.push_back(
                {b.today.addDays(-b.rng.range(1, 140)), 1, b.rng.chance(0.12) ? 2 : 1, 0});
        const int collections = b.rng.range(3, 5);
        for (int i = 0; i < collections; ++i)
            events.push_back(
                {b.today.addDays(-b.rng.range(1, 140)), 2, 3, double(b.rng.range(20, 300) * 100)});
        // Customers 1, 6 and 11 also get a payment to them (kind 4).
        if (ci % 5 == 1)
            events.push_back(
                {b.today.addDays(-b.rng.range(5, 100)), 2, 4, double(b.rng.range(5, 30) * 100)});
        // Customers 0, 2, 6 and 10 get a card payment with 50 kuruş, for example 7431.50.
        if (ci == 0 || ci % 4 == 2)
            events.push_back({b.today.addDays(-b.rng.range(1, 20)), 3, 5,
                              money(b.rng.range(2000, 15000) + 0.5)});
        // Sorts by date, then by the order field, so on the same day invoices come before
        // collections and collections before card payments.
        std::stable_sort(events.begin(), events.end(), [](const Event &x, const Event &y) {
            return std::tie(x.date, x.order) < std::tie(y.date, y.order);
        });

        for (const Event &e : events) {
            const QString date = isoDate(e.date);
            if (e.kind == 0) {
                b.run(u"INSERT INTO account_movements(id, carino, move_date, type_name, doc_no, "
                      u"debit, credit, "
                      "currency, description) VALUES (?, ?, ?, 'Devir', ?, ?, 0, 'TL', ?)"_s,
                      {++movementId, c.carino, date, u"DVR%1"_s.arg(year - 1), e.amount,
                       u"%1 yılından devreden bakiye"_s.arg(year - 1)});
                continue;
            }
            if (e.kind == 1 || e.kind == 2) {
                const bool sale = e.kind == 1;
                const QString docNo = u"KRV%1%2"_s.arg(year).arg(++invoiceNo, 6, 10, QChar(u'0'));
                const QString waybill = u"IRS%1%2"_s.arg(year).arg(++waybillNo, 6, 10, QChar(u'0'));
                const QString time = clock(b.rng);
                ++invoiceId;
                // Sales have 2 to 7 lines with 1 to 12 units each. Returns have one line with 1 or
                // 2 units.
                const int lines = sale ? b.rng.range(2, 7) : 1;
                wire::money::TotalsByRate sums;
                std::vector<QVariantList> rows;
                for (int l = 0; l < lines; ++l) {
                    const ItemRef &item = b.anyItem();
                    const auto [price, disc] = b.priceFor(item, c);
                    const double qty = sale ? b.rng.range(1, 12) : b.rng.range(1, 2);
                    // Each line's gross amount, discount amount and VAT rate go into sums. Its
                    // amounts per line are stored in the row as they are.
                    const pricing::LineAmounts a = pricing::lineAmounts(price, qty, item.vat, disc);
                    sums.add(a.tutar, a.indirimTutar, item.vat);
                    rows.push_back({++invoiceLineId,
                                    invoiceId,
                                    l + 1,
                                    item.stokno,
                                    item.barcode,
                                    item.name,
                                    item.unit,
                                    qty,
                                    price,
                                    a.tutar,
                                    disc[0],
                                    disc[1],
                                    disc[2],
                                    disc[3],
                                    a.indirimTutar,
                                    0.0,
                                    item.vat,
                                    a.vergiTutari,
                                    a.netBirimFiyat,
                                    a.netTutar,
                                    sale ? QString() : u"Hatalı ürün iadesi"_s});
                }
                // The invoice totals an order's way: each VAT rate's net taxed once.
                const wire::money::Totals sum = sums.totals();
                const double total = sum.gross, discount = sum.discount, net = sum.net,
                             vat = sum.vat, grand = sum.grand;
                const QString kindName = sale ? u"Satış Faturası"_s : u"İade Faturası"_s;
                // Only sales carry an order number (SIP, the year and the five-digit invoice id)
                // and an order date 0 to 3 days before the invoice.
                b.run(u"INSERT INTO invoices(id, carino, invoice_date, invoice_time, kind_name, "
                      u"doc_no, rep_name, "
                      "due_days, currency, waybill_no, waybill_date, waybill_kind, order_doc_no, "
                      "order_date, "
                      "description, total, discount_total, expense_total, net_total, vat_total, "
                      "grand_total) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'TL', ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"_s,
                      {invoiceId, c.carino, date, time, kindName, docNo, repName, c.dueDays,
                       waybill, date, sale ? u"Satış İrsaliyesi"_s : u"İade İrsaliyesi"_s,
                       sale ? u"SIP%1%2"_s.arg(year).arg(invoiceId, 5, 10, QChar(u'0')) : QString(),
                       sale ? isoDate(e.date.addDays(-b.rng.range(0, 3))) : QString(),
                       sale ? QString() : u"Müşteri iadesi"_s, total, discount, net, vat, grand});
                for (QVariantList &row : rows)
                    b.run(
                        u"INSERT INTO invoice_lines(id, invoice_id, line_no, stokno, barcode, "
                        u"item_name, unit, "
                        "quantity, unit_price, amount, discount1, discount2, discount3, discount4, "
                        "discount_amount, expense_amount, vat_rate, vat_amount, net_unit_price, "
                        "net_amount, note) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                        row);
                // A sale debits the customer with the grand total. A return credits the same
                // amount.
                b.run(
                    u"INSERT INTO account_movements(id, carino, move_date, type_name, doc_no, "
                    u"debit, credit, "
                    "currency, description, invoice_id) VALUES (?, ?, ?, ?, ?, ?, ?, 'TL', ?, ?)"_s,
                    {++movementId, c.carino, date, kindName, docNo, sale ? grand : 0.0,
                     sale ? 0.0 : grand, sale ? u"%1 vadeli satış"_s.arg(c.dueDays) : u"İade"_s,
                     invoiceId});
                continue;
            }
            // collections, payments and card payments
            static const QStringList methods = {u"Nakit"_s, u"Havale/EFT"_s, u"Çek"_s, u"Senet"_s};
            // Kind 4 is a cash payment to the customer, kind 5 is a card collection, and kind 3
            // uses a random method.
            const bool payment = e.kind == 4;
            const bool card = e.kind == 5;
            const QString method = card      ? u"Kredi Kartı"_s
                                   : payment ? u"Nakit"_s
                                             : b.rng.pick(methods);
            const QString kindName = payment ? u"Tediye"_s : u"Tahsilat"_s;
            const QString docNo = u"%1%2%3"_s.arg(payment ? u"TED"_s
                                                  : card  ? u"SPS"_s
                                                          : u"TAH"_s)
                                      .arg(year)
                                      .arg(++collectionNo, 6, 10, QChar(u'0'));
            const QString time = clock(b.rng);
            // Cheques and promissory notes fall due 30 to 120 days later. Other methods fall due
            // on the same day.
            const QString due = method == u"Çek"_s || method == u"Senet"_s
                                    ? isoDate(e.date.addDays(b.rng.range(30, 120)))
                                    : date;
            const QString description = card      ? u"Sanal POS ile kredi kartı tahsilatı"_s
                                        : payment ? u"Fazla ödeme iadesi"_s
                                                  : u"%1 tahsilat"_s.arg(method);
            ++collectionId;
            b.run(
                u"INSERT INTO collections(id, carino, coll_date, coll_time, kind_name, method, "
                u"due_date, amount, "
                "currency, rate_tl, doc_no, ref, description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'TL', 1, ?, ?, ?)"_s,
                {collectionId, c.carino, date, time, kindName, method, due, e.amount, docNo,
                 method == u"Çek"_s ? u"ÇEK-%1"_s.arg(b.rng.digits(7)) : QString(), description});
            // A payment to the customer is a debit, and every other collection is a credit.
            b.run(
                u"INSERT INTO account_movements(id, carino, move_date, type_name, doc_no, debit, "
                u"credit, "
                "currency, description, collection_id) VALUES (?, ?, ?, ?, ?, ?, ?, 'TL', ?, ?)"_s,
                {++movementId, c.carino, date, kindName, docNo, payment ? e.amount : 0.0,
                 payment ? 0.0 : e.amount, description, collectionId});
            if (card) {
                ++posId;
                // Only the first and last four digits are shown, with the first four taken from a
                // short fixed list.
                const QString masked = u"%1 **** **** %2"_s.arg(
                    b.rng.pick(QStringList{u"4543"_s, u"5401"_s, u"5528"_s, u"4090"_s}),
                    b.rng.digits(4));
                const QString auth = b.rng.digits(6);
                // Built from the payment date and the POS id, for example VP followed by yyyyMMdd
                // and 00001 for the first one.
                const QString orderRef =
                    u"VP%1%2"_s.arg(e.date.toString(u"yyyyMMdd"_s)).arg(posId, 5, 10, QChar(u'0'));
                const QString holder = b.rng.pick(QStringList{u"MEHMET AKSOY"_s, u"HASAN YILDIZ"_s,
                                                              u"CEMAL UZUN"_s, u"ZEYNEP ŞAHİN"_s});
                // Uses Turkish number formatting, so 2000.5 becomes 2.000,50 TL.
                const QString amountText =
                    QLocale(QLocale::Turkish).toString(e.amount, 'f', 2) + u" TL"_s;
                // Each receipt line is a label and a value separated by a tab. The empty strings
                // separate the blocks.
                const QByteArray pdf = seed::pdfDocument(
                    u"Sanal POS Ödeme Dekontu"_s,
                    {u"KORVAN OTO YEDEK PARÇA SAN. VE TİC. A.Ş."_s, QString(),
                     u"Dekont No:\t%1"_s.arg(posId),
                     u"İşlem Tarihi:\t%1 %2"_s.arg(e.date.toString(u"dd.MM.yyyy"_s), time),
                     u"Cari:\t%1 %2"_s.arg(c.carikod, c.name), u"Kart Sahibi:\t%1"_s.arg(holder),
                     u"Kart No:\t%1"_s.arg(masked), u"Taksit:\tTek Çekim"_s,
                     u"Tutar:\t%1"_s.arg(amountText), u"Onay Kodu:\t%1"_s.arg(auth),
                     u"Sipariş Ref:\t%1"_s.arg(orderRef), QString(),
                     u"Bu belge sanal POS işleminizin bilgisi içindir."_s});
                b.run(u"INSERT INTO pos_payments(id, carino, collection_id, paid_at, amount, "
                      u"currency, installments, "
                      "card_holder, card_masked, bank, auth_code, order_ref, status, receipt_pdf) "
                      "VALUES (?, ?, ?, ?, ?, 'TL', 1, ?, ?, ?, ?, ?, 'Onaylandı', ?)"_s,
                      {posId, c.carino, collectionId, QString(date + u'T' + time), e.amount, holder,
                       masked,
                       b.rng.pick(QStringList{u"Anadolu Katılım Bankası"_s, u"Ticaret Bankası"_s}),
                       auth, orderRef, pdf});
            }
        }
    }
}

// Builds seven downloadable files of different types, including a price list and a campaign sheet
// taken from the seeded items, and stores them in documents.
void seedDocuments(Builder &b)
{
    QStringList priceLines;
    priceLines << u"Kod\tAçıklama\tMarka\tFiyat"_s;
    QList<QVariantList> campaignRows;
    campaignRows << QVariantList{u"Kod"_s, u"Açıklama"_s, u"Marka"_s, u"Liste Fiyatı"_s,
                                 u"Kampanya Fiyatı"_s};
    const QLocale tr(QLocale::Turkish);
    // The price list shows at most the first 60 pool items, with names cut to 34 characters and
    // prices in Turkish format.
    for (size_t i = 0; i < b.pool.size() && i < 60; ++i) {
        const ItemRef &it = b.pool[i];
        priceLines << u"%1\t%2\t%3\t%4"_s.arg(it.code, it.name.left(34), it.brand,
                                              tr.toString(it.listPrice, 'f', 2));
    }
    // Lists every campaign item, with prices left as numbers rather than text.
    for (const ItemRef &it : b.campaigns)
        campaignRows << QVariantList{it.code, it.name, it.brand, it.listPrice, it.campaignPrice};

    const QByteArray jpg = seed::posterPicture(u"2026 Ürün Kataloğu"_s, u"Korvan Oto Yedek Parça"_s,
                                               QColor(30, 90, 170), 800, 600);
    const QByteArray png = seed::posterPicture(u"KORVAN"_s, u"Oto Yedek Parça"_s,
                                               QColor(251, 129, 2), 300, 200, "PNG");
    const QByteArray txt =
        u"İADE VE GARANTİ KOŞULLARI\r\n\r\n1. İade edilecek ürünler faturası ile birlikte 14 gün "
        u"içinde "
        "gönderilmelidir.\r\n2. Ambalajı açılmış elektrik parçaları iade alınmaz.\r\n3. Garanti "
        "kapsamındaki "
        "ürünler üretici onayı ile değiştirilir.\r\n4. İade kargo ücreti alıcıya aittir.\r\n"_s
            .toUtf8();
    const QByteArray manual = u"MONTAJ KILAVUZU\r\n\r\nFren balatası değişiminde diskler kontrol "
                              u"edilmeli, balatalar takım halinde "
                              "değiştirilmelidir.\r\n"_s.toUtf8();

    struct Doc
    {
        QString description;
        QString file;
        QString type;
        QByteArray data;
    };
    // List position becomes both the id and the sort_order.
    const QList<Doc> docs = {
        {u"2026 Genel Fiyat Listesi"_s, u"fiyat_listesi_2026.pdf"_s, u"application/pdf"_s,
         seed::pdfDocument(u"Genel Fiyat Listesi"_s, priceLines)},
        {u"Kampanyalı Ürünler Listesi"_s, u"kampanyali_urunler.xlsx"_s,
         u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s,
         seed::xlsxWorkbook(u"Kampanya"_s, campaignRows)},
        {u"Bayi Sözleşmesi"_s, u"bayi_sozlesmesi.docx"_s,
         u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s,
         seed::docxDocument(
             {u"BAYİ SÖZLEŞMESİ"_s,
              u"Bu sözleşme Korvan Oto Yedek Parça ile bayi arasındaki satış koşullarını düzenler."_s,
              u"Madde 1 - Siparişler B2B sistemi üzerinden verilir."_s,
              u"Madde 2 - Ödemeler cari hesap vadesinde yapılır."_s})},
        {u"Ürün Kataloğu Kapak Görseli"_s, u"katalog_kapak.jpg"_s, u"image/jpeg"_s, jpg},
        {u"Firma Logosu"_s, u"korvan_logo.png"_s, u"image/png"_s, png},
        {u"Montaj Kılavuzları"_s, u"montaj_kilavuzlari.zip"_s, u"application/zip"_s,
         seed::zipArchive({{u"fren_montaj.txt"_s, manual}, {u"katalog_kapak.jpg"_s, jpg}})},
        {u"İade ve Garanti Koşulları"_s, u"iade_kosullari.txt"_s, u"text/plain; charset=utf-8"_s,
         txt},
    };
    int id = 0;
    for (const Doc &d : docs) {
        ++id;
        b.run(u"INSERT INTO documents(id, description, file_name, content_type, data, sort_order, "
              u"active, added_at) "
              "VALUES (?, ?, ?, ?, ?, ?, 1, ?)"_s,
              {id, d.description, d.file, d.type, d.data, id,
               QString(isoDate(b.today.addDays(-id * 9)) + u"T09:00:00"_s)});
    }
}

// Inserts the opening screens and announcements with drawn poster pictures, plus an animated
// banner stored in media_files.
void seedScreens(Builder &b)
{
    struct Screen
    {
        QString title;
        QString subtitle;
        QString action;
    };
    const QList<Screen> opening = {
        {u"Kış Kampanyası Başladı"_s, u"Seçili ürünlerde %15'e varan indirim"_s, u"#KAMPANYA#"_s},
        {u"Yeni Ürünler Stoklarımızda"_s, u"Yeni gelen ürünleri hemen inceleyin"_s, u"#YENİ#"_s},
        {u"Fren Balatalarında Büyük Fırsat"_s, u"Tüm markalarda uygun fiyat"_s, u"FREN BALATASI"_s},
    };
    for (int i = 0; i < opening.size(); ++i)
        b.run(u"INSERT INTO opening_screens(id, sira_no, title, action, content_type, picture, "
              u"active) "
              "VALUES (?, ?, ?, ?, 'image/jpeg', ?, 1)"_s,
              {i + 1, i + 1, opening[i].title, opening[i].action,
               seed::posterPicture(opening[i].title, opening[i].subtitle, accentOf(i), 600, 400)});
    const QList<Screen> news = {
        {u"Bayram Tatili Çalışma Saatleri"_s,
         u"Depomuz bayramın 2. günü 10:00-14:00 arası açıktır"_s, QString()},
        {u"Yeni Kargo Anlaşması"_s, u"Pars Lojistik ile Doğu illerine hızlı teslimat"_s, QString()},
        {u"Kampanyalı Ürünler"_s, u"Kampanya listesini inceleyin"_s, u"#KAMPANYA#"_s},
        {u"Amortisör Haftası"_s, u"Tüm amortisörlerde özel fiyatlar"_s, u"AMORTİSÖR"_s},
    };
    // Announcements start at accent 3, so the fourth one (i = 3) wraps around to accent 0.
    for (int i = 0; i < news.size(); ++i)
        b.run(
            u"INSERT INTO announcements(id, sira_no, title, action, content_type, picture, active) "
            "VALUES (?, ?, ?, ?, 'image/jpeg', ?, 1)"_s,
            {i + 1, i + 1, news[i].title, news[i].action,
             seed::posterPicture(news[i].title, news[i].subtitle, accentOf(i + 3), 600, 400)});
    b.run(
        u"INSERT INTO media_files(name, content_type, data, updated_at) VALUES ('banner', 'image/gif', ?, ?)"_s,
        {seed::bannerGif({u"KORVAN OTO YEDEK PARÇA"_s, u"Kış kampanyası başladı!"_s,
                          u"16:00'ya kadar siparişler aynı gün kargoda"_s},
                         QColor(30, 90, 170)),
         QString(isoDate(b.today) + u"T08:00:00"_s)});
}

// Tables filled with explicit numbers: on PostgreSQL their identity
// sequences must continue after the seeded rows.
void fixSequences(Builder &b)
{
    // Runs only on PostgreSQL.
    if (b.dialect != Dialect::Postgres)
        return;
    static const QStringList tables = {
        u"reps"_s,          u"users"_s,           u"departments"_s,  u"stock_pictures"_s,
        u"basket_lines"_s,  u"orders"_s,          u"order_lines"_s,  u"invoices"_s,
        u"invoice_lines"_s, u"collections"_s,     u"pos_payments"_s, u"account_movements"_s,
        u"documents"_s,     u"opening_screens"_s, u"announcements"_s};
    // setval with false makes the next nextval return MAX(id) + 1. With 63 orders the next id is
    // 64, and an empty table starts at 1.
    for (const QString &t : tables)
        b.run(u"SELECT setval(pg_get_serial_sequence('%1', 'id'), COALESCE((SELECT MAX(id) FROM "
              u"%1), 0) + 1, "
              "false)"_s.arg(t));
}

} // namespace

// Checks the options, then runs every step in one transaction on the store's connection. It
// returns false with a message in *error on any failure, including a database that is not empty.
bool seedDatabase(const SeedOptions &options, QString *error)
{
    auto fail = [&](const QString &m) {
        if (error)
            *error = m;
        return false;
    };
    if (options.items < 0)
        return fail(u"Stok sayısı negatif olamaz."_s);
    // Part pictures and posters are painted with Qt's GUI classes, which need a QGuiApplication to
    // exist.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return fail(u"Örnek veri resim çizer; bir QGuiApplication gerekli."_s);
    try {
        // When options.today is invalid, the data is dated relative to the current date.
        Builder b{Store::db(),
                  Store::dialect(),
                  options,
                  options.today.isValid() ? options.today : QDate::currentDate(),
                  Rng(options.seed),
                  {},
                  {},
                  {},
                  {}};
        requireEmpty(b);
        // A large page cache makes building the indexes after the bulk load
        // much faster; the connection gets its usual size back afterwards.
        QVariant cacheSize;
        if (b.dialect == Dialect::Sqlite) {
            // A negative cache_size is in KiB, so -262144 asks for 256 MiB. The old value is read
            // first so it can be put back.
            cacheSize = scalar(u"PRAGMA cache_size"_s, {}, {}, b.db);
            b.run(u"PRAGMA cache_size = -262144"_s);
        }
        // Declared before tx, so it runs after the transaction object is destroyed, on both normal
        // exit and exceptions.
        const auto restoreCache = qScopeGuard([&] {
            if (cacheSize.isValid())
                QSqlQuery(b.db).exec(u"PRAGMA cache_size = %1"_s.arg(cacheSize.toLongLong()));
        });
        Transaction tx(b.db);
        seedSettings(b);
        seedShipping(b);
        seedPeople(b);
        // Indexes must be dropped after the earlier steps and before seedStock, and recreated
        // before any step that reads stock.
        const QStringList indexes = dropStockIndexes(b);
        seedStock(b);
        restoreStockIndexes(b, indexes);
        // The remaining steps need the pool and campaigns filled by seedStock and the customers
        // and reps from seedPeople.
        seedBaskets(b);
        seedOrders(b);
        seedAccounts(b);
        seedDocuments(b);
        seedScreens(b);
        // Must come after the last insert with an explicit id.
        fixSequences(b);
        // Fresh statistics, so the planner uses the trigram index at once.
        if (b.dialect == Dialect::Postgres)
            b.run(u"ANALYZE"_s);
        tx.commit();
    } catch (...) {
        // Every exception is caught here, so a failed seed never commits and only returns false
        // with text.
        return fail(seed::caughtErrorText());
    }
    return true;
}

// Returns one entry per seeded login in userSeeds order, each with the shared demo password.
QList<DemoAccount> demoAccounts()
{
    QList<DemoAccount> out;
    for (const UserSeed &u : userSeeds())
        out.append({u.computer, u.user, demoPassword, u.type, u.role});
    return out;
}

} // namespace korvan::service
