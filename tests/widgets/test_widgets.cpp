/*
 * Qt Test cases for three client widgets: badge tab captions in "count=title" form, a scrolling
 * marquee and a busy indicator overlay. The badge tests go from parsing, through the helpers that
 * write captions, to the pixels a BadgeTabBar paints. The marquee tests use real waits and read
 * offset() to check motion, pausing and wrap-around. The busy test checks that the overlay follows
 * its host and freezes once stopped. Two local helpers count near-matching pixels and show a
 * widget followed by a synthetic Leave event.
 */
#include "widgets/badgetabbar.h"
#include "widgets/busyindicator.h"
#include "widgets/marquee.h"

#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvan::client;

namespace {

// Counts pixels in area whose red, green and blue each differ from colour by less than 40; alpha
// is ignored. The area is clipped to the image first, so a rectangle outside it counts only the
// overlap, and no overlap gives 0. The tolerance lets antialiased badge edges still match.
int countColour(const QImage &image, const QRect &area, QRgb colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - qRed(colour)) < 40 && qAbs(c.green() - qGreen(colour)) < 40 &&
                qAbs(c.blue() - qBlue(colour)) < 40)
                ++n;
        }
    }
    return n;
}

// The pointer may rest where a new window opens; a marquee under it would stay paused.
void showAwayFromPointer(QWidget &w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &leave);
}

} // namespace

class TestWidgets : public QObject
{
    Q_OBJECT
private slots:
    void badgeParsing_data();
    void badgeParsing();
    void badgeCaptionWriters();
    void badgeDrawing();
    void marqueeScrolls();
    void marqueePausesOnHover();
    void marqueeEmptyAndRestart();
    void busyIndicatorAnimatesWhileShown();
};

// Each row gives the expected count, title and badge flag. Only the first '=' splits the caption.
// Counts that are not plain integers in int range become 0, blanks are trimmed, and text without
// '=' becomes the whole title.
void TestWidgets::badgeParsing_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("sayi");
    QTest::addColumn<QString>("baslik");
    QTest::addColumn<bool>("badge");
    QTest::newRow("count") << u"12=Sepet"_s << 12 << u"Sepet"_s << true;
    QTest::newRow("zero") << u"0=Stok Listesi"_s << 0 << u"Stok Listesi"_s << false;
    QTest::newRow("plain title") << u"Önceki Siparişler"_s << 0 << u"Önceki Siparişler"_s << false;
    QTest::newRow("only the first =") << u"3=a=b"_s << 3 << u"a=b"_s << true;
    // The negative count is kept as -2 but shows no badge, so hasBadge() needs a count above zero.
    QTest::newRow("negative") << u"-2=Sepet"_s << -2 << u"Sepet"_s << false;
    QTest::newRow("fraction") << u"12,5=Bakiyeler"_s << 0 << u"Bakiyeler"_s << false;
    QTest::newRow("no digits") << u"=Sepet"_s << 0 << u"Sepet"_s << false;
    QTest::newRow("not a number") << u"abc=Sepet"_s << 0 << u"Sepet"_s << false;
    // 99999999999 does not fit in an int, so parsing gives count 0 rather than a wrapped value.
    QTest::newRow("too big") << u"99999999999=Sepet"_s << 0 << u"Sepet"_s << false;
    QTest::newRow("blanks") << u" 7 =Yeni Stoklar"_s << 7 << u"Yeni Stoklar"_s << true;
    // A 150-character title comes back cut to 100 characters.
    QTest::newRow("long title") << u"5="_s + QString(150, u'x') << 5 << QString(100, u'x') << true;
    QTest::newRow("empty") << QString() << 0 << QString() << false;
}

void TestWidgets::badgeParsing()
{
    QFETCH(QString, caption);
    QFETCH(int, sayi);
    QFETCH(QString, baslik);
    QFETCH(bool, badge);
    const BadgeCaption c = parseBadgeCaption(caption);
    QCOMPARE(c.sayi, sayi);
    QCOMPARE(c.baslik, baslik);
    QCOMPARE(c.hasBadge(), badge);
}

