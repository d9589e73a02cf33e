// The mail and request forms with the service's outbox delivering to an SMTP
// peer on loopback, the payment tab's address and browsers, and the documents
// tab's list and downloads, against a real seeded service.

#include "istemciortami.h"
#include "smtppeer.h"

#include "app/anapencere.h"
#include "extras/acilisreklam.h"
#include "extras/dosyalar.h"
#include "extras/formistekyeni.h"
#include "extras/kullanicikayit.h"
#include "extras/mailform.h"
#include "extras/sanalpos.h"
#include "extras/virgulmetni.h"
#include "platform/platform.h"
#include "session/arkaplan.h"
#include "session/girisformu.h"
#include "session/utils.h"
#include "testdb.h"
#include "widgets/grid.h"
#include "widgets/kaynaklar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvan::client;
namespace wire = korvan::wire;
using korvan::test::IstemciOrtami;
using korvan::test::SmtpPeer;

namespace {

// A Browsers implementation whose Chrome path the tests set at will; sanalPos uses an empty path
// to mean that no browser is found.
class SahteTarayicilar : public platform::Browsers
{
public:
    // Starts empty and is changed by sanalPos between tab switches.
    QString yol;
    QString chromePath() const override { return yol; }
    // Always reports version 0.
    int ieVersion() const override { return 0; }
};

} // namespace

// Runs against the service started by ortam. init resets that service before each slot, and
// cleanup waits for background work after each slot.
class TestEkler : public QObject
{
    Q_OBJECT

private:
    IstemciOrtami ortam;
    // Shared so that the object installed in the platform services in initTestCase is the same one
    // that sanalPos later changes.
    std::shared_ptr<SahteTarayicilar> tarayicilar = std::make_shared<SahteTarayicilar>();

    // Opens a fresh connection for every call and returns the first column of the first row of a
    // SELECT. For any other statement, or a SELECT with no rows, it returns an invalid QVariant,
    // so toInt gives 0.
    QVariant sql(const QString &komut, const QVariantList &degerler = {})
    {
        QVariant sonuc;
        const QString ad = u"ekler-testi"_s;
        {
            QSqlDatabase db = korvan::test::openServiceDatabase(ortam.servis().dbUrl(), ad);
            QSqlQuery q = korvan::test::runSql(db, komut, degerler);
            if (q.isSelect() && q.next())
                sonuc = q.value(0);
            db.close();
        }
        QSqlDatabase::removeDatabase(ad);
        return sonuc;
    }
    // Deleting first leaves the setting with exactly one row, whether or not it existed before.
    void ayar(const QString &ad, const QString &deger)
    {
        sql(u"DELETE FROM settings WHERE name = ?"_s, {ad});
        sql(u"INSERT INTO settings(name, value) VALUES (?, ?)"_s, {ad, deger});
    }

    // The firm's mail server the service delivers to: a peer on this machine.
    void smtpSunucusu(quint16 port)
    {
        ayar(u"smtp_host"_s, u"127.0.0.1"_s);
        ayar(u"smtp_port"_s, QString::number(port));
    }

