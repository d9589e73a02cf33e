// The catalogue pages in a main window against a real seeded service: searching, entering an
// item, the basket with its ticks, totals and deletions, sending an order, the product lists,
// the announcements, the product photo, and a service that goes away and comes back.

#include "testpenceresi.h"

#include "catalogue/duyurular.h"
#include "catalogue/fiyatdialoglari.h"
#include "catalogue/hesaplar.h"
#include "catalogue/katalog.h"
#include "catalogue/onaysip.h"
#include "catalogue/parakutusu.h"
#include "catalogue/secenekgrubu.h"
#include "catalogue/sepet.h"
#include "catalogue/sepetsayfasi.h"
#include "catalogue/siparisdenetimi.h"
#include "catalogue/siparispaneli.h"
#include "catalogue/stokayarinti.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/sutuntablolari.h"
#include "catalogue/urungirisi.h"
#include "catalogue/urunlistesi.h"
#include "config.h"
#include "relay.h"
#include "remote/proxy.h"
#include "serviceprocess.h"
#include "widgets/asyncresim.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace korvan::client;
using katalogtesti::MesajKaydi;
using katalogtesti::TestPenceresi;
namespace wire = korvan::wire;
using korvan::test::ServiceProcess;

namespace {

// Timeout in milliseconds for every wait that depends on the service.
constexpr int kBekleme = 15000;

// Double-clicks the cell of a dataset row in a grid.
void ciftTikla(Grid *grid, int row, const QString &column)
{
    // Maps the dataset row to its row in the view; the check fails, and the helper returns early,
    // when the row is not shown.
    const int viewRow = grid->viewRowOf(row);
    QVERIFY(viewRow >= 0);
    const QModelIndex index = grid->view()->model()->index(viewRow, grid->columnIndex(column));
    // Scrolling first makes the cell visible, so visualRect gives a usable rectangle.
    grid->view()->scrollTo(index);
    const QRect rect = grid->view()->visualRect(index);
    QVERIFY(rect.isValid());
    // A single click selects the cell; the double-click on the same point then reaches the grid as
    // a user's would.
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, rect.center());
}

// Types text key by key; QTest::keyClicks takes Latin-1 only.
void yaz(QWidget *w, const QString &metin)
{
    // ASCII goes through keyClick; every other character is sent as a press and a release carrying
    // only its text with Key_unknown, so for example "ş" still arrives as typed text.
    for (QChar c : metin) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Row index of the first match, or -1 when there is none, as the tests compare with -1.
int bul(const DataSet &ds, QStringView column, const QVariant &value)
{
    return ds.find(column, value);
}

// The number of orders of a customer, through the service.
int siparisSayisi(TestPenceresi &w)
{
    // A clone of the window's connection is used so the query leaves the window's own connection
    // alone; -1 tells a failed connection apart from zero orders.
    Baglanti b = w.bagc().clone();
    if (!BaglantiAc(b, 0))
        return -1;
    TServerMethods1Client proxy(b);
    return proxy.OncekiSiparisler(w.sbilgi().CARINO()).rowCount();
}

// The first row of the previous orders is taken as the last order and its lines are fetched by
// IDNO; with no connection or no orders the table is empty.
wire::Table sonSiparisSatirlari(TestPenceresi &w)
{
    Baglanti b = w.bagc().clone();
    if (!BaglantiAc(b, 0))
        return {};
    TServerMethods1Client proxy(b);
    const wire::Table siparisler = proxy.OncekiSiparisler(w.sbilgi().CARINO());
    if (siparisler.rowCount() == 0)
        return {};
    const int idno = siparisler.value(0, u"IDNO"_s).toInt();
    return proxy.SiparisAyrintisi2(w.sbilgi().CARINO(), idno);
}

// Returns false only if the search has not ended within kBekleme; a failed search still ends and
// gives true.
bool ara(TestPenceresi &w, const QString &yazilan)
{
    // Keys reach the focused widget; the search box must have the focus.
    w.activateWindow();
    w.araedit()->setFocus();
    w.araedit()->clear();
    yaz(w.araedit(), yazilan);
    QTest::keyClick(w.araedit(), Qt::Key_Return);
    return QTest::qWaitFor([&] { return !w.katalog().stokListesi->aramaSuruyor(); }, kBekleme);
}

// The first row of the stock list whose item is not in the basket.
int sepetteOlmayanSatir(TestPenceresi &w)
{
    // When the basket was never opened every item counts as not in it, so row 0 is returned; -1
    // means the list is empty or every item is already in the basket.
    DataSet &stok = w.katalog().stokListesi->stok();
    DataSet &sepet = w.katalog().sepet->veri();
    for (int row = 0; row < stok.recordCount(); ++row) {
        const int stokno = stok.value(row, u"STOK_STOKNO").toInt();
        if (!sepet.isOpen() || bul(sepet, u"STOKNO", stokno) < 0)
            return row;
    }
    return -1;
}

// Gives null when the window never shows; callers check that together with girisYapildi.
std::unique_ptr<TestPenceresi> pencere(ServiceProcess &servis, const QString &bilgisayar,
                                       const QString &kullanici)
{
    auto w =
        std::make_unique<TestPenceresi>(servis.endpoint(), servis.webPort(), bilgisayar, kullanici);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}

} // namespace

// One service is started for the whole run and every test opens its own window against it.
// hizmetKesilir starts a second service so that killing it leaves this one running. QtTest runs
// these slots in the order they are declared.
class TestKatalogEkranlari : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceProcess> m_servis;

