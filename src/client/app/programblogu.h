#pragma once
// The program block: the application object's settings, the resources and the
// style, then the main window with its login, shown maximised.

class QApplication;

namespace korvan::client {

class TForm1;

// Before the application object exists.
void UygulamaOncesiAyarlar();
// Installs Qt's Turkish translations (qtbase_tr.qm from Qt's translations folder); false when
// they are not installed, and Qt's texts stay English.
bool QtCevirileriniYukle();
// Resources, locale and style; then the main window, its creation handler (the
// login) and, when the login succeeded, the window shown maximised. Returns the
// window, or nullptr when the program has ended.
TForm1 *ProgramiBaslat();

} // namespace korvan::client