    // Logs in on the given computer ID with password "1234". It returns nullptr if FormCreate
    // fails, if startup takes longer than 30 s, or if a modal window is still open after 15 s, so
    // each caller must QVERIFY the result.
    std::unique_ptr<TForm1> acVeGir(const QString &bilgisayar, const QString &ad)
    {
        ortam.setBilgisayarId(bilgisayar);
        auto form = std::make_unique<TForm1>();
        // A short retry pause keeps retried service calls fast in tests.
        form->bagc().setRetryPauseMs(20);
        // The robot object stays alive until this function returns; the lambda passed to it
        // rejects a Tacilisreklam dialog.
        auto robot =
            korvan::test::baslangicRobotu(ad, u"1234"_s, {}, [](Tacilisreklam &p) { p.reject(); });
        if (!form->FormCreate())
            return nullptr;
        form->show();
        if (!QTest::qWaitFor([&] { return form->baslangicBitti(); }, 30000))
            return nullptr;
        if (!QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 15000))
            return nullptr;
        return form;
    }

    // A customer of the demo representative with an address.
    int temsilciCarisi()
    {
        // MAX picks one fixed customer among those with both an address and a district. A NULL
        // result, when no customer qualifies, becomes 0, which callers reject with carino > 0.
        return sql(u"SELECT MAX(c.carino) FROM customers c JOIN users u "
                   "ON u.rep_id = c.rep_id WHERE u.user_name = 'TEMSILCI1' "
                   "AND c.address1 <> '' AND c.district <> ''"_s)
            .toInt();
    }
    // What "Seç" on the desk writes into the session, for the next login.
    void cariSecilsin(int carino)
    {
        // The code and name are read now and copied into the lambda, so the hook needs no database
        // access at login.
        const QString kod =
            sql(u"SELECT carikod FROM customers WHERE carino = ?"_s, {carino}).toString();
        const QString ad =
            sql(u"SELECT name FROM customers WHERE carino = ?"_s, {carino}).toString();
        // The hook stays installed until setCariSecimi(nullptr); callers undo it with a
        // qScopeGuard.
        Tgirisform::setCariSecimi([=](QWidget *, Baglanti &, wire::TSonucBilgisi &b) {
            b.SetCARINO(carino);
            b.Setcarikod(kod);
            b.SetCariAdi(ad);
            return true;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        KaynaklariYukle();
        QString hata;
        // If the setup fails, the whole run stops and the reason it returned is printed.
        QVERIFY2(ortam.kur(&hata), qPrintable(hata));
        platform::Services s;
        s.browsers = tarayicilar;
        // Installs the fake browsers, so no test reaches a real browser lookup.
        platform::install(s);
        TForm1::setServisPortu(ortam.servisPortu());
        Tgirisform::setDisIpBeklemesi(20);
        Tgirisform::setCariSecimi(nullptr);
        Tformistekyeni::setGomuluTarayiciKullan(false);
        // A one-second retry lets sunucuKapaliykenBekler see a stored mail delivered soon after
        // the server comes back.
        ayar(u"smtp_retry_seconds"_s, u"1"_s);
        // This address is the recipient that mailFormu expects at the peer.
        ayar(u"firm_email"_s, u"siparis@korvanoto.com.tr"_s);
    }
    void init() { ortam.sifirla(); }
    // Waiting here keeps one test's background sends from running into the next test.
    void cleanup() { QVERIFY(arkaPlanBekle(30000)); }

    void virgulMetni_data()
    {
        QTest::addColumn<QString>("metin");
        QTest::addColumn<QString>("beklenen");
        // Lines become comma-separated fields. A field that contains a comma, quote or tab is
        // quoted, with inner quotes doubled. A final line break adds no empty field; for example
        // "a\nb\n" gives "a,b".
        QTest::newRow("plain") << u"Merhaba"_s << u"Merhaba"_s;
        QTest::newRow("comma, then a line")
            << u"Fiyat, adet\nİkinci"_s << u"\"Fiyat, adet\",İkinci"_s;
        QTest::newRow("quote") << u"5\" jant"_s << u"\"5\"\" jant\""_s;
        QTest::newRow("turkish letters only") << u"ŞĞÜÇÖİ"_s << u"ŞĞÜÇÖİ"_s;
        QTest::newRow("final line break") << u"a\nb\n"_s << u"a,b"_s;
        QTest::newRow("tab") << u"a\tb"_s << u"\"a\tb\""_s;
    }
    void virgulMetni()
    {
        QFETCH(QString, metin);
        QFETCH(QString, beklenen);
        // The text is split into lines by metinSatirlari first, then joined.
        QCOMPARE(korvan::client::virgulMetni(metinSatirlari(metin)), beklenen);
    }

    void dosyaTurleri_data()
    {
        QTest::addColumn<QString>("yol");
        QTest::addColumn<int>("tur");
        // Extensions match without regard to case. "makro.xlsm" shows that only the exact
        // extensions listed count; no dot, a trailing slash and an empty path all give 0.
        const std::pair<const char16_t *, int> satirlar[] = {
            {u"fiyat.PDF", 4},   {u"fiyat.pdf", 4},   {u"c:\\belge\\Fiyat.Pdf", 4},
            {u"liste.xlsx", 6},  {u"liste.XLS", 6},   {u"makro.xlsm", 0},
            {u"resim.png", 2},   {u"a.JPG", 2},       {u"b.bmp", 2},
            {u"mektup.docx", 3}, {u"eski.doc", 3},    {u"sunum.pptx", 5},
            {u"sunum.ppt", 5},   {u"veri.mdb", 1},    {u"arsiv.zip", 0},
            {u"noktasiz", 0},    {u"klasor.pdf/", 0}, {u"", 0},
        };
        // Each row is named after its path, so the empty path makes a row with an empty name.
        for (const auto &[yol, tur] : satirlar)
            QTest::newRow(qPrintable(QString::fromUtf16(yol))) << QString::fromUtf16(yol) << tur;
    }
    void dosyaTurleri()
    {
        QFETCH(QString, yol);
        QFETCH(int, tur);
        QCOMPARE(dosyaTuru(yol), tur);
    }

    void kayitAdlari()
    {
        QCOMPARE(kayitAdi(u"fiyat.pdf"_s), u"fiyat.pdf"_s);
        QCOMPARE(kayitAdi(u"../../.config/autostart/x.desktop"_s), u"x.desktop"_s);
        QCOMPARE(kayitAdi(u"C:\\Windows\\x.exe"_s), u"x.exe"_s);
        // ".." and a path ending in a separator give an empty name.
        QCOMPARE(kayitAdi(u".."_s), QString());
        QCOMPARE(kayitAdi(u"a/"_s), QString());
    }

    void odemeAdresleri()
    {
        const QString ad = u"AKSOY & OĞUL #2 OTO"_s;
        const QString adres = odemeAdresi(u"www.korvanoto.com.tr"_s, 1001, ad, u"1500.50"_s);
        // Branch MERKEZ appears right after carino in the query.
        QVERIFY(adres.startsWith(u"https://www.korvanoto.com.tr/velkart.html?carino=1001"
                                 "&sube=MERKEZ&firmasi="_s));
        // The name must be percent-encoded: a raw '#' would start a fragment, and a raw space or
        // 'Ğ' would make the strict parse below fail.
        QVERIFY(!adres.contains(u' ') && !adres.contains(u'#') && !adres.contains(u'Ğ'));
        const QUrl url = QUrl::fromEncoded(adres.toLatin1(), QUrl::StrictMode);
        QVERIFY(url.isValid());
        const QUrlQuery q(url);
        QCOMPARE(q.queryItemValue(u"carino"_s), u"1001"_s);
        QCOMPARE(q.queryItemValue(u"sube"_s), u"MERKEZ"_s);
        // Decoding the firmasi value must give back the exact name, '&' included, so the name
        // cannot split the query.
        QCOMPARE(q.queryItemValue(u"firmasi"_s, QUrl::FullyDecoded), ad);
        QCOMPARE(q.queryItemValue(u"bakiye"_s), u"1500.50"_s);
        QCOMPARE(url.fragment(), QString());
        // The demo's web host on this machine has no certificate.
        QVERIFY(odemeAdresi(u"127.0.0.1:8080"_s, 1, u"A"_s, u"0"_s)
                    .startsWith(u"http://127.0.0.1:8080/velkart.html?"_s));
        // Unless it speaks TLS.
        QVERIFY(odemeAdresi(u"127.0.0.1:8080"_s, 1, u"A"_s, u"0"_s, true)
                    .startsWith(u"https://127.0.0.1:8080/velkart.html?"_s));
    }

    // The checks in order, sending in the background (twice from one window), "Kapat"
    // refused meanwhile, and the body reaching the firm's mail server intact.
    void mailFormu()
    {
        // listen() with no port takes any free one, and the service is then told to deliver to it.
        SmtpPeer peer;
        QVERIFY(peer.listen());
        smtpSunucusu(peer.port());
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s);
        QVERIFY(form);
        Tmailform m(form.get(), form->bagc(), form->sbilgi());
        m.show();
        QCOMPARE(m.windowTitle(), u"Mail Gönder"_s);
        QCOMPARE(m.focusWidget(), m.baslik());

        // A title of only spaces counts as empty; the message names the title, and focus returns
        // to it.
        m.baslik()->setText(u"   "_s);
        m.konu()->setPlainText(u"dolu"_s);
        QTest::mouseClick(m.Button2(), Qt::LeftButton);
        QCOMPARE(ortam.mesajMetinleri(), QStringList{u"Lütfen Başlık Giriniz !"_s});
        QCOMPARE(m.focusWidget(), m.baslik());
        m.baslik()->setText(u"Sipariş hakkında"_s);
        // A body of only whitespace counts as empty in the same way.
        m.konu()->setPlainText(u" \n "_s);
        QTest::mouseClick(m.Button2(), Qt::LeftButton);
        QCOMPARE(ortam.mesajMetinleri().last(), u"Lütfen Konu Giriniz !"_s);
        QCOMPARE(m.focusWidget(), m.konu());
        // Cleared so the success message below is the only one recorded.
        ortam.mesajlar.clear();

        const QString govde = u"Bu satırda, virgül var\nİkinci satır \"ŞĞÜ\""_s;
        m.konu()->setPlainText(govde);
        QSignalSpy bitti(&m, &Tmailform::gonderimBitti);
        QTest::mouseClick(m.Button2(), Qt::LeftButton);
        // The send button stays disabled while the send runs. In that time, clicking Button1 and
        // calling close() leave the window open.
        QVERIFY(!m.Button2()->isEnabled());
        QTest::mouseClick(m.Button1(), Qt::LeftButton);
        m.close();
        QVERIFY(m.isVisible());
        QVERIFY(bitti.wait(20000));
        // Here a false first argument goes with the success message.
        QCOMPARE(bitti.first().first().toBool(), false);
        QCOMPARE(ortam.mesajMetinleri(), QStringList{u"Mail Gönderildi !"_s});
        QVERIFY(m.Button2()->isEnabled());
        QVERIFY(m.isVisible());

        // A second send from the same window must also work.
        QTest::mouseClick(m.Button2(), Qt::LeftButton);
        QVERIFY(bitti.wait(20000));
        QCOMPARE(ortam.mesajMetinleri().last(), u"Mail Gönderildi !"_s);

        // Delivery through the outbox is asynchronous, so the test waits until both mails reach
        // the peer.
        QVERIFY(QTest::qWaitFor([&] { return peer.mails.size() == 2; }, 20000));
        const auto &mail = peer.mails.first();
        // The brackets come from SmtpPeer keeping the RCPT argument verbatim.
        QCOMPARE(mail.to, QStringList{u"<siparis@korvanoto.com.tr>"_s});
        QCOMPARE(mail.subject, u"Sipariş hakkında"_s);
        QVERIFY2(mail.body.contains(u"Bu satırda, virgül var\nİkinci satır \"ŞĞÜ\""_s),
                 qPrintable(mail.body));
        // Once no send is running, Button1 closes the window.
        QTest::mouseClick(m.Button1(), Qt::LeftButton);
        QVERIFY(!m.isVisible());
    }

    // A representative writes for the customer chosen on the desk: the mail carries that
    // customer's details, not empty ones.
    void mailFormuTemsilci()
    {
        SmtpPeer peer;
        QVERIFY(peer.listen());
        smtpSunucusu(peer.port());
        const int carino = temsilciCarisi();
        QVERIFY(carino > 0);
        const QString ad =
            sql(u"SELECT name FROM customers WHERE carino = ?"_s, {carino}).toString();
        const QString adres =
            sql(u"SELECT address1 FROM customers WHERE carino = ?"_s, {carino}).toString();
        // The guard removes the hook even when a QVERIFY returns early.
        const auto geriAl = qScopeGuard([] { Tgirisform::setCariSecimi(nullptr); });
        cariSecilsin(carino);
        auto form = acVeGir(u"DEMO-TEMSILCI-01"_s, u"TEMSILCI1"_s);
        QVERIFY(form);
        Tmailform m(form.get(), form->bagc(), form->sbilgi());
        m.show();
        m.baslik()->setText(u"Bayi adına"_s);
        m.konu()->setPlainText(u"Fiyat listesi"_s);
        QSignalSpy bitti(&m, &Tmailform::gonderimBitti);
        QTest::mouseClick(m.Button2(), Qt::LeftButton);
        QVERIFY(bitti.wait(20000));
        QCOMPARE(bitti.first().first().toBool(), false);
        // The outbox may hand the previous test's mail to this peer again first (a mail whose
        // receiver went away before it was marked sent is sent once more): look for this one.
        QString govde;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const auto &mail : peer.mails)
                    if (mail.subject == u"Bayi adına"_s)
                        govde = mail.body;
                return !govde.isEmpty();
            },
            20000));
        // The body must carry the chosen customer's name and address, which were read from the
        // database above.
        QVERIFY2(govde.contains(ad) && govde.contains(adres), qPrintable(govde));
    }

    // A mail server that is down: the call succeeds once the message is stored, the
    // message waits in the outbox and is delivered when the server is back.
    void sunucuKapaliykenBekler()
    {
        // Nothing listens on this port yet, so the service's first delivery fails.
        const quint16 port = korvan::test::ServiceProcess::freePort();
        smtpSunucusu(port);
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s);
        QVERIFY(form);
        // Counted first, since other tests may have left rows in the outbox.
        const int once = sql(u"SELECT COUNT(*) FROM mail_outbox"_s).toInt();
        Tmailform m(form.get(), form->bagc(), form->sbilgi());
        m.show();
        m.baslik()->setText(u"Kapalı sunucu"_s);
        m.konu()->setPlainText(u"Bekleyen mesaj"_s);
        QSignalSpy bitti(&m, &Tmailform::gonderimBitti);
        QTest::mouseClick(m.Button2(), Qt::LeftButton);
        QVERIFY(bitti.wait(20000));
        QCOMPARE(ortam.mesajMetinleri(), QStringList{u"Mail Gönderildi !"_s});
        // The call succeeds once the message is stored: exactly one new row.
        QCOMPARE(sql(u"SELECT COUNT(*) FROM mail_outbox"_s).toInt(), once + 1);
        // A pending message: status 0, at least one attempt made, and a stored error text.
        const QString bekleyen =
            u"SELECT COUNT(*) FROM mail_outbox WHERE subject = 'Kapalı sunucu' AND status = 0 "
            "AND attempts >= 1 AND error <> ''"_s;
        QVERIFY(QTest::qWaitFor([&] { return sql(bekleyen).toInt() == 1; }, 20000));

        SmtpPeer peer;
        // The peer takes the same port, so the next retry reaches it.
        QVERIFY(peer.listen(port));
        const auto geldi = [&] {
            return std::any_of(peer.mails.cbegin(), peer.mails.cend(),
                               [](const auto &m) { return m.subject == u"Kapalı sunucu"_s; });
        };
        QVERIFY(QTest::qWaitFor(geldi, 30000));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // After delivery, the row's status changes to 1.
                return sql(u"SELECT status FROM mail_outbox WHERE subject = 'Kapalı sunucu'"_s)
                           .toInt() == 1;
            },
            10000));
    }

    void istekFormuDenetimleri_data()
    {
        QTest::addColumn<QString>("kutu");
        QTest::addColumn<QString>("mesaj");
        QTest::newRow("firmaadi") << u"firmaadi"_s << u"Firma Adı boş olamaz !"_s;
        QTest::newRow("adres1") << u"adres1"_s << u"Adres boş olamaz !"_s;
        QTest::newRow("ilce") << u"ilce"_s << u"İlçe Adı boş olamaz !"_s;
        QTest::newRow("sehir") << u"sehir"_s << u"Şehir Adı boş olamaz !"_s;
        // Several messages contain a double space; the comparison is exact.
        QTest::newRow("telefon") << u"telefon"_s << u"Telefon  boş olamaz !"_s;
        QTest::newRow("yetkili") << u"yetkili"_s << u"Yetkili  boş olamaz !"_s;
        QTest::newRow("kullaniciadi") << u"kullaniciadi"_s << u"Kullanıcı  boş olamaz !"_s;
        QTest::newRow("sifre") << u"sifre"_s << u"Şifre  boş olamaz !"_s;
        QTest::newRow("mail") << u"mail"_s << u"Mail  boş olamaz !"_s;
    }
    void istekFormuDenetimleri()
    {
        QFETCH(QString, kutu);
        QFETCH(QString, mesaj);
        // Every required edit filled but this one; the optional ones stay empty.
        const QStringList zorunlu = {u"firmaadi"_s,     u"adres1"_s,  u"ilce"_s,
                                     u"sehir"_s,        u"telefon"_s, u"yetkili"_s,
                                     u"kullaniciadi"_s, u"sifre"_s,   u"mail"_s};
        // The callback gives each box's text. The tested box and every optional box get only
        // spaces, which shows that whitespace counts as empty and that optional boxes are not
        // checked. The result must name the tested box and its message.
        const KayitDenetimi d = kayitDenetle([&](const QString &ad) {
            return ad == kutu || !zorunlu.contains(ad) ? u"  "_s : u"x"_s;
        });
        QCOMPARE(d.kutu, kutu);
        QCOMPARE(d.mesaj, mesaj);
    }

    // Prefilled from the service; the request reaches the firm without the password, which
    // is kept only as a hash.
    void istekFormu()
    {
        SmtpPeer peer;
        QVERIFY(peer.listen());
        smtpSunucusu(peer.port());
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s);
        QVERIFY(form);
        Tkullanicikayit k(form.get(), form->bagc(), form->sbilgi());
        k.show();
        QCOMPARE(k.windowTitle(), u"Şifre Değiştirme İsteği"_s);
        // A form opened from an existing login starts in the teski state.
        QCOMPARE(k.durum(), TIstek::teski);
        QCOMPARE(k.lblid()->text(), u"Bilgisayar ID: DEMO-BAYI-01"_s);
        // The user name and firm name come from the session, and address1 from the customer's row.
        QCOMPARE(k.kutu(u"kullaniciadi"_s)->text(), form->sbilgi().ADI());
        QCOMPARE(k.kutu(u"firmaadi"_s)->text(), form->sbilgi().CariAdi());
        const QString adres1 =
            sql(u"SELECT address1 FROM customers WHERE carino = ?"_s, {form->sbilgi().CARINO()})
                .toString();
        QCOMPARE(k.kutu(u"adres1"_s)->text(), adres1);
        QVERIFY(!k.kutu(u"ilce"_s)->text().isEmpty());
        // The password box starts empty.
        QVERIFY(k.kutu(u"sifre"_s)->text().isEmpty());

        k.kutu(u"yetkili"_s)->setText(u"Mehmet Aksoy"_s);
        k.kutu(u"sifre"_s)->setText(u"GIZLI-9876"_s);
        QTest::mouseClick(k.Button2(), Qt::LeftButton);
        // Filling yetkili and sifre is not enough: the empty mail box is reported next and gets
        // the focus.
        QCOMPARE(ortam.mesajMetinleri(), QStringList{u"Mail  boş olamaz !"_s});
        QCOMPARE(k.focusWidget(), k.kutu(u"mail"_s));
        k.kutu(u"mail"_s)->setText(u"mehmet@aksoy.com.tr"_s);
        QTest::mouseClick(k.Button2(), Qt::LeftButton);
        QCOMPARE(ortam.mesajMetinleri().last(), u"İsteğiniz Gönderildi!"_s);
        // After the success message, the window stays open.
        QVERIFY(k.isVisible());

        QVERIFY(QTest::qWaitFor([&] { return !peer.mails.isEmpty(); }, 20000));
        QCOMPARE(peer.mails.first().subject, u"Şifre Değiştirme İsteği"_s);
        QVERIFY(peer.mails.first().body.contains(u"Mehmet Aksoy"_s));
        // raw is the encoded DATA, so this check covers the headers; the body check below covers
        // the decoded text.
        QVERIFY(!peer.mails.first().raw.contains("GIZLI-9876"));
        QVERIFY(!peer.mails.first().body.contains(u"GIZLI-9876"_s));
        // Takes the newest password request and checks that its stored hash exists and is not the
        // plain password.
        const QString hash = sql(u"SELECT password_hash FROM web_requests WHERE kind = 'sifre' "
                                 "ORDER BY id DESC LIMIT 1"_s)
                                 .toString();
        QVERIFY(!hash.isEmpty() && !hash.contains(u"GIZLI-9876"_s));
    }

    // A representative's window starts with the address of the customer chosen on the desk,
    // the customer whose name it shows; without a chosen customer the address stays empty and
    // no error appears. The password is taken in capitals, as the login box takes it.
    void istekFormuTemsilci_data()
    {
        QTest::addColumn<bool>("secildi");
        QTest::newRow("customer chosen") << true;
        QTest::newRow("no customer yet") << false;
    }
    void istekFormuTemsilci()
    {
        QFETCH(bool, secildi);
        const int carino = temsilciCarisi();
        QVERIFY(carino > 0);
        const QString ad =
            sql(u"SELECT name FROM customers WHERE carino = ?"_s, {carino}).toString();
        const auto geriAl = qScopeGuard([] { Tgirisform::setCariSecimi(nullptr); });
        if (secildi)
            cariSecilsin(carino);
        auto form = acVeGir(u"DEMO-TEMSILCI-01"_s, u"TEMSILCI1"_s);
        QVERIFY(form);
        // A representative's session has MusteriTipi 1; CARINO stays 0 when no customer was
        // chosen.
        QCOMPARE(form->sbilgi().MusteriTipi(), 1);
        QCOMPARE(form->sbilgi().CARINO(), secildi ? carino : 0);
        // Login messages are cleared, so the next check proves that opening the form shows none.
        ortam.mesajlar.clear();

        Tkullanicikayit k(form.get(), form->bagc(), form->sbilgi());
        k.show();
        QCOMPARE(ortam.mesajMetinleri(), QStringList{});
        QCOMPARE(k.kutu(u"kullaniciadi"_s)->text(), form->sbilgi().ADI());
        QCOMPARE(k.kutu(u"firmaadi"_s)->text(), secildi ? ad : QString());
        // kutular and sutunlar are paired by index: each box must equal its customer column, or be
        // empty when no customer was chosen.
        const QStringList kutular = {u"adres1"_s,  u"adres2"_s, u"ilce"_s, u"sehir"_s,
                                     u"telefon"_s, u"fax"_s,    u"vd"_s,   u"vn"_s};
        const QStringList sutunlar = {u"address1"_s, u"address2"_s, u"district"_s,   u"city"_s,
                                      u"phone1"_s,   u"fax1"_s,     u"tax_office"_s, u"tax_no"_s};
        for (qsizetype i = 0; i < kutular.size(); ++i) {
            const QString beklenen =
                secildi
                    ? sql(u"SELECT %1 FROM customers WHERE carino = ?"_s.arg(sutunlar[i]), {carino})
                          .toString()
                    : QString();
            QCOMPARE(k.kutu(kutular[i])->text(), beklenen);
        }
        QVERIFY(!secildi || !k.kutu(u"ilce"_s)->text().isEmpty());

        k.kutu(u"sifre"_s)->setFocus();
        // Typed lower-case letters must show up in capitals.
        QTest::keyClicks(k.kutu(u"sifre"_s), u"yeni-sifre1"_s);
        QCOMPARE(k.kutu(u"sifre"_s)->text(), u"YENI-SIFRE1"_s);
    }

    void sanalPos()
    {
        // A name with blanks, Turkish letters, "&" and "#".
        const QString ad = u"AKSOY & OĞUL #2 OTO"_s;
        // Renames the customer that belongs to user BAYI1, so the session's CariAdi carries these
        // characters.
        sql(u"UPDATE customers SET name = ? WHERE carino = (SELECT carino FROM users "
            "WHERE user_name = 'BAYI1')"_s,
            {ad});
        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s);
        QVERIFY(form);
        QCOMPARE(form->sbilgi().CariAdi(), ad);

        tarayicilar->yol = u"/opt/google/chrome/chrome"_s;
        form->sekmeyeGec(Sekme::SanalPos);
        // Entering the tab launches exactly one program, recorded by the environment; the payment
        // address is its last argument.
        QCOMPARE(ortam.baslatilanlar.size(), 1);
        QCOMPARE(ortam.baslatilanlar.first().program, u"/opt/google/chrome/chrome"_s);
        const QString adres = ortam.baslatilanlar.first().argumanlar.last();
        const QUrlQuery q(QUrl::fromEncoded(adres.toLatin1(), QUrl::StrictMode));
        QCOMPARE(q.queryItemValue(u"firmasi"_s, QUrl::FullyDecoded), ad);
        QCOMPARE(q.queryItemValue(u"carino"_s), QString::number(form->sbilgi().CARINO()));
        QVERIFY(!q.queryItemValue(u"bakiye"_s).isEmpty());
        // With a browser found, the tab stays current and no message appears.
        QCOMPARE(form->sayfalar()->currentWidget(), form->sekme(Sekme::SanalPos));
        QVERIFY(ortam.mesajlar.isEmpty());

        // No browser at all.
        form->sekmeyeGec(Sekme::StokListesi);
        tarayicilar->yol.clear();
        form->sekmeyeGec(Sekme::SanalPos);
        QCOMPARE(
            ortam.mesajMetinleri(),
            QStringList{
                u"Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u güncelleyiniz"_s});

        // No balance (a customer the service refuses): back to the stock list.
        ortam.mesajlar.clear();
        form->sekmeyeGec(Sekme::StokListesi);
        const int kendi = form->sbilgi().CARINO();
        // A customer number the service refuses. The session's own number is restored right after,
        // so later calls still work.
        form->sbilgi().SetCARINO(999999);
        form->sekmeyeGec(Sekme::SanalPos);
        form->sbilgi().SetCARINO(kendi);
        QCOMPARE(ortam.mesajMetinleri(),
                 QStringList{u"Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !"_s});
        // A failed balance lookup sends the window back to the stock list.
        QCOMPARE(form->sayfalar()->currentWidget(), form->sekme(Sekme::StokListesi));
    }

    void dosyalar()
    {
        // A document with zero bytes, which tests the case where nothing is saved.
        sql(u"INSERT INTO documents(description, file_name, data, sort_order, active, added_at) "
            "VALUES ('Boş belge', 'bos.pdf', ?, 90, 1, '')"_s,
            {QByteArray("")});
        QByteArray tam(2048, '\0');
        // The char conversion truncates i * 7, so the bytes vary across the file.
        for (int i = 0; i < tam.size(); ++i)
            tam[i] = char(i * 7);
        sql(u"INSERT INTO documents(description, file_name, data, sort_order, active, added_at) "
            "VALUES ('Tam belge', '../../gizli/tam.bin', ?, 91, 1, '')"_s,
            {tam});
        sql(u"INSERT INTO documents(description, file_name, data, sort_order, active, added_at) "
            "VALUES ('Büyük belge', 'buyuk.xlsx', ?, 92, 1, '')"_s,
            {QByteArray(24 * 1024 * 1024, 'k')});
        // Counts every active document, seeded ones included, because the list and the tab caption
        // show them all.
        const int adet = sql(u"SELECT COUNT(*) FROM documents WHERE active = 1"_s).toInt();

        auto form = acVeGir(u"DEMO-BAYI-01"_s, u"BAYI1"_s);
        QVERIFY(form);
        DosyalarSayfasi *sayfa = form->dosyalar();
        QSignalSpy yuklendi(sayfa, &DosyalarSayfasi::listeYuklendi);
        form->sekmeyeGec(Sekme::Dosyalar);
        QVERIFY(yuklendi.wait(20000));
        QCOMPARE(yuklendi.first().first().toBool(), false);
        // The tab caption shows the count, followed by "=Dosyalar".
        QCOMPARE(form->sekmeYazisi(Sekme::Dosyalar), u"%1=Dosyalar"_s.arg(adet));
        DataSet &d = sayfa->dosyatable();
        QCOMPARE(d.recordCount(), adet);
        for (int r = 0; r < d.recordCount(); ++r) {
            // Each row's TUR must match dosyaTuru of its file path, and every progress value
            // starts at 0.
            QCOMPARE(d.value(r, u"TUR").toInt(), dosyaTuru(d.value(r, u"DOSYAYOL").toString()));
            QCOMPARE(d.value(r, u"ILERI").toInt(), 0);
        }
        // Loaded once per run.
        form->sekmeyeGec(Sekme::StokListesi);
        form->sekmeyeGec(Sekme::Dosyalar);
        // Showing the tab again starts no second load.
        QVERIFY(!sayfa->yukleniyor());

        const QString masaustu = platform::folders().desktop();
        // Finds a row by its description column.
        auto satir = [&](const QString &aciklama) { return d.find(u"ACIKLAMA", aciklama); };
        QSignalSpy bitti(sayfa, &DosyalarSayfasi::indirmeBitti);

        // Size 0: nothing saved, nothing said beyond the question.
        sayfa->IndirTiklandi(satir(u"Boş belge"_s));
        QVERIFY(bitti.wait(20000));
        QCOMPARE(bitti.takeFirst().first().toBool(), false);
        // The only message is the download question. A zero-size document ends with false, leaves
        // no file and launches nothing.
        QCOMPARE(ortam.mesajMetinleri(),
                 QStringList{u"Belge: Boş belge\r\nİndirmek İstiyor musunuz ?"_s});
        QVERIFY(!QFile::exists(QDir(masaustu).filePath(u"bos.pdf"_s)));
        QVERIFY(ortam.baslatilanlar.isEmpty());

        // 2 × 1024 bytes, saved under its file name only and opened.
        ortam.mesajlar.clear();
        sayfa->IndirTiklandi(satir(u"Tam belge"_s));
        QVERIFY(bitti.wait(20000));
        QCOMPARE(bitti.takeFirst().first().toBool(), true);
        // Saved on the desktop under its last name component only; opening it launches the saved
        // file itself.
        const QString kayit = QDir(masaustu).filePath(u"tam.bin"_s);
        QFile f(kayit);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), tam);
        QCOMPARE(ortam.baslatilanlar.size(), 1);
        QCOMPARE(ortam.baslatilanlar.first().program, kayit);
        QCOMPARE(d.value(satir(u"Tam belge"_s), u"ILERI").toInt(), 100);
        // The download question is the only message.
        QCOMPARE(ortam.mesajlar.size(), 1);

        // One at a time: clicks and showings of the tab during a download do nothing; the
        // window keeps working and the row's bar moves.
        ortam.mesajlar.clear();
        const int buyuk = satir(u"Büyük belge"_s);
        QList<int> ilerlemeler;
        sayfa->IndirTiklandi(buyuk);
        QVERIFY(sayfa->indirmeYapiliyor());
        sayfa->IndirTiklandi(satir(u"Tam belge"_s));
        sayfa->IndirTiklandi(buyuk);
        form->sekmeyeGec(Sekme::StokListesi);
        form->sekmeyeGec(Sekme::Dosyalar);
        // During the big download, the extra clicks and tab showings add no message: only the
        // first question was asked.
        QCOMPARE(ortam.mesajlar.size(), 1);
        // Samples the row's progress every 5 ms until the download ends or the signal arrives.
        while (sayfa->indirmeYapiliyor() && bitti.isEmpty()) {
            ilerlemeler << d.value(buyuk, u"ILERI").toInt();
            QTest::qWait(5);
        }
        // The signal may already have arrived during the loop, so an earlier arrival also passes.
        QVERIFY(bitti.wait(30000) || !bitti.isEmpty());
        QCOMPARE(bitti.takeFirst().first().toBool(), true);
        QCOMPARE(d.value(buyuk, u"ILERI").toInt(), 100);
        QVERIFY(QFileInfo(QDir(masaustu).filePath(u"buyuk.xlsx"_s)).size() == 24 * 1024 * 1024);
        // Sampled progress must never go down.
        QVERIFY2(std::is_sorted(ilerlemeler.begin(), ilerlemeler.end()), "progress went back");
    }
};

int main(int argc, char **argv)
{
    // The environment is prepared before the QApplication exists; qExec then runs every private
    // slot of the one TestEkler object.
    IstemciOrtami::evHazirla();
    QApplication app(argc, argv);
    TestEkler t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_ekler.moc"
