/*
 * The entry point answers --version and --help without creating the application object. Otherwise
 * it applies the pre-application settings, builds QApplication and lets ProgramiBaslat run the
 * login and show the main window. A null window means the program ended during startup, so 0 is
 * returned without an event loop. The unique_ptr deletes the window after the loop ends.
 */
#include "app/anapencere.h"
#include "app/programblogu.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char *const kHelp =
    "Usage: korvan-b2b [--help] [--version] [Qt options]\n"
    "The Korvan B2B desktop ordering client: stock search, basket, orders and\n"
    "account history for the dealers and sales representatives of the firm.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text\n"
    "  --version      show the program's version\n"
    "  Qt's own options (-platform NAME, -style NAME, ...) are accepted too.\n"
    "\n"
    "Files:\n"
    "  korvan-b2b.conf  the firm's addresses. Read from /etc/xdg (placed once by the\n"
    "                   firm's installer), then the program's folder, then the\n"
    "                   user's ~/.config; a value in a later file wins.\n"
    "  ayar.ini         the remembered login, in the user's data folder.\n";

} // namespace

int main(int argc, char *argv[])
{
    // Answered before any window system is needed (packaging checks and help2man run it
    // without a display).
    for (int i = 1; i < argc; ++i) {
        // Only exact matches count; the first recognised option wins and the rest are ignored.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("korvan-b2b %s\n", KORVAN_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    // Must run before QApplication is constructed.
    korvan::client::UygulamaOncesiAyarlar();
    QApplication app(argc, argv);
    std::unique_ptr<korvan::client::TForm1> form(korvan::client::ProgramiBaslat());
    if (!form)
        return 0;
    return app.exec();
}
