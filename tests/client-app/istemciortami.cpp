/*
 * Sets up the shared environment for the client tests. It provides a temporary home with XDG
 * folders, platform services replaced by in-memory fakes and recorders, a service process whose
 * user names are upper-cased, and a configuration that points every host at the local web port.
 * The fake machine identity and the memory secret store share one mutex with the IstemciOrtami
 * setters, so a test can change the disk serial or the store's availability at any time. kur runs
 * once before the tests, and sifirla restores the defaults between them. ModalRobot polls for the
 * active modal window, baslangicRobotu builds a robot that drives the login dialog and the
 * opening-screen viewer, and GosterimGozcusu catches top-level windows on their Show event.
 */
#include "istemciortami.h"

#include "config.h"
#include "extras/acilisreklam.h"
#include "platform/platform.h"
#include "platform/sonlandir.h"
#include "session/girisformu.h"
#include "session/utils.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

namespace korvan::test {

using namespace Qt::StringLiterals;
using namespace korvan::client;

namespace {

// Guards g_bilgisayarId and g_kasa's fields. The installed platform services read them, and the
// IstemciOrtami setters write them.
QMutex g_mutex;
// sifirla restores this same value between tests.
QString g_bilgisayarId = u"DEMO-BAYI-01"_s;

class SahteMakine : public platform::MachineIdentity
{
public:
    QString computerName() const override { return u"TESTPC"_s; }
    QString userName() const override { return u"testci"_s; }
    QString internalIp() const override { return u"10.0.0.7"_s; }
    QString macAddress() const override { return u"00-11-22-33-44-55"_s; }
    // Returns whatever id the test last set, so setBilgisayarId changes which computer the client
    // reports.
    std::optional<QString> diskSerial() const override
    {
        QMutexLocker lock(&g_mutex);
        return g_bilgisayarId;
    }
};

// Records each request in the environment's lists instead of acting on it, and always reports
// success. openFile is recorded with an empty argument list.
class KayitciKabuk : public platform::Shell
{
public:
    explicit KayitciKabuk(IstemciOrtami *ortam) : m_ortam(ortam) {}
    bool openUrl(const QUrl &url) override
    {
        m_ortam->acilanAdresler.append(url);
        return true;
    }
    bool openFile(const QString &path) override
    {
        m_ortam->baslatilanlar.append({path, {}});
        return true;
    }
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        m_ortam->baslatilanlar.append({program, arguments});
        return true;
    }

private:
    IstemciOrtami *m_ortam;
};

class Sessiz : public platform::Sounds
{
public:
    void play(platform::Sound) override {}
};

// While calisiyor is false, write and remove report Unavailable and read returns a
// default-constructed Read. Otherwise the secrets live in icerik.
class BellekKasasi : public platform::SecretStore
{
public:
    Read read(const QString &key) override
    {
        QMutexLocker lock(&g_mutex);
        if (!calisiyor)
            return {};
        if (!icerik.contains(key))
            return {Status::NotFound, {}};
        return {Status::Ok, icerik.value(key)};
    }
    Status write(const QString &key, const QString &secret) override
    {
        QMutexLocker lock(&g_mutex);
        if (!calisiyor)
            return Status::Unavailable;
        icerik.insert(key, secret);
        return Status::Ok;
    }
    Status remove(const QString &key) override
    {
        QMutexLocker lock(&g_mutex);
        if (!calisiyor)
            return Status::Unavailable;
        return icerik.remove(key) ? Status::Ok : Status::NotFound;
    }

    bool calisiyor = true;
    QHash<QString, QString> icerik;
};

// Shared so that one store is both the installed secret store and the one kasa() and
// setKasaCalisiyor reach.
std::shared_ptr<BellekKasasi> g_kasa = std::make_shared<BellekKasasi>();

QTemporaryDir &ev()
{
    // A function-local static is created on first use and lives until the program exits, so HOME
    // stays valid for the whole run.
    static QTemporaryDir dir;
    return dir;
}

} // namespace

