/*
 * Builds the main window's widgets once: a header with the logo, account labels, banner and menu
 * button; a search bar with its buttons and indicator widgets; a tab control; a status legend; and
 * a ticker. The tabs come from the static table kSekmeler, and m_sekmeler is filled in the same
 * order. Both tanim() and m_sekmeler.value(int(s)) therefore find the right tab only while the
 * table rows follow the Sekme enum's order. The constructor can defer building, and kur() is
 * guarded by m_kuruldu so it builds only once. After the widgets exist, kur() creates the
 * catalogue and history page objects, which are given the window itself.
 */
#include "anapencere.h"

#include "catalogue/katalog.h"
#include "catalogue/sepetsayfasi.h"
#include "catalogue/stoklistesi.h"
#include "config.h"
#include "history/gecmis.h"
#include "platform/platform.h"
#include "platform/sonlandir.h"
#include "session/sekmeyukleme.h"
#include "session/utils.h"
#include "widgets/badgetabbar.h"
#include "widgets/buyukharf.h"
#include "widgets/elidedlabel.h"
#include "widgets/gosterge.h"
#include "widgets/grid.h"
#include "widgets/marquee.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// One row of the tab table: the enum value, the sheet name, the caption, the badge title, the
// icon, and whether the catalogue pages fill the sheet.
struct SekmeTanimi
{
    // Must equal the row's position in kSekmeler, because tanim() indexes the array by this value.
    Sekme sekme;
    const char16_t *ad;     // the tab sheet's name
    const char16_t *baslik; // design caption
    const char16_t *rozet;  // title written after a count; empty: no badge
    // Resource path of the tab icon, loaded when the tab is added in sekmeleriKur.
    const char16_t *resim;
    bool katalog = false; // filled by the catalogue's pages
};

// The row order is the order of the tabs on screen and the index used by every Sekme lookup.
// Önceki Siparişler, Cari Ekstre and Sanal Pos have an empty badge title, so sekmeBasligiYaz
// always gives them their plain caption.
const SekmeTanimi kSekmeler[] = {
    {Sekme::StokListesi, u"sstoklistesi", u"Stok Listesi", u"Stok Listesi",
     u":/ikon/sekme_stok.svg", true},
    {Sekme::Sepet, u"ssepet", u"Sepet", u"Sepet", u":/ikon/sekme_sepet.svg", true},
    {Sekme::OncekiSiparisler, u"sonceki", u"Önceki Siparişler", u"", u":/ikon/sekme_onceki.svg"},
    {Sekme::CariEkstre, u"sccariekstre", u"Cari Ekstre", u"", u":/ikon/sekme_ekstre.svg"},
    {Sekme::YeniStoklar, u"syeniler", u"Yeni Stoklar", u"Yeni Stoklar", u":/ikon/sekme_yeni.svg",
     true},
    {Sekme::KampanyaliStoklar, u"skampanyali", u"Kampanyalı Stoklar", u"Kampanyalı",
     u":/ikon/sekme_kampanya.svg", true},
    {Sekme::Duyurular, u"sTabSheetduyuru", u"Duyurular", u"Duyurular", u":/ikon/sekme_duyuru.svg",
     true},
    {Sekme::Bakiyeler, u"sTabbakiyeler", u"Bakiyeler", u"Bakiyeler", u":/ikon/sekme_bakiye.svg"},
    {Sekme::SanalPos, u"sanaltab", u"Sanal Pos", u"", u":/ikon/sekme_sanalpos.svg"},
    {Sekme::Dosyalar, u"tabdosya", u"Dosyalar", u"Dosyalar", u":/ikon/sekme_dosya.svg"},
};

// Filled by the history's pages.
bool gecmisSekmesi(Sekme s)
{
    return s == Sekme::OncekiSiparisler || s == Sekme::CariEkstre || s == Sekme::Bakiyeler;
}

const SekmeTanimi &tanim(Sekme s)
{
    // No bounds check is made, so s must be one of the ten enum values that have a row.
    return kSekmeler[int(s)];
}

// Object names for the indicator widgets, created in this order. gosterge(g) returns the widget at
// position int(g), so a Gosterge value selects the entry at that position here.
const char16_t *const kGostergeAdlari[] = {u"gifstokara", u"gifyeniler",   u"gifkampanyali",
                                           u"gifduyuru",  u"gifoncekiler", u"gifdosyalar",
                                           u"gifekstre"};

// The size is set in pixels rather than points.
QFont tahoma(int piksel, bool kalin)
{
    QFont f(u"Tahoma"_s);
    f.setPixelSize(piksel);
    f.setBold(kalin);
    return f;
}

