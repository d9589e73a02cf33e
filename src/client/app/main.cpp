#include "app/anapencere.h"
#include "app/programblogu.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    // Answered before any window system is needed (packaging checks run it headless).
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("korvan-b2b %s\n", KORVAN_VERSION);
            return 0;
        }
    }
    korvan::client::UygulamaOncesiAyarlar();
    QApplication app(argc, argv);
    std::unique_ptr<korvan::client::TForm1> form(korvan::client::ProgramiBaslat());
    if (!form)
        return 0;
    return app.exec();
}
