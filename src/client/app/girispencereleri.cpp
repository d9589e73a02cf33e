/*
 * Registers three callbacks that the login dialog and the desk use to open further windows: the
 * download dialog for a version number, the request form at an address, and a customer's order
 * balances. Each callback builds a modal dialog on the stack and waits in exec.
 */
#include "girispencereleri.h"

#include "desk/seccari.h"
#include "extras/dosyaindir.h"
#include "extras/formistekyeni.h"
#include "history/bakiyesiparisler.h"
#include "session/girisformu.h"

namespace korvan::client {

using namespace Qt::StringLiterals;

void GirisPencereleriniKur()
{
    Tgirisform::setGuncelleme([](QWidget *sahip, Baglanti &baglanti, int surum) {
        Tdosyaindir pencere(sahip, surum);
        pencere.bag = &baglanti;
        pencere.exec();
    });
    Tgirisform::setIstekFormu([](QWidget *sahip, const QString &adres) {
        Tformistekyeni pencere(sahip);
        pencere.setWindowTitle(u"Korvan Oto B2B İstek Formu"_s);
        pencere.ac(adres);
        pencere.exec();
    });
    // The desk that a representative's login opens shows a customer's order balances.
    setBakiyePenceresi([](QWidget *sahip, Baglanti &bag, wire::TSonucBilgisi &bilgi, int carino) {
        Tbakiyesiparisler::CariIcinAc(sahip, bag, bilgi, carino);
    });
}

} // namespace korvan::client
