// The catalogue's rules without a service: totals, the price dialogs' sums, the
// price-information text, the search box's letters, the order checks and summary, the picture
// text of announcements, what the item dialog shows, what the basket calls receive, the
// column tables with the user-type rule, and the picture control's content types.

#include "catalogue/aramametni.h"
#include "catalogue/duyurular.h"
#include "catalogue/hesaplar.h"
#include "catalogue/kalemgirisi.h"
#include "catalogue/siparisdenetimi.h"
#include "catalogue/sutuntablolari.h"
#include "remote/dataset.h"
#include "widgets/asyncresim.h"
#include "widgets/grid.h"
#include "widgets/hexcoz.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvan::client;
namespace wire = korvan::wire;

namespace {

// Builds a wire column with the given name and type, leaving the third member at 0.
wire::Column col(const QString &name, wire::ColumnType t)
{
    return {name, t, 0};
}

// A basket of lines: SIRANO, SEC, TUTAR, INDIRIMTUTAR, and KDV (18 unless given).
DataSet sepetVerisi(const QList<std::tuple<int, int, double, double>> &satirlar,
                    const QList<int> &kdvler = {})
{
    // The basket table has exactly these five columns; every row built below fills them in the
    // same order.
    wire::Table t;
    t.columns = {col(u"SIRANO"_s, wire::ColumnType::Int32), col(u"SEC"_s, wire::ColumnType::Int32),
                 col(u"TUTAR"_s, wire::ColumnType::Double),
                 col(u"INDIRIMTUTAR"_s, wire::ColumnType::Double),
                 col(u"KDV"_s, wire::ColumnType::Int32)};
    for (const auto &[sirano, sec, tutar, indirim] : satirlar)
        t.rows.append({sirano, sec, tutar, indirim, kdvler.value(t.rows.size(), 18)});
    DataSet ds;
    ds.loadFromTable(t);
    return ds;
}

// One row of a stock-like list with the columns item entry reads.
DataSet listeSatiri(int k, double fiyat, double net, double kdvDahil, int kdv,
                    const QString &indirimYazi)
{
    // Only the columns the item-entry code reads are present; each call builds a single row whose
    // campaign flag, prices, rate and discount text come from the arguments.
    wire::Table t;
    t.columns = {col(u"STOK_STOKNO"_s, wire::ColumnType::Int32),
                 col(u"BARKOD"_s, wire::ColumnType::String),
                 col(u"ADI"_s, wire::ColumnType::String),
                 col(u"MARKA"_s, wire::ColumnType::String),
                 col(u"FINISHKOD"_s, wire::ColumnType::String),
                 col(u"MODEL"_s, wire::ColumnType::String),
                 col(u"KDV"_s, wire::ColumnType::Double),
                 col(u"K"_s, wire::ColumnType::Int32),
                 col(u"FIYAT"_s, wire::ColumnType::Double),
                 col(u"NETFIYAT"_s, wire::ColumnType::Double),
                 col(u"KDVDAHIL"_s, wire::ColumnType::Double),
                 col(u"INDIRIMYAZI"_s, wire::ColumnType::String),
                 col(u"IND1"_s, wire::ColumnType::Double),
                 col(u"IND2"_s, wire::ColumnType::Double),
                 col(u"IND3"_s, wire::ColumnType::Double),
                 col(u"IND4"_s, wire::ColumnType::Double)};
    // The stock number 4711, barcode and name are fixed, and IND1 to IND4 are always 10, 5, 0 and
    // 2.5; the tests compare against these values. KDV is stored as a double although it is passed
    // as an int.
    t.rows.append({4711, u"8690001"_s, u"FREN BALATASI ÖN"_s, u"PARSAN"_s, u"FB-100"_s, u"DOBLO"_s,
                   double(kdv), k, fiyat, net, kdvDahil, indirimYazi, 10.0, 5.0, 0.0, 2.5});
    DataSet ds;
    ds.loadFromTable(t);
    FloatFormatla(ds);
    return ds;
}

} // namespace

