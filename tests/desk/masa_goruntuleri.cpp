// Pictures of the representative's desk and of the screens that reach outside
// the order service, taken against a freshly seeded service: the desk with its
// counters, a list and the information panel, the date dialog (desk/); the mail
// form, the request form, the payment tab and the documents tab during a
// download (outside/).
//
//   masa-goruntuleri <desk folder> <outside folder>
//   masa-goruntuleri --ekran <folder> <size>
//       under a window manager, as a representative who may change prices: the desk, the
//       balances tab, an order's detail and the balance change dialog, each as the whole
//       screen saved as <window>-<size>.png; fails when a window does not fit the screen.

#include "istemciortami.h"

#include "goruntuler.h"

#include "app/anapencere.h"
#include "app/programblogu.h"
#include "desk/seccari.h"
#include "desk/tarihsec.h"
#include "extras/acilisreklam.h"
#include "extras/dosyalar.h"
#include "extras/kullanicikayit.h"
#include "extras/mailform.h"
#include "extras/sanalpos.h"
#include "history/ayrintisiparis.h"
#include "history/bakiyedegistir.h"
#include "history/bakiyesiparisler.h"
#include "history/gecmis.h"
#include "history/oncekisiparisler.h"
#include "session/girisformu.h"
#include "testdb.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace korvan::client;
using korvan::test::IstemciOrtami;
using korvan::test::ModalRobot;
using namespace korvan::test::goruntu;

