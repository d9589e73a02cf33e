#pragma once
// A picture control that fetches its picture from a web address in the background and shows
// it, scaled proportionally and centred, when it arrives.
//
// Setting a new address starts one GET; setting the same address again does nothing. The
// response becomes the picture when its body is not empty and its Content-Type names a kind
// we read (image/png, image/bmp, image/jpeg or image/jpg, in any case); anything else, a body
// that does not decode, or a transport error keeps the old picture. Only the reply of the
// current address counts: a reply for an address set earlier is dropped. A transfer still
// running when the control goes away is aborted. An https address whose certificate is not
// trusted (remote/webtrust.h) shows, instead of a picture, the message saying so.

#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

namespace korvan::client {

class TAsyncResim : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Url READ Url WRITE SetUrl)
public:
    explicit TAsyncResim(QWidget *parent = nullptr);
    ~TAsyncResim() override;

    QString Url() const { return FUrl; }
    void SetUrl(const QString &url);

    QPixmap resim() const { return m_resim; }
    void setResim(const QPixmap &resim);
    int istekSayisi() const { return m_istekSayisi; } // GETs started so far
    bool yukleniyor() const { return !m_cevap.isNull(); }
    // Why the current address gave no picture when its certificate was refused; else empty.
    QString hata() const { return m_hata; }

    // The picture kind a Content-Type names ("png", "bmp", "jpeg"/"jpg" as "jpg"); empty for
    // any other type.
    static QByteArray resimTuru(const QString &contentType);

    QSize sizeHint() const override { return {200, 200}; }

signals:
    void resimDegisti();
    void istekBitti(); // the current address's reply has been handled, picture or not

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Geldi(QNetworkReply *cevap);
    void setHata(const QString &hata);

    QString FUrl;
    QNetworkAccessManager *FHTTPClient;
    QPointer<QNetworkReply> m_cevap;
    QPixmap m_resim;
    QString m_hata;
    int m_istekSayisi = 0;
};

} // namespace korvan::client