// Checks the writers by widget (setBadge), by index (setBadgeCaption) and on the bar itself. Each
// call is given the suffix with its leading '=' and puts the number in front.
void TestWidgets::badgeCaptionWriters()
{
    QCOMPARE(badgeCaption(25, u"=Stok Listesi"), u"25=Stok Listesi"_s);
    BadgeTabWidget tabs;
    auto *stok = new QWidget;
    auto *sepet = new QWidget;
    tabs.addTab(stok, u"Stok Listesi"_s);
    tabs.addTab(sepet, u"Sepet"_s);
    tabs.setBadge(sepet, 3, u"=Sepet");
    QCOMPARE(tabs.tabText(1), u"3=Sepet"_s);
    // A zero count is still written out as "0=", not dropped from the caption.
    setBadgeCaption(&tabs, 0, 0, u"=Stok Listesi");
    QCOMPARE(tabs.tabText(0), u"0=Stok Listesi"_s);
    QCOMPARE(tabs.badgeTabBar()->caption(1).sayi, 3);
    tabs.badgeTabBar()->setBadge(1, 4, u"=Sepet");
    QCOMPARE(tabs.tabText(1), u"4=Sepet"_s);
}

void TestWidgets::badgeDrawing()
{
    BadgeTabWidget tabs;
    tabs.addTab(new QWidget, u"12=Sepet"_s);
    tabs.addTab(new QWidget, u"0=Stok Listesi"_s);
    tabs.addTab(new QWidget, u"2=Kampanyalı Stoklar ve Fırsat Ürünleri"_s);
    tabs.resize(600, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    BadgeTabBar *bar = tabs.badgeTabBar();
    // Tabs here have a fixed size of 120x45 regardless of title length.
    QCOMPARE(bar->tabRect(0).size(), QSize(120, 45));
    QVERIFY(bar->badgeRect(0).isValid());
    QVERIFY(!bar->badgeRect(1).isValid());
    // The badge sits in the top-right corner of its tab.
    QVERIFY(bar->tabRect(0).contains(bar->badgeRect(0)));
    QVERIFY(bar->badgeRect(0).right() > bar->tabRect(0).center().x());
    QVERIFY(bar->badgeRect(0).top() < bar->tabRect(0).center().y());

    // The grabbed bar must show badge colour on the tab with count 12 and none on the tab with
    // count 0.
    const QImage image = bar->grab().toImage();
    QVERIFY(countColour(image, bar->tabRect(0), kBadgeColor) > 5);
    QCOMPARE(countColour(image, bar->tabRect(1), kBadgeColor), 0);

    // A long title wraps inside the fixed tab instead of widening it.
    QCOMPARE(bar->tabRect(2).width(), 120);
    const QFontMetrics fm(bar->font());
    const QString title = bar->caption(2).baslik;
    // A word-wrapped bounding height taller than one line shows that the title needs several lines
    // inside titleRect.
    QVERIFY(fm.boundingRect(bar->titleRect(2), Qt::AlignCenter | Qt::TextWordWrap, title).height() >
            fm.height());

    // An empty QSize drops the fixed size, and the tab then widens to fit the whole title.
    bar->setTabSize(QSize());
    QVERIFY(bar->tabRect(2).width() > fm.horizontalAdvance(title));
}

void TestWidgets::marqueeScrolls()
{
    Marquee m;
    m.resize(300, 40);
    m.addItem(u"<b>Kampanya:</b> <font color=\"#ff0000\">Fren balatalarında</font> indirim"_s);
    m.setSpeed(200);
    showAwayFromPointer(m);
    QVERIFY(m.stripWidth() > 100);
    m.start();
    QVERIFY(m.isRunning());
    // QTRY waits until the offset falls below the 300 px width, that is, until the strip has
    // started moving.
    QTRY_VERIFY(m.offset() < 300);
    const double first = m.offset();
    QTest::qWait(250);
    const double later = m.offset();
    QVERIFY2(later < first - 10,
             qPrintable(QString::number(first) + u" -> "_s + QString::number(later)));
    m.stop();
    const double stopped = m.offset();
    QTest::qWait(100);
    QCOMPARE(m.offset(), stopped);
}

void TestWidgets::marqueePausesOnHover()
{
    Marquee m;
    m.resize(300, 40);
    m.addItem(u"Duyuru"_s, false);
    m.setSpeed(200);
    showAwayFromPointer(m);
    m.start();
    QTRY_VERIFY(m.offset() < 290);
    // Sending the enter event directly pauses the marquee without moving the real pointer.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), m.mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(&m, &enter);
    QVERIFY(m.isPaused());
    const double paused = m.offset();
    QTest::qWait(150);
    QCOMPARE(m.offset(), paused);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&m, &leave);
    QVERIFY(!m.isPaused());
    QTRY_VERIFY(m.offset() < paused);
    // Resuming continues from where it stopped, without a jump for the paused time.
    QVERIFY(m.offset() > paused - 100);
}