// The panel has a fixed height and takes its width from the layout, so any spare vertical space
// goes to the tab control.
QFrame *panel(const QString &ad, int yukseklik, QWidget *parent)
{
    auto *p = new QFrame(parent);
    p->setObjectName(ad);
    p->setFixedHeight(yukseklik);
    return p;
}

// The icon is rendered once at the given size, and the label is fixed to that size so the layout
// cannot stretch it.
QLabel *resimEtiketi(const QString &kaynak, QSize boyut, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(QIcon(kaynak).pixmap(boyut));
    l->setFixedSize(boyut);
    return l;
}

} // namespace

// With Kurulum::GiristenSonra only the name and title are set. Members such as m_araedit stay
// null, and the accessors return null, until kur() runs.
TForm1::TForm1(QWidget *parent, Kurulum kurulum) : QMainWindow(parent)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Korvan Oto B2B Programı"_s);
    if (kurulum == Kurulum::Hemen)
        kur();
}

TForm1::~TForm1() = default;

// GirisYap calls this after a successful login. The m_kuruldu guard makes that call do nothing
// when the constructor already built the window.
void TForm1::kur()
{
    if (m_kuruldu)
        return;
    m_kuruldu = true;
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Korvan Oto B2B Programı"_s);
    setWindowIcon(QIcon(u":/ikon/uygulama.svg"_s));
    setFont(tahoma(13, true));
    resize(1350, 652);

    auto *merkez = new QWidget(this);
    auto *duzen = new QVBoxLayout(merkez);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);
    duzen->addWidget(basligiKur());
    duzen->addWidget(aramaCubugunuKur());
    // Returns nothing but sets m_sayfalar, which has to exist before the next line adds it.
    sekmeleriKur();
    // A stretch of 1 gives the tab control all the extra height; every other row has a fixed
    // height.
    duzen->addWidget(m_sayfalar, 1);
    duzen->addWidget(aciklamayiKur());

    auto *panel5 = panel(u"Panel5"_s, 40, merkez);
    auto *tickerDuzeni = new QHBoxLayout(panel5);
    tickerDuzeni->setContentsMargins(0, 0, 0, 0);
    m_kayanyazi = new Marquee(panel5);
    m_kayanyazi->setObjectName(u"kayanyazi"_s);
    QFont arial(u"Arial"_s);
    arial.setPixelSize(24);
    m_kayanyazi->setFont(arial);
    m_kayanyazi->setItemSpacing(5);
    QPalette renk = m_kayanyazi->palette();
    renk.setColor(QPalette::WindowText, QColor(0xf0, 0xc8, 0x4b));
    m_kayanyazi->setPalette(renk);
    tickerDuzeni->addWidget(m_kayanyazi);
    duzen->addWidget(panel5);

    setCentralWidget(merkez);
    // Must run after basligiKur, because it attaches the menu to m_button3.
    menuyuKur();
    // Created only after the tabs exist, since the catalogue pages build themselves into their
    // sheets.
    m_katalog = new KatalogSayfalari(*this, this);
    // Takes the catalogue's stock list, so it must follow the line above.
    m_gecmis = new GecmisSayfalari(*this, this, m_katalog->stokListesi);
    // The Raporlar menu item emits raporlarIstendi, and this connection routes it to the history
    // pages.
    connect(this, &TForm1::raporlarIstendi, m_gecmis, &GecmisSayfalari::RaporlariAc);
    ekleriKur();
    // Typing goes straight into the search box once the window is shown.
    m_araedit->setFocus();
}

