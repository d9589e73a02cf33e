// Common utilities: the Turkish message dialog, URL encoding, folders, browsers,
// configuration, the session record's machine half and the external address lookup.

#include "config.h"
#include "platform/linux/linuxdesktop.h"
#include "platform/platform.h"
#include "session/sessionrecord.h"
#include "session/utils.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace korvan::client;

// Registers the enums with the meta-type system so QFETCH can carry them in data columns.
Q_DECLARE_METATYPE(korvan::client::MesajTuru)
Q_DECLARE_METATYPE(korvan::client::Dugme)

namespace {

// Records each sound instead of playing it. initTestCase installs it, so messageSoundAndHook can
// check which sound a message kind produced.
struct RecordingSounds : platform::Sounds
{
    QList<platform::Sound> played;
    void play(platform::Sound s) override { played << s; }
};

// A fixed machine identity. The disk serial has spaces inside and around it, so
// loginReplyKeepsLocalMachineFields can check the form stored in the record, WD123.
struct FixedMachine : platform::MachineIdentity
{
    QString computerName() const override { return u"DEPO-PC"_s; }
    QString userName() const override { return u"ayse"_s; }
    QString internalIp() const override { return u"10.0.0.7"_s; }
    QString macAddress() const override { return u"52-54-00-AB-CD-EF"_s; }
    std::optional<QString> diskSerial() const override { return u" WD 123 "_s; }
};

// Answers every HTTP request with the next status of a script (the last one repeats).
class EchoServer : public QTcpServer
{
public:
    // One status per request in arrival order; past the end the last one repeats. Zero means no
    // answer at all, and any status other than 200 gets the body hata.
    QList<int> statuses{200};
    QByteArray body = " 203.0.113.7 \n";
    QAtomicInt requests = 0;

    // The handlers run on this object's thread, so its event loop must keep turning while the code
    // under test blocks; runAside does that.
    EchoServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Answers once the blank line that ends the HTTP headers has arrived.
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    // fetchAndAddOrdered returns the earlier count, so n is the zero-based index
                    // of this request. With statuses {500, 503, 200}, requests 0, 1 and 2 get 500,
                    // 503 and 200, and request 3 gets 200 again through qMin.
                    const int n = requests.fetchAndAddOrdered(1);
                    const int status = statuses.value(qMin(n, int(statuses.size()) - 1));
                    if (status == 0)
                        return; // silent: the request gets no answer at all
                    const QByteArray b = status == 200 ? body : QByteArray("hata");
                    // Content-Length, Connection: close and the disconnect that follows let the
                    // client read exactly the body and see the end of the reply.
                    s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                             QByteArray::number(b.size()) + "\r\nConnection: close\r\n\r\n" + b);
                    s->disconnectFromHost();
                });
                // Each socket is deleted after its peer disconnects, so sockets do not pile up on
                // the server over many retries.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
};

// Runs f on a thread of its own while this thread keeps its event loop going.
template <class F> auto runAside(F f)
{
    // f runs on a std::thread while this thread spins its event loop through qWait every 10 ms.
    // Objects living here, such as an EchoServer or a call handed to this thread, are served while
    // f blocks. result is written by the worker and read only after join.
    std::atomic<bool> done{false};
    decltype(f()) result{};
    std::thread t([&] {
        result = f();
        done = true;
    });
    while (!done)
        QTest::qWait(10);
    t.join();
    return result;
}

} // namespace

// Keeps one RecordingSounds that it shares with the platform layer.
class TestClientUtils : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingSounds> m_sounds = std::make_shared<RecordingSounds>();

