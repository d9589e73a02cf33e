// Prints this computer's identifier as the client sends it at login.

#include "session/utils.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << korvan::client::BilgisayarId() << Qt::endl;
    return 0;
}
