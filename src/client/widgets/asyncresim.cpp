/*
 * A widget that downloads one picture at a time and paints it. SetUrl cancels any running reply
 * and starts a GET, keeping it in m_cevap. Geldi accepts only the reply still held there and
 * decodes the body by its Content-Type. It then either replaces the picture or records a
 * certificate message, which paintEvent shows in place of the picture.
 */
#include "widgets/asyncresim.h"

#include "remote/webtrust.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>

namespace korvan::client {

using namespace Qt::StringLiterals;

TAsyncResim::TAsyncResim(QWidget *parent)
    : QWidget(parent), FHTTPClient(new QNetworkAccessManager(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TAsyncResim::~TAsyncResim()
{
    if (m_cevap) {
        // Disconnecting first keeps the finished signal that abort may raise from reaching Geldi
        // on a widget that is being destroyed.
        m_cevap->disconnect(this);
        m_cevap->abort();
    }
}

void TAsyncResim::SetUrl(const QString &url)
{
    if (url == FUrl)
        return;
    FUrl = url;
    if (m_cevap) {
        m_cevap->disconnect(this);
        m_cevap->abort();
        m_cevap->deleteLater();
        m_cevap = nullptr;
    }
    setHata({});
    // An empty address starts nothing and leaves the previous picture in place.
    if (url.isEmpty())
        return;
    QNetworkRequest istek{QUrl(url)};
    // Redirects are followed except from https to http.
    istek.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
    istek.setTransferTimeout(30000);
    ++m_istekSayisi;
    QNetworkReply *cevap = verifiedGet(*FHTTPClient, istek);
    m_cevap = cevap;
    connect(cevap, &QNetworkReply::finished, this, [this, cevap] { Geldi(cevap); });
}

QByteArray TAsyncResim::resimTuru(const QString &contentType)
{
    // "image/png; charset=..." counts as "png" too.
    QString tur = contentType.mid(6).toLower();
    const qsizetype semicolon = tur.indexOf(u';');
    if (semicolon >= 0)
        tur = tur.left(semicolon);
    tur = tur.trimmed();
    if (tur == u"png")
        return "png";
    if (tur == u"bmp")
        return "bmp";
    if (tur == u"jpeg" || tur == u"jpg")
        return "jpg";
    return {};
}

void TAsyncResim::Geldi(QNetworkReply *cevap)
{
    // Every reply is freed here, stale ones included, before the check below drops them.
    cevap->deleteLater();
    if (cevap != m_cevap)
        return;
    m_cevap = nullptr;
    if (cevap->error() == QNetworkReply::NoError) {
        const QByteArray govde = cevap->readAll();
        const QByteArray tur =
            resimTuru(cevap->header(QNetworkRequest::ContentTypeHeader).toString());
        if (!govde.isEmpty() && !tur.isEmpty()) {
            QImage resim;
            if (resim.loadFromData(govde, tur.constData()))
                setResim(QPixmap::fromImage(resim));
        }
    } else {
        // untrustedPeer gives text only for a refused certificate; after any other failure hata
        // stays empty and the old picture remains.
        setHata(untrustedPeer(cevap));
    }
    emit istekBitti();
}

void TAsyncResim::setResim(const QPixmap &resim)
{
    m_resim = resim;
    update();
    emit resimDegisti();
}

void TAsyncResim::setHata(const QString &hata)
{
    if (hata == m_hata)
        return;
    m_hata = hata;
    setToolTip(hata);
    update();
}

void TAsyncResim::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_hata.isEmpty()) {
        // The picture's place says why it is missing.
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, m_hata);
        return;
    }
    if (m_resim.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 400x200 picture in a 200x200 widget scales to 200x100 and is drawn at (0, 50).
    const QSize boyut = m_resim.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect hedef(QPoint((width() - boyut.width()) / 2, (height() - boyut.height()) / 2),
                      boyut);
    p.drawPixmap(hedef, m_resim);
}

} // namespace korvan::client
