// Pictures of the catalogue pages against a seeded service, for looking at them: the stock list
// after a search (wide and narrow), the item dialog with its photo, the basket with ticked lines
// and totals, the confirmation, the product lists and the announcements.
//
//   katalog-goruntuleri <output folder>

#include "testpenceresi.h"

#include "app/stil.h"
#include "catalogue/duyurular.h"
#include "catalogue/katalog.h"
#include "catalogue/onaysip.h"
#include "catalogue/secenekgrubu.h"
#include "catalogue/sepet.h"
#include "catalogue/sepetsayfasi.h"
#include "catalogue/siparispaneli.h"
#include "catalogue/stokayarinti.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/urungirisi.h"
#include "catalogue/urunlistesi.h"
#include "goruntuler.h"
#include "serviceprocess.h"
#include "widgets/asyncresim.h"
#include "widgets/grid.h"
#include "widgets/kaynaklar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace korvan::client;

using namespace korvan::test::goruntu;

int main(int argc, char *argv[])
{
    // The offscreen platform lets the pictures be taken without a display; a platform the caller
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own look.
    KaynaklariYukle();
    StilUygula(kUygulamaStili);
    // The output folder is worked out from the command line, with "screenshots/catalogue" passed
    // as the fallback.
    const QDir dir = cikisKlasoru(argc, argv, 1, u"screenshots/catalogue"_s);

    korvan::test::ServiceProcess servis;
    QString hata;
    // Without a running service there is nothing to draw, so the program stops with exit code 1
    // before any window exists.
    if (!servis.start(&hata)) {
        out() << hata << Qt::endl;
        return 1;
    }
    katalogtesti::TestPenceresi w(servis.endpoint(), servis.webPort(), u"DEMO-BAYI-01"_s,
                                  u"bayi1"_s);
    if (!w.girisYapildi()) {
        out() << "login refused" << Qt::endl;
        return 1;
    }
    // Every message box raised from here on is recorded and printed at the end rather than shown.
    katalogtesti::MesajKaydi mesajlar;
    KatalogSayfalari &k = w.katalog();
    w.resize(1366, 768);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    // Counts failed saves: each kaydet that returns false adds one, and any count above zero makes
    // the exit code 1.
    int hatalar = 0;

    // Stock list after a search, wide and narrow.
    w.araedit()->setText(u"FREN"_s);
    k.stokListesi->Ara();
    // The picture must wait for the search to finish, or it would show the list while it is still
    // loading.
    bekle([&] { return !k.stokListesi->aramaSuruyor(); });
    hatalar += !kaydet(&w, dir, u"stok-genis"_s);
    w.resize(1100, 768);
    // Below the wide limit the rows grow to 100 pixels; waiting up to 3000 ms for that height
    // proves the narrow layout is in place before the picture.
    bekle([&] { return k.stokListesi->grid()->rowHeight() == 100; }, 3000);
    hatalar += !kaydet(&w, dir, u"stok-dar"_s);
    w.resize(1366, 768);
    // Going back to 1366 wide and waiting for 40-pixel rows keeps the later pictures in the wide
    // layout.
    bekle([&] { return k.stokListesi->grid()->rowHeight() == 40; }, 3000);

    // The item dialog with its photo: an item that has one and is not in the basket.
    k.sepet->SepetYenile();
    DataSet &stok = k.stokListesi->stok();
    int satir = -1;
    // Takes the first row that has a photo (RESIM 1) and whose stock number is not in the basket;
    // the loop stops as soon as one is found, and with none the dialog picture is skipped.
    for (int r = 0; r < stok.recordCount() && satir < 0; ++r)
        if (stok.value(r, u"RESIM").toInt() == 1 &&
            k.sepet->veri().find(u"STOKNO", stok.value(r, u"STOK_STOKNO")) < 0)
            satir = r;
    if (satir >= 0) {
        k.stokListesi->grid()->setCurrentRow(satir);
        // The hook stands in for the modal run: it shows the dialog, waits up to 5000 ms for the
        // photo, sets the quantity to 2, saves the picture and answers Accepted as if confirmed.
        k.urunGirisi->dialogGoster = [&](QDialog &d) {
            auto *diyalog = qobject_cast<Tstokayarinti *>(&d);
            d.show();
            (void)QTest::qWaitForWindowExposed(&d);
            bekle([&] { return !diyalog->AsyncResim1->resim().isNull(); }, 5000);
            diyalog->adet->setValue(2);
            hatalar += !kaydet(&d, dir, u"kalem"_s);
            return int(QDialog::Accepted);
        };
        k.urunGirisi->ListedenGir(*k.stokListesi->grid(), stok, GirisKaynagi::StokListesi);
        // Cleared so no later entry dialog goes through this picture-taking hook.
        k.urunGirisi->dialogGoster = nullptr;
    }

    // The basket with some lines ticked and the totals.
    w.sekmeyeGec(Sekme::Sepet);
    SepetSayfasi *sepetSayfasi = k.sepetSayfasi;
    SiparisPaneli *panel = sepetSayfasi->siparisPaneli();
    // Unticks every line first, so that only rows 0, 2, 4 and so on end up ticked by the loop.
    sepetSayfasi->Button5Click();
    for (int r = 0; r < k.sepet->veri().recordCount(); r += 2) {
        sepetSayfasi->grid()->setCurrentRow(r);
        sepetSayfasi->Deitir1Click(u"SEC"_s);
    }
    // secenek may give null, so the first cargo type is clicked only if it exists; company index 1
    // skips the blank first entry.
    if (QRadioButton *tur = panel->boxkargo->secenek(0))
        tur->click();
    panel->kargocombo->setCurrentIndex(1);
    panel->aciklamagir->setPlainText(u"Salı gününe kadar teslim rica ederiz."_s);
    hatalar += !kaydet(&w, dir, u"sepet"_s);

    // The confirmation.
    panel->dialogGoster = [&](QDialog &d) {
        d.show();
        (void)QTest::qWaitForWindowExposed(&d);
        hatalar += !kaydet(&d, dir, u"onay"_s);
        return int(QDialog::Rejected);
    };
    panel->Button1Click();

    // The product lists and the announcements.
    QSignalSpy yeni(k.yeniStoklar, &UrunListesiSayfasi::yuklendi);
    w.sekmeyeGec(Sekme::YeniStoklar);
    bekle([&] { return yeni.size() > 0; });
    hatalar += !kaydet(&w, dir, u"yeni-stoklar"_s);
    QSignalSpy kampanya(k.kampanyali, &UrunListesiSayfasi::yuklendi);
    w.sekmeyeGec(Sekme::KampanyaliStoklar);
    bekle([&] { return kampanya.size() > 0; });
    hatalar += !kaydet(&w, dir, u"kampanyali"_s);
    QSignalSpy duyuru(k.duyurular, &DuyurularSayfasi::yuklendi);
    w.sekmeyeGec(Sekme::Duyurular);
    bekle([&] { return duyuru.size() > 0; });
    hatalar += !kaydet(&w, dir, u"duyurular"_s);

    // Recorded messages are printed for the reader but do not change the exit code.
    if (!mesajlar.mesajlar.isEmpty())
        out() << "messages: " << mesajlar.metinler().join(u" | "_s) << Qt::endl;
    return hatalar ? 1 : 0;
}