namespace {

// The window as it is on the screen (an embedded browser draws outside the widget tree).
bool ekrandanKaydet(QWidget *w, const QDir &dir, const QString &ad)
{
    // Pending events are processed first so the window's latest paint is on screen. The grab then
    // takes the pixels at the window's id from the screen, not a render of the widget tree.
    QCoreApplication::processEvents();
    return resmiKaydet(w->screen()->grabWindow(w->winId()), dir, ad);
}

// The whole screen after the window has settled; says whether the window fits the screen.
bool ekraniKaydet(QWidget *w, const QDir &dir, const QString &ad)
{
    // A window that never becomes exposed gives false, so it counts as a failed picture.
    if (!QTest::qWaitForWindowExposed(w))
        return false;
    // son starts as a default QRect, so the first check never matches a real frame and at least
    // two reads, 250 ms apart, are taken.
    QRect son;
    // Waits until the frame geometry reads the same twice in a row, that is, until it stops moving
    // or resizing.
    bekle([&] {
        const bool ayni = w->frameGeometry() == son;
        son = w->frameGeometry();
        QTest::qWait(250);
        return ayni;
    });
    // A further fixed pause after the geometry has settled, before the picture is taken.
    QTest::qWait(300);
    const QRect ekran = w->screen()->geometry();
    // The window fits only when its whole frame geometry lies inside the screen geometry.
    const bool sigar = ekran.contains(w->frameGeometry());
    out() << "  " << ad << ": screen " << ekran.width() << 'x' << ekran.height() << ", window "
          << w->frameGeometry().width() << 'x' << w->frameGeometry().height() << " at "
          << w->frameGeometry().x() << ',' << w->frameGeometry().y()
          << (sigar ? " fits" : " DOES NOT FIT") << Qt::endl;
    // grabWindow(0) grabs the whole screen. The picture is saved before the fit is checked, so a
    // window that does not fit is still saved but gives false.
    return resmiKaydet(w->screen()->grabWindow(0), dir, ad) && sigar;
}

// The representative's screens at one screen size (run under a window manager).
int ekranlar(IstemciOrtami &ortam, const QDir &dir, const QString &boy)
{
    // CariSecimiAc makes the desk open after the login, so the robot below gets a desk to
    // photograph.
    Tgirisform::setCariSecimi(CariSecimiAc);
    ortam.setBilgisayarId(u"DEMO-TEMSILCI-02"_s);
    int hatalar = 0;
    // The robot is offered each modal widget. It returns false for anything that is not a desk,
    // leaving it alone. For a desk it lists every customer, focuses the third row, waits for the
    // information panel, takes the picture and then chooses that customer with Button1.
    ModalRobot masaRobotu([&](QWidget *modal) {
        auto *masa = qobject_cast<Tseccari *>(modal);
        if (!masa)
            return false;
        bekle([&] { return masa->isVisible(); });
        // Counter button 0 lists all customers.
        QTest::mouseClick(masa->sayacDugmesi(0), Qt::LeftButton);
        masa->cxGrid1()->setCurrentRow(masa->cxGrid1()->rowAt(2));
        bekle([&] { return masa->ayrintiHazir(); });
        // Every failed or non-fitting picture adds one to hatalar.
        hatalar += !ekraniKaydet(masa, dir, u"masa-"_s + boy);
        QTest::mouseClick(masa->Button1(), Qt::LeftButton);
        return true;
    });
    // The start robot logs in as the second representative and rejects the opening advert.
    auto robot = korvan::test::baslangicRobotu(u"TEMSILCI2"_s, u"1234"_s, {},
                                               [](Tacilisreklam &p) { p.reject(); });
    // ProgramiBaslat returns the main window; unique_ptr deletes it on every return path. A null
    // result ends with exit code 1.
    auto form = std::unique_ptr<TForm1>(ProgramiBaslat());
    if (!form) {
        out() << "the program did not start" << Qt::endl;
        return 1;
    }
    // The startup gets up to 30 s. The next wait lets the desk robot finish, so no modal is left
    // over the main window.
    bekle([&] { return form->baslangicBitti(); }, 30000);
    bekle([&] { return QApplication::activeModalWidget() == nullptr; });

    form->sekmeyeGec(Sekme::Bakiyeler);
    GecmisSayfalari *gecmis = form->gecmis();
    // The balances page may not exist yet right after the tab switch, so the wait checks for both
    // the page and its records.
    bekle([&] {
        Tbakiyesiparisler *b = gecmis->benimbakiyesiparisler();
        return b && b->bakiyesepet().recordCount() > 0;
    });
    Tbakiyesiparisler *bakiyeler = gecmis->benimbakiyesiparisler();
    // If the page is still missing after the wait, the run ends without the remaining pictures.
    if (!bakiyeler)
        return 1;
    bakiyeler->grid()->setCurrentRow(bakiyeler->grid()->rowAt(0));
    hatalar += !ekraniKaydet(form.get(), dir, u"bakiyeler-"_s + boy);

    // "Bakiye Değiştir" with 5000 typed (read as 1000).
    ortam.mesajCevabi = 6;
    // This hook takes the place of running the dialog. It shows the dialog without a modal loop,
    // types into adet, saves the picture and answers Rejected, so no balance is changed.
    bakiyeler->dialogGoster = [&](QDialog &d) {
        d.show();
        if (auto *bd = qobject_cast<Tbakiyedegistir *>(&d)) {
            bd->adet->selectAll();
            QTest::keyClicks(bd->adet, u"5000"_s);
        }
        hatalar += !ekraniKaydet(&d, dir, u"bakiye-degistir-"_s + boy);
        return int(QDialog::Rejected);
    };
    // B2Click opens the dialog through the hook. The hook is then cleared so later dialogs run in
    // the normal way.
    bakiyeler->B2Click();
    bakiyeler->dialogGoster = nullptr;

    form->sekmeyeGec(Sekme::OncekiSiparisler);
    OncekiSiparislerSayfasi *onceki = gecmis->oncekiSiparisler;
    bekle([&] { return onceki->ONCEKILER().recordCount() > 0; });
    // The detail is built for the IDNO of the first previous order. A null result counts as one
    // failure.
    if (auto ayrinti =
            onceki->SiparisAyrintisiHazirla(onceki->ONCEKILER().value(0, u"IDNO").toInt())) {
        ayrinti->show();
        hatalar += !ekraniKaydet(ayrinti.get(), dir, u"siparis-ayrintisi-"_s + boy);
    } else {
        ++hatalar;
    }
    // The exit code is 0 only when every picture was saved and every window fit.
    return hatalar == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    IstemciOrtami::evHazirla();
    UygulamaOncesiAyarlar();
    QApplication app(argc, argv);
    // The screen mode needs at least three arguments: --ekran, the folder (argv[2]) and the size
    // (argv[3]). The size only goes into the file names.
    if (argc > 3 && qstrcmp(argv[1], "--ekran") == 0) {
        IstemciOrtami ortam;
        QString hata;
        if (!ortam.kur(&hata)) {
            out() << hata << Qt::endl;
            return 1;
        }
        // The port is set before the program starts, so the main window reaches the test service.
        TForm1::setServisPortu(ortam.servisPortu());
        return ekranlar(ortam, cikisKlasoru(argc, argv, 2, u"screenshots/screens"_s),
                        QString::fromLocal8Bit(argv[3]));
    }
    // Without arguments, the pictures go to the default folders.
    const QDir masaDir = cikisKlasoru(argc, argv, 1, u"screenshots/desk"_s);
    const QDir disDir = cikisKlasoru(argc, argv, 2, u"screenshots/outside"_s);

    IstemciOrtami ortam;
    QString hata;
    if (!ortam.kur(&hata)) {
        out() << hata << Qt::endl;
        return 1;
    }
    {
        // The database is opened under the connection name "g". The query adds a document of 160 ×
        // 1024 × 1024 = 167,772,160 bytes, so its download takes long enough to be photographed
        // partway.
        QSqlDatabase db = korvan::test::openServiceDatabase(ortam.servis().dbUrl(), u"g"_s);
        korvan::test::runSql(
            db,
            u"INSERT INTO documents(description, file_name, data, sort_order, active, added_at) "
            "VALUES ('2026 Genel Katalog (büyük dosya)', 'katalog-2026.pdf', ?, 0, 1, '')"_s,
            {QByteArray(160 * 1024 * 1024, 'k')});
        // The handle is closed and leaves its scope before removeDatabase. Qt warns when a
        // connection is removed while a QSqlDatabase still refers to it.
        db.close();
    }
    QSqlDatabase::removeDatabase(u"g"_s);
    TForm1::setServisPortu(ortam.servisPortu());
    Tgirisform::setCariSecimi(CariSecimiAc);
    ortam.setBilgisayarId(u"DEMO-TEMSILCI-01"_s);
    int hatalar = 0;

    // The desk right after the login: all customers, the third one focused.
    ModalRobot masaRobotu([&](QWidget *modal) {
        // Same as in the screen mode, but this robot also pictures the date dialog before it
        // chooses the customer.
        auto *masa = qobject_cast<Tseccari *>(modal);
        if (!masa)
            return false;
        bekle([&] { return masa->isVisible(); });
        QTest::mouseClick(masa->sayacDugmesi(0), Qt::LeftButton);
        masa->cxGrid1()->setCurrentRow(masa->cxGrid1()->rowAt(2));
        QTest::qWait(300);
        hatalar += !kaydet(masa, masaDir, u"cari-secimi"_s);
        // exec below blocks, so the picture is scheduled first. The single shot fires inside the
        // dialog's own loop, saves it and rejects it, which lets exec return.
        QTimer::singleShot(300, [&] {
            if (auto *t = qobject_cast<Ttarihsec *>(QApplication::activeModalWidget())) {
                hatalar += !kaydet(t, masaDir, u"tarih-sec"_s);
                t->reject();
            }
        });
        // The dialog is created only for its picture. Its result is not used.
        Ttarihsec tarih(masa);
        tarih.exec();
        QTest::mouseClick(masa->Button1(), Qt::LeftButton);
        return true;
    });
    auto robot = korvan::test::baslangicRobotu(u"TEMSILCI1"_s, u"1234"_s, {},
                                               [](Tacilisreklam &p) { p.reject(); });
    auto form = std::unique_ptr<TForm1>(ProgramiBaslat());
    if (!form) {
        out() << "the program did not start" << Qt::endl;
        return 1;
    }
    bekle([&] { return form->baslangicBitti(); }, 30000);
    bekle([&] { return QApplication::activeModalWidget() == nullptr; });
    QTest::qWait(500);

    {
        // Each form lives in its own scope, so it is destroyed right after its picture.
        Tmailform m(form.get(), form->bagc(), form->sbilgi());
        m.show();
        m.baslik()->setText(u"Haftalık sipariş hakkında"_s);
        m.konu()->setPlainText(u"Merhaba,\nFren balatası siparişimizin sevk tarihini öğrenebilir "
                               "miyiz?\nTeşekkürler, iyi çalışmalar."_s);
        QTest::qWait(200);
        hatalar += !kaydet(&m, disDir, u"mail-gonder"_s);
    }
    {
        Tkullanicikayit k(form.get(), form->bagc(), form->sbilgi());
        k.show();
        k.kutu(u"yetkili"_s)->setText(u"Serkan Demir"_s);
        k.kutu(u"mail"_s)->setText(u"serkan.demir@korvanoto.com.tr"_s);
        QTest::qWait(200);
        hatalar += !kaydet(&k, disDir, u"sifre-degistirme-istegi"_s);
    }

    form->sekmeyeGec(Sekme::SanalPos);
    // A fixed four-second wait, then a grab from the screen instead of kaydet.
    QTest::qWait(4000);
    hatalar += !ekrandanKaydet(form.get(), disDir, u"sanal-pos"_s);

    ortam.mesajCevabi = 6; // "Evet" to the download question
    form->sekmeyeGec(Sekme::Dosyalar);
    DosyalarSayfasi *d = form->dosyalar();
    // Waits until the file table is open and no longer loading, so row 0 exists before it is
    // selected.
    bekle([&] { return d->dosyatable().isOpen() && !d->yukleniyor(); });
    d->grid()->setCurrentRow(0);
    d->IndirTiklandi(0);
    // Waits up to 60 s until row 0's ILERI value reaches 35 or the download ends. If the download
    // ends early, the picture shows it finished.
    bekle(
        [&] {
            const int i = d->dosyatable().value(0, u"ILERI").toInt();
            return i >= 35 || !d->indirmeYapiliyor();
        },
        60000);
    hatalar += !kaydet(form.get(), disDir, u"dosyalar-indiriliyor"_s);
    // The program waits for the download to end before returning, for up to 120 s.
    bekle([&] { return !d->indirmeYapiliyor(); }, 120000);
    return hatalar == 0 ? 0 : 1;
}