private slots:
    void initTestCase()
    {
        // Test mode redirects standard locations to test folders, so the folder and config tests
        // leave the user's real folders alone.
        QStandardPaths::setTestModeEnabled(true);
        // Installs the fixed identity and the sound recorder; the three middle slots stay null.
        platform::install({std::make_shared<FixedMachine>(), nullptr, nullptr, nullptr, m_sounds});
    }

    // Clears the hook after each test, because a hook captures that test's locals by reference.
    void cleanup() { setMesajKancasi(nullptr); }

    void urlKodla_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        // Non-ASCII letters become their UTF-8 bytes in percent form (Ö gives %C3%96), and spaces
        // become %20. The separators ?, & and =, and the comma in 1.234,50, stay as they are.
        QTest::newRow("payment page with a Turkish firm name")
            << u"https://odeme.korvan.test/velkart.html?carino=12&sube=MERKEZ&firmasi=ÖZ KARDEŞLER OTO&bakiye=1.234,50"_s
            << u"https://odeme.korvan.test/velkart.html?carino=12&sube=MERKEZ&firmasi=%C3%96Z%20KARDE%C5%9ELER%20OTO&bakiye=1.234,50"_s;
        QTest::newRow("path and document")
            << u"http://h.test/belge klasörü/a b.pdf"_s
            << u"http://h.test/belge%20klas%C3%B6r%C3%BC/a%20b.pdf"_s;
        // The host and port stay untouched, and the fragment after # is left unencoded.
        QTest::newRow("host with port and fragment stay")
            << u"http://127.0.0.1:8080/x y?q=ç#bölüm 2"_s
            << u"http://127.0.0.1:8080/x%20y?q=%C3%A7#bölüm 2"_s;
        // A bare percent becomes %25, and quotes and angle brackets are encoded as well.
        QTest::newRow("percent, quotes and angle brackets")
            << u"http://h.test/p?q=100%&r=\"<a>\""_s
            << u"http://h.test/p?q=100%25&r=%22%3Ca%3E%22"_s;
        QTest::newRow("already safe")
            << u"http://h.test/a/b.html?x=1&y=2"_s << u"http://h.test/a/b.html?x=1&y=2"_s;
        QTest::newRow("host only") << u"http://h.test"_s << u"http://h.test"_s;
    }

    void urlKodla()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(UrlKodla(address), expected);
    }

    void messageSoundAndHook_data()
    {
        QTest::addColumn<MesajTuru>("kind");
        // Warning, Error, Information and Confirmation each map to one sound; Custom plays none
        // (-1).
        QTest::addColumn<int>("sound"); // -1: none
        QTest::newRow("warning") << MesajTuru::Warning << int(platform::Sound::Exclamation);
        QTest::newRow("error") << MesajTuru::Error << int(platform::Sound::Hand);
        QTest::newRow("information") << MesajTuru::Information << int(platform::Sound::Asterisk);
        QTest::newRow("confirmation") << MesajTuru::Confirmation << int(platform::Sound::Question);
        QTest::newRow("custom") << MesajTuru::Custom << -1;
    }

    void messageSoundAndHook()
    {
        QFETCH(MesajTuru, kind);
        QFETCH(int, sound);
        m_sounds->played.clear();
        QList<MesajIstegi> seen;
        setMesajKancasi([&](const MesajIstegi &m) {
            seen << m;
            return int(mrNo);
        });
        // The hook's answer, mrNo, becomes MesajGoster's result. The hook sees the text and the
        // requested focus, and the sound still plays even though the hook replaces the dialog.
        QCOMPARE(MesajGoster(u"Stok bulunamadı"_s, kind, {Dugme::Yes, Dugme::No}, 0, Dugme::No),
                 int(mrNo));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].metin, u"Stok bulunamadı"_s);
        QCOMPARE(seen[0].odak, Dugme::No);
        if (sound < 0)
            QVERIFY(m_sounds->played.isEmpty());
        else
            QCOMPARE(m_sounds->played, QList<platform::Sound>{platform::Sound(sound)});
    }

    void messageFromWorkerOpensOnUiThread()
    {
        QThread *uiThread = QThread::currentThread();
        QThread *hookThread = nullptr;
        setMesajKancasi([&](const MesajIstegi &) {
            hookThread = QThread::currentThread();
            return int(mrOk);
        });
        // Called from a worker thread: the hook still runs on the UI thread, and its answer
        // travels back to the worker. This needs the UI event loop running, which runAside keeps
        // going.
        const int r = runAside([] { return MesajGoster(u"x"_s, MesajTuru::Error, {Dugme::Ok}); });
        QCOMPARE(r, int(mrOk));
        QCOMPARE(hookThread, uiThread);
    }

    void dialog_data()
    {
        QTest::addColumn<MesajTuru>("kind");
        QTest::addColumn<Dugmeler>("buttons");
        QTest::addColumn<Dugme>("focus");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("captions");
        // When the focus asks for a button the box does not have, there is nothing to compare, and
        // Enter still yields that row's result.
        QTest::addColumn<QString>("focused"); // empty: no button of ours was asked for
        QTest::addColumn<int>("enterResult");
        QTest::newRow("warning, OK focused")
            << MesajTuru::Warning << Dugmeler{Dugme::Ok} << Dugme::Ok << u"Uyarı"_s
            << QStringList{u"Tamam"_s} << u"Tamam"_s << int(mrOk);
        QTest::newRow("exit question, Evet focused")
            << MesajTuru::Confirmation << Dugmeler{Dugme::No, Dugme::Yes} << Dugme::Yes << u"Soru"_s
            << QStringList{u"Evet"_s, u"Hayır"_s} << u"Evet"_s << int(mrYes);
        QTest::newRow("Hayır focused")
            << MesajTuru::Confirmation << Dugmeler{Dugme::Yes, Dugme::No} << Dugme::No << u"Soru"_s
            << QStringList{u"Evet"_s, u"Hayır"_s} << u"Hayır"_s << int(mrNo);
        // Covers the remaining button kinds. The captions are compared after sorting, so their
        // order in the box is not checked.
        QTest::newRow("error with the rest of the captions")
            << MesajTuru::Error
            << Dugmeler{Dugme::Help,  Dugme::YesToAll, Dugme::NoToAll, Dugme::Ignore,
                        Dugme::Retry, Dugme::Abort,    Dugme::Cancel}
            << Dugme::Retry << u"Hata"_s
            << QStringList{u"Vazgeç"_s,       u"İptal"_s,       u"Tekrar"_s, u"Atla"_s,
                           u"Tümüne Hayır"_s, u"Tümüne Evet"_s, u"Yardım"_s}
            << u"Tekrar"_s << int(mrRetry);
        QTest::newRow("information, focus on an absent button")
            << MesajTuru::Information << Dugmeler{Dugme::Ok} << Dugme::Cancel << u"Bilgi"_s
            << QStringList{u"Tamam"_s} << QString() << int(mrOk);
    }

    void dialog()
    {
        QFETCH(MesajTuru, kind);
        QFETCH(Dugmeler, buttons);
        QFETCH(Dugme, focus);
        QFETCH(QString, title);
        QFETCH(QStringList, captions);
        QFETCH(QString, focused);
        QFETCH(int, enterResult);
        // Builds the box without showing it; mesajKutusuGoster shows it modally.
        auto box =
            mesajKutusuOlustur(u"Programdan Çıkmak İstiyor musunuz ?"_s, kind, buttons, focus);
        QCOMPARE(box->windowTitle(), title);
        QStringList shown;
        for (QAbstractButton *b : box->buttons())
            shown << b->text();
        shown.sort();
        captions.sort();
        QCOMPARE(shown, captions);
        if (!focused.isEmpty())
            QCOMPARE(box->defaultButton()->text(), focused);
        // Enter presses the focused button; the result is its modal result.
        QTimer::singleShot(0, box.get(), [&box] { QTest::keyClick(box.get(), Qt::Key_Return); });
        QCOMPARE(mesajKutusuGoster(*box), enterResult);
    }

    void chrome_data()
    {
        // Paths are relative to a temporary folder, where root stands for the system root and home
        // for the user's home, as given to LinuxBrowsers.
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList{} << QString();
        // When both are installed, Google Chrome is chosen over Chromium.
        QTest::newRow("Google Chrome before Chromium")
            << QStringList{u"root/usr/bin/chromium"_s, u"root/opt/google/chrome/chrome"_s}
            << u"root/opt/google/chrome/chrome"_s;
        QTest::newRow("Chromium") << QStringList{u"root/usr/bin/chromium"_s}
                                  << u"root/usr/bin/chromium"_s;
        QTest::newRow("only the per-user installation")
            << QStringList{u"home/.local/share/flatpak/exports/bin/com.google.Chrome"_s}
            << u"home/.local/share/flatpak/exports/bin/com.google.Chrome"_s;
    }

    void chrome()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString &rel : installed) {
            QDir().mkpath(QFileInfo(dir.filePath(rel)).path());
            QFile f(dir.filePath(rel));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Rooted in the temporary folders, so no real system path is consulted. ieVersion is 0
        // here.
        platform::LinuxBrowsers browsers(dir.filePath(u"root"_s), dir.filePath(u"home"_s));
        QCOMPARE(browsers.chromePath(), expected.isEmpty() ? QString() : dir.filePath(expected));
        QCOMPARE(browsers.ieVersion(), 0);
    }

    void folders()
    {
        const QString app = UygulamaKlasoru();
        // The application folder ends in /lorminoto and exists after the call; the documents
        // folder has no trailing slash.
        QVERIFY(app.endsWith(u"/lorminoto"_s));
        QVERIFY(QFileInfo(app).isDir());
        QVERIFY(!BelgelerKlasoru().endsWith(u'/'));
        QCOMPARE(IEVersiyonu(), 0);
    }

    void configFileOverridesDefaults()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"korvan-b2b.conf"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only keys found in the file override values. webSite keeps its default, and aliasSerials
        // is split at the comma with the space trimmed.
        f.write("[firm]\nwebHost=b2b.korvan.test\nserviceTls=true\n"
                "[identity]\naliasSerials=S3Z9NB0K123456X, WDWX11A12B3456\nalias=100000000001\n");
        f.close();
        Config c = Config::defaults();
        c.readFile(path);
        QCOMPARE(c.webHost, u"b2b.korvan.test"_s);
        QVERIFY(c.serviceTls);
        QCOMPARE(c.webSite, Config::defaults().webSite);
        QCOMPARE(c.aliasSerials, (QStringList{u"S3Z9NB0K123456X"_s, u"WDWX11A12B3456"_s}));
        QCOMPARE(c.aliasId, u"100000000001"_s);
        // A file that does not exist leaves the values already read unchanged.
        c.readFile(dir.filePath(u"missing.conf"_s));
        QCOMPARE(c.webHost, u"b2b.korvan.test"_s);
    }

    void systemConfigFileIsReadBelowTheUsersOwn()
    {
        QTemporaryDir system;
        const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
        // XDG_CONFIG_DIRS points at a temporary folder, so the system-wide file is looked up
        // there.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system.path()));
        const QString userDir =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString userFile = QDir(userDir).filePath(Config::fileName());
        // Removes the user's file and restores the variable even when a QVERIFY below returns
        // early.
        const auto restore = qScopeGuard([&] {
            QFile::remove(userFile);
            qputenv("XDG_CONFIG_DIRS", saved);
        });
        const auto write = [](const QString &path, const QByteArray &text) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        QVERIFY(write(system.filePath(Config::fileName()),
                      "[firm]\nwebHost=b2b.firma.test\nserviceHost=siparis.firma.test\n"));
        QVERIFY(write(userFile, "[firm]\nwebHost=kendi.test\n"));

        // The system file comes first and the user's file last. Config::load reads them in that
        // order, so later keys override earlier ones, while keys found only in the system file
        // survive.
        const QStringList paths = Config::searchPaths();
        QCOMPARE(paths.first(), system.filePath(Config::fileName()));
        QCOMPARE(paths.last(), userFile);
        const Config c = Config::load();
        QCOMPARE(c.serviceHost, u"siparis.firma.test"_s); // the firm's file
        QCOMPARE(c.webHost, u"kendi.test"_s);             // the user's own wins
    }

    void webSiteAddress_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("opened");
        QTest::newRow("www form") << u"www.korvan.com.tr"_s << u"http://www.korvan.com.tr/"_s;
        QTest::newRow("host and port") << u"127.0.0.1:8080"_s << u"http://127.0.0.1:8080/"_s;
        QTest::newRow("own scheme kept")
            << u"https://www.korvan.com.tr"_s << u"https://www.korvan.com.tr/"_s;
        QTest::newRow("http with path")
            << u" http://www.korvan.com.tr/tr/ "_s << u"http://www.korvan.com.tr/tr/"_s;
    }
    void webSiteAddress()
    {
        QFETCH(QString, configured);
        QFETCH(QString, opened);
        Config c = Config::defaults();
        c.webSite = configured;
        QCOMPARE(c.webSiteUrl().toString(), opened);
    }

    // webTls follows the order port's TLS unless it is set; an address with its own scheme
    // keeps it; the pin and authority file apply to the firm's hosts only.
    void webAddressesFollowTheTlsSettings_data()
    {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<QString>("hostPort");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("pin"); // what webTrust gives the address's host
        // The firm's hosts are webHost and webSite; the maker.test rows use a host outside that
        // set.
        const QByteArray firm = "[firm]\nwebHost=b2b.firma.test:8443\nwebSite=www.firma.test\n";
        const QString pin = u"ab12"_s;
        QTest::newRow("plain") << firm << u"b2b.firma.test:8443"_s
                               << u"http://b2b.firma.test:8443/ip.php"_s << QString();
        // The pin is given as sha256:AB:12 and is compared as ab12: no prefix or colons, in lower
        // case.
        QTest::newRow("tls, pinned")
            << firm + "tls=true\npin=sha256:AB:12\n"
            << u"b2b.firma.test:8443"_s << u"https://b2b.firma.test:8443/ip.php"_s << pin;
        QTest::newRow("a pin alone says tls")
            << firm + "pin=ab12\n"
            << u"www.firma.test"_s << u"https://www.firma.test/ip.php"_s << pin;
        // webTls=false turns HTTPS off for web addresses even when tls=true.
        QTest::newRow("webTls off over tls")
            << firm + "tls=true\nwebTls=false\n"
            << u"b2b.firma.test:8443"_s << u"http://b2b.firma.test:8443/ip.php"_s << QString();
        QTest::newRow("webTls alone")
            << firm + "webTls=true\n"
            << u"b2b.firma.test:8443"_s << u"https://b2b.firma.test:8443/ip.php"_s << QString();
        // A pin is set, so the scheme is https, but webTrust gives this host no pin because it is
        // not one of the firm's hosts.
        QTest::newRow("the maker's host: system authorities")
            << firm + "pin=ab12\n"
            << u"maker.test"_s << u"https://maker.test/ip.php"_s << QString();
        QTest::newRow("own scheme kept")
            << firm + "pin=ab12\n"
            << u"http://maker.test/"_s << u"http://maker.test/ip.php"_s << QString();
    }
    void webAddressesFollowTheTlsSettings()
    {
        QFETCH(QByteArray, conf);
        QFETCH(QString, hostPort);
        QFETCH(QString, url);
        QFETCH(QString, pin);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"korvan-b2b.conf"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conf);
        f.close();
        Config c = Config::defaults();
        c.readFile(path);
        // webUrl joins the host and port with the path and picks the scheme from the settings,
        // unless the address already has one.
        QCOMPARE(c.webUrl(hostPort, u"/ip.php"_s), url);
        QCOMPARE(c.webTrust(QUrl(url).host()).pin(), pin);
    }

    void loginReplyKeepsLocalMachineFields()
    {
        korvan::wire::TSonucBilgisi live;
        // Fills the machine fields from the installed identity. The disk serial " WD 123 " is
        // stored as WD123, with every space removed.
        MakineAlanlariniDoldur(live);
        QCOMPARE(live.BilgiSayarAdi(), u"DEPO-PC"_s);
        QCOMPARE(live.BilgisayarKullanici(), u"ayse"_s);
        QCOMPARE(live.Icip(), u"10.0.0.7"_s);
        QCOMPARE(live.BILGISAYARID(), u"WD123"_s);

        korvan::wire::TSonucBilgisi reply;
        reply.SetADI(u"BAYI1"_s);
        reply.SetCARINO(120);
        reply.SetBilgiSayarAdi(u"SUNUCUDAKI"_s);
        reply.SetIcip(u"192.168.9.9"_s);
        reply.SetBILGISAYARID(u"ESKI"_s);
        // Account fields such as ADI and CARINO come from the reply. The machine fields keep the
        // local values, whatever the service sent, and Disip takes the third argument.
        GirisYanitiniAl(live, reply, u"203.0.113.7"_s);
        QCOMPARE(live.ADI(), u"BAYI1"_s);
        QCOMPARE(live.CARINO(), 120);
        QCOMPARE(live.BilgiSayarAdi(), u"DEPO-PC"_s);
        QCOMPARE(live.Icip(), u"10.0.0.7"_s);
        QCOMPARE(live.BILGISAYARID(), u"WD123"_s);
        QCOMPARE(live.Disip(), u"203.0.113.7"_s);
    }

    void externalAddressRetriesUntilAnswered()
    {
        EchoServer server;
        // Two error answers and then 200, so the lookup makes three requests, pausing 20 ms
        // between them. The padded body comes back trimmed.
        server.statuses = {500, 503, 200};
        QVERIFY(server.listen(QHostAddress::LocalHost));
        DisIpAyari ayar;
        ayar.host = u"127.0.0.1:%1"_s.arg(server.serverPort());
        ayar.pauseMs = 20;
        // DisIpAl blocks while the EchoServer needs this thread's event loop, so the lookup runs
        // aside.
        QCOMPARE(runAside([&] { return DisIpAl(ayar); }), u"203.0.113.7"_s);
        QCOMPARE(server.requests.loadRelaxed(), 3);
    }

    void externalAddressGivesUpOnASilentHost()
    {
        // The first request is never answered; the lookup stops reading after its time-out
        // (1.5 s) and asks again, instead of hanging on to the silent request.
        EchoServer server;
        // The first request gets no answer; the second gets 200. The 10 s bound shows that the
        // lookup gave up on the silent request after its 1500 ms default instead of waiting on it.
        server.statuses = {0, 200};
        QVERIFY(server.listen(QHostAddress::LocalHost));
        DisIpAyari ayar;
        QCOMPARE(ayar.timeoutMs, 1500);
        ayar.host = u"127.0.0.1:%1"_s.arg(server.serverPort());
        ayar.pauseMs = 20;
        QElapsedTimer took;
        took.start();
        QCOMPARE(runAside([&] { return DisIpAl(ayar); }), u"203.0.113.7"_s);
        QCOMPARE(server.requests.loadRelaxed(), 2);
        QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    }

    void externalAddressWaitsForTheNetwork()
    {
        // Nothing listens at first; the lookup keeps trying until the host appears.
        const quint16 port = [] {
            // The probe closes as soon as this lambda returns, so the port is free and nothing
            // listens on it at first.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            return probe.serverPort();
        }();
        DisIpAyari ayar;
        ayar.host = u"127.0.0.1:%1"_s.arg(port);
        ayar.pauseMs = 20;
        EchoServer server;
        // The EchoServer starts listening on the same port 300 ms later. Until then every attempt
        // is refused and retried.
        QTimer::singleShot(300, &server,
                           [&] { QVERIFY(server.listen(QHostAddress::LocalHost, port)); });
        QCOMPARE(runAside([&] { return DisIpAl(ayar); }), u"203.0.113.7"_s);
    }

    void externalAddressCancelled()
    {
        EchoServer server;
        // Every answer is an error, so only the cancel flag can end the lookup.
        server.statuses = {500};
        QVERIFY(server.listen(QHostAddress::LocalHost));
        std::atomic<bool> cancel{false};
        DisIpAyari ayar;
        ayar.host = u"127.0.0.1:%1"_s.arg(server.serverPort());
        ayar.pauseMs = 20;
        // The lookup polls iptal. Once cancel turns true after 200 ms, it returns an empty string,
        // having made at least two requests.
        ayar.iptal = [&] { return cancel.load(); };
        // The timer fires on this thread, whose event loop runAside keeps turning.
        QTimer::singleShot(200, [&] { cancel = true; });
        QCOMPARE(runAside([&] { return DisIpAl(ayar); }), QString());
        QVERIFY(server.requests.loadRelaxed() >= 2);
    }
};

QTEST_MAIN(TestClientUtils)
#include "test_client_utils.moc"
