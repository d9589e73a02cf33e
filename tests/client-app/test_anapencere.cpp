// The main window against a real seeded service: its layout, the login through
// the program's own start-up, the background start-up loads (header, ticker,
// banner, opening-screen count, tab badges), the opening screens, the user-type
// adjustments and the exit question.

#include "istemciortami.h"

#include "app/anapencere.h"
#include "app/stil.h"
#include "catalogue/fiyatdialoglari.h"
#include "catalogue/katalog.h"
#include "catalogue/onaysip.h"
#include "catalogue/stokayarinti.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/sutuntablolari.h"
#include "desk/seccari.h"
#include "desk/tarihsec.h"
#include "extras/acilisreklam.h"
#include "extras/baslangicyuklemeleri.h"
#include "extras/dosyaindir.h"
#include "extras/formistekyeni.h"
#include "extras/kullanicikayit.h"
#include "extras/mailform.h"
#include "history/ayrintifatura.h"
#include "history/ayrintisiparis.h"
#include "history/ayrintitahsilat.h"
#include "history/bakiyedegistir.h"
#include "history/bakiyesiparisler.h"
#include "history/raporform.h"
#include "history/tumsiparisler.h"
#include "remote/proxy.h"
#include "session/arkaplan.h"
#include "session/girisformu.h"
#include "session/utils.h"
#include "widgets/badgetabbar.h"
#include "widgets/elidedlabel.h"
#include "widgets/grid.h"
#include "widgets/kaynaklar.h"
#include "widgets/marquee.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvan::client;
namespace wire = korvan::wire;
using korvan::test::IstemciOrtami;
using korvan::test::ModalRobot;

