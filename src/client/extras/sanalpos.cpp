/*
 * Shows the card-payment page each time the program shows the tab. The event filter on the tab
 * widget calls sanaltabShow, which asks the service for the balance on a cloned connection, builds
 * the address with odemeAdresi and keeps it in m_sonAdres. The first showing with an embedded
 * browser available swaps the placeholder label for a browser view for good. Without a browser
 * view the address goes to Chrome and the label becomes a note; without Chrome a warning is shown.
 * A failed balance query sends the user back to the stock list tab.
 */
#include "extras/sanalpos.h"

#include "catalogue/stoklistesi.h"
#include "config.h"
#include "extras/formistekyeni.h"
#include "platform/platform.h"
#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "remote/waitcursor.h"
#include "session/anapencerebaglami.h"
#include "session/utils.h"
#include "widgets/webgorunum.h"

#include <QEvent>
#include <QHostAddress>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

QString kodla(const QString &deger)
{
    // UTF-8 percent encoding of every character outside the unreserved set, so "A&B C" becomes
    // "A%26B%20C".
    return QString::fromLatin1(QUrl::toPercentEncoding(deger));
}

bool yerelMakine(const QString &hostPort)
{
    const QString host = QUrl(u"http://"_s + hostPort).host();
    return host == u"localhost"_s || QHostAddress(host).isLoopback();
}

} // namespace

QString odemeAdresi(const QString &webHost, int carino, const QString &cariAdi,
                    const QString &bakiye, bool tls)
{
    // For example, webHost "localhost:8080" with tls off gives http; the same host with tls on, or
    // any non-loopback host, gives https.
    const QString sema = tls || !yerelMakine(webHost) ? u"https"_s : u"http"_s;
    return sema + u"://"_s + webHost + u"/velkart.html?carino="_s + QString::number(carino) +
           u"&sube=MERKEZ&firmasi="_s + kodla(cariAdi) + u"&bakiye="_s + kodla(bakiye);
}

SanalPosSayfasi::SanalPosSayfasi(AnaPencereBaglami &ana, QWidget *sekme)
    : QWidget(sekme), m_ana(ana), m_sekme(sekme)
{
    setObjectName(u"sanalpossayfasi"_s);
    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    // The browser comes when the page is first shown; until then (and without the browser
    // plugin) a label.
    m_bilgi = new QLabel(this);
    m_bilgi->setAlignment(Qt::AlignCenter);
    m_bilgi->setWordWrap(true);
    m_bilgi->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sitem = m_bilgi;
    m_sitem->setObjectName(u"sitem"_s);
    duzen->addWidget(m_sitem);
    sekmeyeYerlestir(sekme, this);
    if (sekme)
        sekme->installEventFilter(this);
}

bool SanalPosSayfasi::eventFilter(QObject *watched, QEvent *event)
{
    // Only non-spontaneous Show events of the tab widget count, meaning showings the program
    // causes, such as a tab switch, rather than ones from the window system.
    if (watched == m_sekme && event->type() == QEvent::Show && !event->spontaneous())
        sanaltabShow();
    return QWidget::eventFilter(watched, event);
}

QString SanalPosSayfasi::CariDurumAl()
{
    Baglanti klon = m_ana.bagc().clone();
    // A connection that does not open yields an empty balance, which sanaltabShow treats as a
    // connection error.
    if (!BaglantiAc(klon, 0))
        return {};
    QString bakiye;
    try {
        WaitCursorGuard bekle;
        TServerMethods1Client proxy(klon);
        bakiye = proxy.CariDurumVer(m_ana.sbilgi().CARINO());
    } catch (...) {
        // A failed call and an empty answer look the same to the caller.
        bakiye.clear();
    }
    klon.close();
    return bakiye;
}

void SanalPosSayfasi::sanaltabShow()
{
    const QString bakiye = CariDurumAl();
    if (bakiye.isEmpty()) {
        MesajGoster(u"Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !"_s, MesajTuru::Error,
                    {Dugme::Ok});
        m_ana.sekmeyeGec(Sekme::StokListesi);
        return;
    }
    const wire::TSonucBilgisi &b = m_ana.sbilgi();
    const Config c = Config::current();
    const QString adres = odemeAdresi(c.webHost, b.CARINO(), b.CariAdi(), bakiye, c.webUsesTls());
    // Parses the already-encoded text strictly, so the kept URL is the same address as the string
    // given to Chrome.
    m_sonAdres = QUrl::fromEncoded(adres.toLatin1(), QUrl::StrictMode);
    // The swap happens only while the label is still the content. Afterwards m_bilgi is null, so
    // the next check takes the browser branch on every showing.
    if (m_sitem == m_bilgi && Tformistekyeni::gomuluTarayiciVar()) {
        QWidget *tarayici = webGorunumEklentisi()->gorunumOlustur(this);
        tarayici->setObjectName(u"sitem"_s);
        layout()->replaceWidget(m_bilgi, tarayici);
        delete m_bilgi;
        m_bilgi = nullptr;
        m_sitem = tarayici;
    }
    if (m_sitem != m_bilgi) {
        webGorunumEklentisi()->yukle(m_sitem, m_sonAdres);
        return;
    }
    const QString chrome = platform::browsers().chromePath();
    // When no Chrome path is found, execution falls through to the warning and the label is left
    // unchanged.
    if (!chrome.trimmed().isEmpty()) {
        platform::shell().startProgram(chrome, {u"--start-maximized"_s, adres});
        if (m_bilgi)
            m_bilgi->setText(u"Ödeme sayfası tarayıcıda açıldı."_s);
        return;
    }
    MesajGoster(
        u"Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u güncelleyiniz"_s,
        MesajTuru::Warning, {Dugme::Ok});
}

} // namespace korvan::client
