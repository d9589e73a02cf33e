/*
 * A small overlay that shows activity, either by playing a movie file or by painting twelve spokes
 * whose brightness trails around a circle. It animates only while visible: showEvent starts the
 * movie or the spoke timer, and hideEvent stops both. showOver parents it to a target and keeps it
 * centred there through an event filter.
 */
#include "widgets/busyindicator.h"

#include <QEvent>
#include <QMovie>
#include <QPainter>
#include <QTimerEvent>

namespace korvan::client {

namespace {
constexpr int kSpokes = 12;
}

BusyIndicator::BusyIndicator(QWidget *parent) : QWidget(parent), m_color(QColor(66, 66, 66))
{
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
}

BusyIndicator::~BusyIndicator() = default;

bool BusyIndicator::isAnimating() const
{
    return m_movie ? m_movie->state() == QMovie::Running : m_timer != 0;
}

bool BusyIndicator::setMovie(const QString &fileName)
{
    delete m_movie;
    m_movie = nullptr;
    // An empty name returns to the painted spokes.
    if (fileName.isEmpty())
        return true;
    auto *movie = new QMovie(fileName, QByteArray(), this);
    // An unreadable file returns false and leaves no movie, since the old one is already deleted,
    // so spokes are painted.
    if (!movie->isValid()) {
        delete movie;
        return false;
    }
    m_movie = movie;
    connect(m_movie, &QMovie::frameChanged, this, [this](int n) {
        m_frame = n;
        update();
    });
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    if (isVisible())
        m_movie->start();
    // The size hint follows the movie's frame size, so layouts must ask for it again.
    updateGeometry();
    return true;
}

void BusyIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BusyIndicator::setInterval(int ms)
{
    // Intervals under 10 ms are raised to 10, and a running timer is restarted with the new
    // period.
    m_interval = qMax(10, ms);
    if (m_timer) {
        killTimer(m_timer);
        m_timer = startTimer(m_interval);
    }
}

QSize BusyIndicator::sizeHint() const
{
    if (m_movie) {
        const QSize s = m_movie->currentImage().size();
        if (!s.isEmpty())
            return s;
    }
    return QSize(24, 24);
}

void BusyIndicator::showOver(QWidget *target)
{
    // The filter moves with the target, so resizes of an earlier target no longer move the
    // indicator.
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (target) {
        if (parentWidget() != target)
            setParent(target);
        target->installEventFilter(this);
        centreOverTarget();
    }
    show();
    raise();
}

void BusyIndicator::centreOverTarget()
{
    if (!m_target)
        return;
    const QSize s = sizeHint();
    resize(s);
    move((m_target->width() - s.width()) / 2, (m_target->height() - s.height()) / 2);
}

bool BusyIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target && event->type() == QEvent::Resize)
        centreOverTarget();
    // The event is never consumed, so the target still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_movie)
        m_movie->start();
    else if (!m_timer)
        m_timer = startTimer(m_interval);
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_movie)
        m_movie->stop();
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void BusyIndicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return QWidget::timerEvent(event);
    // The frame counts 0 to 11 and wraps, naming the spoke at the head of the trail.
    m_frame = (m_frame + 1) % kSpokes;
    update();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_movie) {
        const QPixmap pix = m_movie->currentPixmap();
        p.drawPixmap((width() - pix.width()) / 2, (height() - pix.height()) / 2, pix);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0 - 1;
    const qreal inner = outer * 0.5;
    // For a 24x24 widget this gives an outer radius of 11, an inner radius of 5.5 and a pen width
    // of 2.4.
    const qreal thick = qMax<qreal>(2.0, side / 10.0);
    for (int i = 0; i < kSpokes; ++i) {
        QColor c = m_color;
        // The head of the turning trail is solid, the spokes behind it fade out.
        const int age = (m_frame - i + kSpokes) % kSpokes;
        // Age 0 is fully opaque; age 11 keeps 1 - 11/12 x 0.85, about 0.22.
        c.setAlphaF(1.0 - age / qreal(kSpokes) * 0.85);
        p.setPen(QPen(c, thick, Qt::SolidLine, Qt::RoundCap));
        p.save();
        p.rotate(i * 360.0 / kSpokes);
        // The outer end stops half a pen width short so that the round cap stays inside the
        // widget.
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer + thick / 2));
        p.restore();
    }
}

} // namespace korvan::client