// Each slot checks one pure rule against fixed inputs, with no service behind it; the _data slots
// feed their twin slot one row at a time.
class TestKatalogHesaplar : public QObject
{
    Q_OBJECT

private slots:
    void sepetToplamlari()
    {
        // Two ticked lines and one that is not.
        const DataSet ds =
            sepetVerisi({{1, 1, 100.00, 10.00}, {2, 1, 50.00, 5.00}, {3, 0, 999.99, 99.99}});
        // Only lines with SEC set count: toplam 100+50=150, indirim 10+5=15, araToplam 150-15=135,
        // vergi 135*0.18=24.30, genelToplam 135+24.30=159.30. The unticked 999.99 line adds
        // nothing.
        const SepetToplamlari t = SepetToplamlariHesapla(ds);
        QCOMPARE(formatMoney(t.toplam), u"150,00"_s);
        QCOMPARE(formatMoney(t.indirim), u"15,00"_s);
        QCOMPARE(formatMoney(t.araToplam), u"135,00"_s);
        QCOMPARE(formatMoney(t.vergi), u"24,30"_s);
        QCOMPARE(formatMoney(t.genelToplam), u"159,30"_s);

        // A basket with no ticked line gives zero in every total, formatted as "0,00".
        const SepetToplamlari bos = SepetToplamlariHesapla(sepetVerisi({{1, 0, 10, 1}}));
        for (double v : {bos.toplam, bos.indirim, bos.araToplam, bos.vergi, bos.genelToplam})
            QCOMPARE(formatMoney(v), u"0,00"_s);
        // An empty DataSet with no columns at all also yields zero rather than failing.
        QCOMPARE(SepetToplamlariHesapla(DataSet()).genelToplam, 0.0);

        // Thousands are grouped.
        const SepetToplamlari buyuk = SepetToplamlariHesapla(sepetVerisi({{1, 1, 1234.56, 0}}));
        // 1234.56*1.18=1456.7808 is rounded to two places and shown with a dot between thousands
        // and a comma before the decimals.
        QCOMPARE(formatMoney(buyuk.genelToplam), u"1.456,78"_s);

        // Each line at its own rate: 90 at 20 % and 45 at 18 %; the unticked line's 8 % is not
        // counted.
        const SepetToplamlari karisik = SepetToplamlariHesapla(sepetVerisi(
            {{1, 1, 100.00, 10.00}, {2, 1, 50.00, 5.00}, {3, 0, 10.00, 0}}, {20, 18, 8}));
        QCOMPARE(formatMoney(karisik.araToplam), u"135,00"_s);
        // The tax is summed line by line, not taken from the subtotal: 90*0.20=18 plus
        // 45*0.18=8.10 gives 26.10.
        QCOMPARE(formatMoney(karisik.vergi), u"26,10"_s);
        QCOMPARE(formatMoney(karisik.genelToplam), u"161,10"_s);
    }

    // Each row gives a list price, four discount rates, a quantity, a KDV rate, and the expected
    // net unit price and grand total.
    void adminFiyat_data()
    {
        QTest::addColumn<double>("fiyat");
        QTest::addColumn<QList<double>>("oranlar");
        QTest::addColumn<double>("adet");
        QTest::addColumn<double>("kdv");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("genel");
        // Discounts cascade: 100 less 10 % is 90, less 5 % is 85.50; then 85.50*2=171 and
        // 171*1.18=201.78.
        QTest::newRow("cascade") << 100.0 << QList<double>{10, 5, 0, 0} << 2.0 << 18.0 << 85.50
                                 << 201.78;
        // Zero and negative rates are skipped, so the price stays 100 and only the 18 % tax is
        // added.
        QTest::newRow("zero and negative skipped")
            << 100.0 << QList<double>{0, -5, 0, -100} << 1.0 << 18.0 << 100.0 << 118.0;
        // Every rate applies to the already reduced price, 200 to 100 to 50 to 25 to 12.5, not 200
        // less 200 %.
        QTest::newRow("each on the reduced price")
            << 200.0 << QList<double>{50, 50, 50, 50} << 1.0 << 0.0 << 12.5 << 12.5;
        // The net is rounded before it is multiplied: 9.99*0.67=6.6933 becomes 6.69,
        // 6.69*3*1.08=21.6756 gives 21.68. Using the unrounded net would give 21.69.
        QTest::newRow("rounded net")
            << 9.99 << QList<double>{33, 0, 0, 0} << 3.0 << 8.0 << 6.69 << 21.68;
    }
    void adminFiyat()
    {
        QFETCH(double, fiyat);
        QFETCH(QList<double>, oranlar);
        QFETCH(double, adet);
        QFETCH(double, kdv);
        QFETCH(double, net);
        QFETCH(double, genel);
        // The four rates are passed as a braced group of exactly four values, so each row's list
        // must hold at least four entries.
        const auto s =
            AdminFiyatHesapla(fiyat, {oranlar[0], oranlar[1], oranlar[2], oranlar[3]}, adet, kdv);
        QCOMPARE(s.netFiyat, net);
        QCOMPARE(s.genelTutar, genel);
    }