namespace {

// Waits for a condition while events run (usable inside a modal window's loop).
bool bekle(const std::function<bool()> &kosul, int ms = 15000)
{
    // Polls the condition every 10 ms. qWait keeps events running, so this also works inside a
    // modal window's nested loop. It returns false once the deadline passes, which is 15000 ms by
    // default.
    QDeadlineTimer son(ms);
    while (!kosul()) {
        if (son.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// What the robot does with the opening-screen viewer.
using GoruntuleyiciIsi = std::function<void(Tacilisreklam &)>;

void escIleKapat(Tacilisreklam &p)
{
    // The default viewer action: Escape closes the opening screen without acting on it.
    QTest::keyClick(&p, Qt::Key_Escape);
}

} // namespace

class TestAnaPencere : public QObject
{
    Q_OBJECT

private:
    IstemciOrtami ortam;
    // The number of times the viewer callback ran in the current test. init resets it.
    int goruntuleyiciAcildi = 0;

    // The program's start-up for one account: the login dialog is answered by a
    // robot, then the start-up sequence runs to its end.
    std::unique_ptr<TForm1> acVeGir(const QString &bilgisayar, const QString &ad,
                                    GoruntuleyiciIsi goruntuleyici = escIleKapat)
    {
        // The computer id is set before FormCreate, so the fake identity reports this account's
        // machine during login. The robot must exist before FormCreate because FormCreate opens
        // the login dialog. The robot is destroyed when acVeGir returns.
        ortam.setBilgisayarId(bilgisayar);
        auto form = std::make_unique<TForm1>();
        form->bagc().setRetryPauseMs(20);
        auto robot = korvan::test::baslangicRobotu(ad, u"1234"_s, {}, [&](Tacilisreklam &p) {
            ++goruntuleyiciAcildi;
            goruntuleyici(p);
        });
        // A failed or cancelled login returns nullptr. The timeouts that follow only warn, so a
        // test still gets the form and checks its state itself.
        if (!form->FormCreate())
            return nullptr;
        form->show();
        if (!bekle([&] { return form->baslangicBitti(); }, 30000))
            qWarning("the start-up sequence did not end");
        // The opening screens run in the sequence's continuation.
        bekle([&] { return QApplication::activeModalWidget() == nullptr; });
        return form;
    }

private Q_SLOTS:
    // Resources are loaded before any window uses their icons or styles. The service port and a 20
    // ms external-IP wait are set once for every login in the run.
    void initTestCase()
    {
        KaynaklariYukle();
        QString hata;
        QVERIFY2(ortam.kur(&hata), qPrintable(hata));
        TForm1::setServisPortu(ortam.servisPortu());
        Tgirisform::setDisIpBeklemesi(20);
    }
    void init()
    {
        ortam.sifirla();
        goruntuleyiciAcildi = 0;
        // Removes any customer-selection hook a kullaniciTipleri row installed.
        Tgirisform::setCariSecimi(nullptr);
    }
    // Waits up to 30 s for background work, so one test's loads do not run into the next test.
    void cleanup() { QVERIFY(arkaPlanBekle(30000)); }

    void pencereDuzeni()
    {
        // The window is only constructed, never logged in, so this checks the fixed layout and the
        // default captions.
        TForm1 form;
        QCOMPARE(form.windowTitle(), u"Korvan Oto B2B Programı"_s);
        const QStringList basliklar = {u"Stok Listesi"_s,      u"Sepet"_s,
                                       u"Önceki Siparişler"_s, u"Cari Ekstre"_s,
                                       u"Yeni Stoklar"_s,      u"Kampanyalı Stoklar"_s,
                                       u"Duyurular"_s,         u"Bakiyeler"_s,
                                       u"Sanal Pos"_s,         u"Dosyalar"_s};
        QTabWidget *sayfalar = form.sayfalar();
        QCOMPARE(sayfalar->count(), 10);
        QVERIFY(qobject_cast<BadgeTabWidget *>(sayfalar));
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(sayfalar->tabText(i), basliklar.at(i));
            QVERIFY(!sayfalar->tabIcon(i).isNull());
            QCOMPARE(sayfalar->widget(i), form.sekme(Sekme(i)));
        }
        QCOMPARE(sayfalar->currentIndex(), 0);
        QCOMPARE(sayfalar->widget(0)->objectName(), u"sstoklistesi"_s);
        QCOMPARE(sayfalar->widget(9)->objectName(), u"tabdosya"_s);

        // Header, search bar, legend and ticker panels.
        QCOMPARE(form.findChild<QWidget *>(u"Panel1"_s)->height(), 100);
        QCOMPARE(form.findChild<QWidget *>(u"Panel2"_s)->height(), 35);
        QCOMPARE(form.findChild<QWidget *>(u"Panel3"_s)->height(), 27);
        QCOMPARE(form.findChild<QWidget *>(u"Panel5"_s)->height(), 40);
        QCOMPARE(form.banner()->size(), QSize(409, 100));
        QCOMPARE(form.Button3()->size(), QSize(84, 94));
        QCOMPARE(form.araedit()->width(), 340);
        QStringList sabitler;
        for (QLabel *l : form.findChild<QWidget *>(u"GridPanel1"_s)->findChildren<QLabel *>())
            if (l->property("sabit").toBool())
                sabitler << l->text();
        QCOMPARE(sabitler, (QStringList{u"Kullanıcı: "_s, u"Firma: "_s, u"Temsilci: "_s}));
        QStringList aciklama;
        for (QLabel *l : form.findChild<QWidget *>(u"Panel3"_s)->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                aciklama << l->text();
        QCOMPARE(aciklama,
                 (QStringList{u"Durum Açıklaması:    "_s, u" Stok mevcut  "_s,
                              u" Telefon Açınız  "_s, u" Yolda  "_s, u" Tedarik Sürecinde "_s,
                              u" Özel Sipariş  "_s, u" Yok  "_s}));
        // All seven indicators start hidden.
        for (int g = 0; g < 7; ++g)
            QVERIFY(!form.gosterge(Gosterge(g))->isVisible());
        QCOMPARE(form.gosterge(Gosterge::StokAra)->objectName(), u"gifstokara"_s);
        QCOMPARE(form.gosterge(Gosterge::Ekstre)->objectName(), u"gifekstre"_s);
        QVERIFY(form.musteritus()->isHidden());
        QCOMPARE(form.musteritus()->text(), u"Başka Cari Seç"_s);

        QStringList menu;
        for (QAction *a : form.Genelmenu()->actions())
            if (!a->isSeparator())
                menu << a->objectName() + u'=' + a->text();
        // Five non-separator actions. The entry at index 2 is not checked by text.
        QCOMPARE(menu.size(), 5);
        QCOMPARE(menu.at(0), u"M1=Mail Gönder"_s);
        QCOMPARE(menu.at(1), u"N4=Şifre Değiştirme İsteği"_s);
        QCOMPARE(menu.at(3), u"G1=Çıkış"_s);
        QCOMPARE(menu.at(4), u"R1=Raporlar"_s);
        QVERIFY(!form.R1()->isVisible());
        QCOMPARE(form.Button3()->menu(), form.Genelmenu());

        // Badge captions: count, "=", the fixed title; a negative count the plain title.
        form.sekmeBasligiYaz(Sekme::KampanyaliStoklar, 7);
        QCOMPARE(form.sekmeYazisi(Sekme::KampanyaliStoklar), u"7=Kampanyalı"_s);
        form.sekmeBasligiYaz(Sekme::KampanyaliStoklar, -1);
        QCOMPARE(form.sekmeYazisi(Sekme::KampanyaliStoklar), u"Kampanyalı Stoklar"_s);
        form.sekmeBasligiYaz(Sekme::OncekiSiparisler, 4);
        QCOMPARE(form.sekmeYazisi(Sekme::OncekiSiparisler), u"Önceki Siparişler"_s);
    }

    void stilKaynaklardan()
    {
        // A missing style produces exactly one message that names it, and the stylesheet applied
        // before it stays in place.
        QVERIFY(StilUygula(kUygulamaStili));
        QVERIFY(qApp->styleSheet().contains(u"QTabBar::tab"_s));
        QVERIFY(ortam.mesajlar.isEmpty());
        // A style that is not among the resources is reported; the program goes on.
        QVERIFY(!StilUygula(u"Olmayan Stil"_s));
        QCOMPARE(ortam.mesajlar.size(), 1);
        QVERIFY(ortam.mesajlar.first().metin.contains(u"Olmayan Stil"_s));
        QVERIFY(qApp->styleSheet().contains(u"QTabBar::tab"_s));
    }

    void girisVeBaslangicYuklemeleri()
    {
        QString baslik;
        QString sayac;
        // The viewer callback copies the first screen's title and counter before closing with
        // Escape.
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s, [&](Tacilisreklam &p) {
            baslik = p.Label1()->text();
            sayac = p.Label2()->text();
            escIleKapat(p);
        });
        QVERIFY(form);
        QVERIFY(ortam.sonlandirmalar.isEmpty());
        QCOMPARE(ortam.mesajMetinleri(), QStringList());
        QCOMPARE(form->windowTitle(), u"Korvan Oto B2B Programı"_s);
        QCOMPARE(QCoreApplication::applicationName(), u"Korvan Oto B2B"_s);

        const wire::TSonucBilgisi &b = form->sbilgi();
        QCOMPARE(b.ADI(), u"BAYI1"_s);
        QCOMPARE(b.MusteriTipi(), 3);
        QCOMPARE(form->kullanicilbl()->text(), u"BAYI1"_s);
        QCOMPARE(form->cariadilbl()->text(), b.CariAdi());
        QVERIFY(!b.SaticiAdi().isEmpty());
        QCOMPARE(form->saticilbl()->text(), b.SaticiAdi() + u" Telefonu: "_s + b.SaticiTelefon() +
                                                u" email: "_s + b.SaticiMail());
        QCOMPARE(form->websitemenu1()->text(), ortam.webAdresi());
        ortam.acilanAdresler.clear();
        form->websitemenu1()->trigger();
        QCOMPARE(ortam.acilanAdresler,
                 QList<QUrl>{QUrl(u"http://"_s + ortam.webAdresi() + u"/"_s)});

        // Ticker and banner.
        QCOMPARE(form->kayanyazi()->itemCount(), 1);
        QVERIFY(form->kayanyazi()->isRunning());
        QVERIFY(form->bannerYuklendi());

        // The opening screens: three, the first shown once.
        QCOMPARE(form->acilisAdet(), 3);
        QCOMPARE(goruntuleyiciAcildi, 1);
        QCOMPARE(baslik, u"Kış Kampanyası Başladı"_s);
        QCOMPARE(sayac, u"1 / 3"_s);

        // The badges are the counts BalonGetir reports.
        Baglanti klon = form->bagc().clone();
        QVERIFY(BaglantiAc(klon, 0));
        TServerMethods1Client proxy(klon);
        const wire::Table balon = proxy.BalonGetir(wire::TSonucBilgisi(b));
        klon.close();
        QCOMPARE(balon.rowCount(), 1);
        const QVariantList s = balon.rows.first();
        QCOMPARE(form->sekmeYazisi(Sekme::Sepet), u"%1=Sepet"_s.arg(s.at(0).toInt()));
        QCOMPARE(form->sekmeYazisi(Sekme::YeniStoklar), u"%1=Yeni Stoklar"_s.arg(s.at(1).toInt()));
        QCOMPARE(form->sekmeYazisi(Sekme::KampanyaliStoklar),
                 u"%1=Kampanyalı"_s.arg(s.at(2).toInt()));
        QCOMPARE(form->sekmeYazisi(Sekme::Duyurular), u"%1=Duyurular"_s.arg(s.at(3).toInt()));
        QCOMPARE(form->sekmeYazisi(Sekme::Bakiyeler),
                 bakiyeSayisiMetni(s.at(4).toDouble()) + u"=Bakiyeler"_s);
        QCOMPARE(form->sekmeYazisi(Sekme::StokListesi), u"Stok Listesi"_s);
        // The seeded dealer has something in each of these lists: the tab bar shows the badges.
        auto *cubuk = static_cast<BadgeTabWidget *>(form->sayfalar())->badgeTabBar();
        for (Sekme k : {Sekme::YeniStoklar, Sekme::KampanyaliStoklar, Sekme::Duyurular}) {
            const BadgeCaption c = cubuk->caption(form->sayfalar()->indexOf(form->sekme(k)));
            QVERIFY2(c.hasBadge(), qPrintable(form->sekmeYazisi(k)));
        }
        // The bar's caption at index 1 keeps "Sepet" as its title separately from the count.
        QCOMPARE(cubuk->caption(1).baslik, u"Sepet"_s);
    }

    // The window fits a screen from 1024 pixels wide: the logo and the account labels give
    // way, every tab stays reachable, and the stock list takes its narrow layout.
    void darEkran()
    {
        // The style is applied first because the minimum sizes checked here depend on it.
        QVERIFY(StilUygula(kUygulamaStili));
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s);
        QVERIFY(form);
        QVERIFY2(form->minimumSizeHint().width() <= 1024,
                 qPrintable(QString::number(form->minimumSizeHint().width())));
        form->resize(1024, 700);
        // QTRY waits for the resize to take effect, then checks that Button3's right edge lies
        // inside the window.
        QTRY_COMPARE(form->width(), 1024);
        QTRY_VERIFY(form->Button3()->mapTo(form.get(), QPoint(form->Button3()->width(), 0)).x() <=
                    form->width());
        QCOMPARE(form->Button3()->size(), QSize(84, 94));
        QCOMPARE(form->banner()->size(), QSize(409, 100));
        auto *firma = qobject_cast<ElidedLabel *>(form->cariadilbl());
        QVERIFY(firma);
        firma->setText(u"ÇOK UZUN ADLI BİR OTO YEDEK PARÇA TİCARET VE SANAYİ LİMİTED ŞİRKETİ"_s);
        // A name wider than the label is shown cut short with an ellipsis.
        QVERIFY(firma->shownText().endsWith(u"…"_s));

        QTabBar *sekmeler = form->sayfalar()->tabBar();
        form->sayfalar()->setCurrentIndex(9);
        // With the last tab selected, its rectangle must lie inside the tab bar.
        QTRY_VERIFY(sekmeler->rect().contains(sekmeler->tabRect(9)));
        form->sayfalar()->setCurrentIndex(0);

        StokListesiSayfasi *stok = form->katalog()->stokListesi;
        form->araedit()->setText(u"FREN"_s);
        // At 1024 pixels wide, the search result shows kFiyatBilgisiSutunu and hides NETFIYAT.
        // Widening to 1400 swaps the two columns.
        form->SpeedButton2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!stok->aramaSuruyor(), 15000);
        QTRY_VERIFY(stok->grid()->isColumnShown(kFiyatBilgisiSutunu));
        QVERIFY(!stok->grid()->isColumnShown(u"NETFIYAT"));
        form->resize(1400, 800);
        QTRY_VERIFY(!stok->grid()->isColumnShown(kFiyatBilgisiSutunu));
        QVERIFY(stok->grid()->isColumnShown(u"NETFIYAT"));
    }

