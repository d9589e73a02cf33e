/*
 * Stacks pages into a tab sheet's layout, creating a borderless, gapless vertical layout the first
 * time one is needed.
 */
#include "sekmeyerlesimi.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace korvan::client {

void sekmeyeYerlestir(QWidget *sekme, QWidget *sayfa)
{
    if (!sekme)
        return;
    QLayout *yerlesim = sekme->layout();
    // A layout the sheet already has is reused, whatever its kind.
    if (!yerlesim) {
        auto *v = new QVBoxLayout(sekme);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        yerlesim = v;
    }
    yerlesim->addWidget(sayfa);
}

} // namespace korvan::client
