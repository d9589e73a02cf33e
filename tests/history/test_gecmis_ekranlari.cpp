// The history windows against a real seeded service: previous orders and the order detail with
// its totals, the statement with its running balance and the routing to the invoice and the
// collection windows, the receipt download, the order balances in their three placements with
// their changes, the reports, and a service that goes away while a tab loads.

#include "testpenceresi.h"

#include "catalogue/fiyatdialoglari.h"
#include "catalogue/katalog.h"
#include "catalogue/parakutusu.h"
#include "catalogue/stoklistesi.h"
#include "history/ayrintifatura.h"
#include "history/ayrintisiparis.h"
#include "history/ayrintitahsilat.h"
#include "history/bakiyedegistir.h"
#include "history/bakiyesiparisler.h"
#include "history/cariekstre.h"
#include "history/gecmis.h"
#include "history/gecmishesaplari.h"
#include "history/gecmisortak.h"
#include "history/oncekisiparisler.h"
#include "history/raporform.h"
#include "history/siparisdipi.h"
#include "history/tumsiparisler.h"
#include "platform/platform.h"
#include "relay.h"
#include "remote/proxy.h"
#include "serviceprocess.h"
#include "widgets/grid.h"
#include "widgets/groupfolding.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvan::client;
using katalogtesti::MesajKaydi;
using katalogtesti::TestPenceresi;
namespace wire = korvan::wire;
using korvan::test::ServiceProcess;

namespace {

// Timeout in milliseconds for a tab's load to finish in sekmeYukle().
constexpr int kBekleme = 15000;

// Points every platform folder under kok, which initTestCase sets to the temporary home, so
// documents and receipts land in a throwaway tree.
class Klasorler : public platform::Folders
{
public:
    QString kok;
    QString roamingAppData() const override { return kok + u"/roaming"_s; }
    QString localAppData() const override { return kok + u"/local"_s; }
    QString documents() const override { return kok + u"/Belgeler"_s; }
    QString desktop() const override { return kok + u"/Masaustu"_s; }
};

// Records the paths it is asked to open and reports success for every request without starting
// anything, so tests can check which file a window opened.
class Kabuk : public platform::Shell
{
public:
    QStringList acilanlar;
    bool openUrl(const QUrl &) override { return true; }
    bool openFile(const QString &path) override
    {
        acilanlar.append(path);
        return true;
    }
    bool startProgram(const QString &, const QStringList &) override { return true; }
};

// The columns of a table, for building a dataset by hand.
DataSet veri(const QList<wire::Column> &sutunlar, const QList<QVariantList> &satirlar)
{
    // Each row is appended, filled column by column in the order of sutunlar, and posted. A row
    // shorter than sutunlar leaves the remaining fields unset.
    DataSet ds;
    ds.createDataSet(sutunlar);
    for (const QVariantList &satir : satirlar) {
        ds.append();
        for (int i = 0; i < satir.size(); ++i)
            ds.setField(sutunlar.at(i).name, satir.at(i));
        ds.post();
    }
    return ds;
}

// A second connection for reading what the service holds.
wire::Table oku(TestPenceresi &w, const std::function<wire::Table(TServerMethods1Client &)> &f)
{
    // A clone is used so these reads do not travel over the window's own connection. If it cannot
    // be opened, the empty table makes the caller's row-count checks fail instead of crashing.
    Baglanti b = w.bagc().clone();
    if (!BaglantiAc(b, 0))
        return {};
    TServerMethods1Client proxy(b);
    return f(proxy);
}

// Runs a modal window through the hook: the callback sees it built and loaded.
struct ModalKaydi
{
    QStringList basliklar;
    std::function<void(QDialog &)> icinde;
    ModalKaydi()
    {
        // Each modal window's title is recorded before the callback runs. The hook then returns
        // Rejected, so no dialog result changes what the window under test does next.
        gecmisModalGoster = [this](QDialog &d) {
            basliklar.append(d.windowTitle());
            if (icinde)
                icinde(d);
            return int(QDialog::Rejected);
        };
    }
    // Clearing the hook here keeps a later test from reaching a finished test's captured this.
    ~ModalKaydi() { gecmisModalGoster = nullptr; }
};

} // namespace

class TestGecmisEkranlari : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void siparisToplamlari_data();
    void siparisToplamlari();
    void saticiNotu();
    void bakiyeHesapla_data();
    void bakiyeHesapla();
    void hareketTuru_data();
    void hareketTuru();
    void yeniBakiyeDegeri_data();
    void yeniBakiyeDegeri();
    void makbuzDosyasi();

    void oncekiSiparislerVeAyrinti();
    void kdvOranlariListeVeAyrinti_data();
    void kdvOranlariListeVeAyrinti();
    void tumSiparisler();
    void cariEkstreVeAyrintilar();
    void makbuzIndir();
    void bakiyeSutunlari_data();
    void bakiyeSutunlari();
    void bakiyelerSekmesi();
    void bakiyeDegisiklikleri();
    void fiyatDegistir();
    void raporlar();
    void servisGiderkenListeKalir();
    void uzunGecmis();

private:
    std::unique_ptr<TestPenceresi> pencere(const QString &bilgisayar, const QString &kullanici);
    bool sekmeYukle(TestPenceresi &w, Sekme s, const std::function<bool()> &bitti);

    std::unique_ptr<ServiceProcess> m_servis;
    QTemporaryDir m_ev;
    std::shared_ptr<Kabuk> m_kabuk = std::make_shared<Kabuk>();
};

// Installs the fake folders and shell before any window exists, then starts one service process
// shared by every test. Documents must exist as a folder because receipts are written there.
void TestGecmisEkranlari::initTestCase()
{
    auto klasorler = std::make_shared<Klasorler>();
    klasorler->kok = m_ev.path();
    QDir(m_ev.path()).mkpath(u"Belgeler"_s);
    platform::install({nullptr, klasorler, m_kabuk, nullptr, nullptr});
    m_servis = std::make_unique<ServiceProcess>();
    QString hata;
    QVERIFY2(m_servis->start(&hata), qPrintable(hata));
}

void TestGecmisEkranlari::cleanup()
{
    // Resets the global hooks after each test, including any that a test left set because it
    // failed before its own reset ran.
    gecmisModalGoster = nullptr;
    gecmisExcelDosyaAdi = nullptr;
}

std::unique_ptr<TestPenceresi> TestGecmisEkranlari::pencere(const QString &bilgisayar,
                                                            const QString &kullanici)
{
    auto w = std::make_unique<TestPenceresi>(m_servis->endpoint(), m_servis->webPort(), bilgisayar,
                                             kullanici);
    w->show();
    return w;
}

bool TestGecmisEkranlari::sekmeYukle(TestPenceresi &w, Sekme s, const std::function<bool()> &bitti)
{
    // Going to the stock list first makes the move to s a real tab change even when s was the
    // current tab. The wait then covers a fresh load.
    w.sekmeyeGec(Sekme::StokListesi);
    w.sekmeyeGec(s);
    return QTest::qWaitFor(bitti, kBekleme);
}

// ---- rules -------------------------------------------------------------------------------