QWidget *TForm1::basligiKur()
{
    auto *panel1 = panel(u"Panel1"_s, 100, this);
    auto *duzen = new QHBoxLayout(panel1);
    duzen->setContentsMargins(0, 0, 4, 0);
    duzen->setSpacing(0);

    // The logo and the account labels give way on narrow screens (from 1024 pixels): the logo
    // shrinks in proportion, the labels end in "…"; the banner and the menu button keep their
    // size.
    auto *image1 = new ScaledPicture(QIcon(u":/resim/logo.svg"_s), QSize(420, 96), panel1);
    image1->setObjectName(u"Image1"_s);
    // Together with ScaledPicture, this caps the logo so that narrow screens shrink it instead of
    // the banner.
    image1->setMaximumWidth(435);
    duzen->addWidget(image1);

    auto *gridPanel1 = new QWidget(panel1);
    gridPanel1->setObjectName(u"GridPanel1"_s);
    gridPanel1->setMinimumWidth(260);
    gridPanel1->setMaximumWidth(640);
    auto *izgara = new QGridLayout(gridPanel1);
    izgara->setContentsMargins(4, 8, 4, 8);
    izgara->setHorizontalSpacing(4);
    izgara->setVerticalSpacing(2);
    const QString sabitler[] = {u"Kullanıcı: "_s, u"Firma: "_s, u"Temsilci: "_s};
    // Holds addresses of the members, so the loop below stores each created value label in its
    // matching member.
    QLabel **degerler[] = {&m_kullanicilbl, &m_cariadilbl, &m_saticilbl};
    const QString adlar[] = {u"kullanicilbl"_s, u"cariadilbl"_s, u"saticilbl"_s};
    for (int i = 0; i < 3; ++i) {
        auto *sabit = new QLabel(sabitler[i], gridPanel1);
        // A dynamic property that tells the fixed captions apart from the value labels.
        sabit->setProperty("sabit", true);
        sabit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *deger = new ElidedLabel(gridPanel1);
        deger->setObjectName(adlar[i]);
        deger->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        izgara->addWidget(sabit, i, 0);
        izgara->addWidget(deger, i, 1);
        *degerler[i] = deger;
    }
    // Only the value column stretches, and ElidedLabel shortens its text when the width runs out.
    izgara->setColumnStretch(1, 1);
    duzen->addWidget(gridPanel1, 1);
    duzen->addStretch(0);

    m_banner = new QLabel(panel1);
    m_banner->setObjectName(u"RxGIFAnimator1"_s);
    m_banner->setFixedSize(409, 100);
    m_banner->setAlignment(Qt::AlignCenter);
    // Whatever the label shows, the static picture or a later movie from BannerYaz, is scaled to
    // the fixed 409×100 area.
    m_banner->setScaledContents(true);
    m_banner->setPixmap(QIcon(u":/resim/banner.svg"_s).pixmap(QSize(409, 100)));
    duzen->addWidget(m_banner);

    m_button3 = new QToolButton(panel1);
    m_button3->setObjectName(u"Button3"_s);
    m_button3->setFixedSize(84, 94);
    m_button3->setIcon(QIcon(u":/ikon/genel.svg"_s));
    m_button3->setIconSize(QSize(48, 48));
    // The menu opens from the button's arrow part; menuyuKur attaches the menu.
    m_button3->setPopupMode(QToolButton::MenuButtonPopup);
    m_button3->setToolTip(u"Genel"_s);
    duzen->addSpacing(4);
    duzen->addWidget(m_button3);
    return panel1;
}

