// The embedded browser: Qt WebEngine's view behind the program's web-view interface, built as
// a plugin so that only a shown page loads WebEngine (and Quick, Qml and the rest it needs).

#include "widgets/webgorunum.h"

#include <QCoreApplication>
#include <QObject>
#include <QOpenGLContext>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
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

    void sertifikaKarariKoy(SertifikaKarari karar) override { m_karar = std::move(karar); }

    QWidget *gorunumOlustur(QWidget *parent) override { return new QWebEngineView(parent); }

    void yukle(QWidget *gorunum, const QUrl &adres) override
    {
        auto *v = qobject_cast<QWebEngineView *>(gorunum);
        if (!v)
            return;
        // The page, and with it the browser's engine, comes with the first address.
        if (!v->property(kBagli).toBool()) {
            v->setProperty(kBagli, true);
            denetle(v);
        }
        v->setProperty(kRed, QString());
        v->load(adres);
    }

private:
    static constexpr char kRed[] = "korvanSertifikaReddi";
    static constexpr char kBagli[] = "korvanSertifikaDenetimi";

    // A certificate the browser does not trust is put to the program; a refused one leaves the
    // program's message where the page would be, not the browser's error page.
    void denetle(QWebEngineView *gorunum)
    {
        QObject::connect(
            gorunum->page(), &QWebEnginePage::certificateError, gorunum,
            [this, gorunum](const QWebEngineCertificateError &hata) {
                QWebEngineCertificateError karar = hata;
                const QString neden =
                    m_karar ? m_karar(karar.url(), karar.certificateChain()) : karar.description();
                if (neden.isEmpty() && karar.isOverridable()) {
                    karar.acceptCertificate();
                    return;
                }
                karar.rejectCertificate();
                gorunum->setProperty(kRed, neden.isEmpty() ? karar.description() : neden);
            });
        QObject::connect(gorunum, &QWebEngineView::loadFinished, gorunum, [gorunum](bool tamam) {
            const QString neden = gorunum->property(kRed).toString();
            if (tamam || neden.isEmpty())
                return;
            gorunum->setProperty(kRed, QString());
            gorunum->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                            "</head><body style=\"font-family:sans-serif;"
                                            "margin:2em\"><p>%1</p></body></html>")
                                 .arg(neden.toHtmlEscaped()));
        });
    }

    SertifikaKarari m_karar;
};

} // namespace korvan::client

#include "webengineeklentisi.moc"
