// The main window's entries to the representative's desk, the mail and request
// forms, the payment tab and the documents tab.

#include "anapencere.h"

#include "catalogue/katalog.h"
#include "desk/seccari.h"
#include "extras/dosyalar.h"
#include "extras/kullanicikayit.h"
#include "extras/mailform.h"
#include "extras/sanalpos.h"

#include <QLineEdit>

namespace korvan::client {

// Builds the payment and documents pages inside their tabs and routes three request signals to the
// slots below. Each page is given the main window itself, so the tabs must already exist when this
// runs.
void TForm1::ekleriKur()
{
    m_sanalPos = new SanalPosSayfasi(*this, sekme(Sekme::SanalPos));
    m_dosyalar = new DosyalarSayfasi(*this, sekme(Sekme::Dosyalar));
    connect(this, &TForm1::baskaCariSecimiIstendi, this, &TForm1::CariDegistir);
    connect(this, &TForm1::mailGonderIstendi, this, &TForm1::M1Click);
    connect(this, &TForm1::sifreDegistirmeIstendi, this, &TForm1::N4Click);
}

// The picker dialog sits in its own block so it is destroyed before the main data is read again.
// Afterwards the catalogue, the badges and the stock list follow the newly chosen customer, and
// the search box is selected for typing.
void TForm1::CariDegistir()
{
    {
        Tseccari pencere(this);
        pencere.bag = &m_bagc;
        pencere.bilgim = &m_sbilgi;
        // The lambda captures the dialog by reference, so it is only usable while exec runs.
        pencere.bakiyeleriGoster = [&](int carino) {
            BakiyeleriAc(&pencere, m_bagc, m_sbilgi, carino);
        };
        pencere.SepetSayisiYaz();
        pencere.TusSonuclari();
        pencere.exec();
    }
    AnaBilgiAl();
    m_katalog->CariDegisti();
    RozetleriYenile();
    sekmeyeGec(Sekme::StokListesi);
    m_araedit->selectAll();
    m_araedit->setFocus();
}

void TForm1::M1Click()
{
    Tmailform pencere(this, m_bagc, m_sbilgi);
    pencere.exec();
}

void TForm1::N4Click()
{
    Tkullanicikayit pencere(this, m_bagc, m_sbilgi);
    pencere.exec();
}

} // namespace korvan::client