void TestGecmisEkranlari::siparisToplamlari_data()
{
    QTest::addColumn<QList<double>>("tutar");
    QTest::addColumn<QList<double>>("indirim");
    QTest::addColumn<QList<double>>("kdv");
    QTest::addColumn<QStringList>("etiketler");
    QTest::newRow("iki satır, 18 %")
        << QList<double>{120.00, 30.50} << QList<double>{12.00, 3.05} << QList<double>{18, 18}
        << QStringList{u"150,50"_s, u"15,05"_s, u"135,45"_s, u"24,38"_s, u"159,83"_s};
    QTest::newRow("iki satır, 20 %")
        << QList<double>{120.00, 30.50} << QList<double>{12.00, 3.05} << QList<double>{20, 20}
        << QStringList{u"150,50"_s, u"15,05"_s, u"135,45"_s, u"27,09"_s, u"162,54"_s};
    // 108,00 at 20 % and 27,45 at 18 %.
    QTest::newRow("karışık") << QList<double>{120.00, 30.50} << QList<double>{12.00, 3.05}
                             << QList<double>{20, 18}
                             << QStringList{u"150,50"_s, u"15,05"_s, u"135,45"_s, u"26,54"_s,
                                            u"161,99"_s};
    // An empty order: no rows, so every total starts and stays at zero.
    QTest::newRow("boş sipariş") << QList<double>{} << QList<double>{} << QList<double>{}
                                 << QStringList{u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s,
                                                u"00,00"_s};
    // 1,234.50 × 18 % = 222.21, and 1,234.50 + 222.21 = 1,456.71; the labels use a dot for
    // thousands and a comma for decimals.
    QTest::newRow("binlik") << QList<double>{1234.5} << QList<double>{0.0} << QList<double>{18}
                            << QStringList{u"1.234,50"_s, u"0,00"_s, u"1.234,50"_s, u"222,21"_s,
                                           u"1.456,71"_s};
}

// The totals of the order detail window, on the window's own labels.
void TestGecmisEkranlari::siparisToplamlari()
{
    QFETCH(QList<double>, tutar);
    QFETCH(QList<double>, indirim);
    QFETCH(QList<double>, kdv);
    QFETCH(QStringList, etiketler);
    Tayrinti_siparis w;
    QList<QVariantList> satirlar;
    for (int i = 0; i < tutar.size(); ++i)
        satirlar.append({tutar.at(i), indirim.at(i), int(kdv.at(i))});
    w.sepet() = veri({{u"TUTAR"_s, wire::ColumnType::Double, 0},
                      {u"INDIRIMTUTAR"_s, wire::ColumnType::Double, 0},
                      {u"KDV"_s, wire::ColumnType::Int32, 0}},
                     satirlar);
    // The five labels are subtotal, discount, net, VAT and grand total. For the 18 % row: 150.50 −
    // 15.05 = 135.45, VAT 24.381 shows as 24,38, and the total is 159,83.
    w.SepetHesapla();
    SiparisDipPaneli *d = w.dipPaneli();
    const QStringList gorulen{d->aratoplaml->text(), d->indiriml->text(), d->nettutarl->text(),
                              d->vergil->text(), d->geneltoplaml->text()};
    QCOMPARE(gorulen, etiketler);
    QCOMPARE(d->geneltoplaml->alignment() & Qt::AlignRight, Qt::AlignRight);
}

void TestGecmisEkranlari::saticiNotu()
{
    wire::TSiparisDipAyrinti d;
    d.SetBizimMesaj(u"Onaylandı"_s);
    d.SetSaticiNotu(u"   "_s);
    // A blank seller note adds nothing. A non-blank one is appended under a separator and a
    // heading, with its leading space kept.
    QCOMPARE(BizimNotMetni(d), u"Onaylandı"_s);
    d.SetSaticiNotu(u" Çekle ödenecek"_s);
    QCOMPARE(BizimNotMetni(d),
             u"Onaylandı\n----------------------\nSatıcı Notu:\n Çekle ödenecek"_s);
}

void TestGecmisEkranlari::bakiyeHesapla_data()
{
    QTest::addColumn<QList<QPointF>>("hareketler"); // (borç, alacak)
    QTest::addColumn<QStringList>("bakiyeler");
    QTest::addColumn<QString>("isaretler");
    // The running balance is debit minus credit. The letter D is B while the balance is positive,
    // A while it is negative, and a space at zero: 100 B, 70 B, 0 space, −5 A.
    QTest::newRow("örnek") << QList<QPointF>{{100, 0}, {0, 30}, {0, 70}, {0, 5}}
                           << QStringList{u"100,00"_s, u"70,00"_s, u"0,00"_s, u"-5,00"_s}
                           << u"BB A"_s;
    // 0.1 + 0.2 - 0.3 is 5.55e-17 in binary; to the kuruş it is zero.
    QTest::newRow("kuruşta sıfır") << QList<QPointF>{{0.1, 0}, {0.2, 0}, {0, 0.3}}
                                   << QStringList{u"0,10"_s, u"0,30"_s, u"0,00"_s} << u"BB "_s;
    // 1,234.56 − 1,000.11 − 234.45 may not be exactly zero in binary, yet it still rounds to 0,00
    // and gets the space.
    QTest::newRow("alacakta sıfır")
        << QList<QPointF>{{0, 1234.56}, {1000.11, 0}, {234.45, 0}}
        << QStringList{u"-1.234,56"_s, u"-234,45"_s, u"0,00"_s} << u"AA "_s;
    QTest::newRow("boş") << QList<QPointF>{} << QStringList{} << QString();
}

void TestGecmisEkranlari::bakiyeHesapla()
{
    QFETCH(QList<QPointF>, hareketler);
    QFETCH(QStringList, bakiyeler);
    QFETCH(QString, isaretler);
    QList<QVariantList> satirlar;
    for (const QPointF &h : hareketler)
        satirlar.append({h.x(), h.y(), 0.0, u"X"_s});
    DataSet ds = veri({{u"BORC"_s, wire::ColumnType::Double, 0},
                       {u"ALACAK"_s, wire::ColumnType::Double, 0},
                       {u"BAKIYE"_s, wire::ColumnType::Double, 0},
                       {u"D"_s, wire::ColumnType::String, 0}},
                      satirlar);
    BakiyeHesapla(ds);
    FloatFormatla(ds);
    QStringList gorulen;
    QString d;
    for (int r = 0; r < ds.recordCount(); ++r) {
        gorulen.append(ds.displayText(r, u"BAKIYE"));
        d += ds.value(r, u"D").toString();
    }
    QCOMPARE(gorulen, bakiyeler);
    QCOMPARE(d, isaretler);
}