    void netFiyat()
    {
        // One discount rate and a KDV rate: 50 less 10 % is 45,00, and 45*1.18 is 53,10.
        const auto s = NetFiyatHesapla(50, 10, 18);
        QCOMPARE(s.netYazi, u"45,00"_s);
        QCOMPARE(s.kdvliYazi, u"53,10"_s);
        QCOMPARE(NetFiyatHesapla(50, 10, 20).kdvliYazi, u"54,00"_s);
        // The integer part is zero-padded to two digits, so 5 is shown as "05,00".
        QCOMPARE(NetFiyatHesapla(5, 0, 18).netYazi, u"05,00"_s);
        // A negative rate is ignored as in the admin dialog: 5*1.18 gives "05,90".
        QCOMPARE(NetFiyatHesapla(5, -3, 18).kdvliYazi, u"05,90"_s);
        QCOMPARE(NetFiyatHesapla(1234.5, 0, 20).netYazi, u"1.234,50"_s);
        // The padding keeps the minus sign in front: -3 becomes "-03,00".
        QCOMPARE(ikiBasamakliParaYazisi(-3), u"-03,00"_s);
    }

    void fiyatBilgisi()
    {
        // A campaign price of 0 drops the "Kampanyalı Fiyat" line. Every line ends in CRLF, the
        // last one included, and amounts use the grouped money format.
        QCOMPARE(FiyatBilgisiMetni(1234.5, 0, 1000, 1180),
                 u"Liste Fiyatı: 1.234,50\r\nNetFiyat: 1.000,00\r\nKDV li Fiyat: 1.180,00\r\n"_s);
        // A non-zero campaign price adds its own line between the list price and the net price.
        QCOMPARE(FiyatBilgisiMetni(10, 8, 7, 8.26),
                 u"Liste Fiyatı: 10,00\r\nKampanyalı Fiyat: 8,00\r\nNetFiyat: 7,00\r\n"
                 "KDV li Fiyat: 8,26\r\n"_s);
    }

    // Each row gives a typed string and what the search box should hold after it.
    void aramaKutusu_data()
    {
        QTest::addColumn<QString>("tus");
        QTest::addColumn<QString>("yazilan");
        // Turkish letters are upper-cased and folded to plain Latin capitals, ş to S, ğ to G and
        // so on.
        QTest::newRow("small Turkish") << u"şöğüç"_s << u"SOGUC"_s;
        QTest::newRow("dotless i") << u"ı"_s << u"I"_s;
        QTest::newRow("dotted capital I") << u"İ"_s << u"I"_s;
        QTest::newRow("capital Turkish") << u"ĞÜŞÖÇ"_s << u"GUSOC"_s;
        QTest::newRow("latin i") << u"i"_s << u"I"_s;
        // Digits, blanks and punctuation pass through unchanged; only letters are upper-cased.
        QTest::newRow("digits and blanks") << u"a 1-b"_s << u"A 1-B"_s;
    }
    void aramaKutusu()
    {
        QFETCH(QString, tus);
        QFETCH(QString, yazilan);
        QCOMPARE(AramaKutusunaYazilacak(tus), yazilan);
    }

    void aramaUzunlugu()
    {
        // Blanks at either end are trimmed before counting, so a search needs at least three
        // characters that remain. Inner blanks count, which is why "A B" passes.
        QVERIFY(!AramaYapilabilir(u"AB"_s));
        QVERIFY(!AramaYapilabilir(u"  AB  "_s));
        QVERIFY(!AramaYapilabilir(QString()));
        QVERIFY(AramaYapilabilir(u"ABC"_s));
        QVERIFY(AramaYapilabilir(u"  ABC "_s));
        QVERIFY(AramaYapilabilir(u"A B"_s));
    }