void IstemciOrtami::evHazirla()
{
    const QString kok = ev().path();
    // The environment variables point the XDG locations and HOME into the temporary directory.
    // QTWEBENGINE_DISABLE_SANDBOX turns off Qt WebEngine's sandbox.
    for (const char *alt : {"config", "data", "Belgeler"})
        QDir(kok).mkpath(QString::fromLatin1(alt));
    qputenv("HOME", kok.toUtf8());
    qputenv("XDG_CONFIG_HOME", (kok + u"/config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", (kok + u"/data"_s).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (kok + u"/Belgeler"_s).toUtf8());
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QString IstemciOrtami::webAdresi() const
{
    return u"127.0.0.1:%1"_s.arg(m_servis->webPort());
}

void IstemciOrtami::setKasaCalisiyor(bool calisiyor)
{
    QMutexLocker lock(&g_mutex);
    g_kasa->calisiyor = calisiyor;
}

QHash<QString, QString> IstemciOrtami::kasa() const
{
    QMutexLocker lock(&g_mutex);
    // Returns a copy taken under the lock.
    return g_kasa->icerik;
}

void IstemciOrtami::setBilgisayarId(const QString &id)
{
    QMutexLocker lock(&g_mutex);
    g_bilgisayarId = id;
}

bool IstemciOrtami::kur(QString *hata, ServiceOptions secenekler)
{
    // If the service fails to start, hata is filled by start and kur stops there.
    m_servis = std::make_unique<ServiceProcess>(secenekler);
    if (!m_servis->start(hata))
        return false;

    // The login dialog types in upper case, so the accounts are kept in upper case.
    {
        const QString ad = u"istemci-testi"_s;
        {
            // The inner scope destroys this QSqlDatabase handle before removeDatabase drops the
            // named connection, because Qt expects no handle to remain in use at that point.
            QSqlDatabase db = openServiceDatabase(m_servis->dbUrl(), ad);
            if (!db.isOpen() ||
                !QSqlQuery(u"UPDATE users SET user_name = UPPER(user_name)"_s, db).isActive()) {
                if (hata)
                    *hata = u"cannot upper-case the user names"_s;
                return false;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(ad);
    }

    // The services are installed only after the service is up. The shell holds this, so its
    // recordings land in acilanAdresler and baslatilanlar.
    platform::Services s;
    s.machine = std::make_shared<SahteMakine>();
    s.shell = std::make_shared<KayitciKabuk>(this);
    s.sounds = std::make_shared<Sessiz>();
    s.secrets = g_kasa;
    platform::install(s);

    // Every host points at the local web address, and the alias lists are emptied.
    Config c = Config::defaults();
    c.serviceHost = u"127.0.0.1"_s;
    c.webHost = webAdresi();
    c.webSite = webAdresi();
    c.ipEchoHost = webAdresi();
    c.downloadHost = webAdresi();
    c.aliasSerials.clear();
    c.aliasId.clear();
    Config::setCurrent(c);

    // The process end is replaced by recording the exit code, so a test can check that an exit was
    // requested.
    setSonlandirmaKancasi([this](int kod) { sonlandirmalar.append(kod); });
    setMesajKancasi([this](const MesajIstegi &istek) {
        KayitliMesaj m;
        m.metin = istek.metin;
        m.tur = int(istek.tur);
        for (Dugme d : istek.dugmeler)
            m.dugmeler.append(int(d));
        m.odak = int(istek.odak);
        mesajlar.append(m);
        // A non-zero mesajCevabi answers every dialog. Otherwise the focused button decides: Yes
        // gives mrYes, No gives mrNo, Cancel gives mrCancel, and anything else gives mrOk. So an
        // exit question focused on Yes is answered mrYes unless a test sets an answer.
        if (mesajCevabi != 0)
            return mesajCevabi;
        switch (istek.odak) {
        case Dugme::Yes:
            return int(mrYes);
        case Dugme::No:
            return int(mrNo);
        case Dugme::Cancel:
            return int(mrCancel);
        default:
            return int(mrOk);
        }
    });
    return true;
}

// The service keeps running. Only the recorders, the hooks' answer, the computer id, the store and
// the two hosts a test may redirect are reset.
void IstemciOrtami::sifirla()
{
    mesajlar.clear();
    acilanAdresler.clear();
    baslatilanlar.clear();
    sonlandirmalar.clear();
    mesajCevabi = 0;
    sonlandirmaIsteginiSifirla();
    setBilgisayarId(u"DEMO-BAYI-01"_s);
    {
        QMutexLocker lock(&g_mutex);
        g_kasa->calisiyor = true;
        g_kasa->icerik.clear();
    }
    Config c = Config::current();
    c.ipEchoHost = webAdresi();
    c.downloadHost = webAdresi();
    Config::setCurrent(c);
}

QStringList IstemciOrtami::mesajMetinleri() const
{
    QStringList l;
    for (const KayitliMesaj &m : mesajlar)
        l << m.metin;
    return l;
}

ModalRobot::ModalRobot(Isleyici isleyici) : m_isleyici(std::move(isleyici))
{
    // Every 20 ms the handler gets the current active modal window, even one it handled before, so
    // handlers must skip windows they have already dealt with. Only calls that return true are
    // counted.
    m_zaman.setInterval(20);
    QObject::connect(&m_zaman, &QTimer::timeout, &m_zaman, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && m_isleyici && m_isleyici(modal))
            ++m_islenen;
    });
    m_zaman.start();
}

std::unique_ptr<ModalRobot>
baslangicRobotu(const QString &ad, const QString &sifre,
                std::function<void(client::Tgirisform &)> girisOncesi,
                std::function<void(client::Tacilisreklam &)> goruntuleyici)
{
    // Captured by value, so the credentials and callbacks live as long as the robot.
    return std::make_unique<ModalRobot>([=](QWidget *modal) {
        if (auto *giris = qobject_cast<Tgirisform *>(modal)) {
            // Waits while Button1 is disabled. The "dolduruldu" property marks a dialog that has
            // been filled, so later ticks do not click it again.
            if (!giris->Button1()->isEnabled() || giris->property("dolduruldu").toBool())
                return false;
            giris->setProperty("dolduruldu", true);
            giris->adi()->setText(ad);
            giris->sifre()->setText(sifre);
            if (girisOncesi)
                girisOncesi(*giris);
            QTest::mouseClick(giris->Button1(), Qt::LeftButton);
            return true;
        }
        if (auto *p = qobject_cast<Tacilisreklam *>(modal)) {
            if (p->property("islendi").toBool())
                return false;
            p->setProperty("islendi", true);
            // qWaitFor keeps events running for up to 15000 ms. A viewer that never loads only
            // produces a warning, and goruntuleyici still runs.
            if (!QTest::qWaitFor([p] { return !p->yukleniyor() && p->adet() > 0; }, 15000))
                qWarning("the first opening screen did not load");
            if (goruntuleyici)
                goruntuleyici(*p);
            return true;
        }
        return false;
    });
}

GosterimGozcusu::GosterimGozcusu(Isleyici isleyici) : m_isleyici(std::move(isleyici))
{
    // Installed on the application, so the filter sees every object's events until the destructor
    // removes it.
    qApp->installEventFilter(this);
}

GosterimGozcusu::~GosterimGozcusu()
{
    qApp->removeEventFilter(this);
}

bool GosterimGozcusu::eventFilter(QObject *nesne, QEvent *olay)
{
    // Only Show events of top-level widgets reach the handler. Returning false lets every event
    // continue to its target.
    if (olay->type() == QEvent::Show && nesne->isWidgetType()) {
        auto *w = static_cast<QWidget *>(nesne);
        if (w->isWindow() && m_isleyici)
            m_isleyici(w);
    }
    return false;
}

} // namespace korvan::test
