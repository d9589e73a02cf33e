// The history tabs as a dealer with years of history feels them: from showing the tab to the
// full grid painted (previous orders, 5,000 orders; the statement, 20,000 rows with the running
// balance computed), and opening the detail of an order of 200 lines. Each figure is set beside
// a plain call of the same method(s) in the same run.

#include "benchsupport.h"
#include "testpenceresi.h"

#include "catalogue/katalog.h"
#include "history/ayrintisiparis.h"
#include "history/cariekstre.h"
#include "history/gecmis.h"
#include "history/gecmisortak.h"
#include "history/oncekisiparisler.h"
#include "remote/proxy.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTest>
#include <QTextStream>

using namespace korvan;
using namespace korvan::client;
using namespace Qt::StringLiterals;

namespace {

using bench::out;

// Shows another tab, then the measured one, and waits for its load and the first paint.
template <typename Sayfa> double sekmeOlc(katalogtesti::TestPenceresi &w, Sekme sekme, Sayfa &sayfa)
{
    // A tab that loads nothing of its own, so no other call runs beside the measured one.
    w.sekmeyeGec(Sekme::SanalPos);
    QCoreApplication::processEvents();
    // An idle event loop, as the program's own, until the load has ended.
    QEventLoop dongu;
    auto b = QObject::connect(&sayfa, &Sayfa::yuklendi, &dongu, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    w.sekmeyeGec(sekme);
    dongu.exec();
    QObject::disconnect(b);
    sayfa.grid()->view()->viewport()->repaint();
    return t.nsecsElapsed() / 1000.0;
}

template <typename F> double cagriOlc(Baglanti &bagc, F &&f)
{
    QElapsedTimer t;
    t.start();
    Baglanti klon = bagc.clone();
    klon.open();
    TServerMethods1Client proxy(klon);
    f(proxy);
    klon.close();
    return t.nsecsElapsed() / 1000.0;
}

void yaz(const char *ad, const bench::Stats &gosterim, const bench::Stats &cagri, double hedefMs,
         bool &tuttu)
{
    out() << "  " << ad << Qt::endl;
    out() << "    shown:          " << bench::describeMs(gosterim) << Qt::endl;
    out() << "    the call alone: " << bench::describeMs(cagri) << Qt::endl;
    out() << "    ratio shown/call (p50): " << QString::number(gosterim.p50 / cagri.p50, 'f', 2)
          << "  target " << hedefMs
          << " ms at p90: " << (gosterim.p90 / 1000.0 <= hedefMs ? "met" : "NOT met") << Qt::endl;
    tuttu = tuttu && gosterim.p90 / 1000.0 <= hedefMs;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenByDefault();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"korvan-bench-gecmis"_s);
    QCommandLineParser p;
    p.setApplicationDescription(u"The history tabs of a dealer with a long history"_s);
    p.addHelpOption();
    p.addOptions({
        {u"service"_s, u"korvan-service binary"_s, u"path"_s},
        {u"db"_s, u"Database with the long history (default: the cached one)"_s, u"file"_s},
        {u"cache"_s, u"Folder of the cached databases"_s, u"dir"_s,
         QDir::home().filePath(u".cache/korvan-bench"_s)},
        {u"iterations"_s, u"Showings per measurement"_s, u"n"_s, u"20"_s},
    });
    p.process(app);
    const int iterations = qMax(3, p.value(u"iterations"_s).toInt());
    // The demo data and the long history of the demo dealer.
    const bench::BenchService run = bench::startOnCachedDatabase(
        p, u"history-2000.db"_s, u"the long history"_s, 2000, {u"--long-history"_s, u"bayi1"_s});
    if (!run.service)
        return 1;
    const QString &db = run.db;
    bench::ServiceProcess &service = *run.service;
    katalogtesti::TestPenceresi w(service.endpoint(), 0, u"DEMO-BAYI-01"_s, u"bayi1"_s);
    if (!w.girisYapildi()) {
        out() << "login refused" << Qt::endl;
        return 1;
    }
    katalogtesti::MesajKaydi mesajlar;
    GecmisSayfalari gecmis(w, &w, w.katalog().stokListesi);
    w.resize(1350, 760);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    const int carino = w.sbilgi().CARINO();
    out() << "korvan-bench-gecmis: " << db << Qt::endl;
    bool tuttu = true;

    OncekiSiparislerSayfasi &o = *gecmis.oncekiSiparisler;
    CariEkstreSayfasi &e = *gecmis.cariEkstre;
    sekmeOlc(w, Sekme::OncekiSiparisler, o); // warm-up
    sekmeOlc(w, Sekme::CariEkstre, e);
    QList<double> onceki, oncekiCagri, ekstre, ekstreCagri;
    // Every measurement follows one of the other method, so that the service's caches are as
    // warm for the plain calls as for the tabs.
    for (int i = 0; i < iterations; ++i) {
        onceki.append(sekmeOlc(w, Sekme::OncekiSiparisler, o));
        ekstreCagri.append(cagriOlc(w.bagc(), [&](auto &px) { px.CariEkstreVer(carino); }));
        oncekiCagri.append(cagriOlc(w.bagc(), [&](auto &px) { px.OncekiSiparisler(carino); }));
        ekstre.append(sekmeOlc(w, Sekme::CariEkstre, e));
    }
    out() << "\nShowing the tab to the full grid painted (target 300 ms at p90)" << Qt::endl;
    out() << "  previous orders: " << o.ONCEKILER().recordCount()
          << " orders; statement: " << e.EKSTRE().recordCount() << " rows" << Qt::endl;
    yaz("\"Önceki Siparişler\" (OncekiSiparisler)", bench::summarize(onceki),
        bench::summarize(oncekiCagri), 300, tuttu);
    yaz("\"Cari Ekstre\" (CariEkstreVer + running balance)", bench::summarize(ekstre),
        bench::summarize(ekstreCagri), 300, tuttu);

    // The order with the most lines: the detail window loaded, computed and painted.
    int idno = 0, enCok = 0;
    for (int r = 0; r < qMin(50, o.ONCEKILER().recordCount()); ++r) {
        const int id = o.ONCEKILER().value(r, u"IDNO").toInt();
        Baglanti k = w.bagc().clone();
        k.open();
        TServerMethods1Client px(k);
        const int satirlar = px.SiparisAyrintisi2(carino, id).rowCount();
        if (satirlar > enCok) {
            enCok = satirlar;
            idno = id;
        }
    }
    gecmisModalGoster = [](QDialog &d) {
        d.show();
        d.repaint();
        return int(QDialog::Rejected);
    };
    QList<double> ayrinti, ayrintiCagri;
    for (int i = 0; i < iterations + 1; ++i) {
        QElapsedTimer t;
        t.start();
        if (auto pencere = o.SiparisAyrintisiHazirla(idno))
            modalGoster(*pencere);
        const double us = t.nsecsElapsed() / 1000.0;
        const double c = cagriOlc(w.bagc(), [&](auto &px) {
            px.SiparisAyrintisi2(carino, idno);
            px.SiparisAytintisiDip(0, idno);
        });
        if (i == 0)
            continue; // warm-up
        ayrinti.append(us);
        ayrintiCagri.append(c);
    }
    gecmisModalGoster = nullptr;
    out() << "\nOpening the detail of an order of " << enCok << " lines (target 150 ms at p90)"
          << Qt::endl;
    yaz("\"Siparişi İncele\" (SiparisAyrintisi2 + SiparisAytintisiDip)", bench::summarize(ayrinti),
        bench::summarize(ayrintiCagri), 150, tuttu);
    out() << "\nall targets: " << (tuttu ? "met" : "NOT met") << Qt::endl;
    if (!mesajlar.mesajlar.isEmpty())
        out() << "messages shown: " << mesajlar.metinler().join(u" | "_s) << Qt::endl;
    return 0;
}