    void siparisDenetimi()
    {
        // Only the middle line is ticked; hicbiri has none; kapali has no columns or rows at all.
        DataSet secili = sepetVerisi({{1, 0, 1, 0}, {2, 1, 1, 0}, {3, 0, 1, 0}});
        DataSet hicbiri = sepetVerisi({{1, 0, 1, 0}});
        DataSet kapali;
        // The fields are the delivery choice, the cargo type choice and the cargo company name.
        SiparisSecimleri tam{true, true, u"Hızır Kargo"_s};
        QCOMPARE(SiparisDenetle(secili, tam), SiparisEngeli::Yok);
        // On success the check leaves the dataset's current row on the ticked line, here SIRANO 2.
        QCOMPARE(secili.asInt(u"SIRANO"), 2);
        QCOMPARE(SiparisDenetle(hicbiri, tam), SiparisEngeli::ParcaYok);
        // A dataset with no rows fails on parts just like one with nothing ticked.
        QCOMPARE(SiparisDenetle(kapali, tam), SiparisEngeli::ParcaYok);
        // The first failing check wins.
        QCOMPARE(SiparisDenetle(hicbiri, SiparisSecimleri{}), SiparisEngeli::ParcaYok);
        // The checks run in a fixed order: parts, then delivery, then cargo type, then the company
        // name; the first one missing decides the result.
        QCOMPARE(SiparisDenetle(secili, SiparisSecimleri{false, false, {}}),
                 SiparisEngeli::TeslimYok);
        QCOMPARE(SiparisDenetle(secili, SiparisSecimleri{true, false, {}}),
                 SiparisEngeli::KargoTuruYok);
        // A company name of only blanks counts as no company.
        QCOMPARE(SiparisDenetle(secili, SiparisSecimleri{true, true, u" "_s}),
                 SiparisEngeli::KargoFirmaYok);
        // Each refusal maps to its own message text; the texts are compared character for
        // character, blanks included.
        QCOMPARE(SiparisUyarisi(SiparisEngeli::ParcaYok), u"Gönderilecek Parça Yok "_s);
        QCOMPARE(SiparisUyarisi(SiparisEngeli::TeslimYok), u"Lütfen Teslim Durumu Seçiniz !"_s);
        QCOMPARE(SiparisUyarisi(SiparisEngeli::KargoTuruYok), u"Lütfen Kargo Türünü Seçiniz !"_s);
        QCOMPARE(SiparisUyarisi(SiparisEngeli::KargoFirmaYok), u"Lütfen Kargo  Seçiniz !"_s);
    }

    void siparisOzeti()
    {
        // Five values in a fixed order: user, account, delivery, amount, description.
        const QString ozet =
            SiparisOzeti(u"Mehmet Aksoy"_s, u"AKSOY OTO"_s, u"Kargo ile Gönderim"_s, u"159,30"_s,
                         u"acil\r\nikinci satır"_s);
        // The labels are padded to one width, a blank line separates the delivery from the amount,
        // and the description goes in as given, its own CRLF included.
        QCOMPARE(ozet, u"Kullanıcı: Mehmet Aksoy\r\nCari     : AKSOY OTO\r\n"
                       "Teslim   : Kargo ile Gönderim\r\n\r\nTutar    : 159,30\r\n"
                       "Açıklama : acil\r\nikinci satır"_s);
        const QStringList satirlar =
            SiparisOzeti(u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s).split(u"\r\n"_s);
        // With one-line values the split yields six parts: three labelled lines, the empty
        // separator, the amount and the description.
        QCOMPARE(satirlar.size(), 6);
        for (const QString &s : satirlar)
            QVERIFY(s.isEmpty() || s.indexOf(u':') == 9);
    }

