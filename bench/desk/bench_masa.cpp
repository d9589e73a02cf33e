// The representative's desk with many customers, as the representative feels it: the eight
// counters filled before the window shows, and a search or a counter button until its list is
// painted; then the list calls alone, slim and whole.

#include "benchsupport.h"

#include "desk/seccari.h"
#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace korvan;
using namespace korvan::client;
using namespace Qt::StringLiterals;

namespace {

using bench::out;

// From the action to the list painted.
double listeOlc(Tseccari &masa, const std::function<void()> &eylem)
{
    // Runs the action, forces a synchronous repaint of the desk's grid, then drains pending
    // events, and all of it is inside the time. The QTest clicks and keys in the actions are
    // delivered synchronously, so the slots they trigger run within eylem().
    QElapsedTimer t;
    t.start();
    eylem();
    masa.cxGrid1()->view()->viewport()->repaint();
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenByDefault();
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(u"The representative's desk with many customers"_s);
    p.addHelpOption();
    p.addOptions(
        {{u"customers"_s, u"Customers of the representative (20000)"_s, u"n"_s, u"20000"_s},
         {u"iterations"_s, u"Runs of each measurement (30)"_s, u"n"_s, u"30"_s},
         {u"service"_s, u"korvan-service binary"_s, u"path"_s}});
    p.process(app);
    const int musteri = p.value(u"customers"_s).toInt();
    const int tekrar = p.value(u"iterations"_s).toInt();
    // Unusable option values exit with 2, apart from the 1 used for seeding, start or login
    // failures.
    if (musteri < 1 || tekrar < 1)
        return 2;

    const QString servis = bench::serviceBinary(p.value(u"service"_s));
    // The database lives in a temporary folder removed when main returns, so each run seeds anew
    // with 500 items and the requested desk customers.
    QTemporaryDir dir;
    const QString db = dir.filePath(u"masa.db"_s);
    QString hata;
    if (!bench::seedDatabase(servis, db, 500, &hata,
                             {u"--desk-customers"_s, QString::number(musteri)})) {
        out() << hata << Qt::endl;
        return 1;
    }
    bench::ServiceProcess service(servis, db, {u"--web-port"_s, u"0"_s});
    if (!bench::startService(service))
        return 1;

    Baglanti bag(service.endpoint());
    bag.setLogin(u"temsilci1"_s, u"1234"_s);
    wire::TSonucBilgisi bilgi;
    try {
        bag.open();
        TServerMethods1Client proxy(bag);
        // When BuyukGetir returns no value, a default TSonucBilgisi is used, and every later call
        // goes on with it.
        bilgi = proxy.BuyukGetir(u"DEMO-TEMSILCI-01"_s).value_or(wire::TSonucBilgisi());
        bag.close();
    } catch (const std::exception &e) {
        out() << "login failed: " << e.what() << Qt::endl;
        return 1;
    }

    out() << "Desk of a representative with " << musteri << " more customers (" << tekrar
          << " runs each)" << Qt::endl;

    // The counters, filled before the window shows.
    QList<double> sayaclar;
    for (int i = 0; i < tekrar; ++i) {
        // A new desk that is never shown, so only the calls and filling of the counters are timed,
        // with no painting.
        Tseccari masa(nullptr);
        masa.bag = &bag;
        masa.bilgim = &bilgi;
        QElapsedTimer t;
        t.start();
        masa.SepetSayisiYaz();
        masa.TusSonuclari();
        sayaclar << t.nsecsElapsed() / 1000.0;
    }
    const bench::Stats s1 = bench::summarize(sayaclar);
    out() << "  eight counters before showing   " << bench::describeMs(s1)
          << "  target p90 < 100 ms: " << (s1.p90 < 100000 ? "met" : "NOT met") << Qt::endl;

    // This one shown desk serves every list measurement, so each run starts from the list the
    // previous run left.
    Tseccari masa(nullptr);
    masa.bag = &bag;
    masa.bilgim = &bilgi;
    masa.resize(1350, 775);
    masa.show();
    QCoreApplication::processEvents();

    struct Olcum
    {
        QString ad;
        std::function<void()> eylem;
    };
    const QList<Olcum> olcumler = {
        {u"\"Tüm Carileri Listeler\" (all)"_s,
         [&] { QTest::mouseClick(masa.sayacDugmesi(0), Qt::LeftButton); }},
        {u"search \"YILDIZ\" + Enter"_s,
         [&] {
             masa.NEdit1()->setText(u"YILDIZ"_s);
             QTest::keyClick(masa.NEdit1(), Qt::Key_Return);
         }},
        {u"basket button"_s, [&] { QTest::mouseClick(masa.sayacDugmesi(1), Qt::LeftButton); }},
        {u"\"Alındı\" button"_s, [&] { QTest::mouseClick(masa.sayacDugmesi(2), Qt::LeftButton); }},
        {u"\"Sevk Edilen\" button"_s,
         [&] { QTest::mouseClick(masa.sayacDugmesi(7), Qt::LeftButton); }},
    };
    QList<double> hepsi;
    for (const Olcum &o : olcumler) {
        QList<double> sureler;
        int satirlar = 0;
        for (int i = 0; i < tekrar; ++i) {
            sureler << listeOlc(masa, o.eylem);
            // The row count reported is the one after the last run.
            satirlar = masa.cxGrid1()->rowCount();
        }
        // Every action's samples are pooled for the overall target printed at the end.
        hepsi += sureler;
        out() << "  " << o.ad.leftJustified(32) << bench::describeMs(bench::summarize(sureler))
              << "  rows " << satirlar << Qt::endl;
    }
    // Taken before the call-only loop below, so it covers only the window measurements.
    const bench::Stats s2 = bench::summarize(hepsi);
    // The service's share: the same calls without the window, the slim list the desk asks for
    // and the whole rows (CariAra, still answered for its other callers).
    for (const bool ince : {true, false})
        for (const QString &metin : {QString(), u"YILDIZ"_s}) {
            QList<double> sureler;
            int satirlar = 0;
            for (int i = 0; i < tekrar; ++i) {
                QElapsedTimer t;
                t.start();
                // The connection is opened and closed around each call, so the time includes both.
                bag.open();
                TServerMethods1Client proxy(bag);
                satirlar =
                    int((ince ? proxy.CariListesi(bilgi, metin, 0) : proxy.CariAra(bilgi, metin))
                            .rows.size());
                bag.close();
                sureler << t.nsecsElapsed() / 1000.0;
            }
            out() << "  " << (ince ? "CariListesi" : "CariAra    ") << " call only, "
                  << (metin.isEmpty() ? u"all"_s : metin).leftJustified(10)
                  << bench::describeMs(bench::summarize(sureler)) << "  rows " << satirlar
                  << Qt::endl;
        }
    // 200000 µs is the 200 ms target.
    out() << "  all lists                        " << bench::describeMs(s2)
          << "  target p90 < 200 ms: " << (s2.p90 < 200000 ? "met" : "NOT met") << Qt::endl;
    return 0;
}
