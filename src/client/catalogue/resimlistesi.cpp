/*
 * Draws the grids' small pictures with QPainter on transparent 24 by 24 canvases at twice the
 * pixel density, and hands them out as lists built once, on first use. Most pictures are a
 * coloured disc with a white symbol, painted by ciz. The status pictures first try an SVG from the
 * program's resources and fall back to the drawn one. durumResimNo maps a DURUM value to a
 * position in imagedurum, and DurumResmi returns the picture at that position.
 */
#include "catalogue/resimlistesi.h"

#include "widgets/kaynaklar.h"

#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

constexpr int kBoy = 24;
constexpr qreal kOran = 2; // drawn at twice the size for sharp high-DPI output

QPixmap tuval()
{
    // 48 by 48 device pixels with ratio 2, so painter coordinates stay in the 24-unit logical
    // space.
    QPixmap pm(int(kBoy * kOran), int(kBoy * kOran));
    pm.setDevicePixelRatio(kOran);
    pm.fill(Qt::transparent);
    return pm;
}

// Paints the disc without an outline, then sets a 2.4-wide round-capped white pen and no brush
// before icerik draws the symbol on top.
template <typename F> QPixmap ciz(const QColor &zemin, F &&icerik)
{
    QPixmap pm = tuval();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(zemin);
    // Inset by one unit so the antialiased edge is not clipped at the canvas border.
    p.drawEllipse(QRectF(1, 1, kBoy - 2, kBoy - 2));
    QPen kalem(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(kalem);
    p.setBrush(Qt::NoBrush);
    icerik(p);
    return pm;
}

QPixmap tik(const QColor &renk)
{
    return ciz(renk, [](QPainter &p) {
        p.drawPolyline(QPolygonF({{6.5, 12.5}, {10.5, 16.5}, {17.5, 8}}));
    });
}

QPixmap carpi()
{
    return ciz(QColor(214, 48, 49), [](QPainter &p) {
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    });
}

QPixmap yildiz()
{
    return ciz(QColor(41, 128, 185), [](QPainter &p) {
        QPainterPath path;
        // Ten points alternate between radius 7 and radius 3, a fifth of pi apart, starting
        // straight up at -pi/2: a five-pointed star centred at (12, 12.5).
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? 3.0 : 7.0;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(12 + r * std::cos(a), 12.5 + r * std::sin(a));
            i ? path.lineTo(pt) : path.moveTo(pt);
        }
        path.closeSubpath();
        // The star is filled, not stroked, so the pen ciz set is dropped here.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(path);
    });
}

QPixmap kamyon()
{
    return ciz(QColor(230, 126, 34), [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 8, 9, 7));
        QPainterPath kabin;
        kabin.moveTo(14.5, 10);
        kabin.lineTo(17.5, 10);
        kabin.lineTo(19.5, 12.5);
        kabin.lineTo(19.5, 15);
        kabin.lineTo(14.5, 15);
        kabin.closeSubpath();
        p.drawPath(kabin);
        p.drawEllipse(QPointF(8, 16.5), 1.8, 1.8);
        p.drawEllipse(QPointF(16.5, 16.5), 1.8, 1.8);
    });
}

QPixmap kumSaati()
{
    return ciz(QColor(142, 68, 173), [](QPainter &p) {
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(8, 6.5), QPointF(16, 6.5));
        p.drawLine(QPointF(8, 17.5), QPointF(16, 17.5));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{9, 7}, {15, 7}, {12, 12}}));
        p.drawPolygon(QPolygonF({{12, 12}, {15, 17}, {9, 17}}));
    });
}

QPixmap telefon()
{
    return ciz(QColor(22, 160, 133), [](QPainter &p) {
        QPainterPath ahize;
        ahize.moveTo(7.5, 6.5);
        ahize.lineTo(10, 6.5);
        ahize.lineTo(11, 9.5);
        ahize.lineTo(9.3, 10.8);
        ahize.cubicTo(10.2, 12.8, 11.4, 14, 13.3, 14.8);
        ahize.lineTo(14.5, 13);
        ahize.lineTo(17.5, 14);
        ahize.lineTo(17.5, 16.5);
        ahize.cubicTo(11, 17.5, 6.5, 13, 7.5, 6.5);
        ahize.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(ahize);
    });
}

