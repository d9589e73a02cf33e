#pragma once
// Embedded web pages (the payment page, the request form) are shown by a plugin that is loaded
// the first time a page is to be shown, so that the program starts, and its login dialog
// opens, with Qt Widgets and Network only. Without the plugin the pages open in the user's
// browser.

#include <QList>
#include <QSslCertificate>
#include <QStringList>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

namespace korvan::client {

// The verdict on a certificate chain the browser refused for an address: empty accepts it,
// otherwise the message the user reads instead of the page.
using SertifikaKarari =
    std::function<QString(const QUrl &adres, const QList<QSslCertificate> &zincir)>;

class WebGorunumEklentisi
{
public:
    virtual ~WebGorunumEklentisi() = default;
    // Who decides on the certificates the browser itself does not trust; without a verdict they
    // are refused.
    virtual void sertifikaKarariKoy(SertifikaKarari karar) = 0;
    // A browser view, a child of parent.
    virtual QWidget *gorunumOlustur(QWidget *parent) = 0;
    // Loads the address into a view made by gorunumOlustur.
    virtual void yukle(QWidget *gorunum, const QUrl &adres) = 0;
};

// The verdict the plugin is given: the firm's web host is trusted as the order port is
// (Config::webTrust: its caFile= or pin=); any other host only as the browser's own authorities
// judge it. A refusal names the address.
QString webSertifikaKarari(const QUrl &adres, const QList<QSslCertificate> &zincir);

// The plugin, loaded on the first call, with webSertifikaKarari (which also shows the message of
// a refusal); nullptr when it is not installed or does not load (tried once per run).
WebGorunumEklentisi *webGorunumEklentisi();
// Whether the plugin has been loaded in this run.
bool webGorunumYuklendi();

} // namespace korvan::client

#define KORVAN_WEBGORUNUM_IID "tr.com.korvan.b2b.WebGorunumEklentisi/2"
Q_DECLARE_INTERFACE(korvan::client::WebGorunumEklentisi, KORVAN_WEBGORUNUM_IID)