    // Every window of the program can be laid out on a screen of 1024x768: its minimum size
    // (the fixed size of a fixed window) fits, with room for a window manager's title bar. The
    // desk, which sizes itself to the work area less 100 pixels, fits that.
    void pencerelerEkranaSigar()
    {
        QVERIFY(StilUygula(kUygulamaStili));
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s);
        QVERIFY(form);
        Baglanti &bag = form->bagc();
        wire::TSonucBilgisi &bilgi = form->sbilgi();
        QWidget *sahip = form.get();
        std::vector<std::unique_ptr<QWidget>> pencereler;
        // One instance of each window. Tbakiyesiparisler is built twice, once for each Yer.
        pencereler.emplace_back(new Tgirisform(nullptr, bag, bilgi));
        pencereler.emplace_back(new Tseccari(sahip));
        pencereler.emplace_back(new Ttarihsec(sahip));
        pencereler.emplace_back(new Tstokayarinti(sahip, 1));
        pencereler.emplace_back(new Tformadminfiyatdegistir(sahip));
        pencereler.emplace_back(new Tfiyatdegistir(sahip));
        pencereler.emplace_back(new TONAYSIP(sahip));
        pencereler.emplace_back(new Tayrinti_siparis(sahip));
        pencereler.emplace_back(new Tayrinti_fatura(sahip));
        pencereler.emplace_back(new Tayrinti_tahsilat(bag, sahip));
        pencereler.emplace_back(new Ttumsiparisler(sahip, bag.clone(), bilgi, 0));
        pencereler.emplace_back(new Traporform(sahip, bag.clone(), bilgi));
        for (auto yer : {Tbakiyesiparisler::Yer::Modal, Tbakiyesiparisler::Yer::Masa})
            pencereler.emplace_back(new Tbakiyesiparisler(sahip, bag, bilgi, yer));
        pencereler.emplace_back(new Tbakiyedegistir(sahip));
        pencereler.emplace_back(new Tmailform(sahip, bag, bilgi));
        pencereler.emplace_back(new Tkullanicikayit(sahip, bag, bilgi));
        pencereler.emplace_back(new Tformistekyeni(sahip));
        pencereler.emplace_back(new Tacilisreklam(sahip));
        pencereler.emplace_back(new Tdosyaindir(sahip, 7));
        // The screen bound is 1024x728. The desk bound is 924x638, that is 1024 less 100 wide and
        // 768 less 100 and 30 high.
        const QSize ekran(1024, 768 - 40); // less a title bar and a panel
        const QSize masa(1024 - 100, 768 - 100 - 30);
        QStringList sigmayan;
        // Polishing and activating the layout first makes minimumSizeHint reflect the style. Each
        // dimension takes the larger of minimumSize and the hint.
        const auto olc = [&](QWidget *w) {
            w->ensurePolished();
            if (w->layout())
                w->layout()->activate();
            return w->minimumSize().expandedTo(w->minimumSizeHint());
        };
        for (const auto &w : pencereler) {
            const QSize enAz = olc(w.get());
            // Only Tseccari is held to the smaller desk bound.
            const QSize sinir = qobject_cast<Tseccari *>(w.get()) ? masa : ekran;
            if (enAz.width() > sinir.width() || enAz.height() > sinir.height())
                sigmayan << u"%1 %2x%3"_s.arg(QString::fromLatin1(w->metaObject()->className()))
                                .arg(enAz.width())
                                .arg(enAz.height());
        }
        const QSize anaEnAz = olc(form.get());
        // The main window is held to the same 1024x728 screen bound.
        if (anaEnAz.width() > 1024 || anaEnAz.height() > 768 - 40)
            sigmayan << u"TForm1 %1x%2"_s.arg(anaEnAz.width()).arg(anaEnAz.height());
        QVERIFY2(sigmayan.isEmpty(), qPrintable(sigmayan.join(u", "_s)));
    }

    void kullaniciTipleri_data()
    {
        QTest::addColumn<QString>("bilgisayar");
        QTest::addColumn<QString>("ad");
        QTest::addColumn<int>("tip");
        QTest::addColumn<bool>("baskaCari");
        QTest::addColumn<bool>("raporlar");
        QTest::addColumn<bool>("kampanyaSekmesi");
        // Types 3, 4 and 0 are dealers, and only type 4 hides the campaign tab. Types 1 and 2 are
        // representatives, who get the other-customer button, the reports item and one
        // customer-selection call.
        QTest::newRow("dealer type 3")
            << u"DEMO-BAYI-01"_s << u"BAYI1"_s << 3 << false << false << true;
        QTest::newRow("dealer type 4")
            << u"DEMO-BAYI-TIP4"_s << u"BAYI4"_s << 4 << false << false << false;
        QTest::newRow("dealer type 0")
            << u"DEMO-BAYI-TIP0"_s << u"BAYI0"_s << 0 << false << false << true;
        QTest::newRow("representative type 1")
            << u"DEMO-TEMSILCI-01"_s << u"TEMSILCI1"_s << 1 << true << true << true;
        QTest::newRow("representative type 2")
            << u"DEMO-TEMSILCI-02"_s << u"TEMSILCI2"_s << 2 << true << true << true;
    }
    void kullaniciTipleri()
    {
        QFETCH(QString, bilgisayar);
        QFETCH(QString, ad);
        QFETCH(int, tip);
        QFETCH(bool, baskaCari);
        QFETCH(bool, raporlar);
        QFETCH(bool, kampanyaSekmesi);
        int cariSecimi = 0;
        // Counts the selection calls and accepts each one, so a representative's login continues.
        Tgirisform::setCariSecimi([&](QWidget *, Baglanti &, wire::TSonucBilgisi &) {
            ++cariSecimi;
            return true;
        });
        auto form = acVeGir(bilgisayar, ad);
        QVERIFY(form);
        QCOMPARE(form->sbilgi().MusteriTipi(), tip);
        // Dealers never reach the selection hook.
        QCOMPARE(cariSecimi, baskaCari ? 1 : 0);
        QCOMPARE(!form->musteritus()->isHidden(), baskaCari);
        QCOMPARE(form->R1()->isVisible(), raporlar);
        QCOMPARE(form->sekmeGorunur(Sekme::KampanyaliStoklar), kampanyaSekmesi);
        QVERIFY(form->sekmeGorunur(Sekme::YeniStoklar));
    }

    void acilisEkranlariGezinme()
    {
        QStringList sayaclar;
        QStringList basliklar;
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s, [&](Tacilisreklam &p) {
            const auto kaydet = [&] {
                bekle([&p] { return !p.yukleniyor(); });
                sayaclar << p.Label2()->text();
                basliklar << p.Label1()->text();
            };
            // Expected counters after each of the six records: 1/3, Left stays at 1/3, Right moves
            // to 2/3, Button2 moves to 3/3, Right stays at 3/3, Button1 returns to 2/3.
            kaydet();
            QTest::keyClick(&p, Qt::Key_Left); // on the first screen: nothing
            kaydet();
            QTest::keyClick(&p, Qt::Key_Right);
            kaydet();
            QTest::mouseClick(p.Button2(), Qt::LeftButton);
            kaydet();
            QTest::keyClick(&p, Qt::Key_Right); // on the last screen: nothing
            kaydet();
            QTest::mouseClick(p.Button1(), Qt::LeftButton);
            kaydet();
            // Afterwards the first tab is still current and the search box is empty, so closing
            // with another key performs no action.
            QTest::keyClick(&p, Qt::Key_A); // any other key closes without action
        });
        QVERIFY(form);
        QCOMPARE(sayaclar, (QStringList{u"1 / 3"_s, u"1 / 3"_s, u"2 / 3"_s, u"3 / 3"_s, u"3 / 3"_s,
                                        u"2 / 3"_s}));
        QCOMPARE(basliklar.at(2), u"Yeni Ürünler Stoklarımızda"_s);
        QCOMPARE(basliklar.at(3), u"Fren Balatalarında Büyük Fırsat"_s);
        QCOMPARE(form->sayfalar()->currentIndex(), 0);
        QVERIFY(form->araedit()->text().isEmpty());
    }

    void acilisEkraniEylemi_data()
    {
        // ileri presses of Right before clicking the image. Screen 1 opens the campaign tab,
        // screen 2 opens new stocks, and screen 3 searches the stock list for its text.
        QTest::addColumn<int>("ileri");
        QTest::addColumn<int>("sekme");
        QTest::addColumn<QString>("arama");
        QTest::newRow("#KAMPANYA#") << 0 << int(Sekme::KampanyaliStoklar) << QString();
        QTest::newRow("#YENİ#") << 1 << int(Sekme::YeniStoklar) << QString();
        QTest::newRow("search text") << 2 << int(Sekme::StokListesi) << u"FREN BALATASI"_s;
    }
    void acilisEkraniEylemi()
    {
        QFETCH(int, ileri);
        QFETCH(int, sekme);
        QFETCH(QString, arama);
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s, [&](Tacilisreklam &p) {
            for (int i = 0; i < ileri; ++i) {
                QTest::keyClick(&p, Qt::Key_Right);
                bekle([&p] { return !p.yukleniyor(); });
            }
            QTest::mouseClick(p.cxImage1(), Qt::LeftButton);
        });
        QVERIFY(form);
        QCOMPARE(form->sayfalar()->currentIndex(), sekme);
        QCOMPARE(form->araedit()->text(), arama);
        // The click may start a search, so this waits for background work before the next test.
        QVERIFY(arkaPlanBekle(30000));
    }

    void acilisEkraniYuklenirkenKapanir()
    {
        // A page still loading when the window closes does not touch it.
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s, [&](Tacilisreklam &p) {
            // Right starts loading screen 2, and Button2 stays disabled meanwhile. The second
            // Right is ignored, so sirasi stays at 2, and Escape closes the viewer mid-load.
            QTest::keyClick(&p, Qt::Key_Right);
            QVERIFY(p.yukleniyor());
            QVERIFY(!p.Button2()->isEnabled());
            QTest::keyClick(&p, Qt::Key_Right); // no second load while one runs
            QCOMPARE(p.sirasi(), 2);
            QTest::keyClick(&p, Qt::Key_Escape);
        });
        QVERIFY(form);
        QVERIFY(arkaPlanBekle(30000));
        // After the load finishes and events run for 50 ms, the closed viewer has not changed the
        // current tab.
        QTest::qWait(50);
        QCOMPARE(form->sayfalar()->currentIndex(), 0);
    }

    void cikisSorusu()
    {
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s);
        QVERIFY(form);
        ortam.mesajlar.clear();
        // A "No" answer keeps the window open, and no exit code is recorded.
        ortam.mesajCevabi = mrNo;
        form->close();
        QCOMPARE(ortam.mesajlar.size(), 1);
        const korvan::test::KayitliMesaj m = ortam.mesajlar.first();
        QCOMPARE(m.metin, u"Programdan Çıkmak İstiyor musunuz ?"_s);
        QCOMPARE(m.tur, int(MesajTuru::Confirmation));
        QCOMPARE(m.dugmeler, (QList<int>{int(Dugme::Yes), int(Dugme::No)}));
        QCOMPARE(m.odak, int(Dugme::Yes));
        QVERIFY(form->isVisible());
        QVERIFY(ortam.sonlandirmalar.isEmpty());
        // Still usable.
        QTest::keyClicks(form->araedit(), u"abc"_s);
        // The search box upper-cases typed text, so "abc" becomes "ABC".
        QCOMPARE(form->araedit()->text(), u"ABC"_s);

        // "Çıkış" in the menu asks the same; "Evet" ends the process at once.
        ortam.mesajCevabi = mrYes;
        form->G1()->trigger();
        QCOMPARE(ortam.mesajlar.size(), 2);
        // One exit with code 0, and no further dialog after the question.
        QCOMPARE(ortam.sonlandirmalar, QList<int>{0});
    }

    void vazgecAnaPencereyiAcmaz()
    {
        auto form = std::make_unique<TForm1>();
        ModalRobot robot([](QWidget *modal) {
            auto *giris = qobject_cast<Tgirisform *>(modal);
            if (!giris)
                return false;
            // Button2 cancels the login, so FormCreate returns false, an exit with code 0 is
            // recorded, and the window is never shown.
            QTest::mouseClick(giris->Button2(), Qt::LeftButton);
            return true;
        });
        QVERIFY(!form->FormCreate());
        QCOMPARE(ortam.sonlandirmalar, QList<int>{0});
        QVERIFY(!form->isVisible());
    }

    void baslangicAdimlariServisYokken()
    {
        // Each step that cannot reach the service reports the connection once and gives nothing.
        wire::Endpoint e;
        // A port from freePort with no service started on it, and a 1 ms retry pause to keep the
        // failures quick.
        e.port = korvan::test::ServiceProcess::freePort();
        Baglanti olu(e);
        olu.setRetryPauseMs(1);
        QVERIFY(!KayanYaziAl(olu));
        QVERIFY(!BannerResimAl(olu));
        bool bagli = true;
        QCOMPARE(AcilisReklamAdetAl(olu, &bagli), 0);
        QVERIFY(!bagli);
        int satir = 0;
        QVERIFY(!BalonYaz(olu, wire::TSonucBilgisi(), [&](const BalonSatiri &) { ++satir; }));
        QCOMPARE(satir, 0);
        // The four steps report the connection failure exactly once each.
        QCOMPARE(ortam.mesajMetinleri(), QStringList(4, kBaglantiKurulamiyor));
    }
};

int main(int argc, char *argv[])
{
    // evHazirla runs before QApplication is created. The Turkish locale is set as the default
    // before any test formats numbers or text.
    IstemciOrtami::evHazirla();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TestAnaPencere t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_anapencere.moc"
