/*
 * The login dialog draws its own background, fills the fields from the remembered login when it is
 * built, and runs each login attempt as two worker steps in a row. The first step finds the
 * external address and whether it is a LAN address; the second makes the login call on a clone of
 * the main connection. Each result comes back to the UI thread through Await, guarded by a
 * QPointer, and Karar then decides the outcome. The installable hooks share one mutex, and
 * m_kapandi is handed to every lookup as its iptal test.
 */
#include "girisformu.h"

#include "config.h"
#include "platform/sonlandir.h"
#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "session/arkaplan.h"
#include "session/ayardosyasi.h"
#include "session/oturumyenile.h"
#include "session/sessionrecord.h"
#include "session/utils.h"
#include "widgets/buyukharf.h"
#include "widgets/gosterge.h"
#include "widgets/passwordbox.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHostAddress>
#include <QHostInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Guards the three hook globals below. Setters write under it, and Karar, CariSecimiAc and
// IstekFormuAc copy a hook out under it, so the hook itself runs without the lock held.
QMutex g_mutex;
Tgirisform::CariSecimi g_cariSecimi;
Tgirisform::IstekFormu g_istekFormu;
Tgirisform::Guncelleme g_guncelleme;
// Atomic, not mutex-guarded: it is read on the UI thread when an attempt starts and copied into
// DisIpAyari, so a worker never reads it.
std::atomic<int> g_disIpBeklemesi{1000};

// The gradient, the emblem band test and every fixed geometry in kur assume this size.
const QSize kGirisBoyu(368, 550);

const QString kHatali = u"Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"_s;

// Inside the firm's own network the service is reached at its LAN address: the
// external address this client was seen with is the one the firm's service host
// resolves to. A loopback address (client and service on one machine) never is.
bool lanAdresiMi(const QString &ip)
{
    const Config &c = Config::current();
    const QHostAddress adres(ip.trimmed());
    // An empty lanAddress turns the LAN check off. A text that is no address, such as an empty
    // lookup result, gives a null QHostAddress and therefore false.
    if (c.lanAddress.isEmpty() || adres.isNull() || adres.isLoopback())
        return false;
    // The cheap case comes first: a service host written as this very address needs no name
    // lookup.
    if (ip.trimmed() == c.serviceHost)
        return true;
    // fromName blocks while it resolves. This runs only in Button1Click's worker step.
    // TolerantConversion lets an IPv4 address match its IPv4-mapped IPv6 form.
    const QHostInfo bilgi = QHostInfo::fromName(c.serviceHost);
    for (const QHostAddress &a : bilgi.addresses())
        if (a.isEqual(adres, QHostAddress::TolerantConversion))
            return true;
    return false;
}

