// Pictures of the history windows against a seeded service, for looking at them: previous
// orders, the order detail, the order movements, the statement, the invoice and collection
// windows, the balances tab with its dialog, and both reports.
//
//   gecmis-goruntuleri <output folder>

#include "testpenceresi.h"

#include "app/stil.h"
#include "catalogue/katalog.h"
#include "goruntuler.h"
#include "history/ayrintitahsilat.h"
#include "history/bakiyedegistir.h"
#include "history/bakiyesiparisler.h"
#include "history/cariekstre.h"
#include "history/gecmis.h"
#include "history/gecmishesaplari.h"
#include "history/gecmisortak.h"
#include "history/oncekisiparisler.h"
#include "history/raporform.h"
#include "serviceprocess.h"
#include "widgets/grid.h"
#include "widgets/groupfolding.h"
#include "widgets/kaynaklar.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvan::client;
using namespace korvan::test::goruntu;

namespace {

int hatalar = 0;

// Shows a window, waits until it is drawn and saves it.
void resimle(QWidget &w, const QDir &dir, const QString &ad)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        ++hatalar;
    QTest::qWait(150);
    hatalar += !kaydet(&w, dir, ad);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KaynaklariYukle();
    StilUygula(kUygulamaStili);
    const QDir dir = cikisKlasoru(argc, argv, 1, u"screenshots/history"_s);

    korvan::test::ServiceProcess servis;
    QString hata;
    if (!servis.start(&hata)) {
        out() << hata << Qt::endl;
        return 1;
    }
    katalogtesti::MesajKaydi mesajlar;
    {
        katalogtesti::TestPenceresi w(servis.endpoint(), servis.webPort(), u"DEMO-BAYI-01"_s,
                                      u"bayi1"_s);
        if (!w.girisYapildi()) {
            out() << "login refused" << Qt::endl;
            return 1;
        }
        GecmisSayfalari gecmis(w, &w, w.katalog().stokListesi);
        w.resize(1366, 768);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return 1;

        // Previous orders, then the detail of an order with a partly delivered line.
        OncekiSiparislerSayfasi &o = *gecmis.oncekiSiparisler;
        w.sekmeyeGec(Sekme::OncekiSiparisler);
        bekle([&] { return !o.yukleniyor(); });
        hatalar += !kaydet(&w, dir, u"onceki-siparisler"_s);
        QString sonraki;
        gecmisModalGoster = [&](QDialog &d) {
            resimle(d, dir, sonraki);
            return int(QDialog::Rejected);
        };
        const int parcali = o.ONCEKILER().find(u"DURUM", u"Parçalı Hazırlandı"_s);
        o.grid()->setCurrentRow(parcali >= 0 ? parcali : 0);
        sonraki = u"siparis-ayrintisi"_s;
        o.S1Click();
        sonraki = u"siparis-hareketleri"_s;
        o.T1Click();

        // The statement, an invoice and a card payment with its receipt button.
        CariEkstreSayfasi &e = *gecmis.cariEkstre;
        w.sekmeyeGec(Sekme::CariEkstre);
        bekle([&] { return !e.yukleniyor(); });
        hatalar += !kaydet(&w, dir, u"cari-ekstre"_s);
        DataSet &ek = e.EKSTRE();
        int fatura = -1, kart = -1;
        for (int r = 0; r < ek.recordCount(); ++r) {
            if (fatura < 0 && HareketTuru(ek.value(r, u"TURADI").toString()) == 2)
                fatura = r;
            if (ek.value(r, u"ACIKLAMA").toString().contains(u"Sanal POS"))
                kart = r;
        }
        sonraki = u"fatura-ayrintisi"_s;
        e.grid()->setCurrentRow(fatura);
        e.H1Click();
        sonraki = u"tahsilat-ayrintisi"_s;
        e.grid()->setCurrentRow(kart);
        e.H1Click();

        // The balances tab and its dialog.
        w.sekmeyeGec(Sekme::Bakiyeler);
        bekle([&] { return gecmis.benimbakiyesiparisler() != nullptr; });
        QTest::qWait(200);
        hatalar += !kaydet(&w, dir, u"bakiyeler"_s);
        Tbakiyesiparisler *b = gecmis.benimbakiyesiparisler();
        b->dialogGoster = [&](QDialog &d) {
            resimle(d, dir, u"bakiye-degistir"_s);
            return int(QDialog::Rejected);
        };
        b->B2Click();
        gecmisModalGoster = nullptr;
    }

    // The reports of a representative, over the last four months.
    katalogtesti::TestPenceresi t(servis.endpoint(), servis.webPort(), u"DEMO-TEMSILCI-01"_s,
                                  u"temsilci1"_s);
    Traporform r(&t, t.bagc().clone(), t.sbilgi());
    r.resize(1366, 768);
    r.show();
    if (!QTest::qWaitForWindowExposed(&r))
        return 1;
    r.tarih1->setDate(QDate::currentDate().addDays(-120));
    r.Button1Click();
    hatalar += !kaydet(&r, dir, u"rapor-siparisler"_s);
    r.gruplar->setExpanded(0, true);
    hatalar += !kaydet(&r, dir, u"rapor-siparisler-acik"_s);
    r.PageControl1->setCurrentWidget(r.tabstok);
    r.Button1Click();
    hatalar += !kaydet(&r, dir, u"rapor-stoklar"_s);
    return hatalar == 0 ? 0 : 1;
}
