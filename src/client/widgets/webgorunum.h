#pragma once
// Embedded web pages (the payment page, the request form) are shown by a plugin that is loaded
// the first time a page is to be shown, so that the program starts, and its login dialog
// opens, with Qt Widgets and Network only. Without the plugin the pages open in the user's
// browser.

#include <QStringList>
#include <QUrl>
#include <QtPlugin>

class QWidget;

namespace korvan::client {

class WebGorunumEklentisi
{
public:
    virtual ~WebGorunumEklentisi() = default;
    // A browser view, a child of parent.
    virtual QWidget *gorunumOlustur(QWidget *parent) = 0;
    // Loads the address into a view made by gorunumOlustur.
    virtual void yukle(QWidget *gorunum, const QUrl &adres) = 0;
};

// The plugin, loaded on the first call; nullptr when it is not installed or does not load
// (tried once per run).
WebGorunumEklentisi *webGorunumEklentisi();
// Whether the plugin has been loaded in this run.
bool webGorunumYuklendi();
// The plugin's file, in the order the loader looks: $KORVAN_EKLENTI_DIZINI, beside the program
// (a build tree), and the installed plugin folder (<libdir>/korvan-b2b beside <bindir>).
QStringList webGorunumYollari();

} // namespace korvan::client

#define KORVAN_WEBGORUNUM_IID "tr.com.korvan.b2b.WebGorunumEklentisi/1"
Q_DECLARE_INTERFACE(korvan::client::WebGorunumEklentisi, KORVAN_WEBGORUNUM_IID)