// The dialog's background, drawn here rather than rendered from a picture file: the image
// plugins and the SVG renderer cost more than the rest of the dialog before it can show. Drawn
// straight onto the window: no picture of the whole dialog is kept (or copied) beside it, and
// the dialog's own background is not painted under it.
void girisArkaPlaniCiz(QPainter &p, const QRect &alan)
{
    // The gradient spans the dialog height, not the repaint area, so a partial repaint puts the
    // same colour at each pixel as a full one.
    QLinearGradient renk(0, 0, 0, kGirisBoyu.height());
    renk.setColorAt(0, QColor(0x6a, 0x3d, 0x9a));
    renk.setColorAt(0.55, QColor(0x3b, 0x1f, 0x5c));
    renk.setColorAt(1, QColor(0x1f, 0x0f, 0x33));
    p.fillRect(alan, renk);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);

    // Two faint dashed rings in the corners; a repaint of a small part (a blinking cursor, the
    // busy indicator) strokes only the rings it touches.
    const auto halkaCiz = [&](QPointF merkez, qreal yaricap, QList<qreal> kesik) {
        // The test box is widened by 5, half the 10-pixel pen, so the stroke's outer edge counts.
        // For example, radius 120 at (320,470) tests a 250-by-250 square starting at (195,345).
        const qreal dis = yaricap + 5;
        if (!alan.intersects(
                QRectF(merkez.x() - dis, merkez.y() - dis, 2 * dis, 2 * dis).toAlignedRect()))
            return;
        QPen halka(QColor(255, 255, 255, 31), 10);
        halka.setDashPattern(kesik);
        p.setPen(halka);
        p.drawEllipse(merkez, yaricap, yaricap);
    };
    halkaCiz(QPointF(320, 470), 120, {3.0, 1.8});
    halkaCiz(QPointF(40, 70), 80, {2.2, 1.4});

    // The emblem (a toothed ring round a "K") and the firm's name above the address.
    if (!alan.intersects(QRect(0, 0, kGirisBoyu.width(), 200)))
        return;
    // save/restore keeps the translation and the brush from affecting the text drawn afterwards.
    p.save();
    p.translate(184, 78);
    QPen disli(QColor(0xf0, 0xc8, 0x4b), 14);
    // Qt gives dash lengths in units of the pen width, so dividing by 14 makes dashes 17 pixels
    // long with gaps of 10.3. Flat caps keep each dash at exactly that length.
    disli.setDashPattern({17.0 / 14, 10.3 / 14});
    disli.setCapStyle(Qt::FlatCap);
    p.setPen(disli);
    p.drawEllipse(QPointF(0, 0), 46, 46);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(QColor(0x7b, 0x4f, 0xb0));
    p.drawEllipse(QPointF(0, 0), 32, 32);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(-16, -19), QPointF(-16, 19));
    p.drawLine(QPointF(-16, 0), QPointF(3, -19));
    p.drawLine(QPointF(-16, 0), QPointF(3, 19));
    p.restore();

    QFont yazi(u"DejaVu Sans"_s);
    yazi.setPixelSize(30);
    yazi.setBold(true);
    yazi.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(yazi);
    p.setPen(Qt::white);
    // Centres each line on x 184, half of the 368-pixel width, using the current font.
    const auto ortala = [&p](qreal taban, const QString &metin) {
        const qreal en = QFontMetricsF(p.font()).horizontalAdvance(metin);
        p.drawText(QPointF(184 - en / 2, taban), metin);
    };
    ortala(168, u"KORVAN OTO"_s);
    yazi.setPixelSize(14);
    yazi.setBold(false);
    yazi.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(yazi);
    p.setPen(QColor(0xf0, 0xc8, 0x4b));
    ortala(192, u"B2B SİPARİŞ"_s);
}

