#include "app/anapencere.h"
#include "app/programblogu.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    korvan::client::UygulamaOncesiAyarlar();
    QApplication app(argc, argv);
    std::unique_ptr<korvan::client::TForm1> form(korvan::client::ProgramiBaslat());
    if (!form)
        return 0;
    return app.exec();
}