void TestGecmisEkranlari::hareketTuru_data()
{
    QTest::addColumn<QString>("turadi");
    QTest::addColumn<int>("tur");
    // Per these rows, exactly "Tahsilat" or "Tediye" is kind 1. Any name containing "Fatura",
    // case-sensitive, is kind 2, even after "Tahsilat". Everything else is 0.
    QTest::newRow("Tahsilat") << u"Tahsilat"_s << 1;
    QTest::newRow("Tediye") << u"Tediye"_s << 1;
    QTest::newRow("Fatura") << u"Fatura"_s << 2;
    QTest::newRow("başta") << u"Fatura İadesi"_s << 2;
    QTest::newRow("ortada") << u"Alış Fatura Düzeltme"_s << 2;
    QTest::newRow("sonda") << u"Satış Faturası"_s << 2;
    QTest::newRow("küçük harf") << u"fatura"_s << 0;
    QTest::newRow("tahsilat küçük") << u"tahsilat"_s << 0;
    QTest::newRow("TEDİYE") << u"TEDİYE"_s << 0;
    QTest::newRow("Tahsilat ve sonrası") << u"Tahsilat Makbuzu"_s << 0;
    QTest::newRow("Tahsilat Faturası") << u"Tahsilat Faturası"_s << 2;
    QTest::newRow("Devir") << u"Devir"_s << 0;
    QTest::newRow("boş") << QString() << 0;
}

void TestGecmisEkranlari::hareketTuru()
{
    QFETCH(QString, turadi);
    QFETCH(int, tur);
    QCOMPARE(HareketTuru(turadi), tur);
}

void TestGecmisEkranlari::yeniBakiyeDegeri_data()
{
    QTest::addColumn<QString>("yazi");
    QTest::addColumn<int>("deger");
    // Per these rows, the value is clamped to 1..1000. Zero, negatives, text and empty input give
    // 1, and values too large to parse give 1000.
    QTest::newRow("1") << u"1"_s << 1;
    QTest::newRow("250") << u"250"_s << 250;
    QTest::newRow("1000") << u"1000"_s << 1000;
    QTest::newRow("0") << u"0"_s << 1;
    QTest::newRow("eksi") << u"-4"_s << 1;
    QTest::newRow("5000") << u"5000"_s << 1000;
    QTest::newRow("çok büyük") << u"99999999999999999999"_s << 1000;
    QTest::newRow("yazı") << u"abc"_s << 1;
    QTest::newRow("boş") << QString() << 1;
}

void TestGecmisEkranlari::yeniBakiyeDegeri()
{
    QFETCH(QString, yazi);
    QFETCH(int, deger);
    QCOMPARE(YeniBakiyeDegeri(yazi), deger);
    // The dialog reads its spin box the same way, and Enter accepts what it shows.
    Tbakiyedegistir d;
    d.show();
    // The spin box's inner line edit is reached through findChild, so text is set as a user would
    // type it.
    QLineEdit *kutu = d.adet->findChild<QLineEdit *>();
    kutu->setText(yazi);
    QCOMPARE(d.yeniBakiye(), deger);
    // Typed key by key, a fourth digit is taken: 5000 is not cut to 500.
    if (yazi.size() < 10 && !yazi.isEmpty() &&
        std::all_of(yazi.cbegin(), yazi.cend(), [](QChar c) { return c.isDigit(); })) {
        kutu->clear();
        QTest::keyClicks(kutu, yazi);
        QCOMPARE(kutu->text(), yazi);
        QCOMPARE(d.yeniBakiye(), deger);
    }
    QTest::keyClick(kutu, Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Accepted));
}

void TestGecmisEkranlari::makbuzDosyasi()
{
    // The receipt path is the documents folder plus the order number, here 57.
    const QString yol = MakbuzYolu(57);
    QCOMPARE(yol, m_ev.path() + u"/Belgeler/sanalposodeme57.pdf"_s);
    QFile::remove(yol);
    const QByteArray pdf(2048, 'x');
    // A size that differs from the bytes given, or an empty receipt, is refused and leaves no file
    // behind. Only a matching 2,048-byte save writes it.
    QVERIFY(!MakbuzKaydet(pdf, 2049, yol));
    QVERIFY(!QFile::exists(yol));
    QVERIFY(!MakbuzKaydet(QByteArray(), 0, yol));
    QVERIFY(!QFile::exists(yol));
    QVERIFY(MakbuzKaydet(pdf, 2048, yol));
    QFile f(yol);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), pdf);
}

// ---- windows against the service ---------------------------------------------------------

