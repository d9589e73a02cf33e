// "Bakiyelerini Göster" of the desk: the one place where the desk meets the
// order balances window, which the program installs.

#include "desk/seccari.h"

#include <QMutex>

namespace korvan::client {

namespace {
QMutex g_mutex;
BakiyePenceresi g_pencere;
} // namespace

void setBakiyePenceresi(BakiyePenceresi pencere)
{
    QMutexLocker lock(&g_mutex);
    g_pencere = std::move(pencere);
}

void BakiyeleriAc(QWidget *sahip, Baglanti &bag, wire::TSonucBilgisi &bilgi, int carino)
{
    BakiyePenceresi pencere;
    {
        QMutexLocker lock(&g_mutex);
        pencere = g_pencere;
    }
    if (pencere)
        pencere(sahip, bag, bilgi, carino);
}

} // namespace korvan::client
