#pragma once

class QWidget;

namespace korvan::client {

// Adds a page to a tab sheet (a zero-margin layout is made when the sheet has none).
void sekmeyeYerlestir(QWidget *sekme, QWidget *sayfa);

} // namespace korvan::client