void TestWidgets::marqueeEmptyAndRestart()
{
    Marquee m;
    m.resize(200, 40);
    // A whitespace-only item is added and then cleared. start() must still run with no items and a
    // strip width of 0.
    m.addItem(u"   "_s, false);
    m.clear();
    QCOMPARE(m.itemCount(), 0);
    showAwayFromPointer(m);
    m.start(); // started also without items
    QVERIFY(m.isRunning());
    QCOMPARE(m.stripWidth(), 0);
    QTest::qWait(50);

    m.addItem(u"Kısa"_s, false);
    m.setSpeed(4000);
    const int strip = m.stripWidth();
    QVERIFY(strip > 0);
    // Once the strip has left the control it comes back in from the right edge.
    double lowest = 1e9;
    bool wrapped = false;
    // Polls every 10 ms, at most 60 times. wrapped becomes true only when the offset rises above
    // the lowest value seen, which is the jump back to the right.
    for (int i = 0; i < 60 && !wrapped; ++i) {
        QTest::qWait(10);
        wrapped = m.offset() > lowest;
        lowest = qMin(lowest, m.offset());
    }
    QVERIFY(wrapped);
    // With speed 4000 the bound allows 400 px (4000 * 0.1) past -strip, so the strip must wrap
    // soon after it fully leaves the left edge.
    QVERIFY(lowest >= -strip - 4000 * 0.1);
}

void TestWidgets::busyIndicatorAnimatesWhileShown()
{
    QWidget host;
    host.resize(200, 100);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    BusyIndicator busy;
    busy.setInterval(20);
    QVERIFY(!busy.isAnimating());
    // showOver makes the indicator visible, centres it on the host and starts the frames. With a
    // 20 ms interval, frame() changes quickly.
    busy.showOver(&host);
    QVERIFY(busy.isVisible());
    QVERIFY(busy.isAnimating());
    QCOMPARE(busy.geometry().center(), host.rect().center());
    const int frame = busy.frame();
    QTRY_VERIFY(busy.frame() != frame);
    host.resize(400, 300);
    // QTRY_COMPARE is used because recentring after the host resizes may happen on a later event
    // rather than at once.
    QTRY_COMPARE(busy.geometry().center(), host.rect().center());
    busy.stop();
    QVERIFY(!busy.isVisible());
    QVERIFY(!busy.isAnimating());
    const int stopped = busy.frame();
    QTest::qWait(80);
    QCOMPARE(busy.frame(), stopped);
    // setMovie reports false for a file it cannot load.
    QVERIFY(!busy.setMovie(u"/nonexistent/yukleniyor.gif"_s));
}

QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
