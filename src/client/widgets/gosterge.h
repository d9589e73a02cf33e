#pragma once
// The small loading animation of the dialogs and the search bar: hidden while
// idle, shown and turning while something loads.

class QWidget;

namespace korvan::client {

QWidget *YeniGosterge(QWidget *parent, int boyut = 24);
void GostergeCalistir(QWidget *gosterge, bool calissin);

} // namespace korvan::client
