/*
 * A ticker that scrolls the joined items leftwards. A 30 ms timer moves the offset two pixels per
 * tick. Each paint rebuilds a one-line HTML document from the items, draws it at that offset and
 * records its width. Once the text has fully passed the left edge, it restarts from the right
 * edge.
 */
#include "kayanyazi.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// The items one after another, item spacing in blanks between them.
QString birlesik(const QStringList &ogeler, int aralik)
{
    // Each spacing unit is four non-breaking spaces, with at least one in total: spacing 5 gives
    // 20, spacing 0 gives 1.
    return ogeler.join(u"&nbsp;"_s.repeated(qMax(1, aralik * 4)));
}

} // namespace

KayanYazi::KayanYazi(QWidget *parent) : QWidget(parent)
{
    m_zaman.setInterval(30);
    connect(&m_zaman, &QTimer::timeout, this, &KayanYazi::kaydir);
}

void KayanYazi::durdur()
{
    m_zaman.stop();
}

void KayanYazi::baslat()
{
    // Starts at the right edge so the text enters from outside the widget.
    m_konum = width();
    m_zaman.start();
    update();
}

void KayanYazi::temizle()
{
    m_ogeler.clear();
    update();
}

void KayanYazi::htmlEkle(const QString &html)
{
    m_ogeler.append(html);
    update();
}

void KayanYazi::kaydir()
{
    if (m_ogeler.isEmpty())
        return;
    m_konum -= 2;
    // m_genislik comes from the last paint. With a widget width of 300 and a text width of 500,
    // the offset runs from 300 down to -502 before it jumps back.
    if (m_konum < -m_genislik)
        m_konum = width();
    update();
}

void KayanYazi::paintEvent(QPaintEvent *)
{
    if (m_ogeler.isEmpty())
        return;
    QPainter p(this);
    QTextDocument belge;
    belge.setDefaultFont(font());
    belge.setDocumentMargin(0);
    belge.setDefaultStyleSheet(
        u"body { color: %1; }"_s.arg(palette().color(foregroundRole()).name()));
    // nobr keeps all the items on one line, and setTextWidth(-1) lets idealWidth report the full
    // unwrapped width.
    belge.setHtml(u"<body><nobr>"_s + birlesik(m_ogeler, m_aralik) + u"</nobr></body>"_s);
    belge.setTextWidth(-1);
    m_genislik = belge.idealWidth();
    const qreal y = (height() - belge.size().height()) / 2.0;
    p.translate(m_konum, y);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    ctx.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    belge.documentLayout()->draw(&p, ctx);
}

} // namespace korvan::client
