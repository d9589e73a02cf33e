// The representative's desk against a real seeded service: the counters, the
// search, the information panel, the choice of a customer, the reports, both
// openings (after the login and "Başka Cari Seç") and "Vazgeç".

#include "istemciortami.h"

#include "app/anapencere.h"
#include "catalogue/katalog.h"
#include "catalogue/sepet.h"
#include "desk/carimasasi.h"
#include "desk/seccari.h"
#include "desk/tarihsec.h"
#include "extras/acilisreklam.h"
#include "platform/sonlandir.h"
#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "session/arkaplan.h"
#include "session/girisformu.h"
#include "testdb.h"
#include "widgets/grid.h"
#include "widgets/kaynaklar.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvan::client;
namespace wire = korvan::wire;
using korvan::test::IstemciOrtami;
using korvan::test::ModalRobot;

// Each private slot is one test. All tests share one seeded service environment, set up once and
// reset before each test, and a temporary folder that receives the report files.
class TestMasa : public QObject
{
    Q_OBJECT

private:
    IstemciOrtami ortam;
    QTemporaryDir raporKlasoru;

    // Builds a connection to the local test service with a 2 s connect timeout, a 20 ms pause
    // between retries and password 1234. It is returned by value, unopened.
    Baglanti baglanti(const QString &ad)
    {
        wire::Endpoint e;
        e.host = u"127.0.0.1"_s;
        e.port = ortam.servisPortu();
        e.connectTimeoutMs = 2000;
        Baglanti b(e);
        b.setRetryPauseMs(20);
        b.setLogin(ad, u"1234"_s);
        return b;
    }

    // A representative's session record, logged in on the connection.
    wire::TSonucBilgisi girisYap(Baglanti &b, const QString &bilgisayar)
    {
        // Opens the connection, reads the session record for the machine id, and closes again. If
        // the call gives no value, the caller gets a default record instead of a failure.
        b.open();
        TServerMethods1Client proxy(b);
        const auto r = proxy.BuyukGetir(bilgisayar);
        b.close();
        return r.value_or(wire::TSonucBilgisi());
    }

    // Runs one statement on its own named connection. The handle is closed and leaves its scope
    // before the connection is removed.
    void sql(const QString &komut, const QVariantList &degerler = {})
    {
        const QString ad = u"masa-testi"_s;
        {
            QSqlDatabase db = korvan::test::openServiceDatabase(ortam.servis().dbUrl(), ad);
            korvan::test::runSql(db, komut, degerler);
            db.close();
        }
        QSqlDatabase::removeDatabase(ad);
    }

