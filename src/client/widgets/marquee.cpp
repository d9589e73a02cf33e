/*
 * Scrolls a row of text items horizontally. Each item is laid out as a QTextDocument, and all of
 * them are drawn once into a cached pixmap strip. render rebuilds the strip only when m_dirty has
 * been set by a change to the items, spacing, font or palette. A 16 ms timer drives tick, which
 * moves m_offset left by speed times elapsed time and wraps it back to the right edge; paintEvent
 * only draws the strip at m_offset.
 */
#include "widgets/marquee.h"

#include <QAbstractTextDocumentLayout>
#include <QEnterEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace korvan::client {

Marquee::Marquee(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, &Marquee::tick);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Marquee::clear()
{
    m_items.clear();
    // Clearing also forgets the offset, so the next render starts the strip at the right edge
    // again.
    m_dirty = true;
    m_offsetSet = false;
    update();
}

void Marquee::addItem(const QString &text, bool html)
{
    m_items.append(Item{text, html});
    m_dirty = true;
    update();
}

void Marquee::start()
{
    m_running = true;
    updateTimer();
}

void Marquee::stop()
{
    m_running = false;
    updateTimer();
}

void Marquee::setSpeed(double pixelsPerSecond)
{
    m_speed = qMax(0.0, pixelsPerSecond);
}

void Marquee::setItemSpacing(int pixels)
{
    m_spacing = qMax(0, pixels);
    m_dirty = true;
    update();
}

int Marquee::stripWidth() const
{
    if (m_dirty)
        const_cast<Marquee *>(this)->render();
    return int(std::ceil(m_strip.deviceIndependentSize().width()));
}

QSize Marquee::sizeHint() const
{
    return QSize(400, qMax(fontMetrics().height() + 8, 40));
}

void Marquee::render()
{
    m_dirty = false;
    QList<QTextDocument *> docs;
    qreal width = 0;
    qreal height = 0;
    for (const Item &item : std::as_const(m_items)) {
        auto *doc = new QTextDocument;
        doc->setDefaultFont(font());
        doc->setDocumentMargin(0);
        QTextOption option = doc->defaultTextOption();
        option.setWrapMode(QTextOption::NoWrap);
        doc->setDefaultTextOption(option);
        // Text without colour of its own takes the control's text colour.
        doc->setDefaultStyleSheet(QStringLiteral("body { color: %1; }")
                                      .arg(palette().color(QPalette::WindowText).name()));
        if (item.html)
            doc->setHtml(item.text);
        else
            doc->setPlainText(item.text);
        const QSizeF s = doc->documentLayout()->documentSize();
        // Spacing goes only between items: two items 100 and 60 wide with spacing 5 give a
        // 165-pixel strip.
        if (!docs.isEmpty())
            width += m_spacing;
        width += s.width();
        height = qMax(height, s.height());
        docs.append(doc);
    }
    // An empty list or a zero-width strip leaves a null pixmap, which paintEvent and tick treat as
    // nothing to draw.
    if (docs.isEmpty() || width <= 0) {
        qDeleteAll(docs);
        m_strip = QPixmap();
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // The strip is sized in device pixels so it stays sharp: 165 by 20 at a ratio of 1.5 becomes
    // 248 by 30.
    QPixmap strip(QSize(int(std::ceil(width * dpr)), int(std::ceil(height * dpr))));
    strip.setDevicePixelRatio(dpr);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    qreal x = 0;
    for (QTextDocument *doc : std::as_const(docs)) {
        const QSizeF s = doc->documentLayout()->documentSize();
        p.save();
        p.translate(x, (height - s.height()) / 2);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette = palette();
        doc->documentLayout()->draw(&p, ctx);
        p.restore();
        x += s.width() + m_spacing;
    }
    p.end();
    qDeleteAll(docs);
    m_strip = strip;
    // The start position is set only once per clear, so re-rendering after a font change keeps the
    // text where it is.
    if (!m_offsetSet) {
        m_offset = QWidget::width();
        m_offsetSet = true;
    }
}

void Marquee::tick()
{
    // The clock is restarted on every tick, hovered or not, so ms covers only the last interval.
    const qint64 ms = m_clock.restart();
    if (m_dirty)
        render();
    if (m_hovered || m_strip.isNull())
        return;
    m_offset -= m_speed * ms / 1000.0;
    // The strip wraps only once its right edge has passed the control's left edge: with a strip
    // 165 wide, the offset resets when it drops below -165.
    if (m_offset + stripWidth() < 0)
        m_offset = width();
    update();
}

void Marquee::updateTimer()
{
    const bool run = m_running && isVisible();
    // The clock restarts only when the timer actually starts, so the first tick does not count
    // idle time.
    if (run && !m_timer->isActive()) {
        m_clock.start();
        m_timer->start();
    } else if (!run) {
        m_timer->stop();
    }
}

void Marquee::paintEvent(QPaintEvent *)
{
    if (m_dirty)
        render();
    if (m_strip.isNull())
        return;
    QPainter p(this);
    const QSizeF s = m_strip.deviceIndependentSize();
    p.drawPixmap(QPointF(m_offset, (height() - s.height()) / 2), m_strip);
}

void Marquee::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    QWidget::enterEvent(event);
}

void Marquee::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_clock.restart(); // no jump for the time spent paused
    QWidget::leaveEvent(event);
}

void Marquee::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        m_dirty = true;
        update();
    }
    QWidget::changeEvent(event);
}

void Marquee::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void Marquee::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

} // namespace korvan::client
