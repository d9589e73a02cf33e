#include "programblogu.h"

#include "app/anapencere.h"
#include "app/girispencereleri.h"
#include "app/stil.h"
#include "desk/seccari.h"
#include "session/girisformu.h"
#include "widgets/kaynaklar.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <unistd.h>

namespace korvan::client {

void UygulamaOncesiAyarlar()
{
    // No OpenGL context shared with the embedded browser: making one at start loads the GL
    // driver (and, drawing in software, a compiler) before the login dialog can show. The
    // browser, a plugin loaded when a web page is first shown, draws without it.
    // Its sandbox cannot start under the administrator account.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

bool QtCevirileriniYukle()
{
    // Qt's own texts (the standard buttons, the file dialogs, the context menus of the edit
    // boxes) in Turkish, from the system's qt6-translations-l10n.
    auto *ceviri = new QTranslator(QCoreApplication::instance());
    if (!ceviri->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(ceviri)) {
        delete ceviri;
        return false;
    }
    return true;
}

TForm1 *ProgramiBaslat()
{
    KaynaklariYukle();
    // Ties the windows to korvan-b2b.desktop (its icon and name in the desktop's task list).
    QGuiApplication::setDesktopFileName(QStringLiteral("korvan-b2b"));
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QtCevirileriniYukle();
    StilUygula(kUygulamaStili);
    GirisPencereleriniKur();

    Tgirisform::setCariSecimi(CariSecimiAc);
    auto *form = new TForm1(nullptr, TForm1::Kurulum::GiristenSonra);
    if (!form->FormCreate()) {
        delete form;
        return nullptr;
    }
    form->showMaximized();
    return form;
}

} // namespace korvan::client