class GirisArkaPlani : public QWidget
{
public:
    explicit GirisArkaPlani(QWidget *parent) : QWidget(parent)
    {
        // This promises that every pixel of the repaint area is painted, so Qt does not erase
        // beneath it; the fillRect over the whole area keeps that promise.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *olay) override
    {
        QPainter p(this);
        // Only the damaged rectangle is passed, which lets girisArkaPlaniCiz skip the rings and
        // emblem lying outside it.
        girisArkaPlaniCiz(p, olay->rect());
    }
};

// The login call on the worker, over its own clone. False when the connection
// could not be opened or the call failed (its text already shown).
bool BilgiGetir(Baglanti &klon, const QString &idsi, wire::TSonucBilgisi &kayit,
                const DisIpAyari &ipAyari)
{
    QString guvenlikHatasi;
    // Per cagri.h, mesaj 1 shows the could-not-connect message; 0 leaves it out here, so Karar's
    // "Bağlantı Kurulamadı" is the one message shown.
    if (!BaglantiAc(klon, 0, &guvenlikHatasi)) {
        // A certificate that cannot be verified is said as it is, with the address.
        if (!guvenlikHatasi.isEmpty())
            MesajGoster(guvenlikHatasi, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
        return false;
    }
    std::optional<wire::TSonucBilgisi> yanit;
    try {
        TServerMethods1Client proxy(klon);
        yanit = proxy.BuyukGetir(idsi);
        // An empty reply is turned into a RemoteError so it takes the same path as a raised error:
        // close, show the text, return false.
        if (!yanit)
            throw RemoteError(u"Sunucu bu bilgisayar için bir kayıt döndürmedi"_s);
    } catch (...) {
        // The text is taken while the exception is current. The connection is closed before the
        // message box, so it is not held open while the user reads.
        const QString metin = hataMetni(std::current_exception());
        klon.close();
        MesajGoster(metin, MesajTuru::Custom, {Dugme::Ok}, 0, Dugme::Ok);
        return false;
    }
    klon.close();
    QString ipGuvenlik;
    // A second external-address lookup on the worker, after the call. Its result goes, with the
    // reply, into GirisYanitiniAl, which fills kayit.
    const QString disIp = DisIpAl(ipAyari, &ipGuvenlik);
    // A security message from this lookup fails the attempt just as a failed call does.
    if (!ipGuvenlik.isEmpty()) {
        MesajGoster(ipGuvenlik, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
        return false;
    }
    GirisYanitiniAl(kayit, *yanit, disIp);
    return true;
}

} // namespace

// Each setter swaps its hook under g_mutex. Because readers copy a hook at the moment of use, a
// running dialog picks up the new one the next time it needs it.
void Tgirisform::setCariSecimi(CariSecimi secim)
{
    QMutexLocker lock(&g_mutex);
    g_cariSecimi = std::move(secim);
}

QString IstekFormuAdresi(const QString &siteAdresi, const QString &bilgisayarId)
{
    // Plain concatenation with nothing encoded. siteAdresi must end in "/", which IstekFormuAc's
    // caller supplies via webUrl(…, "/").
    return siteAdresi + u"formmailgonder.aspx?carino=0&kullanici= &id="_s + bilgisayarId;
}

void Tgirisform::setGuncelleme(Guncelleme guncelleme)
{
    QMutexLocker lock(&g_mutex);
    g_guncelleme = std::move(guncelleme);
}

void Tgirisform::setIstekFormu(IstekFormu form)
{
    QMutexLocker lock(&g_mutex);
    g_istekFormu = std::move(form);
}

void Tgirisform::setDisIpBeklemesi(int ms)
{
    // A plain atomic store; it affects only attempts started afterwards, since each attempt copies
    // the value.
    g_disIpBeklemesi = ms;
}

// The flag sits behind a shared_ptr so the iptal lambdas held by worker threads keep it alive
// after the dialog is gone.
Tgirisform::Tgirisform(QWidget *owner, Baglanti &bagim, wire::TSonucBilgisi &Bilgim)
    : QDialog(owner), m_bagim(bagim), m_bilgim(Bilgim),
      m_kapandi(std::make_shared<std::atomic<bool>>(false))
{
    // kur must run first, because AyarOku writes into the fields it creates.
    kur();
    m_idsi = BilgisayarId();
    AyarOku();
}

// Any lookup still running sees its iptal test turn true once the dialog is destroyed.
Tgirisform::~Tgirisform()
{
    *m_kapandi = true;
}

void Tgirisform::kur()
{
    setObjectName(u"Tgirisform"_s);
    setWindowTitle(u"Giriş"_s);
    // A window of its own on the taskbar while the main window is still hidden.
    setParent(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint);
    // Application-modal even though the dialog has no parent, so the program's other windows stay
    // blocked.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kGirisBoyu);
    QFont yazi(u"Tahoma"_s);
    yazi.setPixelSize(13);
    yazi.setBold(true);
    setFont(yazi);

    // Created first so every later child stacks above the background.
    m_image1 = new GirisArkaPlani(this);
    m_image1->setObjectName(u"Image1"_s);
    m_image1->setGeometry(QRect(QPoint(0, 0), kGirisBoyu));

    m_rxLabel1 = new QLabel(this);
    m_rxLabel1->setObjectName(u"RxLabel1"_s);
    m_rxLabel1->setGeometry(14, 214, 340, 96);
    m_rxLabel1->setAlignment(Qt::AlignCenter);
    m_rxLabel1->setWordWrap(true);
    QFont adresYazisi(u"Arial"_s);
    adresYazisi.setPixelSize(15);
    adresYazisi.setBold(true);
    m_rxLabel1->setFont(adresYazisi);
    m_rxLabel1->setStyleSheet(u"color: black; background: transparent;"_s);
    m_rxLabel1->setText(u"Korvan Oto Yedek Parça San. Tic. A.Ş.\n"
                        "Sanayi Mah. Oto Sanayi Sitesi 12. Blok No: 34\n"
                        "Tel: 0 (212) 555 01 23 - 555 01 24\n"
                        "bilgi@korvanoto.com.tr"_s);
    // A white, unblurred shadow one pixel left and down gives the black address text a light edge
    // against the dark background.
    auto *golge = new QGraphicsDropShadowEffect(m_rxLabel1);
    golge->setColor(Qt::white);
    golge->setOffset(-1, 1);
    golge->setBlurRadius(0);
    m_rxLabel1->setGraphicsEffect(golge);

    m_label1 = new QLabel(u" Kullanıcı Adı:"_s, this);
    m_label1->setObjectName(u"Label1"_s);
    m_label1->setGeometry(30, 336, 128, 28);
    m_label2 = new QLabel(u" Şifre:"_s, this);
    m_label2->setObjectName(u"Label2"_s);
    m_label2->setGeometry(30, 372, 128, 28);
    for (QLabel *l : {m_label1, m_label2})
        l->setStyleSheet(u"color: white; background-color: rgb(57, 49, 133); padding-left: 2px;"_s);

    m_adi = new QLineEdit(this);
    m_adi->setObjectName(u"adi"_s);
    m_adi->setGeometry(162, 336, 176, 28);
    buyukHarfeZorla(m_adi);
    m_sifre = new QLineEdit(this);
    m_sifre->setObjectName(u"sifre"_s);
    m_sifre->setGeometry(162, 372, 176, 28);
    setStarEcho(m_sifre); // hidden, one "*" per character
    buyukHarfeZorla(m_sifre);
    // Enter in either field is handled in eventFilter before the line edit sees it.
    m_adi->installEventFilter(this);
    m_sifre->installEventFilter(this);

    m_benihatirla = new QCheckBox(u"Beni hatırla"_s, this);
    m_benihatirla->setObjectName(u"benihatirla"_s);
    m_benihatirla->setGeometry(162, 408, 176, 24);
    // Checked by default; AyarOku overrides this only when a settings file exists.
    m_benihatirla->setChecked(true);

    m_button1 = new QPushButton(u"Giriş"_s, this);
    m_button1->setObjectName(u"Button1"_s);
    m_button1->setGeometry(104, 458, 112, 36);
    m_button2 = new QPushButton(u"Vazgeç"_s, this);
    m_button2->setObjectName(u"Button2"_s);
    m_button2->setGeometry(226, 458, 112, 36);
    // Neither button is a default button, so QDialog never clicks one on Enter; Enter is handled
    // only in eventFilter.
    for (QPushButton *b : {m_button1, m_button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(m_button1, &QPushButton::clicked, this, &Tgirisform::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &Tgirisform::Button2Click);

    m_gosterge = YeniGosterge(this, 26);
    m_gosterge->setObjectName(u"RxGIFAnimator1"_s);
    m_gosterge->move(66, 463);

    setTabOrder(m_adi, m_sifre);
    setTabOrder(m_sifre, m_benihatirla);
    setTabOrder(m_benihatirla, m_button1);
    setTabOrder(m_button1, m_button2);
}

void Tgirisform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *ekran = screen()) {
        const QRect alan = ekran->availableGeometry();
        // The dialog is centred in the screen's available area on every show. With no screen,
        // placement is left to the window system.
        move(alan.center() - QPoint(width() / 2, height() / 2));
    }
    m_adi->setFocus();
    // Under a window manager the dialog must be the active window for Enter to log in at
    // once, without a click first; asked again once it is mapped.
    raise();
    activateWindow();
    // A zero-delay timer runs once the event loop has handled the show and the window is mapped.
    QTimer::singleShot(0, this, [this] {
        raise();
        activateWindow();
    });
}

void Tgirisform::AyarOku()
{
    const auto ayar = client::AyarOku(AyarDosyasiYolu());
    // Without a file, kur's defaults stay as they are: empty fields and the box checked.
    if (!ayar)
        return;
    m_benihatirla->setChecked(ayar->hatirla);
    // Name and password are filled only when the box is checked; per ayardosyasi.h the password is
    // not even looked up otherwise.
    if (m_benihatirla->isChecked()) {
        m_adi->setText(ayar->isim);
        m_sifre->setText(ayar->sifre);
    }
}

void Tgirisform::AyarKaydet()
{
    const QString yol = AyarDosyasiYolu();
    // This value stays if client::AyarKaydet leaves saklama unset, and Unutuldu never triggers the
    // notice below.
    SifreSaklama saklama = SifreSaklama::Unutuldu;
    client::AyarKaydet(yol, m_adi->text(), m_sifre->text(), m_benihatirla->isChecked(), &saklama);
    // The notice appears once per settings file: KasaYokDendi records it, so later logins without
    // a store stay silent.
    if (saklama == SifreSaklama::KasaYok && !KasaYokDenildi(yol)) {
        KasaYokDendi(yol);
        MesajGoster(u"Bu bilgisayarda şifreleri güvenle saklayacak bir anahtarlık bulunamadığı "
                    "için şifreniz hatırlanmayacak; kullanıcı adınız hatırlanacak."_s,
                    MesajTuru::Information, {Dugme::Ok}, 0, Dugme::Ok);
    }
}

bool Tgirisform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_adi || watched == m_sifre)) {
        const int tus = static_cast<QKeyEvent *>(event)->key();
        if (tus != Qt::Key_Return && tus != Qt::Key_Enter)
            return QDialog::eventFilter(watched, event);
        // Enter in the name field only moves to the password, selected so typing replaces it, and
        // only once a name is present.
        if (watched == m_adi) {
            if (m_adi->text().trimmed().isEmpty()) {
                MesajGoster(u"Lütfen kullanıcı adını giriniz !"_s, MesajTuru::Warning, {Dugme::Ok},
                            0, Dugme::Ok);
                m_adi->selectAll();
                m_adi->setFocus();
                return true;
            }
            m_sifre->selectAll();
            m_sifre->setFocus();
            return true;
        }
        if (m_sifre->text().trimmed().isEmpty()) {
            MesajGoster(u"Lütfen kullanıcı şifresini giriniz !"_s, MesajTuru::Warning, {Dugme::Ok},
                        0, Dugme::Ok);
            m_sifre->selectAll();
            m_sifre->setFocus();
            return true;
        }
        // The button is disabled during an attempt, so a second Enter while connecting is
        // swallowed without starting another.
        if (m_button1->isEnabled())
            Button1Click();
        // Returning true consumes the key, so it never reaches the line edit or keyPressEvent.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tgirisform::keyPressEvent(QKeyEvent *event)
{
    // Neither Escape nor Enter closes the dialog by itself.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        // Accepting here keeps QDialog's own handling, where Escape rejects and Enter presses a
        // default, from running.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tgirisform::gostergeyiCalistir(bool calissin)
{
    GostergeCalistir(m_gosterge, calissin);
}

void Tgirisform::Button2Click()
{
    // Cancel ends the whole program, not only the dialog; done still returns from exec as
    // Rejected.
    ProgramiSonlandir(0);
    done(QDialog::Rejected);
}

void Tgirisform::Button1Click()
{
    m_button1->setText(u"Bağlanıyor..."_s);
    // The button stays disabled through both steps. Only hatali or an empty address in Devamet
    // enable it again.
    m_button1->setEnabled(false);
    gostergeyiCalistir(true);

    // The worker lambda and the Await lambda hold separate copies of their captures; shared_ptrs
    // let both see the same results.
    auto ip = std::make_shared<QString>();
    auto guvenlik = std::make_shared<QString>();
    auto lan = std::make_shared<bool>(false);
    DisIpAyari ayar;
    ayar.pauseMs = g_disIpBeklemesi;
    ayar.iptal = [kapandi = m_kapandi] { return kapandi->load(); };
    // If the dialog is deleted while the worker runs, the callback finds self null and touches
    // nothing.
    QPointer<Tgirisform> self(this);
    ArkaPlan([ip, guvenlik, lan, ayar] {
        *ip = DisIpAl(ayar, guvenlik.get());
        *lan = lanAdresiMi(*ip);
    }).Await([self, ip, guvenlik, lan] {
        if (!self)
            return;
        self->m_button1->setText(u"Giriş!"_s);
        self->gostergeyiCalistir(false);
        if (!guvenlik->isEmpty()) {
            // A security message from the lookup ends the attempt; hatali enables the button
            // again.
            self->hatali(*guvenlik, false);
            return;
        }
        self->Devamet(*ip, *lan);
    });
}

void Tgirisform::Devamet(const QString &ip, bool lanAdresi)
{
    // An empty address means the lookup found none, so nothing is sent to the service.
    if (ip.trimmed().isEmpty()) {
        MesajGoster(u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"_s, MesajTuru::Error,
                    {Dugme::Ok}, 0, Dugme::Ok);
        m_button1->setEnabled(true);
        return;
    }
    m_bilgim.SetDisip(ip);
    const Config &c = Config::current();
    // The host and login pair are set on the main connection before cloning, so the clone and
    // every later call use the LAN address when lanAdresiMi matched.
    m_bagim.setHostName(lanAdresi ? c.lanAddress : c.serviceHost);
    m_bagim.setLogin(m_adi->text(), m_sifre->text());
    gostergeyiCalistir(true);

    auto klon = std::make_shared<Baglanti>(m_bagim.clone());
    auto sonuc = std::make_shared<bool>(false);
    // kayit starts as a copy of the live record, already carrying the address just set, and is
    // filled on the worker. m_bilgim itself is written only here on the UI thread, in Karar.
    auto kayit = std::make_shared<wire::TSonucBilgisi>(m_bilgim);
    DisIpAyari ayar;
    ayar.pauseMs = g_disIpBeklemesi;
    ayar.iptal = [kapandi = m_kapandi] { return kapandi->load(); };
    // m_idsi is copied so the worker never reads the dialog.
    const QString idsi = m_idsi;
    QPointer<Tgirisform> self(this);
    ArkaPlan([klon, sonuc, kayit, idsi, ayar] {
        *sonuc = BilgiGetir(*klon, idsi, *kayit, ayar);
    }).Await([self, sonuc, kayit] {
        if (self)
            self->Karar(*sonuc, *kayit);
    });
}

void Tgirisform::hatali(const QString &mesaj, bool uyari)
{
    // The shared end of a failed attempt: a message, the button enabled again, and the name
    // selected for retyping.
    MesajGoster(mesaj, uyari ? MesajTuru::Warning : MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
    m_button1->setEnabled(true);
    m_adi->selectAll();
    m_adi->setFocus();
}

void Tgirisform::Karar(bool sonuc, const wire::TSonucBilgisi &yanit)
{
    gostergeyiCalistir(false);
    // The order of checks matters: version, unknown computer, name match, save, active flag,
    // renewal, then customer choice. The login is saved after the name matches but before the
    // active check, so an inactive account is still remembered.
    if (!sonuc) {
        hatali(u"Bağlantı Kurulamadı !"_s, false);
        return;
    }
    m_bilgim.Kopyala(yanit);

    // Any difference counts, older or newer.
    if (m_bilgim.Version() != Config::kProgramVersion) {
        Guncelleme guncelle;
        {
            QMutexLocker lock(&g_mutex);
            guncelle = g_guncelleme;
        }
        // Without an update hook, a version mismatch is ignored and the login goes on.
        if (guncelle)
            guncelle(this, m_bagim, m_bilgim.Version());
        // The update hook may end the program itself; the dialog then closes as rejected instead
        // of going on.
        if (sonlandirmaIstendi()) {
            done(QDialog::Rejected);
            return;
        }
    }

    // A computer the service does not know gets the request form at the site root, and the program
    // ends.
    if (!m_bilgim.Varmi()) {
        const Config c = Config::current();
        IstekFormuAc(c.webUrl(c.webHost, u"/"_s));
        ProgramiSonlandir(0);
        done(QDialog::Rejected);
        return;
    }

    // The service fills the name only when the pair typed here matches the account (the
    // password itself never comes back); an empty name therefore never counts as a match.
    const bool eslesti = !m_bilgim.ADI().isEmpty() && m_adi->text() == m_bilgim.ADI();
    if (!eslesti) {
        hatali(kHatali, true);
        return;
    }
    AyarKaydet();
    // AKTIF must be exactly 1. Any other value shows the same message as a wrong name or password.
    if (m_bilgim.AKTIF() != 1) {
        hatali(kHatali, true);
        return;
    }
    // Renewal is installed with the confirmed name before the customer choice, so calls made
    // during the choice can renew an ended session.
    OturumYenilemeyiKur(m_bilgim.ADI());
    if (m_bilgim.MusteriTipi() == 1 || m_bilgim.MusteriTipi() == 2) {
        CariSecimiAc();
        if (sonlandirmaIstendi()) {
            done(QDialog::Rejected);
            return;
        }
    }
    accept();
}

void Tgirisform::CariSecimiAc()
{
    CariSecimi secim;
    {
        QMutexLocker lock(&g_mutex);
        secim = g_cariSecimi;
    }
    // Without a hook, the login goes on with no choice. A cancelled choice ends the program; Karar
    // then checks sonlandirmaIstendi before accepting.
    if (secim && !secim(this, m_bagim, m_bilgim))
        ProgramiSonlandir(0);
}

void Tgirisform::IstekFormuAc(const QString &adres)
{
    // Takes BilgisayarId() afresh rather than using m_idsi.
    const QString tam = IstekFormuAdresi(adres, BilgisayarId());
    IstekFormu form;
    {
        QMutexLocker lock(&g_mutex);
        form = g_istekFormu;
    }
    if (form)
        form(this, tam);
}

} // namespace korvan::client