QWidget *TForm1::aramaCubugunuKur()
{
    auto *panel2 = panel(u"Panel2"_s, 35, this);
    auto *duzen = new QHBoxLayout(panel2);
    duzen->setContentsMargins(6, 2, 6, 2);
    duzen->setSpacing(4);

    auto *image2 = resimEtiketi(u":/ikon/ara.svg"_s, QSize(26, 26), panel2);
    image2->setObjectName(u"Image2"_s);
    duzen->addWidget(image2);

    m_araedit = new QLineEdit(panel2);
    m_araedit->setObjectName(u"araedit"_s);
    m_araedit->setFixedWidth(340);
    m_araedit->setFont(tahoma(20, false));
    buyukHarfeZorla(m_araedit);
    duzen->addWidget(m_araedit);

    auto *ara = new QToolButton(panel2);
    ara->setObjectName(u"SpeedButton2"_s);
    ara->setIcon(QIcon(u":/ikon/ara.svg"_s));
    ara->setIconSize(QSize(22, 22));
    ara->setToolTip(u"Ara"_s);
    // Ara and Temizle both go through handlers that check whether the search box is enabled.
    connect(ara, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    duzen->addWidget(ara);

    auto *temizle = new QToolButton(panel2);
    temizle->setObjectName(u"SpeedButton1"_s);
    temizle->setIcon(QIcon(u":/ikon/temizle.svg"_s));
    temizle->setIconSize(QSize(22, 22));
    temizle->setToolTip(u"Temizle"_s);
    connect(temizle, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    duzen->addWidget(temizle);

    m_musteritus = new QPushButton(u"Başka Cari Seç"_s, panel2);
    m_musteritus->setObjectName(u"musteritus"_s);
    // Hidden until KullaniciTipiniUygula shows it for customer types 1 and 2.
    m_musteritus->setVisible(false);
    // Signal-to-signal connection: the click is re-emitted as baskaCariSecimiIstendi for whoever
    // handles customer changes.
    connect(m_musteritus, &QPushButton::clicked, this, &TForm1::baskaCariSecimiIstendi);
    duzen->addWidget(m_musteritus);

    // One indicator per name in kGostergeAdlari, appended in the same order gosterge() indexes.
    for (const char16_t *ad : kGostergeAdlari) {
        QWidget *g = YeniGosterge(panel2, 24);
        g->setObjectName(QString::fromUtf16(ad));
        m_gostergeler.append(g);
        duzen->addWidget(g);
    }
    duzen->addStretch(1);
    return panel2;
}

void TForm1::sekmeleriKur()
{
    m_sayfalar = new BadgeTabWidget(this);
    m_sayfalar->setObjectName(u"sPageControl1"_s);
    m_sayfalar->setIconSize(QSize(32, 32));
    m_sayfalar->setFont(tahoma(13, false));
    m_sayfalar->setUsesScrollButtons(true); // every tab reachable on a narrow screen
    m_sayfalar->setDocumentMode(false);
    for (const SekmeTanimi &t : kSekmeler) {
        // Created without a parent; addTab reparents the sheet into the tab widget.
        QWidget *sayfa = new QWidget;
        sayfa->setObjectName(QString::fromUtf16(t.ad));
        auto *duzen = new QVBoxLayout(sayfa);
        duzen->setContentsMargins(0, 0, 0, 0);
        // The catalogue's pages build themselves into their sheets; the others
        // show their list empty until their page is in place.
        if (!t.katalog && t.sekme != Sekme::SanalPos && t.sekme != Sekme::Dosyalar &&
            !gecmisSekmesi(t.sekme))
            duzen->addWidget(new Grid(sayfa));
        // Appended in table order, so m_sekmeler[int(s)] is the sheet for s.
        m_sekmeler.append(sayfa);
        m_sayfalar->addTab(sayfa, QIcon(QString::fromUtf16(t.resim)), QString::fromUtf16(t.baslik));
    }
    // The window opens on the first table row, Stok Listesi.
    m_sayfalar->setCurrentIndex(0);
}

QWidget *TForm1::aciklamayiKur()
{
    auto *panel3 = panel(u"Panel3"_s, 27, this);
    auto *duzen = new QHBoxLayout(panel3);
    duzen->setContentsMargins(6, 0, 6, 0);
    duzen->setSpacing(0);
    duzen->addWidget(new QLabel(u"Durum Açıklaması:    "_s, panel3));
    const std::pair<const char16_t *, const char16_t *> ogeler[] = {
        {u":/ikon/durum_mevcut.svg", u" Stok mevcut  "},
        {u":/ikon/durum_telefon.svg", u" Telefon Açınız  "},
        {u":/ikon/durum_yolda.svg", u" Yolda  "},
        {u":/ikon/durum_tedarik.svg", u" Tedarik Sürecinde "},
        {u":/ikon/durum_ozel.svg", u" Özel Sipariş  "},
        {u":/ikon/durum_yok.svg", u" Yok  "},
    };
    // Each entry puts a 16×16 icon followed by its text label.
    for (const auto &[resim, yazi] : ogeler) {
        duzen->addWidget(resimEtiketi(QString::fromUtf16(resim), QSize(16, 16), panel3));
        duzen->addWidget(new QLabel(QString::fromUtf16(yazi), panel3));
    }
    duzen->addStretch(1);
    return panel3;
}

void TForm1::menuyuKur()
{
    m_genelmenu = new QMenu(this);
    m_genelmenu->setObjectName(u"Genelmenu"_s);
    m_m1 = m_genelmenu->addAction(u"Mail Gönder"_s, this, &TForm1::mailGonderIstendi);
    m_m1->setObjectName(u"M1"_s);
    m_genelmenu->addSeparator();
    m_n4 =
        m_genelmenu->addAction(u"Şifre Değiştirme İsteği"_s, this, &TForm1::sifreDegistirmeIstendi);
    m_n4->setObjectName(u"N4"_s);
    m_genelmenu->addSeparator();
    // Left without text here; GirisYap fills in the configured web site after the window is built.
    m_websitemenu1 = m_genelmenu->addAction(QString(), this, &TForm1::websitemenu1Click);
    m_websitemenu1->setObjectName(u"websitemenu1"_s);
    m_genelmenu->addSeparator();
    // Closing goes through closeEvent, so this item also asks for confirmation.
    m_g1 = m_genelmenu->addAction(u"Çıkış"_s, this, &QWidget::close);
    m_g1->setObjectName(u"G1"_s);
    // The separator before Raporlar follows the item's visibility. Both start hidden, and
    // KullaniciTipiniUygula can show Raporlar, which brings back the separator through
    // visibleChanged.
    auto *ayirici = m_genelmenu->addSeparator();
    m_r1 = m_genelmenu->addAction(u"Raporlar"_s, this, &TForm1::raporlarIstendi);
    m_r1->setObjectName(u"R1"_s);
    m_r1->setVisible(false);
    // The separator is the connection's context, so the connection ends if the separator is
    // destroyed.
    connect(m_r1, &QAction::visibleChanged, ayirici,
            [this, ayirici] { ayirici->setVisible(m_r1->isVisible()); });
    ayirici->setVisible(false);
    m_button3->setMenu(m_genelmenu);
}

QTabWidget *TForm1::sayfalar()
{
    return m_sayfalar;
}

QWidget *TForm1::sekme(Sekme s)
{
    // value() gives null for an index out of range and before kur() has filled the list.
    return m_sekmeler.value(int(s));
}

void TForm1::sekmeyeGec(Sekme s)
{
    // Does nothing before kur(), because sekme() is null then.
    if (QWidget *w = sekme(s))
        m_sayfalar->setCurrentWidget(w);
}

// Static and read straight from the table, so no widget is needed.
QString TForm1::sekmeBasligi(Sekme s)
{
    return QString::fromUtf16(tanim(s).baslik);
}

QString TForm1::sekmeRozetBasligi(Sekme s)
{
    return QString::fromUtf16(tanim(s).rozet);
}

void TForm1::sekmeYazisiYaz(Sekme s, const QString &yazi)
{
    // indexOf returns -1 for a null or foreign widget, and then nothing is written.
    const int i = m_sayfalar->indexOf(sekme(s));
    if (i >= 0)
        m_sayfalar->setTabText(i, yazi);
}

// A negative count, or a tab with an empty badge title, gives the plain caption. Otherwise
// rozetliBaslik builds the badge text, for example a count of 12 on Sepet gives "12=Sepet" as the
// header describes. A count of -1, or any count on Cari Ekstre, gives "Sepet" or "Cari Ekstre". A
// count of 0 still goes through rozetliBaslik.
void TForm1::sekmeBasligiYaz(Sekme s, int sayi)
{
    const QString rozet = sekmeRozetBasligi(s);
    if (sayi < 0 || rozet.isEmpty())
        sekmeYazisiYaz(s, sekmeBasligi(s));
    else
        sekmeYazisiYaz(s, rozetliBaslik(sayi, rozet));
}

QString TForm1::sekmeYazisi(Sekme s) const
{
    // Reads m_sekmeler directly because sekme() is not const.
    const int i = m_sayfalar->indexOf(m_sekmeler.value(int(s)));
    return i >= 0 ? m_sayfalar->tabText(i) : QString();
}

bool TForm1::sekmeGorunur(Sekme s) const
{
    const int i = m_sayfalar->indexOf(m_sekmeler.value(int(s)));
    // A tab hidden by KullaniciTipiniUygula, such as Kampanyalı for customer type 4, reports
    // false.
    return i >= 0 && m_sayfalar->isTabVisible(i);
}

QWidget *TForm1::gosterge(Gosterge g)
{
    return m_gostergeler.value(int(g));
}

// Fills the box and then takes the same path as the Ara button, so a disabled search box blocks
// the search.
void TForm1::stokAra(const QString &metin)
{
    m_araedit->setText(metin);
    SpeedButton2Click();
}

void TForm1::sepetiYenile()
{
    // Needs kur() to have run, since m_katalog is created there.
    m_katalog->sepetSayfasi->SepetYenile();
}

void TForm1::SpeedButton2Click()
{
    // Exactly as Enter in the search box.
    if (m_araedit->isEnabled())
        m_katalog->stokListesi->Ara();
}

void TForm1::SpeedButton1Click()
{
    // Clearing is skipped while the search box is disabled, as for Ara.
    if (!m_araedit->isEnabled())
        return;
    m_katalog->stokListesi->Temizle();
}

void TForm1::websitemenu1Click()
{
    // After opening the site, the search text is selected and focused so the next keystrokes
    // replace it.
    platform::shell().openUrl(Config::current().webSiteUrl());
    m_araedit->selectAll();
    m_araedit->setFocus();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The close is refused first, so answering No keeps the window open; only ProgramiSonlandir
    // ends the program.
    event->ignore();
    const int cevap = MesajGoster(u"Programdan Çıkmak İstiyor musunuz ?"_s, MesajTuru::Confirmation,
                                  {Dugme::Yes, Dugme::No}, 0, Dugme::Yes);
    if (cevap == mrYes)
        ProgramiSonlandir(0);
}

} // namespace korvan::client