void TestGecmisEkranlari::oncekiSiparislerVeAyrinti()
{
    auto w = pencere(u"DEMO-BAYI-01"_s, u"bayi1"_s);
    QVERIFY(w->girisYapildi());
    MesajKaydi mesajlar;
    GecmisSayfalari gecmis(*w, w.get(), w->katalog().stokListesi);
    OncekiSiparislerSayfasi &s = *gecmis.oncekiSiparisler;
    QVERIFY(sekmeYukle(*w, Sekme::OncekiSiparisler, [&] { return !s.yukleniyor(); }));
    const wire::Table beklenen =
        oku(*w, [&](auto &p) { return p.OncekiSiparisler(w->sbilgi().CARINO()); });
    QVERIFY(beklenen.rowCount() > 0);
    QCOMPARE(s.ONCEKILER().recordCount(), beklenen.rowCount());
    // Both note columns are 200 wide; the customer code column is hidden.
    QCOMPARE(s.grid()->columnWidth(u"VERENINNOTU"), 200);
    QCOMPARE(s.grid()->columnWidth(u"ALANNOTU"), 200);
    QVERIFY(!s.grid()->isColumnShown(u"CARIKOD"));
    QVERIFY(mesajlar.mesajlar.isEmpty());

    // No focused row: nothing opens.
    ModalKaydi modal;
    // Clearing the current index leaves no focused row, so S1Click must open nothing.
    s.grid()->view()->setCurrentIndex(QModelIndex());
    s.S1Click();
    QVERIFY(modal.basliklar.isEmpty());

    // A double click opens the detail of that order; the totals are those of its lines.
    const int row = s.ONCEKILER().find(u"DURUM", u"Parçalı Hazırlandı"_s) >= 0
                        ? s.ONCEKILER().find(u"DURUM", u"Parçalı Hazırlandı"_s)
                        : 0;
    const int idno = s.ONCEKILER().value(row, u"IDNO").toInt();
    const wire::Table satirlar =
        oku(*w, [&](auto &p) { return p.SiparisAyrintisi2(w->sbilgi().CARINO(), idno); });
    modal.icinde = [&](QDialog &d) {
        auto *a = qobject_cast<Tayrinti_siparis *>(&d);
        QVERIFY(a);
        QCOMPARE(a->sepet().recordCount(), satirlar.rowCount());
        // The shown total must equal the one recomputed from the window's own lines, so the footer
        // and the basket cannot drift apart.
        QCOMPARE(a->toplamlar().toplam, SiparisToplamlariHesapla(a->sepet()).toplam);
        QVERIFY(a->toplamlar().toplam > 0);
        QCOMPARE(a->dipPaneli()->aratoplaml->text(), formatMoney(a->toplamlar().toplam));
        QVERIFY(!a->dipPaneli()->_sipdurun->text().isEmpty());
        // The weighted layout: "Stok Açıklama" is three units wide, "Barkod" two.
        a->grid()->resize(1000, 400);
        // At 1,000 pixels the weights come to 44 pixels per unit: 3 × 44 = 132 for the description
        // and 2 × 44 = 88 for the barcode.
        a->grid()->proportionalWidths(1000);
        QCOMPARE(a->grid()->columnWidth(u"STOKADI"), 132);
        QCOMPARE(a->grid()->columnWidth(u"BARKOD"), 88);
        // "Excel Kaydet" writes a workbook through the grid's export.
        const QString dosya = m_ev.filePath(u"siparis.xlsx"_s);
        // The save-file hook returns a fixed path inside the temporary home, so no file dialog is
        // shown.
        gecmisExcelDosyaAdi = [&](QWidget *) { return dosya; };
        a->Button2Click();
        QVERIFY(QFile::exists(dosya));
    };
    const QModelIndex index =
        s.grid()->view()->model()->index(s.grid()->viewRowOf(row), s.grid()->columnIndex(u"IDNO"));
    const QRect rect = s.grid()->view()->visualRect(index);
    // The single click focuses the row first, so the double click opens the detail of that order.
    QTest::mouseClick(s.grid()->view()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(s.grid()->view()->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(modal.basliklar, QStringList{u"Sipariş Ayrıntısı"_s});
}

void TestGecmisEkranlari::kdvOranlariListeVeAyrinti_data()
{
    QTest::addColumn<QList<int>>("oranlar"); // the VAT rates of the order's items
    QTest::newRow("20 %") << QList<int>{20, 20};
    QTest::newRow("18 %") << QList<int>{18};
    QTest::newRow("karışık") << QList<int>{20, 18, 20};
}

// An order sent with items of the given rates: the previous-orders list and the order's detail
// show the same VAT and grand total, each rate's net taxed at its rate.
void TestGecmisEkranlari::kdvOranlariListeVeAyrinti()
{
    QFETCH(QList<int>, oranlar);
    auto w = pencere(u"DEMO-BAYI-01"_s, u"BAYI1"_s);
    QVERIFY(w->girisYapildi());
    const int carino = w->sbilgi().CARINO();
    Baglanti b = w->bagc().clone();
    QVERIFY(BaglantiAc(b, 0));
    TServerMethods1Client proxy(b);
    DataSet stok;
    stok.loadFromTable(proxy.StokAraGetir(u"FREN"_s, w->sbilgi()));
    QVERIFY(stok.recordCount() > 0);
    // The basket is emptied first so the saved order holds only the lines added below.
    proxy.SepetHepsiniSil(w->sbilgi());
    QSet<int> kullanilan;
    for (int oran : oranlar) {
        int satir = -1;
        // Picks the first item at the rate whose stock number is not used yet, so the mixed case
        // adds three different items.
        for (int r = 0; r < stok.recordCount() && satir < 0; ++r)
            if (stok.value(r, u"KDV").toInt() == oran &&
                !kullanilan.contains(stok.value(r, u"STOK_STOKNO").toInt()))
                satir = r;
        QVERIFY2(satir >= 0, "no item at this rate in the search");
        const int stokno = stok.value(satir, u"STOK_STOKNO").toInt();
        kullanilan.insert(stokno);
        // The 3 is the quantity; the call must return 1 for each line.
        QCOMPARE(proxy.SepetEkle2(w->sbilgi(), carino, stokno, QString(), QString(), 3, oran, 0, 0,
                                  w->sbilgi().Sirano(), 0, 0, 0, 0),
                 1);
    }
    // The order is saved from the basket, and its number is then looked up in the previous-orders
    // list.
    const int idno = proxy.MobilSiparisKaydet(0);
    QVERIFY(idno > 0);

    DataSet liste;
    liste.loadFromTable(proxy.OncekiSiparisler(carino));
    const int row = liste.find(u"IDNO", idno);
    QVERIFY(row >= 0);
    DataSet satirlar;
    satirlar.loadFromTable(proxy.SiparisAyrintisi2(carino, idno));
    QCOMPARE(satirlar.recordCount(), oranlar.size());
    const SepetToplamlari ayrinti = SiparisToplamlariHesapla(satirlar);
    QCOMPARE(ayrinti.araToplam, liste.value(row, u"NETTUTAR").toDouble());
    QCOMPARE(ayrinti.vergi, liste.value(row, u"VERGI").toDouble());
    QCOMPARE(ayrinti.genelToplam, liste.value(row, u"GENELTOPLAM").toDouble());

    // The VAT is each rate's net taxed once.
    QMap<int, double> netler;
    // Nets are summed per rate. Each sum is rounded to two places, taxed once and rounded again:
    // 108.00 at 20 % gives 21.60 and 27.45 at 18 % gives 4.94, not a tax per line.
    for (int r = 0; r < satirlar.recordCount(); ++r)
        netler[satirlar.value(r, u"KDV").toInt()] +=
            satirlar.value(r, u"TUTAR").toDouble() - satirlar.value(r, u"INDIRIMTUTAR").toDouble();
    double vergi = 0;
    for (auto it = netler.cbegin(); it != netler.cend(); ++it)
        vergi += IkiHaneYuvarla(IkiHaneYuvarla(it.value()) * it.key() / 100.0);
    QCOMPARE(ayrinti.vergi, IkiHaneYuvarla(vergi));
}

void TestGecmisEkranlari::tumSiparisler()
{
    auto w = pencere(u"DEMO-BAYI-01"_s, u"bayi1"_s);
    GecmisSayfalari gecmis(*w, w.get(), w->katalog().stokListesi);
    const wire::Table hepsi =
        oku(*w, [&](auto &p) { return p.TumSiparislerVer(w->sbilgi().CARINO(), 0); });
    QVERIFY(hepsi.rowCount() > 0);
    // The first row's item is a stock number known to have order movements, used for the per-item
    // opening.
    const int stokno = hepsi.value(0, u"STOK_STOKNO"_s).toInt();
    ModalKaydi modal;
    QList<std::pair<int, int>> acilanlar; // stokno, rows
    modal.icinde = [&](QDialog &d) {
        auto *t = qobject_cast<Ttumsiparisler *>(&d);
        QVERIFY(t);
        // Each opening records the stock number the window was given and how many rows it loaded.
        acilanlar.append({t->stokno(), t->bakiyesepet().recordCount()});
        QVERIFY(!t->grid()->isColumnShown(u"DURUM")); // a type 3 user
        QVERIFY(!t->grid()->isColumnShown(u"ELDEKI"));
    };
    // "Tüm Siparişler" passes 0, the stock list's "Siparişleri Göster" the item's number.
    gecmis.oncekiSiparisler->T1Click();
    QVERIFY(w->katalog().stokListesi->siparisHareketleriAc);
    w->katalog().stokListesi->siparisHareketleriAc(stokno);
    QCOMPARE(acilanlar.size(), 2);
    // The general opening passes 0 and loads every row. The per-item one must load exactly the
    // rows of that stock number, as counted below.
    QCOMPARE(acilanlar.at(0), std::pair(0, int(hepsi.rowCount())));
    QCOMPARE(acilanlar.at(1).first, stokno);
    int buStok = 0;
    for (int r = 0; r < hepsi.rowCount(); ++r)
        buStok += hepsi.value(r, u"STOK_STOKNO"_s).toInt() == stokno ? 1 : 0;
    QCOMPARE(acilanlar.at(1).second, buStok);
}

void TestGecmisEkranlari::cariEkstreVeAyrintilar()
{
    auto w = pencere(u"DEMO-BAYI-01"_s, u"bayi1"_s);
    MesajKaydi mesajlar;
    GecmisSayfalari gecmis(*w, w.get(), w->katalog().stokListesi);
    CariEkstreSayfasi &s = *gecmis.cariEkstre;
    QVERIFY(sekmeYukle(*w, Sekme::CariEkstre, [&] { return !s.yukleniyor(); }));
    DataSet &e = s.EKSTRE();
    QVERIFY(e.recordCount() > 3);
    QVERIFY(!s.grid()->isSortingEnabled());
    double b = 0;
    // Rebuilds the running balance row by row and checks each row's sign letter against the same
    // sum. The last row's shown balance must be the final sum.
    for (int r = 0; r < e.recordCount(); ++r) {
        b += e.value(r, u"BORC").toDouble() - e.value(r, u"ALACAK").toDouble();
        QCOMPARE(e.value(r, u"D").toString(), BakiyeIsareti(b));
    }
    QCOMPARE(e.displayText(e.recordCount() - 1, u"BAKIYE"), formatMoney(b));

    // Each kind of movement opens its own window, or none.
    ModalKaydi modal;
    int faturaSatiri = -1, tahsilatSatiri = -1, digerSatiri = -1;
    // Keeps the first row of each kind: invoice (2), collection (1) and other (0).
    for (int r = 0; r < e.recordCount(); ++r) {
        const int tur = HareketTuru(e.value(r, u"TURADI").toString());
        int &hedef = tur == 2 ? faturaSatiri : tur == 1 ? tahsilatSatiri : digerSatiri;
        if (hedef < 0)
            hedef = r;
    }
    QVERIFY(faturaSatiri >= 0 && tahsilatSatiri >= 0 && digerSatiri >= 0);
    modal.icinde = [&](QDialog &d) {
        if (auto *f = qobject_cast<Tayrinti_fatura *>(&d)) {
            QVERIFY(f->fatura().recordCount() > 0);
            QCOMPARE(f->geneltoplaml->text(),
                     formatMoney(f->alt().value(0, u"KDVDAHIL").toDouble()));
            QCOMPARE(f->_evrakno->text(), e.value(faturaSatiri, u"EVRAK").toString());
        } else if (auto *t = qobject_cast<Tayrinti_tahsilat *>(&d)) {
            QCOMPARE(t->TAH().recordCount(), 1);
        }
    };
    // Three rows are opened but only two titles are expected, because a movement of any other kind
    // opens no window.
    for (int r : {faturaSatiri, tahsilatSatiri, digerSatiri}) {
        s.grid()->setCurrentRow(r);
        s.H1Click();
    }
    QCOMPARE(modal.basliklar, (QStringList{u"Evrak Ayrıntısı"_s, u"Evrak Ayrıntı"_s}));
    QVERIFY(mesajlar.mesajlar.isEmpty());

    // An invoice the service does not know: its error once, and no window.
    QVERIFY(!s.FaturaHazirla(987654321));
    QCOMPARE(mesajlar.mesajlar.size(), 1);
    QVERIFY2(mesajlar.metinler().constFirst().contains(u"Fatura bulunamadı"),
             qPrintable(mesajlar.metinler().constFirst()));
}

void TestGecmisEkranlari::makbuzIndir()
{
    auto w = pencere(u"DEMO-BAYI-01"_s, u"bayi1"_s);
    MesajKaydi mesajlar;
    GecmisSayfalari gecmis(*w, w.get(), w->katalog().stokListesi);
    CariEkstreSayfasi &s = *gecmis.cariEkstre;
    QVERIFY(sekmeYukle(*w, Sekme::CariEkstre, [&] { return !s.yukleniyor(); }));
    DataSet &e = s.EKSTRE();
    // A card payment has a receipt, a plain collection none.
    int kart = -1, duz = -1;
    // Among rows named exactly "Tahsilat", a description mentioning Sanal POS marks a card
    // payment. The last row of each sort wins.
    for (int r = 0; r < e.recordCount(); ++r) {
        if (e.value(r, u"TURADI").toString() != u"Tahsilat")
            continue;
        const bool pos = e.value(r, u"ACIKLAMA").toString().contains(u"Sanal POS");
        (pos ? kart : duz) = r;
    }
    QVERIFY(kart >= 0 && duz >= 0);
    auto duzPencere = s.TahsilatHazirla(e.value(duz, u"IDNO").toInt());
    QVERIFY(duzPencere->belgeyaz->isHidden());
    auto kartPencere = s.TahsilatHazirla(e.value(kart, u"IDNO").toInt());
    QVERIFY(!kartPencere->belgeyaz->isHidden());
    QVERIFY(kartPencere->sirano > 0);

    const QString yol = MakbuzYolu(kartPencere->sirano);
    // A stale file is written at the receipt path first, so the check can tell that the download
    // replaced it.
    QFile eski(yol);
    QVERIFY(eski.open(QIODevice::WriteOnly));
    eski.write("eski makbuz");
    eski.close();
    m_kabuk->acilanlar.clear();
    // A successful click writes a PDF over the stale file and opens exactly that path through the
    // shell.
    QTest::mouseClick(kartPencere->belgeyaz, Qt::LeftButton);
    const auto icerik = [&] {
        QFile f(yol);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray makbuz = icerik();
    QVERIFY(makbuz.startsWith("%PDF"));
    QCOMPARE(m_kabuk->acilanlar, QStringList{yol});
    QVERIFY(mesajlar.mesajlar.isEmpty());

    // The stream broken off before its end: the earlier receipt stays, nothing is opened, and
    // the user is told the file did not arrive and may be fetched again.
    {
        // The relay is configured with heldBack 64. The window's connection is pointed at the
        // relay only for this click and restored before any check, so later calls reach the
        // service directly.
        korvan::test::Relay kesen(m_servis->port(), {.heldBack = 64});
        const quint16 asil = w->bagc().port();
        w->bagc().setPort(kesen.port());
        m_kabuk->acilanlar.clear();
        QVERIFY(kartPencere->belgeyazClick().isEmpty());
        w->bagc().setPort(asil);
        QVERIFY(kesen.connections() > 0);
        QCOMPARE(icerik(), makbuz);
        QVERIFY(m_kabuk->acilanlar.isEmpty());
        QCOMPARE(mesajlar.metinler(), QStringList{kDosyaAlinamadi});
        mesajlar.mesajlar.clear();
    }

    // The service gone: the earlier file stays and nothing is opened.
    m_servis->stop();
    m_kabuk->acilanlar.clear();
    QVERIFY(kartPencere->belgeyazClick().isEmpty());
    QCOMPARE(icerik(), makbuz);
    QVERIFY(m_kabuk->acilanlar.isEmpty());
    QCOMPARE(mesajlar.metinler(), QStringList{kBaglantiKurulamiyor});
    QString hata;
    QVERIFY2(m_servis->restart(&hata), qPrintable(hata));
}

void TestGecmisEkranlari::bakiyeSutunlari_data()
{
    QTest::addColumn<int>("yer");
    QTest::addColumn<int>("tip");
    // Each letter stands for a shown column, listed in the order of sutunlar below, so the
    // expected strings are spelled in that order.
    QTest::addColumn<QString>("gorunen"); // E Eldeki, A/V the order columns, D Durum, I İlk Fiyat
    QTest::addColumn<bool>("fiyatMenusu");
    using Y = Tbakiyesiparisler::Yer;
    QTest::newRow("sekme tip 3") << int(Y::Sekme) << 3 << u""_s << false;
    QTest::newRow("sekme tip 1") << int(Y::Sekme) << 1 << u"EAVD"_s << false;
    QTest::newRow("sekme tip 2") << int(Y::Sekme) << 2 << u"EAVDI"_s << true;
    QTest::newRow("sekme tip 0") << int(Y::Sekme) << 0 << u"D"_s << false;
    QTest::newRow("menü tip 1") << int(Y::Modal) << 1 << u"ED"_s << false;
    QTest::newRow("menü tip 2") << int(Y::Modal) << 2 << u"EDI"_s << true;
    QTest::newRow("menü tip 3") << int(Y::Modal) << 3 << u""_s << false;
    QTest::newRow("masa tip 1") << int(Y::Masa) << 1 << u"EAVD"_s << false;
    QTest::newRow("masa tip 2") << int(Y::Masa) << 2 << u"EAVDI"_s << true;
}

void TestGecmisEkranlari::bakiyeSutunlari()
{
    QFETCH(int, yer);
    QFETCH(int, tip);
    QFETCH(QString, gorunen);
    QFETCH(bool, fiyatMenusu);
    // No connection is opened; the window is built only to inspect its column setup for the given
    // customer type and placement.
    Baglanti b(m_servis->endpoint());
    wire::TSonucBilgisi bilgi;
    bilgi.SetMusteriTipi(tip);
    Tbakiyesiparisler w(nullptr, b, bilgi, Tbakiyesiparisler::Yer(yer));
    QString goruldu;
    const std::pair<QChar, const char16_t *> sutunlar[] = {{u'E', u"ELDEKI"},
                                                           {u'A', u"ALINANSIPARIS"},
                                                           {u'V', u"VERILENSIPARIS"},
                                                           {u'D', u"DURUM"},
                                                           {u'I', u"ILKFIYAT"}};
    for (const auto &[harf, id] : sutunlar) {
        const bool acik = w.grid()->isColumnShown(QString::fromUtf16(id));
        if (acik)
            goruldu += harf;
        // A shown column is offered in the chooser, a hidden one of these is not.
        QCOMPARE(w.grid()->column(QString::fromUtf16(id))->locked, !acik);
    }
    QCOMPARE(goruldu, gorunen);
    QCOMPARE(w.F1->isVisible(), fiyatMenusu);
    // The button is hidden only in the tab placement.
    QCOMPARE(w.Button1->isHidden(), yer == int(Tbakiyesiparisler::Yer::Sekme));
}

void TestGecmisEkranlari::bakiyelerSekmesi()
{
    auto w = pencere(u"DEMO-BAYI-01"_s, u"bayi1"_s);
    MesajKaydi mesajlar;
    GecmisSayfalari gecmis(*w, w.get(), w->katalog().stokListesi);
    // The balances window is created only when its tab is entered, and it is destroyed when the
    // tab is left.
    QVERIFY(!gecmis.benimbakiyesiparisler());
    w->sekmeyeGec(Sekme::Bakiyeler);
    // A QPointer nulls itself when the window is deleted, which lets QTRY_VERIFY below wait for
    // the deletion after leaving the tab.
    QPointer<Tbakiyesiparisler> b = gecmis.benimbakiyesiparisler();
    QVERIFY(b);
    QVERIFY(b->isVisible());
    QCOMPARE(b->parentWidget(), w->sekme(Sekme::Bakiyeler));
    // One status legend: the main window's.
    QVERIFY(b->durumAciklamasi()->isHidden());
    const wire::Table beklenen =
        oku(*w, [&](auto &p) { return p.BakiyelerVer2(w->sbilgi().CARINO()); });
    QVERIFY(beklenen.rowCount() > 0);
    QCOMPARE(b->bakiyesepet().recordCount(), beklenen.rowCount());
    // The footer describes the focused line's order, the totals the whole list.
    QVERIFY(!b->dipPaneli()->_sipdurun->text().isEmpty());
    QCOMPARE(b->dipPaneli()->aratoplaml->text(),
             formatMoney(SiparisToplamlariHesapla(b->bakiyesepet()).toplam));
    // Escape in the tab does not close the embedded window.
    QTest::keyClick(b->grid()->view(), Qt::Key_Escape);
    QVERIFY(b->isVisible());
    w->sekmeyeGec(Sekme::Sepet);
    QTRY_VERIFY(!b);
    QVERIFY(!gecmis.benimbakiyesiparisler());

    // "Sipariş Bakiyeleriniz" of the previous orders opens its own, modal.
    ModalKaydi modal;
    modal.icinde = [&](QDialog &d) {
        auto *m = qobject_cast<Tbakiyesiparisler *>(&d);
        QVERIFY(m);
        QCOMPARE(m->yer(), Tbakiyesiparisler::Yer::Modal);
        QCOMPARE(m->bakiyesepet().recordCount(), beklenen.rowCount());
    };
    gecmis.oncekiSiparisler->SipariBakiyeleriniz1Click();
    w->katalog().stokListesi->siparisBakiyeleriAc();
    QCOMPARE(modal.basliklar.size(), 2);
    QVERIFY(mesajlar.mesajlar.isEmpty());
}

void TestGecmisEkranlari::bakiyeDegisiklikleri()
{
    auto w = pencere(u"DEMO-BAYI-01"_s, u"bayi1"_s);
    MesajKaydi mesajlar;
    Tbakiyesiparisler b(w.get(), w->bagc(), w->sbilgi(), Tbakiyesiparisler::Yer::Modal);
    QVERIFY(b.BakiyeAlalim());
    DataSet &v = b.bakiyesepet();
    QVERIFY(v.recordCount() >= 2);
    // Reads the remaining quantity of one line from the service over a separate connection; −1
    // means the line no longer exists there.
    auto kalan = [&](int stokharNo) {
        const wire::Table t =
            oku(*w, [&](auto &p) { return p.BakiyelerVer2(w->sbilgi().CARINO()); });
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.value(r, u"STOKHAR_NO"_s).toInt() == stokharNo)
                return t.value(r, u"KALAN"_s).toDouble();
        return -1.0;
    };
    b.grid()->setCurrentRow(0);
    const int satir = v.value(0, u"STOKHAR_NO").toInt();
    const double once = kalan(satir);
    int dialoglar = 0;
    QString yazilan;
    int cevap = QDialog::Accepted;
    // The dialog hook types yazilan into the spin box and returns cevap, so the test decides both
    // the value and whether the dialog is accepted.
    b.dialogGoster = [&](QDialog &d) {
        ++dialoglar;
        auto *bd = qobject_cast<Tbakiyedegistir *>(&d);
        if (!bd)
            return int(QDialog::Rejected);
        bd->adet->findChild<QLineEdit *>()->setText(yazilan);
        return cevap;
    };

    // "Hayır" opens no dialog; "Vazgeç" sends nothing and says nothing.
    mesajlar.cevaplar = {mrNo};
    b.B2Click();
    QCOMPARE(dialoglar, 0);
    cevap = QDialog::Rejected;
    yazilan = u"7"_s;
    b.B2Click();
    QCOMPARE(dialoglar, 1);
    QCOMPARE(kalan(satir), once);
    QCOMPARE(mesajlar.metinler(),
             (QStringList{u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_s,
                          u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_s}));

    // A typed value above 1000 is sent as 1000, and the list shows it after the reload.
    mesajlar.temizle();
    cevap = QDialog::Accepted;
    // 5000 is clamped to 1000 and "abc" falls to 1, as YeniBakiyeDegeri does. Each change is
    // checked both on the service and in the reloaded list.
    yazilan = u"5000"_s;
    b.B2Click();
    QCOMPARE(kalan(satir), 1000.0);
    QCOMPARE(v.value(v.find(u"STOKHAR_NO", satir), u"KALAN").toDouble(), 1000.0);
    QCOMPARE(mesajlar.metinler().last(), u"Bakiye Değiştirildi !"_s);
    yazilan = u"abc"_s;
    b.B2Click();
    QCOMPARE(kalan(satir), 1.0);

    // "Bakiyeyi Sil": "Hayır" keeps it, "Evet" removes the line from the list.
    const int sayi = v.recordCount();
    b.grid()->setCurrentRow(v.find(u"STOKHAR_NO", satir));
    mesajlar.cevaplar = {mrNo};
    b.B1Click();
    QCOMPARE(v.recordCount(), sayi);
    mesajlar.cevaplar = {mrYes};
    // "Yes" removes the line from the list and from the service, where the lookup then gives −1.
    b.B1Click();
    QCOMPARE(v.recordCount(), sayi - 1);
    QCOMPARE(v.find(u"STOKHAR_NO", satir), -1);
    QCOMPARE(kalan(satir), -1.0);

    // No focused row: nothing is asked.
    mesajlar.temizle();
    // With no focused row, neither button asks anything.
    b.grid()->view()->setCurrentIndex(QModelIndex());
    b.B1Click();
    b.B2Click();
    QVERIFY(mesajlar.mesajlar.isEmpty());
}

void TestGecmisEkranlari::fiyatDegistir()
{
    // A representative of type 2 from the desk: the balances of one of the customers.
    auto w = pencere(u"DEMO-TEMSILCI-02"_s, u"temsilci2"_s);
    QVERIFY(w->girisYapildi());
    MesajKaydi mesajlar;
    const wire::Table cariler = oku(*w, [&](auto &p) { return p.CariAra(w->sbilgi(), QString()); });
    int carino = 0;
    // Takes the first customer of the representative who has any open balance, since the seeded
    // data may give some customers none.
    for (int r = 0; r < cariler.rowCount() && carino == 0; ++r) {
        const int c = cariler.value(r, u"CARINO"_s).toInt();
        if (oku(*w, [&](auto &p) { return p.BakiyelerVer2(c); }).rowCount() > 0)
            carino = c;
    }
    QVERIFY(carino > 0);
    ModalKaydi modal;
    modal.icinde = [&](QDialog &d) {
        auto *b = qobject_cast<Tbakiyesiparisler *>(&d);
        QVERIFY(b);
        QCOMPARE(b->bilgi().CARINO(), carino);
        QVERIFY(b->windowState().testFlag(Qt::WindowMaximized));
        QVERIFY(b->F1->isVisible());
        QVERIFY(b->grid()->isColumnShown(u"ILKFIYAT"));
        DataSet &v = b->bakiyesepet();
        b->grid()->setCurrentRow(0);
        const int satir = v.value(0, u"STOKHAR_NO").toInt();
        const double miktar = v.value(0, u"MIKTAR").toDouble();
        const double eskiFiyat = v.value(0, u"BIRIMFIYAT").toDouble();
        double gosterilen = -1;
        QStringList etiketler;
        // The price dialog hook reads the starting price and the two labels while the dialog is
        // shown. It then sets price 123.45 and discount 10 and accepts, so the line must change
        // price and discount but keep its quantity.
        b->dialogGoster = [&](QDialog &fd) {
            auto *f = qobject_cast<Tfiyatdegistir *>(&fd);
            if (!f)
                return int(QDialog::Rejected);
            gosterilen = f->_fiyat->deger();
            // Shown, the two labels hold the line's figures at its own VAT rate at once.
            f->show();
            etiketler = {f->LBLNET->text(), f->LABELKDV->text()};
            f->hide();
            f->_fiyat->setDeger(123.45);
            f->_iskonto->setDeger(10);
            return int(QDialog::Accepted);
        };
        // The expected labels come from the line's old price, first discount rate and VAT rate,
        // computed before the dialog changes anything.
        const auto beklenen = NetFiyatHesapla(eskiFiyat, v.value(0, u"INDIRIMORANI1").toDouble(),
                                              v.value(0, u"KDV").toDouble());
        b->F1Click();
        QCOMPARE(gosterilen, eskiFiyat);
        QCOMPARE(etiketler, (QStringList{beklenen.netYazi, beklenen.kdvliYazi}));
        const int r = v.find(u"STOKHAR_NO", satir);
        QVERIFY(r >= 0);
        QCOMPARE(v.value(r, u"BIRIMFIYAT").toDouble(), 123.45);
        QCOMPARE(v.value(r, u"INDIRIMORANI1").toDouble(), 10.0);
        QCOMPARE(v.value(r, u"MIKTAR").toDouble(), miktar);
        QCOMPARE(mesajlar.metinler(), QStringList{u"Fiyat Değiştirildi !"_s});
    };
    Tbakiyesiparisler::CariIcinAc(w.get(), w->bagc(), w->sbilgi(), carino);
    QCOMPARE(modal.basliklar, QStringList{u"Bakiye Siparişler"_s});
    // The desk's copy: the session record itself keeps its own customer.
    QVERIFY(w->sbilgi().CARINO() != carino || carino == 0);
}

void TestGecmisEkranlari::raporlar()
{
    auto w = pencere(u"DEMO-TEMSILCI-02"_s, u"temsilci2"_s);
    MesajKaydi mesajlar;
    Traporform r(w.get(), w->bagc().clone(), w->sbilgi());
    // Both dates default to today. Moving the start back 120 days gives the report orders to
    // group.
    QCOMPARE(r.tarih1->date(), QDate::currentDate());
    QCOMPARE(r.tarih2->date(), QDate::currentDate());
    QCOMPARE(r.PageControl1->currentWidget(), r.tabsiparis);
    r.tarih1->setDate(QDate::currentDate().addDays(-120));
    QTest::mouseClick(r.Button1, Qt::LeftButton);
    DataSet &s = r.siparis();
    QVERIFY(s.recordCount() > 0);
    QCOMPARE(r.stok().recordCount(), 0);
    Grid &g = *r.cxGrid1;
    QVERIFY(g.groupCount() >= 1);
    // Collapsed: one row per representative with its footer, no order rows.
    QCOMPARE(r.gruplar->visibleDataRows(), 0);
    double toplam = 0;
    int siparisler = 0;
    for (int i = 0; i < g.groupCount(); ++i) {
        QVERIFY(!r.gruplar->isExpanded(i));
        toplam += g.groupSummaryValue(i, 0).toDouble();
        siparisler += g.groupSummaryValue(i, 1).toInt();
        QCOMPARE(g.groupSummaryValue(i, 1).toInt(), g.groupRowCount(i));
    }
    QCOMPARE(siparisler, s.recordCount());
    // The group totals are summed in floating point, so they must match the grand total only to
    // within half a kuruş.
    QVERIFY(qAbs(toplam - g.summaryValue(0).toDouble()) < 0.005);
    r.gruplar->setExpanded(0, true);
    QCOMPARE(r.gruplar->visibleDataRows(), g.groupRowCount(0));

    // "Satılan Stoklar" leaves the received orders as they were.
    const int onceki = s.recordCount();
    r.PageControl1->setCurrentWidget(r.tabstok);
    QTest::mouseClick(r.Button1, Qt::LeftButton);
    QVERIFY(r.stok().recordCount() > 0);
    // Running the stock report must leave the order dataset and the expanded first group as they
    // were.
    QCOMPARE(s.recordCount(), onceki);
    QCOMPARE(r.gruplar->visibleDataRows(), g.groupRowCount(0));
    QVERIFY(r.cxGrid2->summaryValue(3).toDouble() > 0);
    QVERIFY(mesajlar.mesajlar.isEmpty());
}

void TestGecmisEkranlari::servisGiderkenListeKalir()
{
    auto w = pencere(u"DEMO-BAYI-01"_s, u"bayi1"_s);
    MesajKaydi mesajlar;
    GecmisSayfalari gecmis(*w, w.get(), w->katalog().stokListesi);
    OncekiSiparislerSayfasi &o = *gecmis.oncekiSiparisler;
    CariEkstreSayfasi &e = *gecmis.cariEkstre;
    QVERIFY(sekmeYukle(*w, Sekme::OncekiSiparisler, [&] { return !o.yukleniyor(); }));
    QVERIFY(sekmeYukle(*w, Sekme::CariEkstre, [&] { return !e.yukleniyor(); }));
    const int siparisler = o.ONCEKILER().recordCount();
    const int hareketler = e.EKSTRE().recordCount();
    QVERIFY(siparisler > 0 && hareketler > 0);

    // With the service stopped, revisiting each tab gives exactly one connection error per tab.
    // Each tab keeps its earlier rows and a usable grid. The service is restarted for the tests
    // that follow.
    m_servis->stop();
    QVERIFY(sekmeYukle(*w, Sekme::OncekiSiparisler, [&] { return !o.yukleniyor(); }));
    QVERIFY(sekmeYukle(*w, Sekme::CariEkstre, [&] { return !e.yukleniyor(); }));
    QCOMPARE(mesajlar.metinler(), (QStringList{kBaglantiKurulamiyor, kBaglantiKurulamiyor}));
    QCOMPARE(o.ONCEKILER().recordCount(), siparisler);
    QCOMPARE(e.EKSTRE().recordCount(), hareketler);
    QVERIFY(o.grid()->isEnabled());
    QVERIFY(e.grid()->isEnabled());
    QCOMPARE(o.grid()->rowCount(), siparisler);
    QString hata;
    QVERIFY2(m_servis->restart(&hata), qPrintable(hata));
}

// The seed option of the benchmarks: added to the seeded database, the demo dealer gets 5,000
// more orders (the newest with 200 lines) and 20,000 more statement rows, and the tabs show them.
void TestGecmisEkranlari::uzunGecmis()
{
    auto w = pencere(u"DEMO-BAYI-01"_s, u"bayi1"_s);
    const int carino = w->sbilgi().CARINO();
    // Counts are taken before seeding because earlier tests may have added orders.
    const int siparisOnce = oku(*w, [&](auto &p) { return p.OncekiSiparisler(carino); }).rowCount();
    const int ekstreOnce = oku(*w, [&](auto &p) { return p.CariEkstreVer(carino); }).rowCount();
    m_servis->stop();
    QString cikti;
    // The seed tool runs while the service is stopped. An unknown user makes it exit with 1 and
    // name that user in its output.
    QCOMPARE(m_servis->runTool({u"seed"_s, u"--long-history"_s, u"bayi1"_s}, &cikti), 0);
    QCOMPARE(m_servis->runTool({u"seed"_s, u"--long-history"_s, u"yokboylebiri"_s}, &cikti), 1);
    QVERIFY2(cikti.contains(u"yokboylebiri"_s), qPrintable(cikti));
    QString hata;
    QVERIFY2(m_servis->restart(&hata), qPrintable(hata));

    MesajKaydi mesajlar;
    GecmisSayfalari gecmis(*w, w.get(), w->katalog().stokListesi);
    OncekiSiparislerSayfasi &o = *gecmis.oncekiSiparisler;
    CariEkstreSayfasi &e = *gecmis.cariEkstre;
    // QtTest runs slots in declaration order, so this test, which adds 5,000 orders and 20,000
    // statement rows for good, runs after every test that counts the seeded data.
    QVERIFY(sekmeYukle(*w, Sekme::OncekiSiparisler, [&] { return !o.yukleniyor(); }));
    QVERIFY(sekmeYukle(*w, Sekme::CariEkstre, [&] { return !e.yukleniyor(); }));
    QVERIFY(mesajlar.mesajlar.isEmpty());
    QCOMPARE(o.ONCEKILER().recordCount(), siparisOnce + 5000);
    QCOMPARE(e.EKSTRE().recordCount(), ekstreOnce + 20000);
    QStringList turler;
    for (int r = 0; r < e.EKSTRE().recordCount(); ++r)
        if (const QString t = e.EKSTRE().value(r, u"TURADI").toString(); !turler.contains(t))
            turler.append(t);
    for (const QString &t :
         {u"Satış Faturası"_s, u"İade Faturası"_s, u"Tahsilat"_s, u"Tediye"_s, u"Virman"_s})
        QVERIFY2(turler.contains(t), qPrintable(t));
    // The list shows the newest order first, and that order carries the 200 seeded lines.
    const int enYeni = o.ONCEKILER().value(0, u"IDNO").toInt();
    QCOMPARE(oku(*w, [&](auto &p) { return p.SiparisAyrintisi2(carino, enYeni); }).rowCount(), 200);
}

QTEST_MAIN(TestGecmisEkranlari)
#include "test_gecmis_ekranlari.moc"
