// Background calls: where and when the continuation runs, what happens to a
// worker's error, and the tab-loading pattern against a real service.

#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "serviceprocess.h"
#include "session/arkaplan.h"
#include "session/sekmeyukleme.h"
#include "session/utils.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QSemaphore>
#include <QTabWidget>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace korvan::client;

namespace {

// Records each call SekmeYukle makes on the view as a line of text, so the tests can compare the
// order of the indicator, grid and caption steps.
struct RecordingView : SekmeGorunumu
{
    // Not owned. It points at a list on the test's stack, and every test that uses it waits for
    // the load to finish before returning.
    QStringList *log;
    explicit RecordingView(QStringList *l) : log(l) {}
    void gostergeyiGoster(bool v) override
    {
        *log << (v ? u"gösterge açık"_s : u"gösterge kapalı"_s);
    }
    void gridiAyir() override { *log << u"ayır"_s; }
    void gridiBagla() override { *log << u"bağla"_s; }
    void basligiYaz(int n) override { *log << u"başlık %1"_s.arg(n); }
};

} // namespace

// All tests share one service process, started once without seed data or web side. Every message
// box goes through a hook into m_messages instead of being shown.
class TestClientArkaPlan : public QObject
{
    Q_OBJECT

    korvan::test::ServiceProcess m_service{{.seed = false, .web = false}};
    // Texts of the boxes raised during the current test. The list is cleared in init before each
    // test.
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    void init()
    {
        m_messages.clear();
        // Answers every box with mrOk at once, so no test blocks on a dialog. Tests that need a
        // box's details install their own hook over this one.
        setMesajKancasi([this](const MesajIstegi &m) {
            m_messages << m.metin;
            return int(mrOk);
        });
    }

    void cleanup()
    {
        // Waits for all background work to drain before the hook is removed, so a late error box
        // cannot reach a hook whose captures are gone.
        QVERIFY(arkaPlanBekle(10000));
        // Polled with the event loop turning until no worker is counted as running.
        QTRY_COMPARE(arkaPlanCalisanSayisi(), 0);
        setMesajKancasi(nullptr);
    }

    void continuationRunsOnTheUiThreadAfterTheWorker()
    {
        QSemaphore release;
        std::atomic<bool> workerEnded{false};
        QThread *workerThread = nullptr;
        QThread *continuationThread = nullptr;
        bool endedBeforeContinuation = false;
        int runs = 0;
        ArkaPlan([&] {
            workerThread = QThread::currentThread();
            release.acquire(); // holds the worker until Await has returned
            workerEnded = true;
        }).Await([&] {
            continuationThread = QThread::currentThread();
            endedBeforeContinuation = workerEnded;
            ++runs;
        });
        // Await has returned while the worker still waits.
        QVERIFY(!workerEnded);
        release.release();
        // QTRY turns the event loop, and the continuation runs only while it turns here, on this
        // thread.
        QTRY_COMPARE(runs, 1);
        QVERIFY(endedBeforeContinuation);
        QCOMPARE(continuationThread, QThread::currentThread());
        QVERIFY(workerThread != QThread::currentThread());
        QTRY_COMPARE(arkaPlanCalisanSayisi(), 0);
        // Checked again after the worker count has reached zero, to show the continuation did not
        // run a second time.
        QCOMPARE(runs, 1);
        QVERIFY(m_messages.isEmpty());
    }

    void workerErrorIsShownAfterTheContinuation()
    {
        QStringList order;
        bool errorBox = true;
        setMesajKancasi([&](const MesajIstegi &m) {
            // An uncaught worker error must raise an Error box with only an Ok button. errorBox
            // stays false once any box differs.
            errorBox = errorBox && m.tur == MesajTuru::Error && m.dugmeler == Dugmeler{Dugme::Ok};
            order << u"kutu: "_s + m.metin;
            return int(mrOk);
        });
        ArkaPlan([] { throw RemoteError(u"Stok kartı kilitli"_s); }).Await([&] {
            order << u"devam"_s;
        });
        QTRY_COMPARE(order.size(), 2);
        // The continuation runs first and the error box only afterwards, with the exception's text
        // unchanged.
        QCOMPARE(order, (QStringList{u"devam"_s, u"kutu: Stok kartı kilitli"_s}));
        QVERIFY(errorBox);
    }

