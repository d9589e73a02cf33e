// The login dialog against a real seeded service: every outcome of the
// decision, the remembered login in ayar.ini, the self-update download, the
// request form for an unknown computer, and a service or IP echo that is down.

#include "app/girispencereleri.h"
#include "istemciortami.h"

#include "app/stil.h"
#include "config.h"
#include "extras/dosyaindir.h"
#include "extras/formistekyeni.h"
#include "remote/baglanti.h"
#include "session/arkaplan.h"
#include "session/ayardosyasi.h"
#include "session/girisformu.h"
#include "session/utils.h"
#include "widgets/kaynaklar.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvan::client;
namespace wire = korvan::wire;
using korvan::test::IstemciOrtami;
using korvan::test::ModalRobot;

namespace {

// Drives the login dialog Tgirisform with Qt Test against the service that IstemciOrtami sets up,
// one private slot per scenario. Each test builds a Baglanti to the local service port, a fresh
// result record and a dialog, then types, clicks and waits. Outcomes are read back from what the
// environment records (messages, terminations, started programs, opened addresses), from the
// settings file and from the secret store. initTestCase builds the environment once; init resets
// it, deletes the settings file and reinstalls the login windows before every test; cleanup waits
// for background work so nothing carries into the next test. kHatali is the single warning
// expected for every refused pair.
const QString kHatali = u"Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"_s;

// Reads the whole file, or returns an empty array when it cannot be opened, so a missing file
// compares as empty instead of stopping the test.
QByteArray dosyaIcerigi(const QString &yol)
{
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Run by QTest::qExec from main. Each private slot is one test, and a slot with a _data twin runs
// once per row.
class TestGiris : public QObject
{
    Q_OBJECT

private:
    // Shared by the whole run. kur builds it once in initTestCase and sifirla clears its records
    // before every test, so checks on mesajlar, sonlandirmalar and the others see only the current
    // test.
    IstemciOrtami ortam;

    Baglanti baglanti(int denemeArasi = 20) const
    {
        wire::Endpoint e;
        e.host = u"127.0.0.1"_s;
        e.port = const_cast<IstemciOrtami &>(ortam).servisPortu();
        e.connectTimeoutMs = 1000;
        Baglanti b(e);
        b.setRetryPauseMs(denemeArasi);
        return b;
    }

    // Types the pair, presses "Giriş" and waits until the dialog is waiting again or closed.
    static void girisYap(Tgirisform &giris, const QString &ad, const QString &sifre)
    {
        // Both boxes are cleared first, so text loaded from the settings file is not kept in front
        // of the typed text.
        giris.adi()->clear();
        giris.sifre()->clear();
        QTest::keyClicks(giris.adi(), ad);
        QTest::keyClicks(giris.sifre(), sifre);
        // The click only starts the attempt; callers then poll bekliyor or the dialog result.
        QTest::mouseClick(giris.Button1(), Qt::LeftButton);
    }
    // True once the dialog has finished (accepted or hidden) or is back at rest, meaning the login
    // button is enabled and the busy animation is hidden. Used inside QTRY so the wait ends on
    // either outcome.
    static bool bekliyor(const Tgirisform &giris)
    {
        return giris.result() == QDialog::Accepted || !giris.isVisible() ||
               (giris.Button1()->isEnabled() && !giris.RxGIFAnimator1()->isVisible());
    }

private Q_SLOTS:
    // Runs once. It loads resources and builds the environment, and fails the run with the
    // environment's error text if that fails. The external-IP wait is set to 20 so lookups retry
    // quickly.
    void initTestCase()
    {
        KaynaklariYukle();
        QString hata;
        QVERIFY2(ortam.kur(&hata), qPrintable(hata));
        Tgirisform::setDisIpBeklemesi(20);
    }
    // Before each test, the remembered-login file is removed so no test starts with a saved name.
    // The customer-selection hook is also cleared, so only temsilciCariSecer has one installed.
    void init()
    {
        ortam.sifirla();
        QFile::remove(AyarDosyasiYolu());
        Tgirisform::setCariSecimi(nullptr);
        // The windows the program gives the login: self-update and request form.
        GirisPencereleriniKur();
    }
    // Every test must leave no background work running; it fails if the work has not ended within
    // a limit of 30000.
    void cleanup() { QVERIFY(arkaPlanBekle(30000)); }

    // Checks the newly shown dialog: title, fixed size, empty boxes, remember box ticked by
    // default, button labels, password echo, first focus on the name box, and the computer id the
    // environment supplies.
    void ilkAcilisBosKutularVeOdak()
    {
        Baglanti b = baglanti();
        wire::TSonucBilgisi bilgi;
        Tgirisform giris(nullptr, b, bilgi);
        giris.show();
        QVERIFY(QTest::qWaitForWindowExposed(&giris));
        QCOMPARE(giris.windowTitle(), u"Giriş"_s);
        QCOMPARE(giris.size(), QSize(368, 550));
        QVERIFY(giris.adi()->text().isEmpty());
        QVERIFY(giris.sifre()->text().isEmpty());
        QVERIFY(giris.benihatirla()->isChecked());
        QCOMPARE(giris.benihatirla()->text(), u"Beni hatırla"_s);
        QCOMPARE(giris.Button1()->text(), u"Giriş"_s);
        QCOMPARE(giris.Button2()->text(), u"Vazgeç"_s);
        QCOMPARE(giris.sifre()->echoMode(), QLineEdit::Password);
        QTRY_COMPARE(QApplication::focusWidget(), giris.adi());
        QCOMPARE(giris.idsi(), u"DEMO-BAYI-01"_s);

        // Lower-case typing ends up upper case.
        QTest::keyClicks(giris.adi(), u"bayi1 "_s);
        // QTest types ASCII only; a Turkish letter comes as a key event with its text.
        QKeyEvent harf(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"ş"_s);
        // sendEvent delivers the event synchronously, so the text can be compared immediately
        // afterwards.
        QApplication::sendEvent(giris.adi(), &harf);
        // Typing "bayi1 " and then "ş" gives "BAYI1 Ş": the trailing space is kept and every
        // letter is upper-cased.
        QCOMPARE(giris.adi()->text(), u"BAYI1 Ş"_s);
        // Escape does not close the dialog.
        QTest::keyClick(giris.adi(), Qt::Key_Escape);
        // Still visible after Escape, a key that a plain QDialog would treat as reject.
        QVERIFY(giris.isVisible());
    }

    // The password box shows one "*" per character, with the program's own style sheet too.
    void sifreYildizla_data()
    {
        // When true, the row applies the program's style sheet before the dialog is built.
        QTest::addColumn<bool>("stil");
        QTest::newRow("plain") << false;
        QTest::newRow("program style") << true;
    }
    void sifreYildizla()
    {
        QFETCH(bool, stil);
        // The style is applied before the dialog exists, so its widgets are polished with the
        // style from the start.
        if (stil)
            QVERIFY(StilUygula(kUygulamaStili));
        Baglanti b = baglanti();
        wire::TSonucBilgisi bilgi;
        Tgirisform giris(nullptr, b, bilgi);
        giris.show();
        QVERIFY(QTest::qWaitForWindowExposed(&giris));
        QTest::keyClicks(giris.sifre(), u"12ab"_s);
        QCOMPARE(giris.sifre()->echoMode(), QLineEdit::Password);
        // Four typed characters show as four asterisks.
        QCOMPARE(giris.sifre()->displayText(), u"****"_s);
        // The application-wide style sheet is reset so later tests run without it, whichever row
        // ran.
        qApp->setStyleSheet(QString());
    }

    // A blank name warns and keeps focus on the name. A given name moves focus to the password
    // with no message. A blank password warns and keeps focus there. Values made only of spaces
    // count as empty.
    void enterTusu_data()
    {
        QTest::addColumn<QString>("ad");
        QTest::addColumn<QString>("sifre");
        QTest::addColumn<bool>(
            "adKutusunda"); // Enter pressed in the name box, else in the password box
        QTest::addColumn<QString>("mesaj");
        QTest::addColumn<QString>("odak");
        QTest::newRow("empty name")
            << u"  "_s << u""_s << true << u"Lütfen kullanıcı adını giriniz !"_s << u"adi"_s;
        QTest::newRow("name given") << u"BAYI1"_s << u""_s << true << QString() << u"sifre"_s;
        QTest::newRow("empty password") << u"BAYI1"_s << u" "_s << false
                                        << u"Lütfen kullanıcı şifresini giriniz !"_s << u"sifre"_s;
    }
    void enterTusu()
    {
        QFETCH(QString, ad);
        QFETCH(QString, sifre);
        QFETCH(bool, adKutusunda);
        QFETCH(QString, mesaj);
        QFETCH(QString, odak);
        Baglanti b = baglanti();
        wire::TSonucBilgisi bilgi;
        Tgirisform giris(nullptr, b, bilgi);
        giris.show();
        QVERIFY(QTest::qWaitForWindowExposed(&giris));
        giris.adi()->setText(ad);
        giris.sifre()->setText(sifre);
        // Enter goes to the box the row names. No row may start a login attempt.
        QLineEdit *kutu = adKutusunda ? giris.adi() : giris.sifre();
        kutu->setFocus();
        QTest::keyClick(kutu, Qt::Key_Return);
        // An empty expected message means no message box was recorded at all.
        if (mesaj.isEmpty()) {
            QVERIFY(ortam.mesajlar.isEmpty());
        } else {
            QCOMPARE(ortam.mesajMetinleri(), QStringList{mesaj});
            QCOMPARE(ortam.mesajlar.first().tur, int(MesajTuru::Warning));
        }
        // QTRY is used because focus can move after the key event has returned.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), odak);
        // Nothing was started.
        QVERIFY(giris.Button1()->isEnabled());
        // The label stays "Giriş"; after a refused attempt it would read "Giriş!", so this also
        // shows that no attempt ran.
        QCOMPARE(giris.Button1()->text(), u"Giriş"_s);
    }

    // Each row of the decision, with what the user sees and whether the
    // remembered login was written.
    void girisKarari_data()
    {
        QTest::addColumn<QString>("bilgisayar");
        QTest::addColumn<QString>("ad");
        QTest::addColumn<QString>("sifre");
        QTest::addColumn<bool>("basarili");
        QTest::addColumn<QString>("mesaj");
        QTest::addColumn<bool>("ayarYazildi");
        // The dealer row types lower case, and the checks expect the name back in upper case. An
        // inactive account gets the same warning as a wrong password, yet unlike the other
        // refusals the settings file is still written.
        QTest::newRow("dealer") << u"DEMO-BAYI-01"_s << u"bayi1"_s << u"1234"_s << true << QString()
                                << true;
        QTest::newRow("wrong password")
            << u"DEMO-BAYI-01"_s << u"BAYI1"_s << u"9999"_s << false << kHatali << false;
        QTest::newRow("another user's name")
            << u"DEMO-BAYI-01"_s << u"BAYI4"_s << u"1234"_s << false << kHatali << false;
        QTest::newRow("empty pair")
            << u"DEMO-BAYI-01"_s << u""_s << u""_s << false << kHatali << false;
        QTest::newRow("inactive account")
            << u"DEMO-PASIF-01"_s << u"PASIF1"_s << u"1234"_s << false << kHatali << true;
        QTest::newRow("type 4 dealer")
            << u"DEMO-BAYI-TIP4"_s << u"BAYI4"_s << u"1234"_s << true << QString() << true;
    }
    void girisKarari()
    {
        QFETCH(QString, bilgisayar);
        QFETCH(QString, ad);
        QFETCH(QString, sifre);
        QFETCH(bool, basarili);
        QFETCH(QString, mesaj);
        QFETCH(bool, ayarYazildi);
        // The computer id decides which seeded machine the service matches the login against.
        ortam.setBilgisayarId(bilgisayar);
        Baglanti b = baglanti();
        wire::TSonucBilgisi bilgi;
        Tgirisform giris(nullptr, b, bilgi);
        giris.show();
        QVERIFY(QTest::qWaitForWindowExposed(&giris));
        girisYap(giris, ad, sifre);
        // Straight after the click the button is disabled while the attempt runs.
        QVERIFY(!giris.Button1()->isEnabled());
        // Waits up to 20000 for acceptance or for the dialog to return to rest.
        QTRY_VERIFY_WITH_TIMEOUT(bekliyor(giris), 20000);

        QCOMPARE(giris.result() == QDialog::Accepted, basarili);
        QCOMPARE(ortam.mesajMetinleri(), mesaj.isEmpty() ? QStringList() : QStringList{mesaj});
        // No row ends the program.
        QVERIFY(ortam.sonlandirmalar.isEmpty());
        QCOMPARE(QFile::exists(AyarDosyasiYolu()), ayarYazildi);
        if (basarili) {
            // ADI comes back as the typed name in upper case, so "bayi1" gives "BAYI1".
            QCOMPARE(bilgi.ADI(), ad.toUpper());
            // The service decided the match; the password never came back.
            QVERIFY(bilgi.SIFRE().isEmpty());
            QCOMPARE(bilgi.AKTIF(), 1);
            QVERIFY(bilgi.CARINO() > 0);
            QVERIFY(!bilgi.CariAdi().isEmpty());
            // The machine fields hold this machine's values, the external address the echo's.
            QCOMPARE(bilgi.BILGISAYARID(), bilgisayar);
            QCOMPARE(bilgi.BilgiSayarAdi(), u"TESTPC"_s);
            QCOMPARE(bilgi.BilgisayarKullanici(), u"testci"_s);
            QCOMPARE(bilgi.Icip(), u"10.0.0.7"_s);
            QCOMPARE(bilgi.Disip(), u"127.0.0.1"_s);
            // A successful login leaves a non-empty token on the connection that was passed to the
            // dialog.
            QVERIFY(!b.token().isEmpty());
        } else {
            // Back to waiting: "Giriş!" enabled, the name selected and focused.
            QCOMPARE(giris.Button1()->text(), u"Giriş!"_s);
            QVERIFY(giris.Button1()->isEnabled());
            QTRY_COMPARE(QApplication::focusWidget(), giris.adi());
            // The whole name is selected, so the user can retype it straight away.
            QCOMPARE(giris.adi()->selectedText(), giris.adi()->text());
            QCOMPARE(ortam.mesajlar.first().tur, int(MesajTuru::Warning));
        }
    }

    // Three dialogs in turn. The first logs in with remember ticked. The second is prefilled from
    // the file and the store, and logs in with remember cleared. The third opens with empty boxes.
    // Each dialog is destroyed at the end of its block, before the next step reads the file.
    void hatirlananGiris()
    {
        const QString yol = AyarDosyasiYolu();
        // The settings file lives under the config directory that the environment prepares.
        QVERIFY(yol.endsWith(u"/config/lorminoto/ayar.ini"_s));
        {
            Baglanti b = baglanti();
            wire::TSonucBilgisi bilgi;
            Tgirisform giris(nullptr, b, bilgi);
            giris.show();
            girisYap(giris, u"bayi1"_s, u"1234"_s);
            // The end condition is the acceptance itself, not the dialog returning to rest.
            QTRY_VERIFY_WITH_TIMEOUT(giris.result() == QDialog::Accepted, 20000);
        }
        // The name written literally, in UTF-8; the password in the secret store only.
        const QString metin = QString::fromUtf8(dosyaIcerigi(yol));
        QVERIFY2(metin.contains(u"[kullanici]"_s), qPrintable(metin));
        QVERIFY2(metin.contains(u"isim=BAYI1"_s), qPrintable(metin));
        QVERIFY2(!metin.contains(u"sifre"_s) && !metin.contains(u"1234"_s), qPrintable(metin));
        QVERIFY2(metin.contains(u"hatırla=1"_s), qPrintable(metin));
        // The password is kept in the secret store under the upper-case name.
        QCOMPARE(ortam.kasa().value(u"BAYI1"_s), u"1234"_s);
        // The user's alone.
        const QFile::Permissions baskalari = QFile::ReadGroup | QFile::WriteGroup |
                                             QFile::ExeGroup | QFile::ReadOther |
                                             QFile::WriteOther | QFile::ExeOther;
        // Neither the file nor its directory may grant any access to group or others.
        QVERIFY(!(QFile::permissions(yol) & baskalari));
        QVERIFY(!(QFile::permissions(QFileInfo(yol).absolutePath()) & baskalari));
        {
            Baglanti b = baglanti();
            wire::TSonucBilgisi bilgi;
            Tgirisform giris(nullptr, b, bilgi);
            // The prefill is already in place after construction, before the dialog is shown.
            QCOMPARE(giris.adi()->text(), u"BAYI1"_s);
            QCOMPARE(giris.sifre()->text(), u"1234"_s);
            QVERIFY(giris.benihatirla()->isChecked());
            // Cleared box: the name is still written, but not offered next time, and the
            // password leaves the store.
            giris.show();
            giris.benihatirla()->setChecked(false);
            // Pressing the button with the prefilled pair logs in without any typing.
            QTest::mouseClick(giris.Button1(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(giris.result() == QDialog::Accepted, 20000);
        }
        QVERIFY(QString::fromUtf8(dosyaIcerigi(yol)).contains(u"hatırla=0"_s));
        QVERIFY(QString::fromUtf8(dosyaIcerigi(yol)).contains(u"isim=BAYI1"_s));
        // The whole store is empty, not only the entry for BAYI1.
        QVERIFY(ortam.kasa().isEmpty());
        {
            Baglanti b = baglanti();
            wire::TSonucBilgisi bilgi;
            Tgirisform giris(nullptr, b, bilgi);
            QVERIFY(!giris.benihatirla()->isChecked());
            QVERIFY(giris.adi()->text().isEmpty());
            QVERIFY(giris.sifre()->text().isEmpty());
        }
        // None of the three logins raised a message.
        QVERIFY(ortam.mesajlar.isEmpty());
    }

    void eskiDosyadakiSifreKasayaTasinir_data()
    {
        // Rows run once with a working secret store and once without one.
        QTest::addColumn<bool>("kasaVar");
        QTest::newRow("secret store") << true;
        QTest::newRow("no secret store") << false;
    }
    // A file in the older layout, holding sifre=1234 as plain text, is logged in with twice, and
    // its password line must be gone after the first login. With a store the password moves there
    // and is prefilled the second time. Without one, the second login has to be typed.
    void eskiDosyadakiSifreKasayaTasinir()
    {
        QFETCH(bool, kasaVar);
        ortam.setKasaCalisiyor(kasaVar);
        const QString yol = AyarDosyasiYolu();
        {
            QFile f(yol);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // CRLF line ends, the same ending the program's own writer uses, as ayarDosyasiOkuma
            // checks.
            f.write("[kullanici]\r\nisim=BAYI1\r\nsifre=1234\r\nhat\xc4\xb1rla=1\r\n");
        }
        for (int kez = 0; kez < 2; ++kez) {
            Baglanti b = baglanti();
            wire::TSonucBilgisi bilgi;
            Tgirisform giris(nullptr, b, bilgi);
            QCOMPARE(giris.adi()->text(), u"BAYI1"_s);
            if (kez == 0 || kasaVar) {
                // The older file logs in once; then the store (if any) offers the password.
                QCOMPARE(giris.sifre()->text(), u"1234"_s);
                giris.show();
                QTest::mouseClick(giris.Button1(), Qt::LeftButton);
            } else {
                QVERIFY(giris.sifre()->text().isEmpty());
                giris.show();
                girisYap(giris, u"bayi1"_s, u"1234"_s);
            }
            QTRY_VERIFY_WITH_TIMEOUT(giris.result() == QDialog::Accepted, 20000);
            const QString metin = QString::fromUtf8(dosyaIcerigi(yol));
            // After each login the file holds no password line.
            QVERIFY2(!metin.contains(u"sifre="_s), qPrintable(metin));
            QVERIFY2(metin.contains(u"isim=BAYI1"_s), qPrintable(metin));
        }
        // The password survives only when a store exists, under the upper-case name.
        QCOMPARE(ortam.kasa().value(u"BAYI1"_s), kasaVar ? u"1234"_s : QString());
        // Without a store the dialog says so, once.
        QCOMPARE(ortam.mesajlar.size(), kasaVar ? 0 : 1);
        if (!kasaVar) {
            // The single message is informational, not a warning.
            QCOMPARE(ortam.mesajlar.first().tur, int(MesajTuru::Information));
            QVERIFY(ortam.mesajlar.first().metin.contains(u"hatırlanmayacak"_s));
        }
    }

    void ayarDosyasiOkuma_data()
    {
        QTest::addColumn<QByteArray>("icerik");
        QTest::addColumn<bool>("hatirla");
        QTest::addColumn<QString>("isim");
        // The rows show the reader's rules. A missing or non-numeric hatırla value leaves the box
        // ticked. Section and key names match in any case. Blanks around a value are trimmed. Only
        // the kullanici section is read.
        QTest::newRow("missing key: remembered")
            << QByteArray("[kullanici]\r\nisim=AHMET\r\nsifre=1\r\n") << true << u"AHMET"_s;
        QTest::newRow("other case and blanks")
            << QByteArray("[KULLANICI]\nISIM = MEHMET \nhatırla=1\n") << true << u"MEHMET"_s;
        QTest::newRow("not a number: default")
            << QByteArray("[kullanici]\nhatırla=evet\nisim=X\n") << true << u"X"_s;
        QTest::newRow("cleared") << QByteArray("[kullanici]\nisim=X\nhatırla=0\n") << false
                                 << u"X"_s;
        QTest::newRow("other sections kept apart")
            << QByteArray("[baska]\nisim=Y\n[kullanici]\nisim=Z\n") << true << u"Z"_s;
    }
    void ayarDosyasiOkuma()
    {
        QFETCH(QByteArray, icerik);
        QFETCH(bool, hatirla);
        QFETCH(QString, isim);
        QTemporaryDir dir;
        const QString yol = dir.filePath(u"ayar.ini"_s);
        QFile f(yol);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(icerik);
        f.close();
        const auto ayar = AyarOku(yol);
        // AyarOku gives a result that tests false for a missing file, as the last check shows.
        QVERIFY(ayar);
        QCOMPARE(ayar->hatirla, hatirla);
        QCOMPARE(ayar->isim, isim);
        // Writing keeps the other sections and keys and changes only the name and the box;
        // the password goes to the secret store.
        QVERIFY(AyarKaydet(yol, u"YENİ"_s, u"S"_s, true));
        const auto sonra = AyarOku(yol);
        QCOMPARE(sonra->isim, u"YENİ"_s);
        // Reading back returns the password from the store, even though the file has no sifre
        // line.
        QCOMPARE(sonra->sifre, u"S"_s);
        QVERIFY(sonra->hatirla);
        QVERIFY(!dosyaIcerigi(yol).contains("sifre="));
        // The unrelated section survives the rewrite intact, with CRLF line ends.
        if (icerik.contains("[baska]"))
            QVERIFY(dosyaIcerigi(yol).contains("[baska]\r\nisim=Y"));
        QVERIFY(!AyarOku(dir.filePath(u"yok.ini"_s)));
    }

    // Logging in on machine DEMO-SURUM7-01 opens the download window instead of comparing the
    // pair. The test first fetches the same address itself to learn the expected bytes. It then
    // checks the saved setup file, the final progress text and full bar, a single start of the
    // setup with /silent, and a termination with code 0.
    void surumFarkiGuncellemeyiIndirir()
    {
        // What the maker's host serves.
        QNetworkAccessManager ag;
        QNetworkReply *r = ag.get(QNetworkRequest(QUrl(Tdosyaindir::indirmeAdresi())));
        QSignalSpy bitti(r, &QNetworkReply::finished);
        QVERIFY(bitti.wait(10000));
        const QByteArray beklenen = r->readAll();
        // The reply belongs to the caller and is deleted once it has been read.
        delete r;
        QVERIFY(beklenen.size() > 0);

        // An old setup program is replaced.
        const QString hedef = Tdosyaindir::hedefDosya();
        {
            QFile eski(hedef);
            QVERIFY(eski.open(QIODevice::WriteOnly));
            // Old contents are written first, so the download must replace them rather than add to
            // them.
            eski.write("eski kurulum");
        }

        ortam.setBilgisayarId(u"DEMO-SURUM7-01"_s);
        Baglanti b = baglanti();
        wire::TSonucBilgisi bilgi;
        Tgirisform giris(nullptr, b, bilgi);
        giris.show();
        QString metin;
        QString ilerleme;
        bool cubukDolu = false;
        bool pencereKapandi = false;
        // The download from the local host can end within a robot's poll, so the window
        // is watched from the moment it is shown.
        QPointer<Tdosyaindir> goruldu;
        korvan::test::GosterimGozcusu gozcu([&](QWidget *w) {
            auto *pencere = qobject_cast<Tdosyaindir *>(w);
            // Each window is captured once; later show events for the same window are ignored.
            if (!pencere || pencere == goruldu)
                return;
            goruldu = pencere;
            metin = pencere->sLabel1()->text();
            // The progress label and bar are read when the window finishes, so they hold their
            // final values.
            QObject::connect(pencere, &QDialog::finished, pencere, [&, pencere] {
                pencereKapandi = true;
                ilerleme = pencere->bilgi()->text();
                cubukDolu = pencere->ProgressBar1()->value() == pencere->ProgressBar1()->maximum();
            });
        });
        girisYap(giris, u"SURUM7"_s, u"1234"_s);
        // The wait ends when the download window closes, not when the login dialog does.
        QTRY_VERIFY_WITH_TIMEOUT(pencereKapandi, 20000);

        QCOMPARE(
            metin,
            u"Korvan Oto B2B Programının\nYeni versiyonu indirilecektir\nLütfen Bekleyiniz...!\n"
            "Version: 7-6"_s);
        QCOMPARE(dosyaIcerigi(hedef), beklenen);
        // The percentage uses a comma decimal, as the worked values in guncellemeIlerlemesi show.
        QVERIFY2(ilerleme.startsWith(u"Bilgi: %100,00  İndirilen: "_s), qPrintable(ilerleme));
        QVERIFY(ilerleme.endsWith(u" Mb"_s));
        QVERIFY(cubukDolu);
        QCOMPARE(ortam.baslatilanlar.size(), 1);
        QCOMPARE(ortam.baslatilanlar.first().program, hedef);
        QCOMPARE(ortam.baslatilanlar.first().argumanlar, QStringList{u"/silent"_s});
        QCOMPARE(ortam.sonlandirmalar, QList<int>{0});
        // The program ended before the name and password were compared.
        QVERIFY(ortam.mesajlar.isEmpty());
        // The login dialog ends rejected once the program has been told to finish.
        QTRY_COMPARE(giris.result(), int(QDialog::Rejected));
    }

    void guncellemeIlerlemesi()
    {
        // Worked values: 452 of 1000 is 45.20 percent, shown as %45,20, and both sizes round to
        // 0,00 Mb. 1289748 of 2852127 gives %45,22 with 1,23/2,72 Mb, so one Mb here is 1048576
        // bytes. A total of zero or less gives an empty string.
        QCOMPARE(Tdosyaindir::ilerlemeMetni(452, 1000),
                 u"Bilgi: %45,20  İndirilen: 0,00/0,00 Mb"_s);
        QCOMPARE(Tdosyaindir::ilerlemeMetni(1289748, 2852127),
                 u"Bilgi: %45,22  İndirilen: 1,23/2,72 Mb"_s);
        QVERIFY(Tdosyaindir::ilerlemeMetni(10, 0).isEmpty());
        QVERIFY(Tdosyaindir::ilerlemeMetni(10, -1).isEmpty());
    }

    void guncellemeSunucusuYoksaHataVerir()
    {
        // The download host points at a free local port with nothing listening, so the request
        // fails. The result must be one error message starting "Hata Oluştu !", a termination, no
        // started program and no setup file left behind.
        Config c = Config::current();
        c.downloadHost = u"127.0.0.1:%1"_s.arg(korvan::test::ServiceProcess::freePort());
        Config::setCurrent(c);
        Tdosyaindir pencere(nullptr, 7);
        pencere.show();
        // On the failure path the termination request comes last, so it serves as the wait
        // condition.
        QTRY_VERIFY_WITH_TIMEOUT(!ortam.sonlandirmalar.isEmpty(), 20000);
        QCOMPARE(ortam.mesajlar.size(), 1);
        QVERIFY(ortam.mesajlar.first().metin.startsWith(u"Hata Oluştu !\nHata: "_s));
        QCOMPARE(ortam.mesajlar.first().tur, int(MesajTuru::Error));
        QVERIFY(ortam.baslatilanlar.isEmpty());
        QVERIFY(!QFile::exists(Tdosyaindir::hedefDosya()));
    }

    void bilinmeyenBilgisayarIstekFormu()
    {
        // The service does not know this id. The request-form hook is replaced to capture the
        // address, and the program must end with code 0 with no message and no settings file.
        ortam.setBilgisayarId(u"YABANCI-PC-9"_s);
        QString adres;
        Tgirisform::setIstekFormu([&](QWidget *, const QString &a) { adres = a; });
        Baglanti b = baglanti();
        wire::TSonucBilgisi bilgi;
        Tgirisform giris(nullptr, b, bilgi);
        giris.show();
        girisYap(giris, u"BAYI1"_s, u"1234"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!ortam.sonlandirmalar.isEmpty(), 20000);
        // The address is built from the environment's web address with carino 0, a kullanici of
        // one space, and the computer id.
        QCOMPARE(adres, u"http://%1/formmailgonder.aspx?carino=0&kullanici= &id=YABANCI-PC-9"_s.arg(
                            ortam.webAdresi()));
        QCOMPARE(ortam.sonlandirmalar, QList<int>{0});
        QVERIFY(ortam.mesajlar.isEmpty());
        QVERIFY(!QFile::exists(AyarDosyasiYolu()));
        QCOMPARE(giris.result(), int(QDialog::Rejected));
    }

    void istekFormuPenceresi()
    {
        // Without the embedded browser the page goes to the user's browser.
        Tformistekyeni::setGomuluTarayiciKullan(false);
        Tformistekyeni pencere(nullptr);
        pencere.setWindowTitle(u"Korvan Oto B2B İstek Formu"_s);
        const QString adres =
            IstekFormuAdresi(u"http://"_s + ortam.webAdresi() + u"/"_s, u"PC 1"_s);
        pencere.ac(adres);
        QCOMPARE(ortam.acilanAdresler.size(), 1);
        const QUrl url = ortam.acilanAdresler.first();
        QCOMPARE(url.path(), u"/formmailgonder.aspx"_s);
        const QUrlQuery sorgu(url);
        QCOMPARE(sorgu.queryItemValue(u"carino"_s), u"0"_s);
        QCOMPARE(sorgu.queryItemValue(u"kullanici"_s), u" "_s);
        QCOMPARE(sorgu.queryItemValue(u"id"_s), u"PC 1"_s);
        QCOMPARE(pencere.Button1()->text(), u"Kapat"_s);
        pencere.show();
        QTest::mouseClick(pencere.Button1(), Qt::LeftButton);
        QVERIFY(!pencere.isVisible());
        // Restored so that later tests see the default.
        Tformistekyeni::setGomuluTarayiciKullan(true);
    }

    void temsilciCariSecer_data()
    {
        QTest::addColumn<bool>("secildi");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void temsilciCariSecer()
    {
        QFETCH(bool, secildi);
        int cagri = 0;
        // The hook sets CARINO to 4242 and returns the row's choice. True accepts the dialog;
        // false rejects it and ends the program with code 0. In both rows the hook runs exactly
        // once and the CARINO it set is kept.
        Tgirisform::setCariSecimi([&](QWidget *, Baglanti &, wire::TSonucBilgisi &b) {
            ++cagri;
            b.SetCARINO(4242);
            return secildi;
        });
        ortam.setBilgisayarId(u"DEMO-TEMSILCI-01"_s);
        Baglanti b = baglanti();
        wire::TSonucBilgisi bilgi;
        Tgirisform giris(nullptr, b, bilgi);
        giris.show();
        girisYap(giris, u"TEMSILCI1"_s, u"1234"_s);
        // result() is 0 while the dialog runs, so this waits for either acceptance or a
        // termination.
        QTRY_VERIFY_WITH_TIMEOUT(giris.result() != 0 || !ortam.sonlandirmalar.isEmpty(), 20000);
        QCOMPARE(cagri, 1);
        QCOMPARE(giris.result(), secildi ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(ortam.sonlandirmalar, secildi ? QList<int>() : QList<int>{0});
        QCOMPARE(bilgi.CARINO(), 4242);
    }

    void vazgecProgramiBitirir()
    {
        Baglanti b = baglanti();
        wire::TSonucBilgisi bilgi;
        Tgirisform giris(nullptr, b, bilgi);
        giris.show();
        // Vazgeç ends the program at once with code 0 and rejects the dialog, so the checks need
        // no wait.
        QTest::mouseClick(giris.Button2(), Qt::LeftButton);
        QCOMPARE(ortam.sonlandirmalar, QList<int>{0});
        QCOMPARE(giris.result(), int(QDialog::Rejected));
    }

    void disIpAlinamazkenBekler()
    {
        // The echo host hangs up on every request: the lookup keeps trying, the dialog stays
        // usable and "Vazgeç" still ends the program.
        QTcpServer kapatan;
        int istekler = 0;
        connect(&kapatan, &QTcpServer::newConnection, &kapatan, [&] {
            // Every pending connection is counted and aborted, so each echo request fails.
            while (QTcpSocket *s = kapatan.nextPendingConnection()) {
                ++istekler;
                s->abort();
                s->deleteLater();
            }
        });
        QVERIFY(kapatan.listen(QHostAddress::LocalHost));
        Config c = Config::current();
        c.ipEchoHost = u"127.0.0.1:%1"_s.arg(kapatan.serverPort());
        Config::setCurrent(c);
        Baglanti b = baglanti();
        wire::TSonucBilgisi bilgi;
        // Held in a unique_ptr so the dialog can be destroyed with reset while the lookup is still
        // running.
        auto giris = std::make_unique<Tgirisform>(nullptr, b, bilgi);
        giris->show();
        girisYap(*giris, u"BAYI1"_s, u"1234"_s);
        // The label changes synchronously when the attempt starts.
        QCOMPARE(giris->Button1()->text(), u"Bağlanıyor..."_s);
        // At least three refused requests show that the lookup keeps retrying instead of giving
        // up.
        QTRY_VERIFY(istekler >= 3);
        QVERIFY(!giris->Button1()->isEnabled());
        QVERIFY(giris->RxGIFAnimator1()->isVisible());
        // Enter in the password box starts nothing more while it runs.
        QTest::keyClick(giris->sifre(), Qt::Key_Return);
        // Vazgeç still works while the lookup is running.
        QTest::mouseClick(giris->Button2(), Qt::LeftButton);
        QCOMPARE(ortam.sonlandirmalar, QList<int>{0});
        QVERIFY(ortam.mesajlar.isEmpty());
        // Closing the dialog stops the lookup.
        giris.reset();
        // Only 5000 is allowed here, which shows the lookup stops soon after the dialog is gone.
        QVERIFY(arkaPlanBekle(5000));
    }

    void servisKapaliyken()
    {
        // The IP echo answers, the order service does not: after the eleven
        // attempts the connection message, and the dialog waits again.
        Baglanti b = baglanti(5);
        // A free port with no listener makes every connect attempt fail; the pause of 5 keeps all
        // the retries inside the 15000 wait.
        b.setPort(korvan::test::ServiceProcess::freePort());
        wire::TSonucBilgisi bilgi;
        Tgirisform giris(nullptr, b, bilgi);
        giris.show();
        girisYap(giris, u"BAYI1"_s, u"1234"_s);
        QTRY_VERIFY_WITH_TIMEOUT(bekliyor(giris), 15000);
        // Exactly one error message after all the attempts, not one per attempt.
        QCOMPARE(ortam.mesajMetinleri(), QStringList{u"Bağlantı Kurulamadı !"_s});
        QCOMPARE(ortam.mesajlar.first().tur, int(MesajTuru::Error));
        QVERIFY(giris.isVisible());
        QVERIFY(giris.Button1()->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), giris.adi());
        QVERIFY(ortam.sonlandirmalar.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // evHazirla runs before the QApplication is built, and the Turkish default locale is set
    // before any test formats a number.
    IstemciOrtami::evHazirla();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TestGiris t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_giris.moc"
