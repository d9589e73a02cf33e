// The embedded browser: Qt WebEngine's view behind the program's web-view interface, built as
// a plugin so that only a shown page loads WebEngine (and Quick, Qml and the rest it needs).

#include "widgets/webgorunum.h"

#include <QObject>
#include <QWebEngineView>

namespace korvan::client {

class WebEngineEklentisi : public QObject, public WebGorunumEklentisi
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KORVAN_WEBGORUNUM_IID)
    Q_INTERFACES(korvan::client::WebGorunumEklentisi)

public:
    QWidget *gorunumOlustur(QWidget *parent) override { return new QWebEngineView(parent); }
    void yukle(QWidget *gorunum, const QUrl &adres) override
    {
        if (auto *v = qobject_cast<QWebEngineView *>(gorunum))
            v->load(adres);
    }
};

} // namespace korvan::client

#include "webengineeklentisi.moc"