    void workerThatCatchesItsErrorShowsNoBox()
    {
        bool hata = false;
        bool done = false;
        ArkaPlan([&] {
            try {
                // The error is caught inside the worker and never leaves it, so ArkaPlan sees a
                // normal end and raises no box.
                throw TransportError(u"kopuk"_s);
            } catch (const TransportError &) {
                hata = true;
            }
        }).Await([&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(hata);
        QTRY_COMPARE(arkaPlanCalisanSayisi(), 0);
        QVERIFY(m_messages.isEmpty());
    }

    void continuationsRunInTheOrderWorkersEnd()
    {
        // One gate per worker, so the test decides when each worker ends.
        QSemaphore gates[3];
        std::atomic<int> ended{0};
        QStringList order;
        for (int i = 0; i < 3; ++i)
            ArkaPlan([&, i] {
                gates[i].acquire();
                ++ended;
            }).Await([&, i] { order << QString::number(i); });
        // Let the workers end in the order 1, 2, 0 without running the event loop meanwhile.
        int handedOver = 0;
        for (int i : {1, 2, 0}) {
            gates[i].release();
            ++handedOver;
            const QDeadlineTimer deadline(10000);
            // Sleeps instead of turning the event loop, so finished continuations pile up as
            // pending rather than running. Each pass waits until the released worker's
            // continuation is queued, which fixes the end order at 1, 2, 0.
            while (arkaPlanBekleyenDevamSayisi() < handedOver && !deadline.hasExpired())
                QThread::msleep(1);
        }
        // All three continuations are pending and none has run, because no event loop has turned
        // yet.
        QCOMPARE(arkaPlanBekleyenDevamSayisi(), 3);
        QVERIFY(order.isEmpty());
        QTRY_COMPARE(order.size(), 3);
        // They run in the order the workers ended, not the order 0, 1, 2 in which they were
        // started.
        QCOMPARE(order, (QStringList{u"1"_s, u"2"_s, u"0"_s}));
    }

    void continuationRunsWhileAnotherUsesBoxIsOpen()
    {
        // The first use's box stays open (a nested event loop, as a modal dialog
        // runs) until the second use's continuation has run inside it.
        bool second = false;
        bool secondRanInsideBox = false;
        QSemaphore secondGate;
        // This hook plays the first use's error box. Releasing secondGate lets the second worker
        // end while the box is open. QTest::qWait then turns a nested loop for up to five seconds,
        // until the second continuation sets second.
        setMesajKancasi([&](const MesajIstegi &) {
            secondGate.release();
            QDeadlineTimer deadline(5000);
            while (!second && !deadline.hasExpired())
                QTest::qWait(10);
            secondRanInsideBox = second;
            return int(mrOk);
        });
        ArkaPlan([] { throw RemoteError(u"birinci"_s); }).Await([] {});
        ArkaPlan([&] { secondGate.acquire(); }).Await([&] { second = true; });
        QTRY_VERIFY(secondRanInsideBox);
    }

    void tabLoadSuccess()
    {
        Baglanti bagc(m_service.endpoint());
        QStringList log;
        bool afterRan = false;
        // The load takes three parts: the view, the work run on a worker through a proxy, and the
        // after callback, which receives whether an error occurred.
        SekmeYukle(bagc, {std::make_shared<RecordingView>(&log),
                          [](TServerMethods1Client &proxy) {
                              // A worker thread, over its own open clone.
                              if (QThread::currentThread() == qApp->thread())
                                  throw std::logic_error("on the UI thread");
                              // The reversed text has 8 characters, so the view is expected to
                              // write caption 8.
                              return int(proxy.ReverseString(u"lerkömeT"_s).size());
                          },
                          [&](bool hata) {
                              QVERIFY(!hata);
                              afterRan = true;
                          }});
        // Right after SekmeYukle returns, only the synchronous steps have happened: the indicator
        // is on and the grid is detached.
        QCOMPARE(log, (QStringList{u"gösterge açık"_s, u"ayır"_s}));
        QTRY_VERIFY(afterRan);
        // On success the grid is reattached and the indicator turned off, then the caption is
        // written with the work's result.
        QCOMPARE(log, (QStringList{u"gösterge açık"_s, u"ayır"_s, u"bağla"_s, u"gösterge kapalı"_s,
                                   u"başlık 8"_s}));
        QVERIFY(m_messages.isEmpty());
        // The caller's own connection is expected to be left unopened by the load.
        QVERIFY(!bagc.isOpen());
    }

    void tabLoadFailures_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("message");
        // The service's own text for its error; the connection message for no connection.
        QTest::newRow("service refuses the call")
            << true << u"Bu işlem için giriş yapmanız gerekiyor"_s;
        QTest::newRow("service unreachable")
            << false << u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s;
    }

    void tabLoadFailures()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, message);
        korvan::wire::Endpoint e = m_service.endpoint();
        // A free port has nothing listening, so every connection attempt fails.
        if (!reachable)
            e.port = korvan::test::ServiceProcess::freePort();
        Baglanti bagc(e);
        // Retry pauses do nothing, so the failed attempts do not slow the test.
        bagc.setRetryPause([](int) {});
        QStringList log;
        bool hataSeen = false;
        SekmeYukle(bagc, {std::make_shared<RecordingView>(&log),
                          // Needs a session: the service answers with an error.
                          [](TServerMethods1Client &proxy) { return proxy.TeslimVer().rowCount(); },
                          [&](bool hata) { hataSeen = hata; }});
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY(hataSeen);
        QCOMPARE(m_messages[0], message);
        // A failure restores the tab in the same steps as a success, but writes no caption.
        QCOMPARE(log,
                 (QStringList{u"gösterge açık"_s, u"ayır"_s, u"bağla"_s, u"gösterge kapalı"_s}));
    }

    void unexpectedErrorInTheLoadRestoresTheTabFirst()
    {
        Baglanti bagc(m_service.endpoint());
        QStringList log;
        setMesajKancasi([&](const MesajIstegi &m) {
            log << u"kutu: "_s + m.metin;
            return int(mrOk);
        });
        SekmeYukle(bagc,
                   {std::make_shared<RecordingView>(&log),
                    [](TServerMethods1Client &) -> int { throw std::runtime_error("beklenmedik"); },
                    {}});
        // The exception's text reaches a box only after the tab has been restored.
        QTRY_COMPARE(log.size(), 5);
        QCOMPARE(log, (QStringList{u"gösterge açık"_s, u"ayır"_s, u"bağla"_s, u"gösterge kapalı"_s,
                                   u"kutu: beklenmedik"_s}));
    }

    void widgetViewWritesTheBadgeCaption()
    {
        QTabWidget tabs;
        auto *page = new QWidget;
        tabs.addTab(new QWidget, u"Stok Listesi"_s);
        tabs.addTab(page, u"Yeni Stoklar"_s);
        QLabel indicator;
        QWidget grid;
        // Ties together the indicator label, the widget disabled during loading, and the tab whose
        // text receives the count.
        auto view = std::make_shared<WidgetSekmeGorunumu>();
        view->gosterge = &indicator;
        view->korunan = &grid;
        view->sekmeler = &tabs;
        view->sayfa = page;
        view->baslik = u"Yeni Stoklar"_s;
        Baglanti bagc(m_service.endpoint());
        bool enabledWhileLoading = true;
        bool indicatorWhileLoading = false;
        bool done = false;
        tabs.show();
        SekmeYukle(bagc,
                   {view, [](TServerMethods1Client &) { return 12; }, [&](bool) { done = true; }});
        // Read right after SekmeYukle returns, while the work is still pending.
        enabledWhileLoading = grid.isEnabled();
        indicatorWhileLoading = indicator.isVisible();
        QTRY_VERIFY(done);
        QVERIFY(!enabledWhileLoading);
        QVERIFY(indicatorWhileLoading);
        QVERIFY(grid.isEnabled());
        QVERIFY(!indicator.isVisible());
        // The caption is the count, '=' and baslik. The other tab keeps its text.
        QCOMPARE(tabs.tabText(1), u"12=Yeni Stoklar"_s);
        QCOMPARE(tabs.tabText(0), u"Stok Listesi"_s);
    }
};

QTEST_MAIN(TestClientArkaPlan)
#include "test_client_arkaplan.moc"
