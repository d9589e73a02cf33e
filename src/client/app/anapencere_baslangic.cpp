// The main window's start-up: titles, session record, login, user type and the
// background start-up sequence, then the opening screens.

#include "anapencere.h"

#include "catalogue/katalog.h"
#include "config.h"
#include "extras/acilisreklam.h"
#include "extras/baslangicyuklemeleri.h"
#include "platform/sonlandir.h"
#include "session/arkaplan.h"
#include "session/girisformu.h"
#include "session/sessionrecord.h"
#include "session/utils.h"
#include "widgets/marquee.h"
#include "widgets/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <atomic>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Zero means Config::kServicePort is used. Atomic so the port can be set and read from different
// threads without a data race.
std::atomic<quint16> g_servisPortu{0};

} // namespace

void TForm1::setServisPortu(quint16 port)
{
    g_servisPortu = port;
}

// Fails early when login fails; otherwise it starts the background sequence and returns at once,
// without waiting for it.
bool TForm1::FormCreate()
{
    // These are reset so that AcilisReklamGoster can show the opening screen for this run.
    m_acilisadet = 0;
    m_acilisgoruldu = false;

    // The taskbar names the program, the caption names the window; message
    // dialogs use 15-point type.
    QCoreApplication::setApplicationName(u"Korvan Oto B2B"_s);
    setWindowTitle(u"Korvan Oto B2B Programı"_s);
    setMesajYaziBoyutu(15);

    // Starts from a fresh record before the machine fields are written, so nothing from a previous
    // session remains.
    m_sbilgi = wire::TSonucBilgisi();
    MakineAlanlariniDoldur(m_sbilgi);

    m_bagc.setHostName(Config::current().serviceHost);
    m_bagc.setPort(g_servisPortu ? g_servisPortu.load() : Config::kServicePort);

    GirisYap();
    if (!m_girisBasarili)
        return false;
    BaslangicSirasiniBaslat();
    return true;
}

void TForm1::GirisYap()
{
    m_girisBasarili = false;
    {
        Tgirisform giris(this, m_bagc, m_sbilgi);
        if (giris.exec() != QDialog::Accepted) {
            // Ends the program unless an end was already requested. Either way m_girisBasarili
            // stays false, so FormCreate returns false.
            if (!sonlandirmaIstendi())
                ProgramiSonlandir(0);
            return;
        }
    }
    // An accepted login that leaves Disip blank also ends the program.
    if (m_sbilgi.Disip().trimmed().isEmpty()) {
        ProgramiSonlandir(0);
        return;
    }
    kur();
    // Must follow kur(), which creates m_websitemenu1.
    m_websitemenu1->setText(Config::current().webSite);
    KullaniciTipiniUygula();
    m_girisBasarili = true;
}

void TForm1::KullaniciTipiniUygula()
{
    // Types 1 and 2 show Başka Cari Seç and Raporlar, type 3 hides Raporlar, and type 4 also hides
    // the Kampanyalı tab. Any other value keeps menuyuKur's defaults, with Raporlar hidden.
    m_katalog->KullaniciTipiUygula(m_sbilgi.MusteriTipi());
    switch (m_sbilgi.MusteriTipi()) {
    case 1:
    case 2:
        m_musteritus->setVisible(true);
        m_r1->setVisible(true);
        break;
    case 3:
        m_r1->setVisible(false);
        break;
    case 4: {
        const int i = m_sayfalar->indexOf(sekme(Sekme::KampanyaliStoklar));
        if (i >= 0)
            m_sayfalar->setTabVisible(i, false);
        m_r1->setVisible(false);
        break;
    }
    default:
        break;
    }
}

void TForm1::AnaBilgiAl()
{
    m_kullanicilbl->setText(m_sbilgi.ADI());
    m_cariadilbl->setText(m_sbilgi.CariAdi());
    m_saticilbl->setText(m_sbilgi.SaticiAdi() + u" Telefonu: "_s + m_sbilgi.SaticiTelefon() +
                         u" email: "_s + m_sbilgi.SaticiMail());
}

void TForm1::KayanYaziYaz(const QString &metin)
{
    // Stopped and cleared first, so blank text leaves the ticker running with no items.
    m_kayanyazi->stop();
    m_kayanyazi->clear();
    if (!metin.trimmed().isEmpty())
        m_kayanyazi->addItem(metin, true);
    m_kayanyazi->start();
}

void TForm1::BannerYaz(const QByteArray &resim)
{
    // If the data is not a valid GIF, the buffer and movie are deleted and the current banner
    // stays. Once valid, the buffer is reparented to the movie so it lives as long as the movie
    // reads from it.
    auto *veri = new QBuffer(this);
    veri->setData(resim);
    veri->open(QIODevice::ReadOnly);
    auto *film = new QMovie(veri, "gif", this);
    if (!film->isValid()) {
        delete film;
        delete veri;
        return;
    }
    veri->setParent(film);
    // The old movie is stopped and its deletion deferred; the label switches to the new movie just
    // below.
    if (m_bannerFilm) {
        m_bannerFilm->stop();
        m_bannerFilm->deleteLater();
    }
    m_bannerFilm = film;
    m_banner->setMovie(film);
    film->start();
    m_bannerYuklendi = true;
}