private slots:
    void initTestCase()
    {
        m_servis = std::make_unique<ServiceProcess>();
        QString hata;
        // If the service cannot start, every test below is skipped with its error text.
        QVERIFY2(m_servis->start(&hata), qPrintable(hata));
    }

    void aramaKutusununTuslari()
    {
        auto w = pencere(*m_servis, u"DEMO-BAYI-01"_s, u"bayi1"_s);
        QVERIFY(w && w->girisYapildi());
        MesajKaydi mesajlar;
        // Turkish letters are expected to come out as plain capitals: "şöğüçı fren" becomes
        // "SOGUCI FREN".
        yaz(w->araedit(), u"şöğüçı fren"_s);
        QCOMPARE(w->araedit()->text(), u"SOGUCI FREN"_s);

        // Two letters, also with blanks around them: the warning, no search, the stock tab.
        w->sekmeyeGec(Sekme::Sepet);
        w->araedit()->clear();
        // After trimming the blanks only "ab" is left, two letters and so below the three
        // required.
        yaz(w->araedit(), u"  ab "_s);
        QTest::keyClick(w->araedit(), Qt::Key_Return);
        QCOMPARE(mesajlar.metinler().last(), u"Lütfen en az 3 harf giriniz !"_s);
        QCOMPARE(mesajlar.mesajlar.last().tur, MesajTuru::Warning);
        QVERIFY(!w->katalog().stokListesi->aramaSuruyor());
        // No search ran, so the list was never opened and the title carries no count.
        QVERIFY(!w->katalog().stokListesi->stok().isOpen());
        QCOMPARE(w->sayfalar()->currentIndex(), int(Sekme::StokListesi));
        QCOMPARE(w->baslik(Sekme::StokListesi), u"Stok Listesi"_s);
    }

    void aramaVeTemizle()
    {
        auto w = pencere(*m_servis, u"DEMO-BAYI-01"_s, u"bayi1"_s);
        QVERIFY(w && w->girisYapildi());
        MesajKaydi mesajlar;
        StokListesiSayfasi *sayfa = w->katalog().stokListesi;
        QSignalSpy bitti(sayfa, &StokListesiSayfasi::aramaBitti);
        QVERIFY(ara(*w, u"fren"_s));
        QCOMPARE(bitti.size(), 1);
        // The signal's first argument is false after a search that worked; the error case is seen
        // as true in yeniVeKampanyaliListeler.
        QCOMPARE(bitti.first().first().toBool(), false);
        const int n = sayfa->stok().recordCount();
        QVERIFY(n > 0);
        QCOMPARE(sayfa->grid()->rowCount(), n);
        // The title takes the row count as a prefix, such as "12=Stok Listesi".
        QCOMPARE(w->baslik(Sekme::StokListesi), QString::number(n) + u"=Stok Listesi"_s);
        QVERIFY(w->araedit()->isEnabled());
        // After a search the box is enabled again and holds its text in capitals, selected, ready
        // to be typed over.
        QCOMPARE(w->araedit()->selectedText(), u"FREN"_s);
        QVERIFY(mesajlar.mesajlar.isEmpty());
        // Money columns show the Turkish format.
        QVERIFY(sayfa->stok().displayText(0, u"NETFIYAT").contains(u','));

        // A text with no match still ends normally, with an empty list and a title of "0=Stok
        // Listesi".
        QVERIFY(ara(*w, u"qqqzzzxx"_s));
        QCOMPARE(sayfa->stok().recordCount(), 0);
        QCOMPARE(w->baslik(Sekme::StokListesi), u"0=Stok Listesi"_s);

        // Another customer chosen while a search runs: the list empties once it has ended.
        w->araedit()->setText(u"fren"_s);
        sayfa->Ara();
        // The customer changes while the search is still running; the rows that arrive afterwards
        // must not stay in the list.
        sayfa->CariDegisti();
        QTRY_VERIFY_WITH_TIMEOUT(!sayfa->aramaSuruyor(), kBekleme);
        QCOMPARE(sayfa->stok().recordCount(), 0);
        QCOMPARE(w->baslik(Sekme::StokListesi), u"0=Stok Listesi"_s);

        QVERIFY(ara(*w, u"fren"_s));
        // Filtering on the first row's brand gives Temizle a filter to remove.
        sayfa->grid()->setFilter(u"MARKA", {sayfa->stok().displayText(0, u"MARKA")});
        QVERIFY(sayfa->grid()->isFiltered());
        // Temizle empties the list, drops the grid filter, clears the box and takes the count off
        // the title.
        sayfa->Temizle();
        QCOMPARE(sayfa->stok().recordCount(), 0);
        QCOMPARE(w->baslik(Sekme::StokListesi), u"Stok Listesi"_s);
        QVERIFY(!sayfa->grid()->isFiltered());
        QVERIFY(w->araedit()->text().isEmpty());

        // The "Ara" button searches the box's text, as Enter does.
        w->araedit()->setText(u"balata"_s);
        sayfa->Ara();
        QVERIFY(sayfa->aramaSuruyor());
        // While a search runs the box is disabled.
        QVERIFY(!w->araedit()->isEnabled());
        // While it runs, "Ara" and "Temizle" do nothing.
        sayfa->Ara();
        sayfa->Temizle();
        QTRY_VERIFY_WITH_TIMEOUT(!sayfa->aramaSuruyor(), kBekleme);
        // Five ended searches: fren, qqqzzzxx, the one cut short by CariDegisti, fren and balata;
        // the extra Ara while one was running added none.
        QCOMPARE(bitti.size(), 5);
        QVERIFY(sayfa->stok().recordCount() > 0);
        // The Temizle sent during the search left the box's text in place.
        QCOMPARE(w->araedit()->text(), u"balata"_s);
    }

    void genislikKurali()
    {
        auto w = pencere(*m_servis, u"DEMO-BAYI-01"_s, u"bayi1"_s);
        QVERIFY(w && w->girisYapildi());
        StokListesiSayfasi *sayfa = w->katalog().stokListesi;
        QVERIFY(ara(*w, u"fren"_s));
        Grid *g = sayfa->grid();

        // OEM1 is turned on so that its fixed narrow-layout width of 80 can be checked.
        g->setColumnShown(u"OEM1", true);
        // 1152 is the widest window that still gets the narrow layout: a single 150-wide price
        // column takes the place of the wide price columns, and the rows are 100 high.
        w->resize(1152, 700);
        QTRY_VERIFY(g->isColumnShown(kFiyatBilgisiSutunu));
        for (const QString &s : genisFiyatSutunlari())
            QVERIFY2(!g->isColumnShown(s), qPrintable(s));
        QCOMPARE(g->rowHeight(), 100);
        QCOMPARE(g->columnWidth(kFiyatBilgisiSutunu), 150);
        QCOMPARE(g->columnWidth(u"OEM1"), 80);

        // One pixel more switches to the wide layout, with the separate price columns and 40-high
        // rows.
        w->resize(1153, 700);
        QTRY_VERIFY(!g->isColumnShown(kFiyatBilgisiSutunu));
        for (const QString &s : genisFiyatSutunlari())
            QVERIFY2(g->isColumnShown(s), qPrintable(s));
        QCOMPARE(g->rowHeight(), 40);
        // The visible columns share the grid's width by weight.
        int agirlik = 0;
        for (const QString &id : g->visibleColumns())
            agirlik += g->column(id)->tag;
        const int birim = (g->width() - 30) / agirlik;
        QCOMPARE(g->columnWidth(u"ADI"), 3 * birim);
        QCOMPARE(g->columnWidth(u"MARKA"), 2 * birim);

        // User type 4 never sees the campaign price or flag.
        auto w4 = pencere(*m_servis, u"DEMO-BAYI-TIP4"_s, u"bayi4"_s);
        QVERIFY(w4 && w4->girisYapildi());
        Grid *g4 = w4->katalog().stokListesi->grid();
        // 1300 wide puts this window in the wide layout, where NETFIYAT is shown.
        w4->resize(1300, 700);
        QTRY_VERIFY(g4->isColumnShown(u"NETFIYAT"));
        QVERIFY(!g4->isColumnShown(u"KAMPFIYAT"));
        QVERIFY(!g4->isColumnShown(u"K"));
        for (const ChooserEntry &e : g4->chooserEntries())
            QVERIFY(e.id != u"KAMPFIYAT" && e.id != u"K");
    }

    // From typing a code to "Siparişiniz Gönderildi !", and the order seen through the service.
    void butunSiparisYolu()
    {
        auto w = pencere(*m_servis, u"DEMO-BAYI-01"_s, u"bayi1"_s);
        QVERIFY(w && w->girisYapildi());
        MesajKaydi mesajlar;
        // The count before the order; -1 would mean the service could not be reached.
        const int oncekiSiparis = siparisSayisi(*w);
        QVERIFY(oncekiSiparis >= 0);

        QVERIFY(ara(*w, u"fren"_s));
        StokListesiSayfasi *stokSayfasi = w->katalog().stokListesi;
        // The basket is loaded so the line count and the not-in-basket row are judged against its
        // real lines.
        QVERIFY(w->katalog().sepet->SepetYenile());
        const int satirSayisi = w->katalog().sepet->veri().recordCount();
        const int row = sepetteOlmayanSatir(*w);
        QVERIFY(row >= 0);
        DataSet &stok = stokSayfasi->stok();
        const int stokno = stok.value(row, u"STOK_STOKNO").toInt();
        const double kdvDahil = stok.value(row, u"KDVDAHIL").toDouble();
        // K above zero marks a campaign item, which changes the dialog's price caption.
        const int k = stok.value(row, u"K").toInt();

        QString fiyatEtiketi, toplam, resimAdresi;
        // The hook reads the caption, the photo address and the total after typing 3, then clicks
        // ParcaliTus1 and passes on whatever result that click left on the dialog; a dialog of
        // another kind is rejected.
        w->katalog().urunGirisi->dialogGoster = [&](QDialog &d) {
            auto *diyalog = qobject_cast<Tstokayarinti *>(&d);
            if (!diyalog)
                return int(QDialog::Rejected);
            d.show();
            fiyatEtiketi = diyalog->Label2->text();
            resimAdresi = diyalog->AsyncResim1->Url();
            yaz(diyalog->adet, u"3"_s);
            toplam = diyalog->geneltutar->text();
            QTest::mouseClick(diyalog->ParcaliTus1, Qt::LeftButton);
            return d.result();
        };
        ciftTikla(stokSayfasi->grid(), row, u"ADI"_s);
        QCOMPARE(fiyatEtiketi, k > 0 ? u"Kampanyalı Fiyat:"_s : u"Fiyat:"_s);
        // The total is the price with tax times 3, rounded to two places, so a price of 10.5 gives
        // "31,50".
        QCOMPARE(toplam, formatMoney(IkiHaneYuvarla(kdvDahil * 3)));
        QCOMPARE(
            resimAdresi,
            u"http://127.0.0.1:%1/resimgoster.ashx?id=%2"_s.arg(m_servis->webPort()).arg(stokno));
        DataSet &sepet = w->katalog().sepet->veri();
        // Exactly one new line, holding the quantity 3, and the tab title follows the new count.
        QCOMPARE(sepet.recordCount(), satirSayisi + 1);
        const int yeniSatir = bul(sepet, u"STOKNO", stokno);
        QVERIFY(yeniSatir >= 0);
        QCOMPARE(sepet.value(yeniSatir, u"MIKTAR").toInt(), 3);
        QCOMPARE(w->baslik(Sekme::Sepet), QString::number(satirSayisi + 1) + u"=Sepet"_s);

        // The basket tab: reload, delivery options with the second chosen, no cargo type.
        w->sekmeyeGec(Sekme::Sepet);
        SepetSayfasi *sepetSayfasi = w->katalog().sepetSayfasi;
        SiparisPaneli *panel = sepetSayfasi->siparisPaneli();
        // On entering the basket tab the second delivery option is chosen and no cargo type is.
        QCOMPARE(panel->teslimbox->seciliIndex(), 1);
        QCOMPARE(panel->boxkargo->seciliIndex(), -1);
        // The price-change menu stays hidden for this user; fiyatDegistirTip2 shows it for a type
        // 2 user.
        QVERIFY(!sepetSayfasi->adminfiyatdegirtirmenu()->isVisible());

        // Only the new line ticked: untick all, then double-click its "Seç" cell.
        QTest::mouseClick(sepetSayfasi->Button5, Qt::LeftButton);
        QCOMPARE(panel->geneltoplaml->text(), u"0,00"_s);
        const int satir = bul(sepet, u"STOKNO", stokno);
        ciftTikla(sepetSayfasi->grid(), satir, u"SEC"_s);
        QCOMPARE(sepet.value(satir, u"SEC").toInt(), 1);
        // Totals are worked out again from the dataset, away from the panel, to check the label.
        const SepetToplamlari t = SepetToplamlariHesapla(sepet);
        QVERIFY(t.genelToplam > 0);
        QCOMPARE(panel->geneltoplaml->text(), formatMoney(t.genelToplam));
        // With one line ticked, the subtotal equals that line's TUTAR.
        QCOMPARE(panel->aratoplaml->text(), formatMoney(sepet.value(satir, u"TUTAR").toDouble()));

        // Cargo type, company and its warning, a note.
        QTest::mouseClick(panel->boxkargo->secenek(0), Qt::LeftButton);
        QCOMPARE(panel->kargocombo->count(), 5);
        QCOMPARE(panel->kargocombo->itemText(0), u" "_s);
        QCOMPARE(panel->kargocombo->currentIndex(), -1);
        panel->kargocombo->setCurrentIndex(1);
        QCOMPARE(panel->kargocombo->currentText(), u"Hızır Kargo"_s);
        QCOMPARE(panel->uyarikargo->text(),
                 u"Saat 16:00'dan sonraki siparişler ertesi gün kargoya verilir."_s);
        yaz(panel->aciklamagir, u"Acil gönderim"_s);

        QString ozet, onayBasligi;
        // The confirmation hook records the summary and the title, then presses Button1 to confirm
        // and passes on the dialog's result.
        panel->dialogGoster = [&](QDialog &d) {
            auto *onay = qobject_cast<TONAYSIP *>(&d);
            if (!onay)
                return int(QDialog::Rejected);
            d.show();
            ozet = onay->ozet();
            onayBasligi = onay->windowTitle();
            QTest::mouseClick(onay->Button1, Qt::LeftButton);
            return d.result();
        };
        // The total is read before sending, as the basket and the panel change once the order has
        // gone.
        const QString tutar = panel->geneltoplaml->text();
        // Cleared so that only the messages of the send itself are compared.
        mesajlar.temizle();
        QTest::mouseClick(panel->Button1, Qt::LeftButton);
        // The summary is built from the user's and customer's names, the second delivery option's
        // wording, the total and the note, and comes to six lines joined by CRLF.
        QCOMPARE(ozet, SiparisOzeti(w->sbilgi().ADI(), w->sbilgi().CariAdi(),
                                    u"Depodan Teslim Alınacak"_s, tutar, u"Acil gönderim"_s));
        QCOMPARE(onayBasligi, u"Sipariş Onay"_s);
        QCOMPARE(ozet.split(u"\r\n"_s).size(), 6);
        QCOMPARE(mesajlar.metinler(), QStringList{u"Siparişiniz Gönderildi !"_s});
        QCOMPARE(mesajlar.mesajlar.first().tur, MesajTuru::Information);
        // After sending, the note is emptied while the company choice stays, and the ordered line
        // leaves the basket.
        QVERIFY(panel->aciklamagir->toPlainText().isEmpty());
        // The choices stay; the ordered line has left the basket.
        QCOMPARE(panel->kargocombo->currentText(), u"Hızır Kargo"_s);
        QCOMPARE(bul(sepet, u"STOKNO", stokno), -1);
        QCOMPARE(sepet.recordCount(), satirSayisi);

        // Through the service there is one more order, and its only line holds the stock number
        // with quantity 3.
        QCOMPARE(siparisSayisi(*w), oncekiSiparis + 1);
        const wire::Table satirlar = sonSiparisSatirlari(*w);
        QCOMPARE(satirlar.rowCount(), 1);
        // Either column name is accepted for the stock number in the order's lines.
        const QString stokSutunu =
            satirlar.columnIndex(u"STOKNO"_s) >= 0 ? u"STOKNO"_s : u"STOK_STOKNO"_s;
        QCOMPARE(satirlar.value(0, stokSutunu).toInt(), stokno);
        QCOMPARE(satirlar.value(0, u"MIKTAR"_s).toDouble(), 3.0);
    }

    // An item already in the basket opens its line for a change and keeps one line.
    void sepettekiKalemDegisir()
    {
        // A type 0 user; the test expects its basket to start with at least one line.
        auto w = pencere(*m_servis, u"DEMO-BAYI-TIP0"_s, u"bayi0"_s);
        QVERIFY(w && w->girisYapildi());
        MesajKaydi mesajlar;
        Sepet *sepet = w->katalog().sepet;
        QVERIFY(sepet->SepetYenile());
        QVERIFY(sepet->veri().recordCount() > 0);
        const int satirSayisi = sepet->veri().recordCount();
        const int stokno = sepet->veri().value(0, u"STOKNO").toInt();
        const int miktar = sepet->veri().value(0, u"MIKTAR").toInt();
        const QString kod = sepet->veri().value(0, u"FINISHKOD").toString();

        // Searching by the first basket line's code brings that item into the stock list.
        QVERIFY(ara(*w, kod));
        DataSet &stok = w->katalog().stokListesi->stok();
        const int row = bul(stok, u"STOK_STOKNO", stokno);
        QVERIFY2(row >= 0, qPrintable(kod));

        int gorulenAdet = 0;
        QString indirimEtiketi;
        // The hook checks that the dialog opens with the basket's quantity, replaces it with two
        // more, and confirms with Enter in the quantity; -1 is returned if Enter in the unit price
        // had already closed the dialog.
        w->katalog().urunGirisi->dialogGoster = [&](QDialog &d) {
            auto *diyalog = qobject_cast<Tstokayarinti *>(&d);
            d.show();
            gorulenAdet = diyalog->adet->value();
            indirimEtiketi = diyalog->indirimoran->text();
            diyalog->adet->selectAll();
            yaz(diyalog->adet, QString::number(miktar + 2));
            // Enter in the unit price does nothing; Enter in the quantity confirms.
            QTest::keyClick(diyalog->birimfiyat, Qt::Key_Return);
            if (d.result() != 0)
                return -1;
            QTest::keyClick(diyalog->adet, Qt::Key_Return);
            return d.result();
        };
        ciftTikla(w->katalog().stokListesi->grid(), row, u"ADI"_s);
        QCOMPARE(gorulenAdet, miktar);
        QCOMPARE(indirimEtiketi, u"İndirim:"_s);
        DataSet &veri = sepet->veri();
        // The change keeps the same number of lines, exactly one of them for this item, now
        // holding the new quantity.
        QCOMPARE(veri.recordCount(), satirSayisi);
        int adet = 0;
        for (int r = 0; r < veri.recordCount(); ++r)
            if (veri.value(r, u"STOKNO").toInt() == stokno)
                ++adet;
        QCOMPARE(adet, 1);
        QCOMPARE(veri.value(bul(veri, u"STOKNO", stokno), u"MIKTAR").toInt(), miktar + 2);

        // Cancelled through the real modal dialog: nothing is sent.
        w->katalog().urunGirisi->dialogGoster = nullptr;
        bool goruldu = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<Tstokayarinti *>(QApplication::activeModalWidget()));
            auto *d = qobject_cast<Tstokayarinti *>(QApplication::activeModalWidget());
            goruldu = d->adet->value() == miktar + 2;
            QTest::mouseClick(d->ParcaliTus2, Qt::LeftButton);
        });
        ciftTikla(w->katalog().stokListesi->grid(), row, u"ADI"_s);
        // goruldu stays false if the timer never found the dialog, since QTRY_VERIFY then leaves
        // the lambda early.
        QVERIFY(goruldu);
        QCOMPARE(veri.value(bul(veri, u"STOKNO", stokno), u"MIKTAR").toInt(), miktar + 2);
        QVERIFY(mesajlar.mesajlar.isEmpty());
    }

    void toplamPaneli()
    {
        auto w = pencere(*m_servis, u"DEMO-BAYI-TIP0"_s, u"bayi0"_s);
        QVERIFY(w && w->girisYapildi());
        SiparisPaneli *panel = w->katalog().sepetSayfasi->siparisPaneli();
        // Before any basket is loaded, the total fields show their captions instead of amounts.
        QCOMPARE(panel->aratoplaml->text(), u"Aratoplam:"_s);
        QCOMPARE(panel->nettutarl->text(), u"İndirim Toplam:"_s);
        QCOMPARE(panel->geneltoplaml->text(), u"Genel Toplam:"_s);

        // Rows 1 and 2 are ticked and row 3 is not. From the ticked rows: TUTAR 100 + 50 = 150,
        // discount 15, net 135, tax 90 × 18% + 45 × 18% = 16.2 + 8.1 = 24.30, and the grand total
        // 135 + 24.30 = 159.30.
        wire::Table t;
        t.columns = {{u"SIRANO"_s, wire::ColumnType::Int32, 0},
                     {u"SEC"_s, wire::ColumnType::Int32, 0},
                     {u"VERILISTARIHI"_s, wire::ColumnType::Date, 0},
                     {u"MIKTAR"_s, wire::ColumnType::Double, 0},
                     {u"TUTAR"_s, wire::ColumnType::Double, 0},
                     {u"INDIRIMTUTAR"_s, wire::ColumnType::Double, 0},
                     {u"NETTUTAR"_s, wire::ColumnType::Double, 0},
                     {u"KDV"_s, wire::ColumnType::Double, 0}};
        t.rows = {{1, 1, QDate(2024, 5, 1), 2.0, 100.0, 10.0, 90.0, 18.0},
                  {2, 1, QDate(2024, 5, 1), 1.0, 50.0, 5.0, 45.0, 18.0},
                  {3, 0, QDate(2024, 5, 2), 4.0, 1000.0, 0.0, 1000.0, 20.0}};
        DataSet &sepet = w->katalog().sepet->veri();
        sepet.loadFromTable(t);
        FloatFormatla(sepet);
        w->katalog().sepetSayfasi->SepetToplamlariHesapla();
        QCOMPARE(panel->aratoplaml->text(), u"150,00"_s);
        QCOMPARE(panel->indiriml->text(), u"15,00"_s);
        QCOMPARE(panel->nettutarl->text(), u"135,00"_s);
        QCOMPARE(panel->vergil->text(), u"24,30"_s);
        QCOMPARE(panel->geneltoplaml->text(), u"159,30"_s);
        // The footer counts every line, ticked or not.
        Grid *g = w->katalog().sepetSayfasi->grid();
        QCOMPARE(g->summaryValue(0).toInt(), 3);
        QCOMPARE(g->summaryValue(1).toDouble(), 7.0);
        QCOMPARE(g->summaryValue(2).toDouble(), 1135.0);

        // "Excel Kaydet" writes a workbook where the dialog says.
        QTemporaryDir dir;
        const QString yol = dir.filePath(u"sepet.xlsx"_s);
        // The hook replaces the file dialog with a fixed path; "PK" at the start is the zip
        // signature an xlsx workbook begins with.
        w->katalog().sepetSayfasi->excelDosyaAdiSor = [&](QWidget *) { return yol; };
        QTest::mouseClick(panel->Button2, Qt::LeftButton);
        QFile f(yol);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(2), QByteArray("PK"));
    }

    void siparisUyarilari()
    {
        auto w = pencere(*m_servis, u"DEMO-BAYI-TIP0"_s, u"bayi0"_s);
        QVERIFY(w && w->girisYapildi());
        MesajKaydi mesajlar;
        SepetSayfasi *sayfa = w->katalog().sepetSayfasi;
        SiparisPaneli *panel = sayfa->siparisPaneli();
        // Clears the messages, presses Gönder and returns the first message, or an empty string
        // when none was shown.
        const auto gonder = [&] {
            mesajlar.temizle();
            panel->Button1->click();
            return mesajlar.metinler().value(0);
        };
        bool onaySoruldu = false;
        // Notes that the confirmation was asked, then presses Button2 (Hayır) so nothing is sent.
        panel->dialogGoster = [&](QDialog &d) {
            onaySoruldu = true;
            auto *onay = qobject_cast<TONAYSIP *>(&d);
            d.show();
            QTest::mouseClick(onay->Button2, Qt::LeftButton);
            return d.result();
        };

        // A basket never loaded.
        QCOMPARE(gonder(), u"Gönderilecek Parça Yok "_s);

        w->sekmeyeGec(Sekme::Sepet);
        QVERIFY(w->katalog().sepet->veri().recordCount() > 0);
        // Once every line is unticked there is still nothing to send; after Button4 the check gets
        // as far as the cargo type, so lines are ticked again.
        QTest::mouseClick(sayfa->Button5, Qt::LeftButton);
        QCOMPARE(gonder(), u"Gönderilecek Parça Yok "_s);
        QTest::mouseClick(sayfa->Button4, Qt::LeftButton);
        QCOMPARE(gonder(), u"Lütfen Kargo Türünü Seçiniz !"_s);
        QCOMPARE(mesajlar.mesajlar.first().tur, MesajTuru::Warning);

        // No delivery option at all.
        panel->teslimbox->temizle();
        QCOMPARE(gonder(), u"Lütfen Teslim Durumu Seçiniz !"_s);
        w->sekmeyeGec(Sekme::StokListesi);
        w->sekmeyeGec(Sekme::Sepet);
        QCOMPARE(panel->teslimbox->seciliIndex(), 1);

        // The second cargo type asks for a company: the message (with two blanks) is shown and the
        // focus moves to the company list.
        QTest::mouseClick(panel->boxkargo->secenek(1), Qt::LeftButton);
        QVERIFY(panel->kargocombo->count() > 1);
        w->activateWindow();
        QCOMPARE(gonder(), u"Lütfen Kargo  Seçiniz !"_s);
        QTRY_VERIFY(panel->kargocombo->hasFocus());
        panel->kargocombo->setCurrentIndex(1);
        QVERIFY(!panel->uyarikargo->text().isEmpty());
        // The blank entry at index 0 clears the company warning and counts as no company chosen.
        panel->kargocombo->setCurrentIndex(0);
        QVERIFY(panel->uyarikargo->text().isEmpty());
        QCOMPARE(gonder(), u"Lütfen Kargo  Seçiniz !"_s);
        // None of the refusals above got as far as the confirmation.
        QVERIFY(!onaySoruldu);

        // "Hayır" in the confirmation sends nothing and keeps the note.
        const int siparisler = siparisSayisi(*w);
        panel->kargocombo->setCurrentIndex(1);
        panel->aciklamagir->setPlainText(u"not"_s);
        // "Hayır" shows no message, so gonder gives an empty string; the order count is unchanged
        // and the note stays.
        QCOMPARE(gonder(), QString());
        QVERIFY(onaySoruldu);
        QCOMPARE(siparisSayisi(*w), siparisler);
        QCOMPARE(panel->aciklamagir->toPlainText(), u"not"_s);

        // "Gönder" is the tab's default button: Enter in the grid sends, Enter in the note is a
        // new line.
        w->activateWindow();
        panel->aciklamagir->setFocus();
        mesajlar.temizle();
        // Enter in the note makes a line break and sends nothing.
        QTest::keyClick(panel->aciklamagir, Qt::Key_Return);
        QVERIFY(mesajlar.mesajlar.isEmpty());
        QCOMPARE(panel->aciklamagir->toPlainText().count(u'\n'), 1);
        sayfa->grid()->view()->setFocus();
        onaySoruldu = false;
        // Enter in the grid reaches the default button and opens the confirmation.
        QTest::keyClick(sayfa->grid()->view(), Qt::Key_Return);
        QVERIFY(onaySoruldu);

        // Coming back to the tab clears the cargo type.
        w->sekmeyeGec(Sekme::StokListesi);
        w->sekmeyeGec(Sekme::Sepet);
        QCOMPARE(panel->boxkargo->seciliIndex(), -1);
        QCOMPARE(gonder(), u"Lütfen Kargo Türünü Seçiniz !"_s);
    }

    void satirSilVeHepsiniSil()
    {
        // A type 4 user whose basket is expected to hold at least two lines.
        auto w = pencere(*m_servis, u"DEMO-BAYI-TIP4"_s, u"bayi4"_s);
        QVERIFY(w && w->girisYapildi());
        MesajKaydi mesajlar;
        w->sekmeyeGec(Sekme::Sepet);
        SepetSayfasi *sayfa = w->katalog().sepetSayfasi;
        DataSet &sepet = w->katalog().sepet->veri();
        const int n = sepet.recordCount();
        QVERIFY(n >= 2);
        QCOMPARE(w->baslik(Sekme::Sepet), QString::number(n) + u"=Sepet"_s);

        sayfa->grid()->setCurrentRow(0);
        // The queued No answers the deletion question; the question's focused button is No, and
        // the basket keeps all its lines.
        mesajlar.cevaplar = {mrNo};
        sayfa->SatrSil1Click();
        QCOMPARE(mesajlar.metinler(), QStringList{u"Satırı silmek istiyor musunuz "_s});
        QCOMPARE(mesajlar.mesajlar.first().odak, Dugme::No);
        QCOMPARE(sepet.recordCount(), n);

        mesajlar.temizle();
        // The deleted row's SIRANO is kept to check that it is gone afterwards.
        const int silinen = sepet.value(0, u"SIRANO").toInt();
        sayfa->grid()->setCurrentRow(0);
        // Once the queue is empty the same question leads to the deletion and to "Satır silindi
        // !".
        sayfa->SatrSil1Click();
        QCOMPARE(mesajlar.metinler(),
                 (QStringList{u"Satırı silmek istiyor musunuz "_s, u"Satır silindi !"_s}));
        QCOMPARE(sepet.recordCount(), n - 1);
        QCOMPARE(bul(sepet, u"SIRANO", silinen), -1);

        mesajlar.temizle();
        mesajlar.cevaplar = {mrNo};
        // Deleting the whole basket follows the same rule: No keeps it, and with no queued answer
        // it is emptied and the title becomes "0=Sepet".
        sayfa->HepsiniSil1Click();
        QCOMPARE(mesajlar.metinler(), QStringList{u"Tüm Sepeti Silmek İstiyor musunuz "_s});
        QCOMPARE(sepet.recordCount(), n - 1);
        mesajlar.temizle();
        sayfa->HepsiniSil1Click();
        QCOMPARE(mesajlar.metinler(),
                 (QStringList{u"Tüm Sepeti Silmek İstiyor musunuz "_s, u"Sepet Silindi !"_s}));
        QCOMPARE(sepet.recordCount(), 0);
        QCOMPARE(w->baslik(Sekme::Sepet), u"0=Sepet"_s);
        // An empty basket asks nothing.
        mesajlar.temizle();
        // An empty basket deletes without asking anything.
        sayfa->HepsiniSil1Click();
        QVERIFY(mesajlar.mesajlar.isEmpty());
        QVERIFY(!sayfa->adminfiyatdegirtirmenu()->isVisible());
    }

    void fiyatDegistirTip2()
    {
        // A type 2 representative; when no customer is set yet, the first customer found by an
        // empty search is taken.
        auto w = pencere(*m_servis, u"DEMO-TEMSILCI-02"_s, u"temsilci2"_s);
        QVERIFY(w && w->girisYapildi());
        QCOMPARE(w->sbilgi().MusteriTipi(), 2);
        if (w->sbilgi().CARINO() == 0) {
            // A representative works for a customer it chooses.
            Baglanti b = w->bagc().clone();
            QVERIFY(BaglantiAc(b, 0));
            TServerMethods1Client proxy(b);
            const wire::Table cariler = proxy.CariAra(w->sbilgi(), QString());
            QVERIFY(cariler.rowCount() > 0);
            w->sbilgi().SetCARINO(cariler.value(0, u"CARINO"_s).toInt());
        }
        MesajKaydi mesajlar;
        // The price-change menu appears only once the basket tab is shown for this user.
        QVERIFY(!w->katalog().sepetSayfasi->adminfiyatdegirtirmenu()->isVisible());
        w->sekmeyeGec(Sekme::Sepet);
        SepetSayfasi *sayfa = w->katalog().sepetSayfasi;
        QVERIFY(sayfa->adminfiyatdegirtirmenu()->isVisible());
        DataSet &sepet = w->katalog().sepet->veri();
        // An empty basket gets its first line from stock row 0, through a hook that accepts
        // without showing the dialog.
        if (sepet.recordCount() == 0) {
            QVERIFY(ara(*w, u"fren"_s));
            w->katalog().urunGirisi->dialogGoster = [](QDialog &) {
                return int(QDialog::Accepted);
            };
            w->katalog().stokListesi->grid()->setCurrentRow(0);
            w->katalog().urunGirisi->ListedenGir(*w->katalog().stokListesi->grid(),
                                                 w->katalog().stokListesi->stok(),
                                                 GirisKaynagi::StokListesi);
            w->sekmeyeGec(Sekme::Sepet);
        }
        QVERIFY(sepet.recordCount() > 0);
        const int sirano = sepet.value(0, u"SIRANO").toInt();
        const int miktar = sepet.value(0, u"MIKTAR").toInt();

        QString netGorulen, genelGorulen;
        // The hook rejects unless the dialog shows the line's quantity, then types a price of 200
        // and discounts 10, 5, 0 and 0: 200 × 0.90 × 0.95 = 171.
        w->katalog().urunGirisi->dialogGoster = [&](QDialog &d) {
            auto *f = qobject_cast<Tformadminfiyatdegistir *>(&d);
            if (!f)
                return int(QDialog::Rejected);
            d.show();
            if (f->adet->value() != miktar)
                return int(QDialog::Rejected);
            f->birimfiyat->selectAll();
            yaz(f->birimfiyat, u"200"_s);
            f->ind1->selectAll();
            yaz(f->ind1, u"10"_s);
            f->ind2->selectAll();
            yaz(f->ind2, u"5"_s);
            for (ParaKutusu *k : {f->ind3, f->ind4}) {
                k->selectAll();
                yaz(k, u"0"_s);
            }
            netGorulen = f->netfiyat->text();
            genelGorulen = f->geneltutar->text();
            QTest::mouseClick(f->Button1, Qt::LeftButton);
            return d.result();
        };
        sayfa->grid()->setCurrentRow(0);
        // The price dialog opens through urunGirisi's dialogGoster, which is why the hook is set
        // there.
        sayfa->adminfiyatdegirtirmenuClick();
        QCOMPARE(netGorulen, u"171,00 TL"_s);
        const double kdv = sepet.value(bul(sepet, u"SIRANO", sirano), u"KDV").toDouble();
        // The grand total is 171 × quantity × (1 + tax/100), rounded; a quantity of 2 at 20% tax
        // gives "410,40 TL".
        QCOMPARE(genelGorulen,
                 formatMoney(IkiHaneYuvarla(171.0 * miktar * (kdv / 100 + 1))) + u" TL"_s);
        // The line is found again by SIRANO, since its row may have moved after the change.
        const int satir = bul(sepet, u"SIRANO", sirano);
        QVERIFY(satir >= 0);
        QCOMPARE(sepet.value(satir, u"BIRIMFIYAT").toDouble(), 200.0);
        QCOMPARE(sepet.value(satir, u"INDIRIMORANI1").toDouble(), 10.0);
        QCOMPARE(sepet.value(satir, u"INDIRIMORANI2").toDouble(), 5.0);
        QCOMPARE(sepet.value(satir, u"NETBIRIMFIYAT").toDouble(), 171.0);
        QVERIFY(mesajlar.mesajlar.isEmpty());
    }

    void yeniVeKampanyaliListeler()
    {
        auto w = pencere(*m_servis, u"DEMO-BAYI-01"_s, u"bayi1"_s);
        QVERIFY(w && w->girisYapildi());
        MesajKaydi mesajlar;
        UrunListesiSayfasi *yeniler = w->katalog().yeniStoklar;
        // The spy is made before the tab is shown, since showing it starts the load.
        QSignalSpy yuklendi(yeniler, &UrunListesiSayfasi::yuklendi);
        w->sekmeyeGec(Sekme::YeniStoklar);
        QTRY_COMPARE_WITH_TIMEOUT(yuklendi.size(), 1, kBekleme);
        const int n = yeniler->veri().recordCount();
        QVERIFY(n > 0);
        QCOMPARE(w->baslik(Sekme::YeniStoklar), QString::number(n) + u"=Yeni Stoklar"_s);
        QVERIFY(yeniler->grid()->isEnabled());

        // A new item not in the basket opens the add dialog with the new-item wording.
        QVERIFY(w->katalog().sepet->SepetYenile());
        // Takes the first new item that is not in the basket, so the dialog opens as an addition
        // and not as a change.
        int row = -1;
        for (int r = 0; r < n && row < 0; ++r)
            if (bul(w->katalog().sepet->veri(), u"STOKNO",
                    yeniler->veri().value(r, u"STOK_STOKNO")) < 0)
                row = r;
        QVERIFY(row >= 0);
        const int k = yeniler->veri().value(row, u"K").toInt();
        const QString yazi = yeniler->veri().displayText(row, u"INDIRIMYAZI");
        QString etiket;
        // The hook only reads the discount caption and rejects, so the basket keeps its lines.
        w->katalog().urunGirisi->dialogGoster = [&](QDialog &d) {
            etiket = qobject_cast<Tstokayarinti *>(&d)->indirimoran->text();
            return int(QDialog::Rejected);
        };
        const int sepetSatiri = w->katalog().sepet->veri().recordCount();
        ciftTikla(yeniler->grid(), row, u"ADI"_s);
        // A campaign item shows "Kampanyalı " before INDIRIMYAZI; any other shows "İndirim:  % "
        // before it.
        QCOMPARE(etiket, k > 0 ? u"Kampanyalı "_s + yazi : u"İndirim:  % "_s + yazi);
        QCOMPARE(w->katalog().sepet->veri().recordCount(), sepetSatiri);

        UrunListesiSayfasi *kampanyali = w->katalog().kampanyali;
        QSignalSpy kYuklendi(kampanyali, &UrunListesiSayfasi::yuklendi);
        w->sekmeyeGec(Sekme::KampanyaliStoklar);
        QTRY_COMPARE_WITH_TIMEOUT(kYuklendi.size(), 1, kBekleme);
        const int m = kampanyali->veri().recordCount();
        QVERIFY(m > 0);
        QCOMPARE(w->baslik(Sekme::KampanyaliStoklar), QString::number(m) + u"=Kampanyalı"_s);
        // Showing the tab again loads it again; two loads at once leave one list.
        w->sekmeyeGec(Sekme::StokListesi);
        w->sekmeyeGec(Sekme::KampanyaliStoklar);
        w->sekmeyeGec(Sekme::StokListesi);
        w->sekmeyeGec(Sekme::KampanyaliStoklar);
        QTRY_COMPARE_WITH_TIMEOUT(kYuklendi.size(), 3, kBekleme);
        QCOMPARE(kampanyali->veri().recordCount(), m);
        QVERIFY(mesajlar.mesajlar.isEmpty());

        // The service refuses the load (a customer account that is not the caller's): its own
        // text is shown, not the connection message, and the list keeps its rows.
        const int carino = w->sbilgi().CARINO();
        // The account is swapped for the one load and restored right after it, so nothing later in
        // the test runs under it.
        w->sbilgi().SetCARINO(987654);
        w->sekmeyeGec(Sekme::StokListesi);
        w->sekmeyeGec(Sekme::YeniStoklar);
        QTRY_COMPARE_WITH_TIMEOUT(yuklendi.size(), 2, kBekleme);
        w->sbilgi().SetCARINO(carino);
        // true marks the failed load; the service's own refusal text is the only message, and the
        // rows already there are kept.
        QCOMPARE(yuklendi.last().first().toBool(), true);
        QCOMPARE(mesajlar.metinler(),
                 QStringList{u"Bu cari hesabın bilgilerine erişim yetkiniz yok (cari 987654)"_s});
        QCOMPARE(yeniler->veri().recordCount(), n);
    }

    void duyurular()
    {
        auto w = pencere(*m_servis, u"DEMO-BAYI-01"_s, u"bayi1"_s);
        QVERIFY(w && w->girisYapildi());
        MesajKaydi mesajlar;
        DuyurularSayfasi *sayfa = w->katalog().duyurular;
        QSignalSpy yuklendi(sayfa, &DuyurularSayfasi::yuklendi);
        w->sekmeyeGec(Sekme::Duyurular);
        QTRY_COMPARE_WITH_TIMEOUT(yuklendi.size(), 1, kBekleme);
        QVERIFY(sayfa->satirSayisi() > 0);
        QCOMPARE(w->baslik(Sekme::Duyurular), u"Duyurular"_s);
        // Keeps the first row of each action kind: a campaign row and a search-text row are
        // required, while a new-items row is optional.
        int kampanya = -1, yeni = -1, metin = -1;
        for (int r = 0; r < sayfa->satirSayisi(); ++r) {
            const DuyuruEylemi e = duyuruEylemi(sayfa->arama(r));
            if (e == DuyuruEylemi::Kampanya && kampanya < 0)
                kampanya = r;
            else if (e == DuyuruEylemi::Yeni && yeni < 0)
                yeni = r;
            else if (e == DuyuruEylemi::Ara && metin < 0)
                metin = r;
        }
        QStringList aramalar;
        for (int r = 0; r < sayfa->satirSayisi(); ++r)
            aramalar << sayfa->arama(r);
        // On failure every row's action text is printed, to show what the seeded announcements
        // hold.
        QVERIFY2(kampanya >= 0 && metin >= 0, qPrintable(aramalar.join(u'|')));
        QVERIFY(sayfa->resimVar(kampanya));

        // Clicks once and then double-clicks the middle of the row's first cell.
        const auto tikla = [&](int satir) {
            const QModelIndex i = sayfa->grid()->model()->index(satir, 0);
            sayfa->grid()->scrollTo(i);
            const QRect r = sayfa->grid()->visualRect(i);
            QTest::mouseClick(sayfa->grid()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(sayfa->grid()->viewport(), Qt::LeftButton, {}, r.center());
        };
        // A campaign announcement opens the campaign tab; coming back to the announcements loads
        // them again, which makes two loads.
        tikla(kampanya);
        QCOMPARE(w->sayfalar()->currentIndex(), int(Sekme::KampanyaliStoklar));
        w->sekmeyeGec(Sekme::Duyurular);
        QTRY_COMPARE_WITH_TIMEOUT(yuklendi.size(), 2, kBekleme);
        int yuklemeler = 2;
        if (yeni >= 0) {
            tikla(yeni);
            QCOMPARE(w->sayfalar()->currentIndex(), int(Sekme::YeniStoklar));
            w->sekmeyeGec(Sekme::Duyurular);
            QTRY_COMPARE_WITH_TIMEOUT(yuklendi.size(), ++yuklemeler, kBekleme);
        }
        const QString aranan = sayfa->arama(metin);
        // An empty action text does nothing.
        for (int r = 0; r < sayfa->satirSayisi(); ++r) {
            if (duyuruEylemi(sayfa->arama(r)) == DuyuruEylemi::Yok) {
                tikla(r);
                QCOMPARE(w->sayfalar()->currentIndex(), int(Sekme::Duyurular));
                break;
            }
        }
        // A search-text announcement opens the stock tab, puts its text in the box and runs the
        // search, which puts a count on the title.
        tikla(metin);
        QCOMPARE(w->sayfalar()->currentIndex(), int(Sekme::StokListesi));
        QCOMPARE(w->araedit()->text(), aranan);
        QTRY_VERIFY_WITH_TIMEOUT(!w->katalog().stokListesi->aramaSuruyor(), kBekleme);
        QVERIFY(w->baslik(Sekme::StokListesi).endsWith(u"=Stok Listesi"_s));
        QVERIFY(mesajlar.mesajlar.isEmpty());
    }

    void urunResmi()
    {
        // A direct proxy session finds, among the FREN results, one item with a photo and one
        // without.
        Baglanti b(m_servis->endpoint());
        b.setLogin(u"bayi1"_s, u"1234"_s);
        QVERIFY(BaglantiAc(b, 0));
        TServerMethods1Client proxy(b);
        const auto bilgi = proxy.BuyukGetir(u"DEMO-BAYI-01"_s);
        QVERIFY(bilgi);
        const wire::Table t = proxy.StokAraGetir(u"FREN"_s, *bilgi);
        int resimli = -1, resimsiz = -1;
        for (int r = 0; r < t.rowCount(); ++r) {
            const int stokno = t.value(r, u"STOK_STOKNO"_s).toInt();
            if (t.value(r, u"RESIM"_s).toInt() == 1 && resimli < 0)
                resimli = stokno;
            if (t.value(r, u"RESIM"_s).toInt() == 0 && resimsiz < 0)
                resimsiz = stokno;
        }
        QVERIFY(resimli > 0 && resimsiz > 0);
        // The current configuration is pointed at the service's web port so that urunResmiAdresi
        // gives addresses it serves; this stays in place for the rest of the run.
        Config c = Config::defaults();
        c.webSite = u"127.0.0.1:"_s + QString::number(m_servis->webPort());
        Config::setCurrent(c);

        TAsyncResim resim;
        QSignalSpy bitti(&resim, &TAsyncResim::istekBitti);
        resim.SetUrl(urunResmiAdresi(resimli));
        // The same address set twice starts only one request.
        resim.SetUrl(urunResmiAdresi(resimli));
        QCOMPARE(resim.istekSayisi(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(bitti.size(), 1, kBekleme);
        QVERIFY(!resim.resim().isNull());
        const QSize boyut = resim.resim().size();
        // No photo (not a picture answer): the old picture stays.
        resim.SetUrl(urunResmiAdresi(resimsiz));
        QTRY_COMPARE_WITH_TIMEOUT(bitti.size(), 2, kBekleme);
        QCOMPARE(resim.resim().size(), boyut);
        // A new address while one loads: only the last one's reply counts.
        TAsyncResim ikinci;
        QSignalSpy ikinciBitti(&ikinci, &TAsyncResim::istekBitti);
        ikinci.SetUrl(urunResmiAdresi(resimli));
        // The second address replaces the first while it loads: a single end signal, none more
        // after 200 ms, and no picture, since the last item has none.
        ikinci.SetUrl(urunResmiAdresi(resimsiz));
        QTRY_COMPARE_WITH_TIMEOUT(ikinciBitti.size(), 1, kBekleme);
        QTest::qWait(200);
        QCOMPARE(ikinciBitti.size(), 1);
        QVERIFY(ikinci.resim().isNull());
        // Gone while loading: nothing arrives later.
        {
            // Destroyed with its request still open; the 100 ms wait gives any late reply the
            // chance to arrive after it is gone.
            TAsyncResim kisa;
            kisa.SetUrl(urunResmiAdresi(resimli));
        }
        QTest::qWait(100);
    }

    // The service goes away in the middle of work and comes back.
    void hizmetKesilir()
    {
        // A separate service, so that killing it leaves the shared one running for the other
        // tests.
        ServiceProcess servis;
        QString hata;
        QVERIFY2(servis.start(&hata), qPrintable(hata));
        auto w = pencere(servis, u"DEMO-BAYI-01"_s, u"bayi1"_s);
        QVERIFY(w && w->girisYapildi());
        MesajKaydi mesajlar;
        w->sekmeyeGec(Sekme::Sepet);
        DataSet &sepet = w->katalog().sepet->veri();
        const int n = sepet.recordCount();
        QVERIFY(n > 0);
        // The first line's tick is remembered to check that a double-click flips it locally.
        const int sec0 = sepet.value(0, u"SEC").toInt();
        w->sekmeyeGec(Sekme::StokListesi);
        QVERIFY(ara(*w, u"fren"_s));
        QVERIFY(w->katalog().stokListesi->stok().recordCount() > 0);
        QVERIFY(mesajlar.mesajlar.isEmpty());

        QVERIFY(servis.kill());
        // With the service gone the search still ends: one error message, an empty list, a title
        // with no count, and the box enabled again.
        QVERIFY(ara(*w, u"balata"_s));
        QCOMPARE(mesajlar.metinler(), QStringList{kBaglantiKurulamiyor});
        QCOMPARE(mesajlar.mesajlar.first().tur, MesajTuru::Error);
        QCOMPARE(w->katalog().stokListesi->stok().recordCount(), 0);
        QCOMPARE(w->baslik(Sekme::StokListesi), u"Stok Listesi"_s);
        QVERIFY(w->araedit()->isEnabled());

        // The basket tab: the reload fails, the copy stays; a tick stays local.
        mesajlar.temizle();
        // The basket tab's reload fails with at least one connection message, while the copy in
        // memory stays.
        w->sekmeyeGec(Sekme::Sepet);
        QVERIFY(mesajlar.say(kBaglantiKurulamiyor) >= 1);
        QCOMPARE(sepet.recordCount(), n);
        mesajlar.temizle();
        ciftTikla(w->katalog().sepetSayfasi->grid(), 0, u"SEC"_s);
        QCOMPARE(mesajlar.metinler(), QStringList{kBaglantiKurulamiyor});
        // The tick flips in the grid even though telling the service failed.
        QCOMPARE(sepet.value(0, u"SEC").toInt(), sec0 ? 0 : 1);
        // A changed quantity cannot be sent; the basket is still what it was.
        mesajlar.temizle();
        w->katalog().urunGirisi->dialogGoster = [](QDialog &) { return int(QDialog::Accepted); };
        w->katalog().sepetSayfasi->grid()->setCurrentRow(0);
        // The change is accepted in the dialog but cannot reach the service; the basket keeps its
        // line count.
        w->katalog().urunGirisi->SepetSatiriDegistir(sepet.value(0, u"SIRANO").toInt());
        QVERIFY(mesajlar.say(kBaglantiKurulamiyor) >= 1);
        QCOMPARE(sepet.recordCount(), n);
        // An order cannot go out either.
        SiparisPaneli *panel = w->katalog().sepetSayfasi->siparisPaneli();
        mesajlar.temizle();
        // The send is refused with a single connection message.
        QCOMPARE(panel->SiparisGonder(1, 1, 1), SiparisPaneli::GonderimSonucu::Reddedildi);
        QCOMPARE(mesajlar.metinler(), QStringList{kBaglantiKurulamiyor});

        // Back again: the next action works and nothing in the basket was lost.
        QVERIFY2(servis.restart(&hata), qPrintable(hata));
        mesajlar.temizle();
        QVERIFY(ara(*w, u"balata"_s));
        QVERIFY2(w->katalog().stokListesi->stok().recordCount() > 0,
                 qPrintable(mesajlar.metinler().join(u'|')));
        QVERIFY(w->katalog().sepetSayfasi->SepetYenile());
        QCOMPARE(sepet.recordCount(), n);
        QVERIFY(mesajlar.mesajlar.isEmpty());
    }

    // A service of an older kind, which does not know the search with the screen's columns:
    // the list asks it once, then for the whole table, and shows the same rows. (Last here: the
    // program remembers it for the rest of its run.)
    void eskiHizmetteArama()
    {
        auto w = pencere(*m_servis, u"DEMO-BAYI-01"_s, u"bayi1"_s);
        QVERIFY(w && w->girisYapildi());
        MesajKaydi mesajlar;
        DataSet &stok = w->katalog().stokListesi->stok();
        QVERIFY(ara(*w, u"fren"_s));
        const int n = stok.recordCount();
        QVERIFY(n > 0);

        // The relay renames the method in the traffic to a name the service does not know, of the
        // same length; the closing quote limits the match to that exact name.
        korvan::test::Relay eski(m_servis->port(),
                                 {.from = "StokAraGetirKisa\"", .to = "StokAraGetirKisX\""});
        // The window's connection is sent through the relay for these two searches and set back
        // afterwards.
        const quint16 asil = w->bagc().port();
        w->bagc().setPort(eski.port());
        QVERIFY(ara(*w, u"fren"_s));
        // The whole-table fallback gives the same number of rows as the normal search did.
        QCOMPARE(stok.recordCount(), n);
        QVERIFY(ara(*w, u"balata"_s));
        QVERIFY(stok.recordCount() > 0);
        w->bagc().setPort(asil);
        // Asked once by its new name, answered as unknown, then no more.
        QCOMPARE(eski.rewritten(), 1);
        QVERIFY2(mesajlar.mesajlar.isEmpty(), qPrintable(mesajlar.metinler().join(u'|')));
    }
};

// Creates the application object and runs the test slots in the order they are declared.
QTEST_MAIN(TestKatalogEkranlari)
#include "test_katalog_ekranlari.moc"
