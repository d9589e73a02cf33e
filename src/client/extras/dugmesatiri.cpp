/*
 * Builds a send-and-close button row with Gönder at the left and Kapat pushed right by a stretch,
 * hands both buttons back through the reference parameters, and makes neither one the default
 * button when it gets focus.
 */
#include "extras/dugmesatiri.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace korvan::client {

using namespace Qt::StringLiterals;

QHBoxLayout *gonderKapatSatiri(QWidget *sahip, QPushButton *&gonder, QPushButton *&kapat)
{
    auto *alt = new QHBoxLayout;
    gonder = new QPushButton(u"Gönder"_s, sahip);
    gonder->setObjectName(u"Button2"_s);
    kapat = new QPushButton(u"Kapat"_s, sahip);
    kapat->setObjectName(u"Button1"_s);
    for (QPushButton *d : {kapat, gonder}) {
        d->setAutoDefault(false);
        d->setMinimumSize(110, 32);
    }
    alt->addWidget(gonder);
    alt->addStretch(1);
    alt->addWidget(kapat);
    return alt;
}

} // namespace korvan::client
