// Pictures of the program as a dealer first sees it, taken against a freshly
// seeded service through the program's own start-up: the login dialog, the
// opening-screen viewer, the main window after its start-up loads and after a
// stock search.
//
//   uygulama-goruntuleri <output folder>
//   uygulama-goruntuleri --ekran <output folder> <name>
//       the main window maximised by the window manager after a search, and the whole screen
//       saved as <name>.png; fails when the window does not fit the screen.

#include "istemciortami.h"

#include "goruntuler.h"

#include "app/anapencere.h"
#include "app/programblogu.h"
#include "catalogue/katalog.h"
#include "catalogue/sepet.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/sutuntablolari.h"
#include "extras/acilisreklam.h"
#include "session/girisformu.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextStream>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvan::client;
using korvan::test::IstemciOrtami;

using namespace korvan::test::goruntu;

namespace {

// The window as the window manager maximised it, after a search, and the whole screen.
bool tamEkran(TForm1 &form, const QDir &dir, const QString &ad)
{
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    bekle([&] { return form.baslangicBitti() && form.bannerYuklendi(); }, 30000);
    bekle([&] { return QApplication::activeModalWidget() == nullptr; });
    form.araedit()->setText(u"FREN"_s);
    form.SpeedButton2Click();
    StokListesiSayfasi *stok = form.katalog()->stokListesi;
    bekle([&] { return !stok->aramaSuruyor(); });
    // The window manager's maximised geometry has arrived once the size stays put.
    QSize son;
    bekle([&] {
        const bool ayni = form.size() == son;
        son = form.size();
        QTest::qWait(200);
        return ayni;
    });
    QTest::qWait(1500); // the ticker comes in from the right
    const QRect ekranAlani = form.screen()->availableGeometry();
    const QRect cerceve = form.frameGeometry();
    const bool sigar = cerceve.width() <= ekranAlani.width() &&
                       form.minimumSizeHint().width() <= ekranAlani.width();
    const bool dar = stok->grid()->isColumnShown(kFiyatBilgisiSutunu);
    out() << "  screen " << form.screen()->geometry().width() << 'x'
          << form.screen()->geometry().height() << ", window " << cerceve.width() << 'x'
          << cerceve.height() << (sigar ? " fits" : " DOES NOT FIT")
          << (dar ? ", narrow grid" : ", wide grid") << ", minimum width "
          << form.minimumSizeHint().width() << Qt::endl;
    const bool kaydedildi = resmiKaydet(form.screen()->grabWindow(0), dir, ad);
    return kaydedildi && sigar;
}

} // namespace

int main(int argc, char *argv[])
{
    IstemciOrtami::evHazirla();
    UygulamaOncesiAyarlar();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool ekran = args.value(0) == u"--ekran"_s;
    const QDir dir(args.value(ekran ? 1 : 0, u"screenshots/app"_s));
    QDir().mkpath(dir.path());

    IstemciOrtami ortam;
    QString hata;
    if (!ortam.kur(&hata)) {
        out() << hata << Qt::endl;
        return 1;
    }
    TForm1::setServisPortu(ortam.servisPortu());
    int hatalar = 0;

    auto robot = korvan::test::baslangicRobotu(
        u"BAYI1"_s, u"1234"_s,
        [&](Tgirisform &giris) {
            if (!ekran)
                hatalar += !kaydet(&giris, dir, u"giris"_s);
        },
        [&](Tacilisreklam &p) {
            if (!ekran)
                hatalar += !kaydet(&p, dir, u"acilis-ekrani"_s);
            QTest::keyClick(&p, Qt::Key_Escape);
        });

    std::unique_ptr<TForm1> form(ProgramiBaslat());
    if (!form) {
        out() << "login refused: " << ortam.mesajMetinleri().join(u" | "_s) << Qt::endl;
        return 1;
    }
    if (ekran)
        return tamEkran(*form, dir, args.value(2, u"ekran"_s)) ? 0 : 1;
    // A fixed size, so that the pictures do not depend on the screen.
    form->showNormal();
    form->setGeometry(0, 0, 1366, 768);
    if (!QTest::qWaitForWindowExposed(form.get()))
        return 1;
    bekle([&] { return form->baslangicBitti() && form->bannerYuklendi(); }, 30000);
    bekle([&] { return QApplication::activeModalWidget() == nullptr; });
    QTest::qWait(4000); // the ticker comes in from the right and the banner plays a while
    hatalar += !kaydet(form.get(), dir, u"ana-pencere"_s);

    form->araedit()->setText(u"FREN"_s);
    form->SpeedButton2Click();
    StokListesiSayfasi *stok = form->katalog()->stokListesi;
    bekle([&] { return !stok->aramaSuruyor(); });
    QTest::qWait(100);
    hatalar += !kaydet(form.get(), dir, u"ana-pencere-arama"_s);

    // The basket as the dealer finds it.
    Sepet *sepet = form->katalog()->sepet;
    form->sekmeyeGec(Sekme::Sepet);
    sepet->SepetYenile();
    bekle([&] { return sepet->veri().recordCount() > 0; });
    QTest::qWait(100);
    hatalar += !kaydet(form.get(), dir, u"ana-pencere-sepet"_s);

    if (!ortam.mesajlar.isEmpty())
        out() << "messages: " << ortam.mesajMetinleri().join(u" | "_s) << Qt::endl;
    return hatalar ? 1 : 0;
}