    void hexCoz_data()
    {
        // Each row gives the input text, whether decoding should succeed, and the bytes expected
        // when it does.
        QTest::addColumn<QString>("metin");
        QTest::addColumn<bool>("gecerli");
        QTest::addColumn<QByteArray>("bayt");
        QTest::newRow("jpeg start") << u"FFD8FF"_s << true << QByteArray("\xFF\xD8\xFF", 3);
        // Lower-case hex digits decode the same as upper-case.
        QTest::newRow("small letters") << u"ffd8"_s << true << QByteArray("\xFF\xD8", 2);
        // An odd-length text decodes its last lone digit as a byte of its own, so "0A1" gives 0A
        // then 01, and "F" alone gives 0F.
        QTest::newRow("odd length") << u"0A1"_s << true << QByteArray("\x0A\x01", 2);
        QTest::newRow("single digit F") << u"F"_s << true << QByteArray("\x0F", 1);
        // Empty input is valid and yields an empty array, not a failure.
        QTest::newRow("empty") << QString() << true << QByteArray();
        QTest::newRow("not hex") << u"FFZZ"_s << false << QByteArray();
        // Any character outside 0 to 9 and A to F, a blank or a bad trailing digit included, makes
        // the whole decode fail.
        QTest::newRow("blank inside") << u"FF D8"_s << false << QByteArray();
        QTest::newRow("odd with bad last") << u"FFG"_s << false << QByteArray();
    }
    void hexCoz()
    {
        QFETCH(QString, metin);
        QFETCH(bool, gecerli);
        QFETCH(QByteArray, bayt);
        const auto sonuc = HexCoz(metin);
        // The bytes are compared only when decoding succeeded, because a failed result holds no
        // value to dereference.
        QCOMPARE(sonuc.has_value(), gecerli);
        if (gecerli)
            QCOMPARE(*sonuc, bayt);
    }

    void duyuruSatirlari()
    {
        // A real 4x3 PNG is built in memory and hex-encoded, the form the announcement rows carry
        // their pictures in.
        QImage resim(4, 3, QImage::Format_RGB32);
        resim.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        resim.save(&buf, "PNG");
        const DuyuruSatiri iyi =
            duyuruSatiri(QString::fromLatin1(png.toHex()), u"Fren"_s, u"FREN"_s);
        // The picture decodes to its true size, and the search text is kept unchanged.
        QCOMPARE(iyi.resim.size(), QSize(4, 3));
        QCOMPARE(iyi.arama, u"FREN"_s);
        // Not hexadecimal: the row stays, without its picture.
        const DuyuruSatiri bozuk = duyuruSatiri(u"XYZ"_s, u"Başlık"_s, u"#YENİ#"_s);
        QVERIFY(bozuk.resim.isNull());
        QCOMPARE(bozuk.baslik, u"Başlık"_s);
        // Empty picture text gives a null image too.
        QVERIFY(duyuruSatiri(QString(), {}, {}).resim.isNull());
    }

    void duyuruEylemleri_data()
    {
        // Each row gives an announcement's search text and the action expected for it.
        QTest::addColumn<QString>("arama");
        QTest::addColumn<int>("eylem");
        QTest::newRow("campaign") << u"#KAMPANYA#"_s << int(DuyuruEylemi::Kampanya);
        QTest::newRow("new") << u"#YENİ#"_s << int(DuyuruEylemi::Yeni);
        // Tags must match exactly: "#YENI#" without the dotted capital, lower case, or a leading
        // blank falls through to a plain search.
        QTest::newRow("new without dot") << u"#YENI#"_s << int(DuyuruEylemi::Ara);
        QTest::newRow("campaign small") << u"#kampanya#"_s << int(DuyuruEylemi::Ara);
        QTest::newRow("campaign after blank") << u" #KAMPANYA#"_s << int(DuyuruEylemi::Ara);
        QTest::newRow("word") << u"FREN"_s << int(DuyuruEylemi::Ara);
        // Empty text and text of only blanks both give no action at all.
        QTest::newRow("empty") << QString() << int(DuyuruEylemi::Yok);
        QTest::newRow("blanks") << u"   "_s << int(DuyuruEylemi::Yok);
    }
    void duyuruEylemleri()
    {
        QFETCH(QString, arama);
        QFETCH(int, eylem);
        QCOMPARE(int(duyuruEylemi(arama)), eylem);
    }

