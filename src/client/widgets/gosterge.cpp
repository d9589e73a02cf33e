/*
 * Creates a hidden square BusyIndicator and starts or stops one; any other widget is simply shown
 * or hidden, and null is ignored.
 */
#include "gosterge.h"

#include "widgets/busyindicator.h"

namespace korvan::client {

QWidget *YeniGosterge(QWidget *parent, int boyut)
{
    auto *g = new BusyIndicator(parent);
    g->setFixedSize(boyut, boyut);
    g->hide();
    return g;
}

void GostergeCalistir(QWidget *gosterge, bool calissin)
{
    if (auto *g = qobject_cast<BusyIndicator *>(gosterge))
        calissin ? g->start() : g->stop();
    else if (gosterge)
        gosterge->setVisible(calissin);
}

} // namespace korvan::client
