// The remembered password in the desktop's secret store through QtKeychain: with a GNOME
// Keyring running (KORVAN_KEYRING set, see with-keyring.sh) it is kept, read back and
// forgotten; without any store every call says so at once and ayar.ini still never holds it.

#include "platform/keychainstore.h"
#include "platform/platform.h"
#include "session/ayardosyasi.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvan::client;
using Status = platform::SecretStore::Status;

// The KORVAN_KEYRING variable is read once when the object is built, and each test checks one of
// two expected outcomes from it: a working secret store, or none.
class TestClientKeychain : public QObject
{
    Q_OBJECT

    const bool m_keyring = qEnvironmentVariableIsSet("KORVAN_KEYRING");

private slots:
    void storeKeepsReadsAndForgets()
    {
        platform::KeychainStore store(u"Korvan B2B deneme"_s);
        QElapsedTimer t;
        t.start();
        // With no store, every call must report Unavailable quickly; the 12000 ms bound on the
        // timer catches a call that hangs waiting for a missing service.
        if (!m_keyring) {
            QCOMPARE(store.write(u"BAYI1"_s, u"1234"_s), Status::Unavailable);
            QCOMPARE(store.read(u"BAYI1"_s).status, Status::Unavailable);
            QVERIFY2(t.elapsed() < 12000, "an absent store must answer without a long wait");
            return;
        }
        // A non-ASCII secret checks that the value comes back from the store unchanged.
        QCOMPARE(store.write(u"BAYI1"_s, u"ŞİFRE-1234"_s), Status::Ok);
        const auto r = store.read(u"BAYI1"_s);
        QCOMPARE(r.status, Status::Ok);
        QCOMPARE(r.secret, u"ŞİFRE-1234"_s);
        QCOMPARE(store.remove(u"BAYI1"_s), Status::Ok);
        // Once removed, a read reports NotFound rather than Ok with an empty secret.
        QCOMPARE(store.read(u"BAYI1"_s).status, Status::NotFound);
    }

    void rememberedLoginUsesTheStore()
    {
        platform::Services s;
        s.secrets = std::make_shared<platform::KeychainStore>(u"Korvan B2B deneme"_s);
        platform::install(s);
        QTemporaryDir dir;
        const QString yol = dir.filePath(u"lorminoto/ayar.ini"_s);
        // Starting from Unutuldu shows that AyarKaydet really set the outcome, since both expected
        // values differ from it.
        SifreSaklama saklama = SifreSaklama::Unutuldu;
        QVERIFY(AyarKaydet(yol, u"BAYI1"_s, u"1234"_s, true, &saklama));
        QCOMPARE(saklama, m_keyring ? SifreSaklama::Kasada : SifreSaklama::KasaYok);
        QFile f(yol);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray metin = f.readAll();
        // Whatever the store's state, the file keeps the user name and never the password.
        QVERIFY2(metin.contains("isim=BAYI1") && !metin.contains("1234"), metin.constData());
        const auto ayar = AyarOku(yol);
        QVERIFY(ayar);
        // Without a store, nothing in ayar.ini can give the password back, so AyarOku yields an
        // empty one.
        QCOMPARE(ayar->sifre, m_keyring ? u"1234"_s : QString());
        // Cleared box: the store forgets it.
        QVERIFY(AyarKaydet(yol, u"BAYI1"_s, u"1234"_s, false, &saklama));
        // Saving with remembering turned off reports Unutuldu even when no store exists.
        QCOMPARE(saklama, SifreSaklama::Unutuldu);
        if (m_keyring)
            QCOMPARE(s.secrets->read(u"BAYI1"_s).status, Status::NotFound);
    }
};

QTEST_GUILESS_MAIN(TestClientKeychain)
#include "test_client_keychain.moc"