    void kalemDiyalogu_data()
    {
        // Each row gives the entry source, the row's campaign flag K, the user type, and the
        // expected labels, editability and KDV-inclusive amount.
        QTest::addColumn<int>("kaynak");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("tip");
        QTest::addColumn<QString>("fiyatEtiketi");
        QTest::addColumn<QString>("indirimEtiketi");
        QTest::addColumn<bool>("duzenlenebilir");
        QTest::addColumn<double>("kdvDahil");
        const int stok = int(GirisKaynagi::StokListesi);
        const int yeni = int(GirisKaynagi::Yeniler);
        const int kamp = int(GirisKaynagi::Kampanyali);
        // A stock row with K 0 shows the plain price label and "İndirim: %" glued to the row's
        // discount text, keeps the unit price read-only, and takes KDVDAHIL from the row.
        QTest::newRow("stock, no campaign")
            << stok << 0 << 3 << u"Fiyat:"_s << u"İndirim: %10+5"_s << false << 94.99;
        // With K set the labels switch to the campaign wording for the stock list; here, with user
        // type 1, the unit price can be edited.
        QTest::newRow("stock, campaign, type 1")
            << stok << 1 << 1 << u"Kampanyalı Fiyat:"_s << u"Kampanyalı 10+5"_s << true << 94.99;
        // For a new item without campaign and type 2, the discount label uses a different spacing,
        // and the KDV-inclusive amount is worked out as 80*1.18=94.40 instead of taken from the
        // row.
        QTest::newRow("new, no campaign, type 2")
            << yeni << 0 << 2 << u"Fiyat:"_s << u"İndirim:  % 10+5"_s << true << 94.40;
        QTest::newRow("new, campaign")
            << yeni << 2 << 3 << u"Kampanyalı Fiyat:"_s << u"Kampanyalı 10+5"_s << false << 94.99;
        // Items from the campaign list get the campaign labels even with K 0, and here the price
        // stays read-only for type 1.
        QTest::newRow("campaign list, type 1")
            << kamp << 0 << 1 << u"Kampanyalı Fiyat:"_s << u"Kampanyalı 10+5"_s << false << 94.99;
    }
    void kalemDiyalogu()
    {
        QFETCH(int, kaynak);
        QFETCH(int, k);
        QFETCH(int, tip);
        QFETCH(QString, fiyatEtiketi);
        QFETCH(QString, indirimEtiketi);
        QFETCH(bool, duzenlenebilir);
        QFETCH(double, kdvDahil);
        // NETFIYAT 80 with KDV 18 gives 94.40; the row's KDVDAHIL is 94.99.
        const DataSet ds = listeSatiri(k, 100, 80, 94.99, 18, u"10+5"_s);
        // Whatever the source, the price fields come from the row: FIYAT 100 as the unit price,
        // NETFIYAT 80 as the discounted amount, KDVDAHIL 94.99 as the KDV price, and the quantity
        // starts at 1.
        const auto d = StokayarintiDoldur(ds, GirisKaynagi(kaynak), tip);
        QCOMPARE(d.stokno, 4711);
        QCOMPARE(d.adi, u"FREN BALATASI ÖN"_s);
        QCOMPARE(d.fiyatEtiketi, fiyatEtiketi);
        QCOMPARE(d.indirimEtiketi, indirimEtiketi);
        QCOMPARE(d.birimDuzenlenebilir, duzenlenebilir);
        QCOMPARE(d.birimfiyat, 100.0);
        QCOMPARE(d.indtutar, 80.0);
        QCOMPARE(d.kdvdahiltutar, kdvDahil);
        QCOMPARE(d.kdvlifiyat, 94.99);
        QCOMPARE(d.adet, 1);
    }

