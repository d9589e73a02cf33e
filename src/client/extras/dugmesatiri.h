#pragma once

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace korvan::client {

// The foot row of the small send forms: "Gönder" (Button2) on the left, "Kapat" (Button1) on
// the right, both children of sahip. The caller places the row and connects the buttons.
QHBoxLayout *gonderKapatSatiri(QWidget *sahip, QPushButton *&gonder, QPushButton *&kapat);

} // namespace korvan::client
