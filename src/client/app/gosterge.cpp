/*
 * A busy indicator made of twelve strokes around the centre, whose brightest position advances
 * every 80 ms while it runs. YeniGosterge returns it hidden. GostergeCalistir shows and starts it,
 * or hides and stops it; for any other widget it only toggles visibility.
 */
#include "gosterge.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace korvan::client {

namespace {

class Donen : public QWidget
{
public:
    Donen(QWidget *parent, int boyut) : QWidget(parent)
    {
        setFixedSize(boyut, boyut);
        m_zaman.setInterval(80);
        QObject::connect(&m_zaman, &QTimer::timeout, this, [this] {
            m_adim = (m_adim + 1) % 12;
            update();
        });
    }
    void calistir(bool calissin)
    {
        setVisible(calissin);
        if (calissin)
            m_zaman.start();
        else
            m_zaman.stop();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        const double r = qMin(width(), height()) / 2.0;
        for (int i = 0; i < 12; ++i) {
            QColor c(123, 79, 176);
            // Alpha fades with distance behind the current step. With m_adim 3, stroke 3 gets
            // 0.15, stroke 2 gets 1.0 and stroke 4 gets about 0.227.
            c.setAlphaF(0.15 + 0.85 * (((i - m_adim + 12) % 12) / 11.0));
            p.setPen(QPen(c, qMax(2.0, r / 4.5), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.85));
            // Each stroke turns 30 degrees, so twelve strokes complete the circle.
            p.rotate(30);
        }
    }

private:
    QTimer m_zaman;
    int m_adim = 0;
};

} // namespace

QWidget *YeniGosterge(QWidget *parent, int boyut)
{
    auto *g = new Donen(parent, boyut);
    g->hide();
    return g;
}

void GostergeCalistir(QWidget *gosterge, bool calissin)
{
    // A null pointer fails both checks and nothing happens.
    if (auto *d = dynamic_cast<Donen *>(gosterge))
        d->calistir(calissin);
    else if (gosterge)
        gosterge->setVisible(calissin);
}

} // namespace korvan::client
