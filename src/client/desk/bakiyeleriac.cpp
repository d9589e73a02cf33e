// "Bakiyelerini Göster" of the desk: the one place where the desk meets the
// order balances window.

#include "desk/seccari.h"

namespace korvan::client {

void BakiyeleriAc(QWidget *sahip, Baglanti &bag, wire::TSonucBilgisi &bilgi, int carino)
{
    // The balances window (Tbakiyesiparisler, history/bakiyesiparisler.h) opens here for
    // this customer, modal and maximised, once it is part of the program.
    Q_UNUSED(sahip);
    Q_UNUSED(bag);
    Q_UNUSED(bilgi);
    Q_UNUSED(carino);
}

} // namespace korvan::client
