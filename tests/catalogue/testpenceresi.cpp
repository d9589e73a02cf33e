/*
 * Builds a main window with a search box, seven hidden indicator labels and ten empty tab sheets,
 * then logs in once to fetch the account record before the catalogue pages are created on top of
 * it. The AnaPencereBaglami overrides pass caption changes, tab switches, searches and cart
 * refreshes to the tab control or to the KatalogSayfalari the window owns. MesajKaydi installs a
 * message hook for as long as it lives, records each request and answers it.
 */
#include "testpenceresi.h"

#include "catalogue/katalog.h"
#include "catalogue/sepetsayfasi.h"
#include "catalogue/stoklistesi.h"
#include "config.h"
#include "remote/proxy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace katalogtesti {

namespace {

// Plain captions, indexed by the Sekme value, in the same order as the tabs the constructor adds.
// kRozetBasliklari below differs only at index 5, where the count is followed by the shorter
// title.
const QStringList kBasliklar{u"Stok Listesi"_s, u"Sepet"_s,        u"Önceki Siparişler"_s,
                             u"Cari Ekstre"_s,  u"Yeni Stoklar"_s, u"Kampanyalı Stoklar"_s,
                             u"Duyurular"_s,    u"Bakiyeler"_s,    u"Sanal Pos"_s,
                             u"Dosyalar"_s};
// The title written after a count.
const QStringList kRozetBasliklari{
    u"Stok Listesi"_s, u"Sepet"_s,     u"Önceki Siparişler"_s, u"Cari Ekstre"_s, u"Yeni Stoklar"_s,
    u"Kampanyalı"_s,   u"Duyurular"_s, u"Bakiyeler"_s,         u"Sanal Pos"_s,   u"Dosyalar"_s};

} // namespace

TestPenceresi::TestPenceresi(const korvan::wire::Endpoint &servis, quint16 webPort,
                             const QString &bilgisayar, const QString &kullanici,
                             const QString &sifre)
    : m_bagc(servis)
{
    Config c = Config::defaults();
    c.webHost = u"127.0.0.1:"_s + QString::number(webPort);
    c.webSite = c.webHost;
    Config::setCurrent(c);
    m_bagc.setRetryPauseMs(10);

    setWindowTitle(u"Korvan Oto B2B Programı"_s);
    auto *merkez = new QWidget(this);
    auto *kok = new QVBoxLayout(merkez);
    auto *bar = new QHBoxLayout;
    m_araedit = new QLineEdit(merkez);
    m_araedit->setObjectName(u"araedit"_s);
    m_araedit->setFixedWidth(340);
    QFont f(u"Tahoma"_s);
    f.setPixelSize(20);
    m_araedit->setFont(f);
    bar->addWidget(m_araedit);
    // One label per Gosterge index, 0 to 6. They stay hidden until a page shows one.
    for (int i = 0; i < 7; ++i) {
        auto *g = new QLabel(u"…"_s, merkez);
        g->hide();
        bar->addWidget(g);
        m_gostergeler.append(g);
    }
    bar->addStretch(1);
    kok->addLayout(bar);
    m_sayfalar = new QTabWidget(merkez);
    // addTab reparents each parentless sheet. m_sekmeler keeps the same order, so sekme(s) and the
    // tab index always agree.
    for (const QString &b : kBasliklar) {
        auto *s = new QWidget;
        m_sayfalar->addTab(s, b);
        m_sekmeler.append(s);
    }
    kok->addWidget(m_sayfalar, 1);
    setCentralWidget(merkez);
    resize(1350, 700);

    // The account is fetched only when BaglantiAc succeeds. Any std::exception leaves m_bilgi at
    // its default and m_girisYapildi false. A returned record counts as a login only when ADI is
    // not empty. The login is cleared and the connection closed whether or not the call threw.
    if (BaglantiAc(m_bagc, 0)) {
        m_bagc.setLogin(kullanici, sifre);
        try {
            TServerMethods1Client proxy(m_bagc);
            if (auto kayit = proxy.BuyukGetir(bilgisayar)) {
                m_bilgi = *kayit;
                m_girisYapildi = !m_bilgi.ADI().isEmpty();
            }
        } catch (const std::exception &) {
        }
        m_bagc.clearLogin();
        m_bagc.close();
    }
    // The pages are created after the login attempt, so KullaniciTipiUygula gets the fetched
    // customer type, or the default type when the login failed.
    m_katalog = new KatalogSayfalari(*this, this);
    m_katalog->KullaniciTipiUygula(m_bilgi.MusteriTipi());
}

TestPenceresi::~TestPenceresi() = default;

QString TestPenceresi::baslik(Sekme s) const
{
    return m_sayfalar->tabText(int(s));
}

QWidget *TestPenceresi::sekme(Sekme s)
{
    // QList::value returns nullptr for an index outside the ten sheets.
    return m_sekmeler.value(int(s));
}

void TestPenceresi::sekmeyeGec(Sekme s)
{
    m_sayfalar->setCurrentIndex(int(s));
}

void TestPenceresi::sekmeBasligiYaz(Sekme s, int sayi)
{
    const int i = int(s);
    // A negative count restores the plain title. For example, Sekme 5 with 7 gives "7=Kampanyalı",
    // and with -1 gives "Kampanyalı Stoklar".
    m_sayfalar->setTabText(i, sayi < 0 ? kBasliklar.at(i)
                                       : QString::number(sayi) + u'=' + kRozetBasliklari.at(i));
}

void TestPenceresi::stokAra(const QString &metin)
{
    // The text goes into the search box first because the stock list runs its search through
    // araedit.
    m_araedit->setText(metin);
    m_katalog->stokListesi->Ara();
}

QWidget *TestPenceresi::gosterge(Gosterge g)
{
    return m_gostergeler.value(int(g));
}

void TestPenceresi::sepetiYenile()
{
    m_katalog->sepetSayfasi->SepetYenile();
}

MesajKaydi::MesajKaydi()
{
    // Every request is recorded. A Confirmation takes the next queued answer, or mrYes once the
    // queue is empty. Every other kind gets mrOk.
    setMesajKancasi([this](const MesajIstegi &istek) {
        mesajlar.append(istek);
        if (istek.tur == MesajTuru::Confirmation)
            return cevaplar.isEmpty() ? int(mrYes) : cevaplar.takeFirst();
        return int(mrOk);
    });
}

MesajKaydi::~MesajKaydi()
{
    // The hook captures this, so it is removed before the recorder goes away.
    setMesajKancasi(nullptr);
}

QStringList MesajKaydi::metinler() const
{
    QStringList l;
    for (const MesajIstegi &m : mesajlar)
        l << m.metin;
    return l;
}

int MesajKaydi::say(const QString &metin) const
{
    // Counts exact matches only.
    return int(metinler().count(metin));
}

} // namespace katalogtesti