    // Counter button 0 lists every customer of the representative.
    static void tumunuListele(Tseccari &masa)
    {
        QTest::mouseClick(masa.sayacDugmesi(0), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Resources, the service, the report folder and the port are set once for the whole run,
        // before any desk or login form is built.
        KaynaklariYukle();
        QString hata;
        QVERIFY2(ortam.kur(&hata), qPrintable(hata));
        QVERIFY(raporKlasoru.isValid());
        Tseccari::setRaporKlasoru(raporKlasoru.path());
        TForm1::setServisPortu(ortam.servisPortu());
        Tgirisform::setDisIpBeklemesi(20);
    }
    void init()
    {
        // Resets the environment and clears the date-picker hook and the desk opening after login.
        // A test that needs the desk sets CariSecimiAc itself.
        ortam.sifirla();
        Tseccari::setTarihSecici(nullptr);
        Tgirisform::setCariSecimi(nullptr);
    }
    // Each test must leave no background work running for longer than 30 s after it ends.
    void cleanup() { QVERIFY(arkaPlanBekle(30000)); }

    void yardimcilar()
    {
        // Worked examples: every lower-case dotless ı becomes i, and upper case is left alone.
        // Search text is trimmed and fixed the same way, and blanks alone give a null string.
        QCOMPARE(IHarfiDuzelt(u"ışık IŞIK"_s), u"işik IŞIK"_s);
        QCOMPARE(aramaMetni(u"  KAYSERı "_s), u"KAYSERi"_s);
        QCOMPARE(aramaMetni(u"   "_s), QString());
        // A basket count of zero or below shows no text at all.
        QCOMPARE(sepetSayaciYazisi(0), QString());
        QCOMPARE(sepetSayaciYazisi(-3), QString());
        QCOMPARE(sepetSayaciYazisi(12), u"12"_s);
        QCOMPARE(ilceIlYazisi(u"Melikgazi"_s, QString()), u"Melikgazi/"_s);
        // Balances use a dot for thousands and a comma for decimals, with two places, followed by
        // a space and the status letter.
        QCOMPARE(bakiyeYazisi(1500.5, u"B"_s), u"1.500,50 B"_s);
        QCOMPARE(bakiyeYazisi(-12.3, u"A"_s), u"-12,30 A"_s);
        // The file name carries the report number plus the customer number: 6 + 1234 and 7 + 1233
        // both give rapor1240. With customer 0 only the report number is left, giving rapor6.
        QCOMPARE(QFileInfo(raporDosyaYolu(u"/x"_s, 6, 1234)).fileName(), u"rapor1240.pdf"_s);
        QCOMPARE(QFileInfo(raporDosyaYolu(u"/x"_s, 7, 1233)).fileName(), u"rapor1240.pdf"_s);
        QCOMPARE(QFileInfo(raporDosyaYolu(u"/x"_s, 6, 0)).fileName(), u"rapor6.pdf"_s);
        wire::TSonucBilgisi b;
        b.SetADI(u"TEMSILCI1"_s);
        b.SetMusteriTipi(1);
        // Customer type 1 gives the representative's name; type 2 gives ".".
        QCOMPARE(topluRaporSaticisi(b), u"TEMSILCI1"_s);
        b.SetMusteriTipi(2);
        QCOMPARE(topluRaporSaticisi(b), u"."_s);
        // A stream is taken only whole, and never empty.
        QVERIFY(!akisKabulEdilir(QByteArray(), 0));
        // 1023 bytes against an expected 1024 is refused; 2048 against 2048 is taken.
        QVERIFY(!akisKabulEdilir(QByteArray(1023, 'x'), 1024));
        QVERIFY(akisKabulEdilir(QByteArray(2048, 'x'), 2048));
    }

    void sayaclarPencereAcilmadanDolar()
    {
        // The counters are read straight from the service over the test's own login. The desk must
        // then show the same numbers.
        Baglanti b = baglanti(u"TEMSILCI1"_s);
        wire::TSonucBilgisi bilgi = girisYap(b, u"DEMO-TEMSILCI-01"_s);
        QCOMPARE(bilgi.MusteriTipi(), 1);
        int sepet = 0;
        std::optional<wire::TTusSonuclari> tus;
        b.open();
        {
            TServerMethods1Client p(b);
            sepet = p.SepetSayisi(bilgi);
            tus = p.TusSonuclariVer(bilgi);
        }
        b.close();
        QVERIFY(tus);

        // bag and bilgim point to locals declared before masa, so they outlive it.
        Tseccari masa(nullptr);
        masa.bag = &b;
        masa.bilgim = &bilgi;
        QCOMPARE(masa.windowTitle(), u"Cari Seçimi"_s);
        // The desk fills its counters here without being shown. Button 1 is the basket, and
        // buttons 2 to 7 are the six order states in the order of beklenen.
        masa.SepetSayisiYaz();
        masa.TusSonuclari();
        QCOMPARE(masa.sayacDugmesi(1)->text(), sepetSayaciYazisi(sepet));
        const int beklenen[] = {tus->Alindi(),     tus->Onaylandi(),
                                tus->Goruldu(),    tus->ParcaliHazirlandi(),
                                tus->Hazirlandi(), tus->SevkEdildi()};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(masa.sayacDugmesi(i + 2)->text(), QString::number(beklenen[i]));
        QCOMPARE(masa.sayacDugmesi(0)->toolTip(), u"Tüm Carileri Listeler"_s);
        QCOMPARE(masa.sayacDugmesi(1)->toolTip(),
                 u"Sipariş sepetinde \r\nstok olan carileri listeler."_s);
        QCOMPARE(masa.sayacDugmesi(7)->toolTip(), u"Sevk Edilen Siparişler"_s);

        // The basket button lists the customers with basket lines: as many as it counts.
        masa.show();
        // After the basket list, focus is back in the search edit.
        QTest::mouseClick(masa.sayacDugmesi(1), Qt::LeftButton);
        QCOMPARE(masa.cxGrid1()->rowCount(), sepet);
        QCOMPARE(masa.focusWidget(), masa.NEdit1());
    }

    void aramaVeBilgiPaneli()
    {
        Baglanti b = baglanti(u"TEMSILCI1"_s);
        wire::TSonucBilgisi bilgi = girisYap(b, u"DEMO-TEMSILCI-01"_s);
        Tseccari masa(nullptr);
        masa.bag = &b;
        masa.bilgim = &bilgi;
        masa.show();
        QVERIFY(QTest::qWaitForWindowExposed(&masa));
        QVERIFY(masa.GroupBox1()->isHidden());
        QCOMPARE(masa.cxGrid1()->rowCount(), 0);

        tumunuListele(masa);
        const int hepsi = masa.cxGrid1()->rowCount();
        QVERIFY(hepsi > 1);
        // Listing focuses the first row and shows the panel. CARINO is carried in the data but
        // never shown as a column.
        QCOMPARE(masa.cxGrid1()->currentRow(), masa.cxGrid1()->rowAt(0));
        QVERIFY(!masa.GroupBox1()->isHidden());
        QCOMPARE(
            masa.cxGrid1()->visibleColumns().mid(0, 5),
            (QStringList{u"CARIKOD"_s, u"CARIADI"_s, u"SATICISI"_s, u"TLBAKIYE"_s, u"DURUM"_s}));
        QVERIFY(!masa.cxGrid1()->isColumnShown(u"CARINO"));

        // Blanks only lists everybody, as the button does; typing turns to upper case.
        masa.NEdit1()->setText(u"   "_s);
        // Return on a text of blanks lists everybody, so the row count equals the full list.
        QTest::keyClick(masa.NEdit1(), Qt::Key_Return);
        QCOMPARE(masa.cxGrid1()->rowCount(), hepsi);
        masa.NEdit1()->clear();
        QTest::keyClicks(masa.NEdit1(), u"kayser"_s);
        QCOMPARE(masa.NEdit1()->text(), u"KAYSER"_s);
        // A name typed with dotless i's still finds its customer.
        QString ad = masa.CARILER().value(masa.cxGrid1()->rowAt(0), u"CARIADI").toString();
        ad.replace(u'I', u'ı').replace(u'İ', u'ı');
        masa.NEdit1()->setText(ad);
        QTest::keyClick(masa.NEdit1(), Qt::Key_Enter);
        QVERIFY(masa.cxGrid1()->rowCount() >= 1);
        QVERIFY(masa.cxGrid1()->rowCount() < hepsi);
        QCOMPARE(masa.NEdit1()->selectedText(), ad);

        // The list carries the columns it shows; the panel reads the focused customer's whole
        // row once the focus rests, and follows the focused row; an empty city leaves
        // "<district>/".
        const int r = masa.cxGrid1()->currentRow();
        DataSet &d = masa.CARILER();
        // The district is not in the list's data, so the panel has to read it with a separate call
        // for the customer.
        QVERIFY(d.columnIndex(u"ILCE") < 0);
        const int carino = d.value(r, u"CARINO").toInt();
        // Reads one customer's whole record over the test's own connection, for comparison with
        // the panel.
        const auto ayrinti = [&](int no) {
            b.open();
            TServerMethods1Client p(b);
            DataSet a;
            a.loadFromTable(p.CariBilgisi(bilgi, no));
            b.close();
            return a;
        };
        DataSet a = ayrinti(carino);
        QCOMPARE(a.recordCount(), 1);
        // The customer code comes from the list row at once. The district waits until
        // ayrintiHazir, which QTRY_VERIFY polls.
        QCOMPARE(masa.bilgiEtiketi(u"carikod"_s)->text(), d.value(r, u"CARIKOD").toString());
        QTRY_VERIFY(masa.ayrintiHazir());
        QCOMPARE(masa.bilgiEtiketi(u"ilce"_s)->text(),
                 a.value(0, u"ILCE").toString() + u"/"_s + a.value(0, u"IL").toString());
        QCOMPARE(masa.bilgiEtiketi(u"yetkili"_s)->text(), a.value(0, u"YETKILI").toString());
        QCOMPARE(masa.bilgiEtiketi(u"bakiye"_s)->text(),
                 bakiyeYazisi(d.value(r, u"TLBAKIYE").toDouble(), d.value(r, u"DURUM").toString()));
        const QString il = a.value(0, u"IL").toString();
        // The city is blanked in the database, and a search by code refocuses the customer so the
        // panel reads the record again. The city is put back afterwards for the later tests.
        sql(u"UPDATE customers SET city = '' WHERE carino = ?"_s, {carino});
        masa.NEdit1()->setText(d.value(r, u"CARIKOD").toString());
        QTest::keyClick(masa.NEdit1(), Qt::Key_Return);
        QCOMPARE(masa.cxGrid1()->rowCount(), 1);
        QTRY_VERIFY(masa.ayrintiHazir());
        QCOMPARE(masa.bilgiEtiketi(u"ilce"_s)->text(), a.value(0, u"ILCE").toString() + u"/"_s);
        sql(u"UPDATE customers SET city = ? WHERE carino = ?"_s, {il, carino});

        // A customer of another representative is not read.
        const int baskasi = [&] {
            Baglanti b2 = baglanti(u"TEMSILCI2"_s);
            wire::TSonucBilgisi bilgi2 = girisYap(b2, u"DEMO-TEMSILCI-02"_s);
            b2.open();
            TServerMethods1Client p(b2);
            const wire::Table t = p.CariListesi(bilgi2, QString(), 0);
            b2.close();
            for (const wire::Row &row : t.rows)
                if (d.find(u"CARINO", row.value(0)) < 0 && row.value(0).toInt() > 0)
                    return row.value(0).toInt();
            return 0;
        }();
        if (baskasi > 0) {
            int satir = -1;
            // A refusal may come as an empty table or as an exception; both count as zero rows.
            try {
                satir = ayrinti(baskasi).recordCount();
            } catch (const std::exception &) {
                satir = 0; // refused
            }
            QCOMPARE(satir, 0);
        }

        // A column shown from the chooser brings the whole rows again.
        masa.cxGrid1()->setColumnShown(u"TEL1", true);
        masa.NEdit1()->clear();
        QTest::keyClick(masa.NEdit1(), Qt::Key_Return);
        QVERIFY(masa.CARILER().columnIndex(u"TEL1") >= 0);
        masa.cxGrid1()->setColumnShown(u"TEL1", false);

        // "Bakiyelerini Göster" hands the focused customer to the balances window.
        QList<int> acilan;
        // The hook stands in for the balances window and only records the customer number it is
        // handed.
        masa.bakiyeleriGoster = [&](int c) { acilan << c; };
        masa.menuOgesi(u"B1"_s)->trigger();
        QCOMPARE(acilan, QList<int>{carino});
    }

    void secVeVazgec()
    {
        Baglanti b = baglanti(u"TEMSILCI1"_s);
        wire::TSonucBilgisi bilgi = girisYap(b, u"DEMO-TEMSILCI-01"_s);
        {
            // Button1 with no list does nothing. With a row focused, it accepts and copies that
            // row's number, code and name into the session record.
            Tseccari masa(nullptr);
            masa.bag = &b;
            masa.bilgim = &bilgi;
            masa.show();
            // Without a row nothing happens.
            QTest::mouseClick(masa.Button1(), Qt::LeftButton);
            QVERIFY(masa.isVisible());
            tumunuListele(masa);
            masa.cxGrid1()->setCurrentRow(masa.cxGrid1()->rowAt(1));
            const int r = masa.cxGrid1()->currentRow();
            QTest::mouseClick(masa.Button1(), Qt::LeftButton);
            QCOMPARE(masa.result(), int(QDialog::Accepted));
            QCOMPARE(bilgi.CARINO(), masa.CARILER().value(r, u"CARINO").toInt());
            QCOMPARE(bilgi.carikod(), masa.CARILER().value(r, u"CARIKOD").toString());
            QCOMPARE(bilgi.CariAdi(), masa.CARILER().value(r, u"CARIADI").toString());
        }
        {
            Tseccari masa(nullptr);
            masa.bag = &b;
            masa.bilgim = &bilgi;
            masa.show();
            // Vazgeç records one ending with code 0 and rejects the desk.
            QTest::mouseClick(masa.Button2(), Qt::LeftButton);
            QCOMPARE(ortam.sonlandirmalar, QList<int>{0});
            QCOMPARE(masa.result(), int(QDialog::Rejected));
        }
    }

    void raporlar_data()
    {
        QTest::addColumn<QString>("oge");
        QTest::addColumn<QString>("bilgisayar");
        QTest::addColumn<QString>("ad");
        QTest::addColumn<int>("raporno");
        QTest::addColumn<bool>("odakliCari"); // else the session's customer, or 0
        // The summary is named after the focused customer. The sales table uses the session's
        // customer, and both receivables rows use customer 0, which gives rapor6.
        QTest::newRow("summary") << u"C1"_s << u"DEMO-TEMSILCI-01"_s << u"TEMSILCI1"_s << 6 << true;
        QTest::newRow("sales table, session customer")
            << u"CariAlSatTablosuSatcl1"_s << u"DEMO-TEMSILCI-01"_s << u"TEMSILCI1"_s << 7 << false;
        QTest::newRow("receivables, type 1")
            << u"CariTopluAlacakVadeleri1"_s << u"DEMO-TEMSILCI-01"_s << u"TEMSILCI1"_s << 6
            << false;
        QTest::newRow("receivables, type 2")
            << u"CariTopluAlacakVadeleri1"_s << u"DEMO-TEMSILCI-02"_s << u"TEMSILCI2"_s << 6
            << false;
    }
    void raporlar()
    {
        QFETCH(QString, oge);
        QFETCH(QString, bilgisayar);
        QFETCH(QString, ad);
        QFETCH(int, raporno);
        QFETCH(bool, odakliCari);
        Baglanti b = baglanti(ad);
        wire::TSonucBilgisi bilgi = girisYap(b, bilgisayar);
        Tseccari masa(nullptr);
        masa.bag = &b;
        masa.bilgim = &bilgi;
        masa.show();
        tumunuListele(masa);
        // Row 1 is focused while the session customer is set to row 0, so the two differ and the
        // file name shows which one the report used.
        masa.cxGrid1()->setCurrentRow(masa.cxGrid1()->rowAt(1));
        const int odakli = masa.CARILER().value(masa.cxGrid1()->currentRow(), u"CARINO").toInt();
        bilgi.SetCARINO(masa.CARILER().value(masa.cxGrid1()->rowAt(0), u"CARINO").toInt());
        const bool toplu = oge == u"CariTopluAlacakVadeleri1"_s;
        const int carino = odakliCari ? odakli : (toplu ? 0 : bilgi.CARINO());
        const QString dosya = raporDosyaYolu(raporKlasoru.path(), raporno, carino);
        // An old file is removed so that its presence later proves a new one was written.
        QFile::remove(dosya);

        // A closed date dialog asks for nothing.
        int soruldu = 0;
        bool ikiTarihMi = false;
        // When the date hook refuses, it is still asked once, and for two dates only for report 7.
        // No file is written and nothing is started.
        Tseccari::setTarihSecici([&](bool iki, QDate &, QDate &) {
            ++soruldu;
            ikiTarihMi = iki;
            return false;
        });
        masa.menuOgesi(oge)->trigger();
        QCOMPARE(soruldu, 1);
        QCOMPARE(ikiTarihMi, raporno == 7);
        QVERIFY(!QFile::exists(dosya));
        QVERIFY(ortam.baslatilanlar.isEmpty());

        // When the hook fills both dates and agrees, the report is written as a PDF and that exact
        // path is started once.
        Tseccari::setTarihSecici([&](bool, QDate &t1, QDate &t2) {
            t1 = QDate(2026, 3, 1);
            t2 = QDate(2026, 3, 31);
            return true;
        });
        masa.menuOgesi(oge)->trigger();
        QVERIFY2(QFile::exists(dosya), qPrintable(dosya));
        QFile f(dosya);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        QCOMPARE(ortam.baslatilanlar.size(), 1);
        QCOMPARE(ortam.baslatilanlar.first().program, dosya);
    }

    void tarihDialogu()
    {
        QWidget sahip;
        Ttarihsec d(&sahip);
        QCOMPARE(d.windowTitle(), u"Tarih Seç"_s);
        // Both dates start at today. tekTarih hides the second label and picker.
        QCOMPARE(d.tarih1(), QDate::currentDate());
        QCOMPARE(d.tarih2(), QDate::currentDate());
        d.tekTarih();
        d.show();
        QVERIFY(d.Label2()->isHidden() && d.DateTimePicker2()->isHidden());
        QVERIFY(d.DateTimePicker1()->isVisible());
        d.close();
        // Closing the window counts as Rejected.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        Ttarihsec d2(&sahip);
        d2.show();
        // A date typed in full is taken as it is; a text that is no date changes nothing.
        const QList<std::pair<QString, QDate>> yazilar{
            {u"05.03.2024"_s, QDate(2024, 3, 5)},   {u"01022025"_s, QDate(2025, 2, 1)},
            {u"1.2.2023"_s, QDate(2023, 2, 1)},     {u"99.99.2024"_s, QDate(2023, 2, 1)},
            {u"13.12.2026"_s, QDate(2026, 12, 13)}, {u"15"_s, QDate(2026, 12, 15)},
            {u"2.3"_s, QDate(2026, 3, 2)}};
        // Key clicks need the window active and the picker focused; the loop waits for both.
        d2.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d2));
        for (const auto &[yazi, tarih] : yazilar) {
            QDateTimeEdit *k = d2.DateTimePicker1();
            k->setFocus();
            QTRY_VERIFY(k->hasFocus());
            k->selectAll();
            QTest::keyClicks(k, yazi);
            QTest::keyClick(k, Qt::Key_Tab);
            QCOMPARE(d2.tarih1(), tarih);
        }
        // Button1 accepts the dialog.
        QTest::mouseClick(d2.Button1(), Qt::LeftButton);
        QCOMPARE(d2.result(), int(QDialog::Accepted));
    }

    // After a representative's login the desk opens; the program goes on with the chosen
    // customer, or ends with "Vazgeç".
    void giristenSonraMasa_data()
    {
        QTest::addColumn<bool>("vazgec");
        QTest::newRow("chosen") << false;
        QTest::newRow("cancelled") << true;
    }
    void giristenSonraMasa()
    {
        QFETCH(bool, vazgec);
        Tgirisform::setCariSecimi(CariSecimiAc);
        ortam.setBilgisayarId(u"DEMO-TEMSILCI-01"_s);
        int secilen = 0;
        QString sepetSayaci;
        // The robot either clicks Vazgeç, or lists every customer, notes the focused row's number
        // and chooses it.
        ModalRobot masaRobotu([&](QWidget *modal) {
            auto *masa = qobject_cast<Tseccari *>(modal);
            if (!masa)
                return false;
            sepetSayaci = masa->sayacDugmesi(1)->text();
            if (vazgec) {
                QTest::mouseClick(masa->Button2(), Qt::LeftButton);
                return true;
            }
            tumunuListele(*masa);
            secilen = masa->CARILER().value(masa->cxGrid1()->currentRow(), u"CARINO").toInt();
            QTest::mouseClick(masa->Button1(), Qt::LeftButton);
            return true;
        });
        Baglanti b = baglanti(u"TEMSILCI1"_s);
        wire::TSonucBilgisi bilgi;
        Tgirisform giris(nullptr, b, bilgi);
        giris.show();
        giris.adi()->setText(u"TEMSILCI1"_s);
        giris.sifre()->setText(u"1234"_s);
        QTest::mouseClick(giris.Button1(), Qt::LeftButton);
        // Waits up to 30 s until exactly one desk has been handled and the login form has closed.
        QVERIFY(QTest::qWaitFor([&] { return masaRobotu.islenen() == 1 && !giris.isVisible(); },
                                30000));
        if (vazgec) {
            // Cancelling ends the program with code 0 and rejects the login. Choosing ends nothing
            // and leaves the chosen customer in the session.
            QCOMPARE(ortam.sonlandirmalar.value(0, -1), 0);
            QCOMPARE(giris.result(), int(QDialog::Rejected));
        } else {
            QVERIFY(ortam.sonlandirmalar.isEmpty());
            QCOMPARE(giris.result(), int(QDialog::Accepted));
            QVERIFY(secilen > 0);
            QCOMPARE(bilgi.CARINO(), secilen);
            QVERIFY(!bilgi.CariAdi().isEmpty());
        }
    }

    void baskaCariSec()
    {
        Tgirisform::setCariSecimi(CariSecimiAc);
        ortam.setBilgisayarId(u"DEMO-TEMSILCI-01"_s);
        int sira = 0; // the row the desk robot chooses: first the first, then the second
        ModalRobot masaRobotu([&](QWidget *modal) {
            auto *masa = qobject_cast<Tseccari *>(modal);
            // A desk already marked by the secildi property is passed over, so islenen counts each
            // desk once.
            if (!masa || masa->property("secildi").toBool())
                return false;
            masa->setProperty("secildi", true);
            tumunuListele(*masa);
            masa->cxGrid1()->setCurrentRow(masa->cxGrid1()->rowAt(sira++));
            QTest::mouseClick(masa->Button1(), Qt::LeftButton);
            return true;
        });
        auto robot = korvan::test::baslangicRobotu(u"TEMSILCI1"_s, u"1234"_s, {},
                                                   [](Tacilisreklam &p) { p.reject(); });
        // The main window is built directly, and FormCreate must succeed before it is shown.
        TForm1 form;
        form.bagc().setRetryPauseMs(20);
        QVERIFY(form.FormCreate());
        form.show();
        QVERIFY(QTest::qWaitFor([&] { return form.baslangicBitti(); }, 30000));
        QVERIFY(
            QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 15000));
        // The first customer comes from the desk opened by the login.
        const int ilk = form.sbilgi().CARINO();
        QVERIFY(ilk > 0);
        QVERIFY(!form.musteritus()->isHidden());

        form.sekmeyeGec(Sekme::Sepet);
        // musteritus opens the desk again; the robot then chooses a different row.
        QTest::mouseClick(form.musteritus(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return masaRobotu.islenen() == 2; }, 15000));
        const int ikinci = form.sbilgi().CARINO();
        QVERIFY(ikinci > 0 && ikinci != ilk);
        QCOMPARE(form.cariadilbl()->text(), form.sbilgi().CariAdi());
        // After the change, the stock list tab is titled with 0, is the current tab, and the
        // search edit has focus.
        QCOMPARE(form.sekmeYazisi(Sekme::StokListesi), u"0=Stok Listesi"_s);
        QCOMPARE(form.sayfalar()->currentWidget(), form.sekme(Sekme::StokListesi));
        QCOMPARE(form.focusWidget(), form.araedit());
        // The basket now is the new customer's.
        QVERIFY(QTest::qWaitFor([&] { return arkaPlanCalisanSayisi() == 0; }, 15000));
        Baglanti b = baglanti(u"TEMSILCI1"_s);
        girisYap(b, u"DEMO-TEMSILCI-01"_s);
        b.open();
        wire::Table sepet;
        {
            TServerMethods1Client p(b);
            // The service's basket for the new customer is read over a separate login, and the
            // catalogue's basket must have the same number of rows.
            sepet = p.SepetVer2(ikinci);
        }
        b.close();
        QCOMPARE(form.katalog()->sepet->veri().recordCount(), int(sepet.rows.size()));
    }
};

int main(int argc, char **argv)
{
    // The environment is prepared before QApplication is constructed.
    IstemciOrtami::evHazirla();
    QApplication app(argc, argv);
    TestMasa t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_masa.moc"
