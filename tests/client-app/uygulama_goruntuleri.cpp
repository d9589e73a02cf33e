// Pictures of the program as a dealer first sees it, taken against a freshly
// seeded service through the program's own start-up: the login dialog, the
// opening-screen viewer, the main window after its start-up loads and after a
// stock search.
//
//   uygulama-goruntuleri <output folder>

#include "istemciortami.h"

#include "goruntuler.h"

#include "app/anapencere.h"
#include "app/programblogu.h"
#include "catalogue/katalog.h"
#include "catalogue/sepet.h"
#include "catalogue/stoklistesi.h"
#include "extras/acilisreklam.h"
#include "session/girisformu.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextStream>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvan::client;
using korvan::test::IstemciOrtami;

using namespace korvan::test::goruntu;

int main(int argc, char *argv[])
{
    IstemciOrtami::evHazirla();
    UygulamaOncesiAyarlar();
    QApplication app(argc, argv);
    out().setEncoding(QStringConverter::Utf8);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"screenshots/app"_s);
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
        [&](Tgirisform &giris) { hatalar += !kaydet(&giris, dir, u"giris"_s); },
        [&](Tacilisreklam &p) {
            hatalar += !kaydet(&p, dir, u"acilis-ekrani"_s);
            QTest::keyClick(&p, Qt::Key_Escape);
        });

    std::unique_ptr<TForm1> form(ProgramiBaslat());
    if (!form) {
        out() << "login refused: " << ortam.mesajMetinleri().join(u" | "_s) << Qt::endl;
        return 1;
    }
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