    void sepetSatiriDiyalogu()
    {
        wire::Table t;
        t.columns = {col(u"SIRANO"_s, wire::ColumnType::Int32),
                     col(u"STOKNO"_s, wire::ColumnType::Int32),
                     col(u"BARKOD"_s, wire::ColumnType::String),
                     col(u"STOKADI"_s, wire::ColumnType::String),
                     col(u"KDV"_s, wire::ColumnType::Double),
                     col(u"MIKTAR"_s, wire::ColumnType::Double),
                     col(u"BIRIMFIYAT"_s, wire::ColumnType::Double),
                     col(u"NETBIRIMFIYAT"_s, wire::ColumnType::Double),
                     col(u"INDIRIMORANI1"_s, wire::ColumnType::Double),
                     col(u"INDIRIMORANI2"_s, wire::ColumnType::Double),
                     col(u"INDIRIMORANI3"_s, wire::ColumnType::Double),
                     col(u"INDIRIMORANI4"_s, wire::ColumnType::Double)};
        // A basket line: SIRANO 7, quantity 3, list price 100, net 85.5, with discounts 10 and 5.
        t.rows.append({7, 4711, u"8690001"_s, u"FREN BALATASI"_s, 18.0, 3.0, 100.0, 85.5, 10.0, 5.0,
                       0.0, 0.0});
        DataSet ds;
        ds.loadFromTable(t);
        FloatFormatla(ds);
        // A basket line always opens read-only with the plain labels, and its quantity comes from
        // MIKTAR.
        const auto d = StokayarintiDoldur(ds, GirisKaynagi::SepetSatiri, 1);
        QCOMPARE(d.stokno, 4711);
        QCOMPARE(d.adi, u"FREN BALATASI"_s);
        QCOMPARE(d.adet, 3);
        QVERIFY(!d.birimDuzenlenebilir);
        QCOMPARE(d.fiyatEtiketi, u"Fiyat:"_s);
        QCOMPARE(d.indirimEtiketi, u"İndirim:"_s);
        // The KDV-inclusive amount is worked out from NETBIRIMFIYAT: 85.5*1.18=100.89.
        QCOMPARE(d.kdvdahiltutar, 100.89);
        QCOMPARE(d.kdvlifiyat, 100.89);

        wire::TSonucBilgisi bilgi;
        bilgi.SetCARINO(55);
        bilgi.SetSirano(9);
        // The account and the giver id come from bilgi, the barcode, KDV and discounts from the
        // row, and the line number, quantity and price from the arguments.
        const auto a = sepetGuncelleArgumanlari(ds, bilgi, 7, 4, 123.45);
        QCOMPARE(a.carino, 55);
        // The update call sends stock number 0, not the row's STOKNO; the line is named by its
        // barcode and line number.
        QCOMPARE(a.stokno, 0);
        QCOMPARE(a.barkod, u"8690001"_s);
        QCOMPARE(a.miktar, 4.0);
        QCOMPARE(a.kdv, 18.0);
        QCOMPARE(a.fiyat, 123.45);
        QCOMPARE(a.ind1, 10.0);
        QCOMPARE(a.ind2, 5.0);
        QCOMPARE(a.verenid, 9);
        QCOMPARE(a.sepetsirano, 7);
    }

    void sepetEkleArgumanlari()
    {
        const DataSet ds = listeSatiri(1, 100, 80, 94.99, 18, u"10+5"_s);
        wire::TSonucBilgisi bilgi;
        bilgi.SetCARINO(55);
        bilgi.SetSirano(9);
        // Adding sends the quantity chosen, while everything else comes from the list row and from
        // bilgi.
        const auto a = korvan::client::sepetEkleArgumanlari(ds, bilgi, 3);
        QCOMPARE(a.carino, 55);
        QCOMPARE(a.stokno, 4711);
        QCOMPARE(a.barkod, u"8690001"_s);
        QCOMPARE(a.stokadi, u"FREN BALATASI ÖN"_s);
        QCOMPARE(a.miktar, 3.0);
        QCOMPARE(a.kdv, 18.0);
        // The campaign flag and all four discount rates travel with the line.
        QCOMPARE(a.fiyat, 100.0); // the row's FIYAT, whatever the dialog showed
        QCOMPARE(a.ind1, 10.0);
        QCOMPARE(a.verenid, 9);
        QCOMPARE(a.k, 1);
        QCOMPARE(a.ind2, 5.0);
        QCOMPARE(a.ind3, 0.0);
        QCOMPARE(a.ind4, 2.5);
    }

