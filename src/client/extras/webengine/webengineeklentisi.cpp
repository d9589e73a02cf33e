// The embedded browser: Qt WebEngine's view behind the program's web-view interface, built as
// a plugin so that only a shown page loads WebEngine (and Quick, Qml and the rest it needs).

#include "widgets/webgorunum.h"

#include <QCoreApplication>
#include <QObject>
#include <QOpenGLContext>
#include <QWebEngineView>

// QtGui's own setter of the context every OpenGL context of the program shares with (what
// Qt::AA_ShareOpenGLContexts makes at start, exported by QtGui 6 for its modules).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace korvan::client {

class WebEngineEklentisi : public QObject, public WebGorunumEklentisi
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KORVAN_WEBGORUNUM_IID)
    Q_INTERFACES(korvan::client::WebGorunumEklentisi)

public:
    WebEngineEklentisi()
    {
        // WebEngine needs a context to share with before its first view. The program does not
        // make one at start (it costs the login dialog its start-up time), so the plugin makes
        // it when it is loaded, before any view; the browser then draws in software.
        if (!QOpenGLContext::globalShareContext()) {
            auto *ortak = new QOpenGLContext(QCoreApplication::instance());
            if (ortak->create())
                qt_gl_set_global_share_context(ortak);
            else
                delete ortak;
        }
    }

    QWidget *gorunumOlustur(QWidget *parent) override { return new QWebEngineView(parent); }
    void yukle(QWidget *gorunum, const QUrl &adres) override
    {
        if (auto *v = qobject_cast<QWebEngineView *>(gorunum))
            v->load(adres);
    }
};

} // namespace korvan::client

#include "webengineeklentisi.moc"
