// The stock tab as the dealer feels it: from Enter in the search box to the rows painted, on a
// large seeded catalogue; and scrolling a long list, step by step, in the wide and the narrow
// layout (the narrow one draws the price-information column).

#include "benchsupport.h"
#include "testpenceresi.h"

#include "catalogue/katalog.h"
#include "catalogue/stoklistesi.h"
#include "remote/proxy.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextStream>

using namespace korvan;
using namespace korvan::client;
using namespace Qt::StringLiterals;

namespace {

using bench::out;

// One search as the user makes it: Enter in the box, then wait until the rows are painted.
struct AramaOlcumu
{
    // Microseconds from sending Enter until the forced repaint has finished, so cizimUs is part of
    // it.
    double toplamUs = 0; // Enter to rows painted
    double cizimUs = 0;  // the first paint of the new rows
    int satirSayisi = 0;
};

// Sets the text, then sends Enter straight to the line edit. It pumps the event loop until the
// page emits aramaBitti, then forces a synchronous repaint of the grid. cizimUs is the part
// measured after the signal.
AramaOlcumu aramaOlc(katalogtesti::TestPenceresi &w, const QString &metin)
{
    StokListesiSayfasi *sayfa = w.katalog().stokListesi;
    QLineEdit *kutu = w.araedit();
    kutu->setText(metin);
    bool bitti = false;
    // Connected before Enter is sent, so the signal is caught even if the search finishes inside
    // sendEvent. The lambda holds bitti by reference and is disconnected before returning, so it
    // never outlives it.
    auto baglanti = QObject::connect(sayfa, &StokListesiSayfasi::aramaBitti, [&] { bitti = true; });
    QElapsedTimer t;
    t.start();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(kutu, &enter);
    // Each pass blocks for up to 50 ms instead of spinning. The loop has no overall limit and ends
    // only when aramaBitti arrives.
    while (!bitti)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(baglanti);
    const qint64 once = t.nsecsElapsed();
    // repaint() paints at once rather than scheduling an update, so the paint is inside the
    // measured time.
    sayfa->grid()->view()->viewport()->repaint();
    AramaOlcumu o;
    o.toplamUs = t.nsecsElapsed() / 1000.0;
    o.cizimUs = (t.nsecsElapsed() - once) / 1000.0;
    o.satirSayisi = sayfa->stok().recordCount();
    return o;
}

// The same call without a window: open, StokAraGetir, close.
double cagriOlc(Baglanti &bagc, const wire::TSonucBilgisi &bilgi, const QString &metin)
{
    QElapsedTimer t;
    t.start();
    // A clone is used so the window's own connection is left as it is. Opening and closing the
    // clone are inside the timing, not only the call.
    Baglanti klon = bagc.clone();
    klon.open();
    TServerMethods1Client proxy(klon);
    proxy.StokAraGetir(metin, bilgi);
    klon.close();
    return t.nsecsElapsed() / 1000.0;
}

// A list of n rows made of copies of the current search result, each with its own number.
void uzunListe(DataSet &stok, int n)
{
    // Source rows are repeated cyclically: 3 rows and n = 7 give rows 0,1,2,0,1,2,0 with
    // STOK_STOKNO set to 1 through 7. An empty result leaves the list empty, and a table without
    // STOK_STOKNO gets its copies unchanged.
    const wire::Table kaynak = stok.toTable();
    wire::Table t;
    t.columns = kaynak.columns;
    const int no = t.columnIndex(u"STOK_STOKNO"_s);
    for (int i = 0; i < n && !kaynak.rows.isEmpty(); ++i) {
        wire::Row r = kaynak.rows.at(i % kaynak.rows.size());
        if (no >= 0)
            r[no] = i + 1;
        t.rows.append(r);
    }
    stok.loadFromTable(t);
    FloatFormatla(stok);
}

// Scrolls through the list one step at a time and times the repaint of each step.
bench::Stats kaydirmaOlc(Grid *grid, int adim, int adimSayisi)
{
    QTableView *view = grid->view();
    QScrollBar *bar = view->verticalScrollBar();
    // Going back to the top and painting first keeps the initial paint out of the first step's
    // figure.
    bar->setValue(0);
    view->viewport()->repaint();
    QList<double> sureler;
    // Stops at the bottom as well, so a short list gives fewer samples. With maximum 1000 and step
    // 40, only 25 steps are timed.
    for (int i = 0; i < adimSayisi && bar->value() < bar->maximum(); ++i) {
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->value() + adim);
        view->viewport()->repaint();
        sureler.append(t.nsecsElapsed() / 1000.0);
    }
    return bench::summarize(sureler);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenByDefault();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"korvan-bench-katalog"_s);
    QCommandLineParser p;
    p.setApplicationDescription(u"Stock search shown and list scrolling in the client"_s);
    p.addHelpOption();
    p.addOptions({
        {u"service"_s, u"korvan-service binary"_s, u"path"_s},
        {u"db"_s, u"Seeded database (default: the cached one, seeded when missing)"_s, u"file"_s},
        {u"items"_s, u"Stock items of the cached database"_s, u"n"_s, u"1000000"_s},
        {u"cache"_s, u"Folder of the cached databases"_s, u"dir"_s,
         QDir::home().filePath(u".cache/korvan-bench"_s)},
        {u"iterations"_s, u"Searches per text"_s, u"n"_s, u"20"_s},
        {u"text"_s, u"A search text (repeatable)"_s, u"text"_s},
        {u"rows"_s, u"Rows of the scrolled list"_s, u"n"_s, u"10000"_s},
        {u"target-ms"_s, u"Enter to rows shown, target in milliseconds"_s, u"ms"_s, u"300"_s},
    });
    p.process(app);
    const int items = p.value(u"items"_s).toInt();
    // At least 3 searches per text and at least 100 rows are used. A non-numeric value reads as 0,
    // so it falls back to these minimums.
    const int iterations = qMax(3, p.value(u"iterations"_s).toInt());
    const int rows = qMax(100, p.value(u"rows"_s).toInt());
    const double targetMs = p.value(u"target-ms"_s).toDouble();
    const QStringList texts =
        p.isSet(u"text"_s) ? p.values(u"text"_s) : QStringList{u"FREN"_s, u"FİLTRE"_s};

    const bench::BenchService run = bench::startOnCachedItems(p, items);
    // The reason for the failure has already been written by startOnCachedItems.
    if (!run.service)
        return 1;
    const QString &db = run.db;
    bench::ServiceProcess &service = *run.service;

    katalogtesti::TestPenceresi w(service.endpoint(), 0, u"DEMO-BAYI-01"_s, u"bayi1"_s);
    if (!w.girisYapildi()) {
        out() << "login refused" << Qt::endl;
        return 1;
    }
    katalogtesti::MesajKaydi mesajlar; // a failed search must not stop the run on a dialog
    w.resize(1350, 760);
    w.show();
    // Painting is only meaningful once the window is exposed; the offscreen platform still reports
    // exposure.
    if (!QTest::qWaitForWindowExposed(&w)) {
        out() << "window not shown" << Qt::endl;
        return 1;
    }

    out() << "korvan-bench-katalog: " << db << Qt::endl;
    out() << "\nEnter in the search box to the rows painted (target " << targetMs << " ms at p90)"
          << Qt::endl;
    bool hedefTuttu = true;
    for (const QString &metin : texts) {
        // The result is discarded, so the first search of each text is not counted.
        aramaOlc(w, metin); // warm-up: caches of the service and the grid
        QList<double> toplam, cizim, cagri;
        int satirSayisi = 0;
        for (int i = 0; i < iterations; ++i) {
            const AramaOlcumu o = aramaOlc(w, metin);
            toplam.append(o.toplamUs);
            cizim.append(o.cizimUs);
            satirSayisi = o.satirSayisi;
            // The bare call is timed right after each windowed search, so both series run under
            // the same conditions.
            cagri.append(cagriOlc(w.bagc(), w.sbilgi(), metin));
        }
        const bench::Stats st = bench::summarize(toplam);
        const bench::Stats sc = bench::summarize(cagri);
        const bench::Stats sp = bench::summarize(cizim);
        out() << "  \"" << metin << "\" " << satirSayisi << " rows" << Qt::endl;
        out() << "    shown:          " << bench::describeMs(st) << Qt::endl;
        out() << "    the call alone: " << bench::describeMs(sc) << Qt::endl;
        out() << "    first paint:    " << bench::describeMs(sp) << Qt::endl;
        // This is the difference of the two medians, not the median of per-search differences.
        out() << "    client's share (shown - call, p50): " << bench::formatMs(st.p50 - sc.p50)
              << Qt::endl;
        // p90 is in microseconds and the target in milliseconds: with a target of 300, a p90 of
        // 310000 µs is 310 ms and misses it.
        if (st.p90 / 1000.0 > targetMs)
            hedefTuttu = false;
    }
    out() << "  target " << targetMs << " ms at p90: " << (hedefTuttu ? "met" : "NOT met")
          << Qt::endl;
    if (!mesajlar.mesajlar.isEmpty())
        out() << "  messages shown: " << mesajlar.metinler().join(u" | "_s) << Qt::endl;

    // Scrolling a long list.
    StokListesiSayfasi *sayfa = w.katalog().stokListesi;
    // A fresh search with the first text supplies the rows that uzunListe copies.
    aramaOlc(w, texts.first());
    uzunListe(sayfa->stok(), rows);
    Grid *grid = sayfa->grid();
    out() << "\nScrolling " << grid->rowCount()
          << " rows, repaint per step (smooth: p99 under 16.7 ms)" << Qt::endl;
    struct Duzen
    {
        const char *ad;
        int genislik;
    };
    for (const Duzen &d : {Duzen{"wide (1350 px, rows 40 px)", 1350},
                           Duzen{"narrow (1100 px, rows 100 px, drawn price column)", 1100}}) {
        w.resize(d.genislik, 760);
        // Lets the resize reach the widgets before StokGridDuzenle lays the grid out for the new
        // width.
        QCoreApplication::processEvents();
        sayfa->StokGridDuzenle();
        QTableView *view = grid->view();
        // The wheel uses the scroll bar's single step and paging its page step, each with at most
        // 300 timed steps.
        const bench::Stats tek = kaydirmaOlc(grid, view->verticalScrollBar()->singleStep(), 300);
        const bench::Stats sayfaSayfa =
            kaydirmaOlc(grid, view->verticalScrollBar()->pageStep(), 300);
        out() << "  " << d.ad << Qt::endl;
        // 16700 µs is one frame at 60 Hz; smooth means 99% of steps repaint within a frame.
        out() << "    wheel step: " << bench::describeMs(tek) << "  "
              << (tek.p99 < 16700 ? "smooth" : "NOT smooth") << Qt::endl;
        out() << "    page step:  " << bench::describeMs(sayfaSayfa) << "  "
              << (sayfaSayfa.p99 < 16700 ? "smooth" : "NOT smooth") << Qt::endl;
    }
    return 0;
}