    void sutunTablolari()
    {
        const auto stok = stokSutunlari();
        // The stock list opens with the status column and ends with the custom price-information
        // column.
        QCOMPARE(stok.first().field, u"DURUM"_s);
        QCOMPARE(stok.last().id(), kFiyatBilgisiSutunu);
        QCOMPARE(stok.last().kind, ColumnKind::Custom);
        // Looks a column up by id; an id not in the list yields a default ColumnDef.
        const auto bul = [](const QList<ColumnDef> &l, const QString &id) {
            for (const ColumnDef &c : l)
                if (c.id() == id)
                    return c;
            return ColumnDef{};
        };
        QVERIFY(bul(stok, u"STOK_STOKNO"_s).locked);
        // The STOK_STOKNO column is locked, and its header text is the field name.
        QCOMPARE(bul(stok, u"STOK_STOKNO"_s).headerText(), u"STOK_STOKNO"_s);

        // The proportional layout gives the description and the prices more room than the
        // short codes, and a narrow grid squeezes no column below its minimum.
        Grid grid;
        grid.setColumns(stok);
        // Widths are shared out across a total of 2400, and then again across a width too small to
        // fit every minimum.
        grid.proportionalWidths(2400);
        QVERIFY(grid.columnWidth(u"ADI") > grid.columnWidth(u"MARKA"));
        QVERIFY(grid.columnWidth(u"KDVDAHIL") > grid.columnWidth(u"MARKA"));
        grid.proportionalWidths(300);
        // Only shown columns are held to their minimum width; the column id is printed if one
        // falls short.
        for (const ColumnDef &c : stok)
            if (c.shown)
                QVERIFY2(grid.columnWidth(c.id()) >= c.minWidth, qPrintable(c.id()));

        const auto sepet = sepetSutunlari();
        // The basket list opens with a check-box column captioned "Seç".
        QCOMPARE(sepet.first().caption, u"Seç"_s);
        QCOMPARE(sepet.first().kind, ColumnKind::CheckBox);

        // Types 1 and 2 show the remaining and order columns; type 4 hides the campaign ones.
        auto s1 = stokSutunlari();
        // The rule rewrites the list in place, so each case starts from a fresh copy of the table.
        KullaniciTipiniUygula(s1, KatalogListesi::Stok, 1);
        QVERIFY(bul(s1, u"KALAN"_s).shown && !bul(s1, u"KALAN"_s).locked);
        QVERIFY(bul(s1, u"VERILENSIPARIS"_s).shown);
        auto s4 = stokSutunlari();
        KullaniciTipiniUygula(s4, KatalogListesi::Stok, 4);
        // For type 4 the campaign column K is hidden and locked, and KAMPFIYAT is hidden too.
        QVERIFY(!bul(s4, u"K"_s).shown && bul(s4, u"K"_s).locked);
        QVERIFY(!bul(s4, u"KAMPFIYAT"_s).shown);
        auto b3 = sepetSutunlari();
        KullaniciTipiniUygula(b3, KatalogListesi::Sepet, 3);
        // The basket rule differs from the stock rule: type 3 hides the status column, and type 2
        // shows KALAN captioned "Kalan".
        QVERIFY(!bul(b3, u"DURUM"_s).shown);
        auto b2 = sepetSutunlari();
        KullaniciTipiniUygula(b2, KatalogListesi::Sepet, 2);
        QVERIFY(bul(b2, u"KALAN"_s).shown);
        QCOMPARE(bul(b2, u"KALAN"_s).caption, u"Kalan"_s);
        auto y0 = yeniStokSutunlari();
        // In the new-stock list, type 0 keeps the campaign column and hides the remaining column.
        KullaniciTipiniUygula(y0, KatalogListesi::YeniStoklar, 0);
        QVERIFY(bul(y0, u"K"_s).shown);
        QVERIFY(!bul(y0, u"KALAN"_s).shown);
    }

    void resimTurleri_data()
    {
        // Each row gives an HTTP content type and the format name the picture control should use,
        // empty meaning unsupported.
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("tur");
        QTest::newRow("png") << u"image/png"_s << QByteArray("png");
        // Matching ignores case, and "jpeg" and "jpg" both map to "jpg".
        QTest::newRow("jpeg capitals") << u"image/JPEG"_s << QByteArray("jpg");
        QTest::newRow("jpg") << u"image/jpg"_s << QByteArray("jpg");
        QTest::newRow("bmp") << u"image/bmp"_s << QByteArray("bmp");
        // Parameters after a semicolon are ignored.
        QTest::newRow("with parameters") << u"image/png; charset=binary"_s << QByteArray("png");
        // GIF, non-image types and an empty string are all unsupported and give an empty format.
        QTest::newRow("gif") << u"image/gif"_s << QByteArray();
        QTest::newRow("html") << u"text/html"_s << QByteArray();
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void resimTurleri()
    {
        QFETCH(QString, contentType);
        QFETCH(QByteArray, tur);
        QCOMPARE(TAsyncResim::resimTuru(contentType), tur);
    }
};

// Grid is a widget, so an application object must exist before the slots run; QTEST_MAIN creates
// it before calling them.
QTEST_MAIN(TestKatalogHesaplar)
#include "test_katalog_hesaplar.moc"