void TForm1::BaslangicSirasiniBaslat()
{
    // Each step opens its own clone; the worker never touches bagc itself.
    const auto ana = std::make_shared<Baglanti>(m_bagc.clone());
    const auto bilgi = std::make_shared<wire::TSonucBilgisi>(m_sbilgi);
    // Every UI callback checks this pointer and does nothing if the window has been destroyed.
    QPointer<TForm1> self(this);
    QObject *ui = qApp;

    ArkaPlan([ana, bilgi, self, ui] {
        ArayuzdeCalistir(ui, [self] {
            if (self)
                self->AnaBilgiAl();
        });

        // The ticker and banner are updated only when their fetch returns a value.
        if (const auto yazi = KayanYaziAl(*ana))
            ArayuzdeCalistir(ui, [self, metin = *yazi] {
                if (self)
                    self->KayanYaziYaz(metin);
            });

        if (const auto resim = BannerResimAl(*ana))
            ArayuzdeCalistir(ui, [self, veri = *resim] {
                if (self)
                    self->BannerYaz(veri);
            });

        bool bagli = false;
        // The count is always stored, but the Duyurular badge is written only when bagli was set.
        const int adet = AcilisReklamAdetAl(*ana, &bagli);
        ArayuzdeCalistir(ui, [self, adet, bagli] {
            if (!self)
                return;
            self->m_acilisadet = adet;
            if (bagli)
                self->sekmeBasligiYaz(Sekme::Duyurular, adet);
        });

        // Each badge row is posted to the UI thread as it arrives.
        BalonYaz(*ana, *bilgi, [self, ui](const BalonSatiri &s) {
            ArayuzdeCalistir(ui, [self, s] {
                if (self)
                    self->rozetleriYaz(s);
            });
        });
    }).Await([self] {
        if (!self)
            return;
        self->m_baslangicBitti = true;
        Q_EMIT self->baslangicTamamlandi();
        self->AcilisReklamGoster();
    });
}

void TForm1::rozetleriYaz(const BalonSatiri &s)
{
    sekmeBasligiYaz(Sekme::Sepet, s.sepet);
    sekmeBasligiYaz(Sekme::YeniStoklar, s.yeniler);
    sekmeBasligiYaz(Sekme::KampanyaliStoklar, s.kampanyali);
    sekmeBasligiYaz(Sekme::Duyurular, s.duyurular);
    // A fractional balance has no count to show: the plain title.
    const QString bakiye = bakiyeSayisiMetni(s.bakiyeler);
    // Written directly rather than through sekmeBasligiYaz, so the balance text from
    // bakiyeSayisiMetni is used as it is.
    sekmeYazisiYaz(Sekme::Bakiyeler, bakiye + u'=' + sekmeRozetBasligi(Sekme::Bakiyeler));
}

void TForm1::RozetleriYenile()
{
    // The counts were the previous customer's: none is shown until the new ones arrive.
    sekmeBasligiYaz(Sekme::Bakiyeler, 0);
    const auto ana = std::make_shared<Baglanti>(m_bagc.clone());
    const auto bilgi = std::make_shared<wire::TSonucBilgisi>(m_sbilgi);
    const auto satirlar = std::make_shared<QList<BalonSatiri>>();
    QPointer<TForm1> self(this);
    ArkaPlan([ana, bilgi, satirlar] {
        // Rows are collected and applied together once the fetch ends, unlike start-up, which
        // applies each row as it arrives.
        BalonYaz(*ana, *bilgi, [satirlar](const BalonSatiri &s) { satirlar->append(s); });
    }).Await([self, satirlar] {
        if (!self)
            return;
        for (const BalonSatiri &s : std::as_const(*satirlar))
            self->rozetleriYaz(s);
        Q_EMIT self->rozetlerYenilendi();
    });
}

void TForm1::AcilisReklamGoster()
{
    // Shows nothing when the screen was already seen or the count from start-up is zero.
    if (m_acilisgoruldu || m_acilisadet == 0)
        return;
    Tacilisreklam pencere(this);
    pencere.Ac(this, m_bagc, m_sbilgi);
    if (pencere.exec() != QDialog::Accepted)
        return;
    const QString arama = pencere.arama();
    // The two markers switch to a tab; any other text from the dialog is searched as stock.
    if (arama == u"#KAMPANYA#"_s)
        sekmeyeGec(Sekme::KampanyaliStoklar);
    else if (arama == u"#YENİ#"_s)
        sekmeyeGec(Sekme::YeniStoklar);
    else
        stokAra(arama);
}

} // namespace korvan::client