QPixmap griNokta()
{
    // An empty symbol: only the grey disc.
    return ciz(QColor(170, 170, 170), [](QPainter &) {});
}

QPixmap kamera()
{
    // No disc here: a dark body with a raised top and a white-ringed lens.
    QPixmap pm = tuval();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(52, 73, 94));
    p.drawRoundedRect(QRectF(2.5, 7, 19, 13), 2.5, 2.5);
    p.drawRect(QRectF(8, 4.5, 8, 3.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 13.5), 4.2, 4.2);
    p.setBrush(QColor(52, 73, 94));
    p.drawEllipse(QPointF(12, 13.5), 2.5, 2.5);
    return pm;
}

QPixmap halka()
{
    QPixmap pm = tuval();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // An outline ring only, with no fill.
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.drawEllipse(QRectF(6, 6, 12, 12));
    return pm;
}

QPixmap kutu(bool isaretli)
{
    QPixmap pm = tuval();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(52, 73, 94), 2));
    // Green and ticked when isaretli, white and empty otherwise.
    p.setBrush(isaretli ? QColor(39, 174, 96) : QColor(Qt::white));
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
    if (isaretli) {
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({{7, 12}, {10.5, 15.5}, {17, 8.5}}));
    }
    return pm;
}

// The status pictures of the main window's legend, so that the grid and the legend agree; the
// drawn one stands in when the resource is missing.
QPixmap durumSvg(const QString &ad, QPixmap yedek)
{
    KaynaklariYukle();
    const QString yol = u":/ikon/"_s + ad + u".svg"_s;
    if (!QFile::exists(yol))
        return yedek;
    // Through the SVG icon plugin, loaded when a picture is first asked for: the program does
    // not link the SVG library.
    const QPixmap resim = QIcon(yol).pixmap(QSize(kBoy - 2, kBoy - 2), kOran);
    if (resim.isNull())
        return yedek;
    // Copied onto a fresh canvas at offset 1, so SVG and drawn pictures share the 24-unit size and
    // the one-unit margin.
    QPixmap pm = tuval();
    QPainter p(&pm);
    p.drawPixmap(QPointF(1, 1), resim);
    return pm;
}

} // namespace

// The nine entries are in the order of the picture numbers durumResimNo returns; entries 3, 6 and
// 7 are grey dots that no DURUM value selects.
const QList<QPixmap> &imagedurum()
{
    // Kept until the process ends: pixmaps must not outlive the application object's teardown.
    static const auto *list =
        new QList<QPixmap>{durumSvg(u"durum_mevcut"_s, tik(QColor(39, 174, 96))),
                           durumSvg(u"durum_ozel"_s, yildiz()),
                           durumSvg(u"durum_yolda"_s, kamyon()),
                           griNokta(),
                           durumSvg(u"durum_yok"_s, carpi()),
                           durumSvg(u"durum_tedarik"_s, kumSaati()),
                           griNokta(),
                           griNokta(),
                           durumSvg(u"durum_telefon"_s, telefon())};
    return *list;
}

int durumResimNo(int durum)
{
    // DURUM 0 gives 4 (cross), 1 gives 0 (tick), 2 gives 8 (telephone), 3 gives 2 (truck), 4 gives
    // 1 (star) and 5 gives 5 (hourglass).
    switch (durum) {
    case 0:
        return 4;
    case 1:
        return 0;
    case 2:
        return 8;
    case 3:
        return 2;
    case 4:
        return 1;
    case 5:
        return 5;
    default:
        return -1;
    }
}

QPixmap DurumResmi(int durum)
{
    const int no = durumResimNo(durum);
    // Unknown values give a null pixmap and never reach at() with a negative index.
    return no < 0 ? QPixmap() : imagedurum().at(no);
}

const QList<QPixmap> &resimListesi()
{
    // Built once and never freed, like imagedurum.
    static const auto *list = new QList<QPixmap>{kamera()};
    return *list;
}

const QList<QPixmap> &evetHayirListesi()
{
    // Entry 0 is a grey ring and entry 1 an orange tick.
    static const auto *list = new QList<QPixmap>{halka(), tik(QColor(243, 156, 18))};
    return *list;
}

const QList<QPixmap> &secimDugmeListesi()
{
    static const auto *list = new QList<QPixmap>{kutu(false), kutu(true)};
    return *list;
}

} // namespace korvan::client
