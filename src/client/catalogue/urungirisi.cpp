/*
 * UrunGirisi opens the item dialog (Tstokayarinti) or the admin price dialog over a list row or a
 * basket line, and writes the accepted values back through Sepet. ListedenGir decides between
 * adding and changing by looking the item's STOKNO up in the basket dataset. ListedenEkle and
 * SepetSatiriDegistir fill the dialog from StokayarintiDoldur with the session's customer type.
 * Every dialog runs through goster, and each is destroyed before the basket is touched. The list
 * or basket must be positioned on the row before an opener is called.
 */
#include "catalogue/urungirisi.h"

#include "catalogue/fiyatdialoglari.h"
#include "catalogue/parakutusu.h"
#include "catalogue/sepet.h"
#include "catalogue/stokayarinti.h"
#include "session/anapencerebaglami.h"
#include "widgets/grid.h"

#include <QSpinBox>

#include <memory>

namespace korvan::client {

using namespace Qt::StringLiterals;

UrunGirisi::UrunGirisi(Sepet &sepet, QWidget *pencere, QObject *parent)
    : QObject(parent), m_sepet(sepet), m_pencere(pencere)
{
}

int UrunGirisi::goster(QDialog &d)
{
    // The dialogGoster hook, when set, replaces the modal exec().
    if (dialogGoster)
        return dialogGoster(d);
    return d.exec();
}

void UrunGirisi::ListedenGir(Grid &grid, DataSet &liste, GirisKaynagi kaynak)
{
    // No focused row (-1) means no item to enter.
    if (grid.currentRow() < 0)
        return;
    bool ok = false;
    const int stokno = grid.value(u"STOK_STOKNO").toInt(&ok);
    // locate also positions the list on the item, which ListedenEkle relies on; a non-numeric
    // STOK_STOKNO stops here.
    if (!ok || !liste.locate(u"STOK_STOKNO", stokno))
        return;
    DataSet &sepet = m_sepet.veri();
    // A closed basket gets one reload attempt; if that fails or leaves it closed, nothing is
    // entered.
    if (!sepet.isOpen() && !m_sepet.SepetYenile())
        return;
    if (!sepet.isOpen())
        return;
    // An item already in the basket never gets a second line: its line opens for a change instead.
    if (sepet.locate(u"STOKNO", stokno))
        SepetSatiriDegistir(sepet.asInt(u"SIRANO"));
    else
        ListedenEkle(liste, kaynak);
}

void UrunGirisi::ListedenEkle(DataSet &liste, GirisKaynagi kaynak)
{
    const StokayarintiDegerleri d =
        StokayarintiDoldur(liste, kaynak, m_sepet.ana().sbilgi().MusteriTipi());
    // The row number is kept so the list can be found again after the modal dialog returns.
    const int satir = liste.recNo();
    std::unique_ptr<Tstokayarinti> dialog(Tstokayarinti::AcStoklu(m_pencere, d.stokno));
    dialog->doldur(d);
    if (goster(*dialog) != QDialog::Accepted)
        return;
    const double miktar = dialog->adetDegeri();
    // The dialog is destroyed before the list and basket are touched again.
    dialog.reset();
    // The list may not have moved, but a modal loop runs other code; go back to the row.
    if (!liste.moveTo(satir) || liste.asInt(u"STOK_STOKNO") != d.stokno)
        if (!liste.locate(u"STOK_STOKNO", d.stokno))
            return;
    // If neither the saved row nor a search by STOK_STOKNO finds the item, nothing is added.
    m_sepet.SepeteSatirEkle(liste, miktar);
}

void UrunGirisi::SepetSatiriDegistir(int sirano)
{
    DataSet &sepet = m_sepet.veri();
    // The line is found by SIRANO, so a line removed meanwhile opens no dialog.
    if (!sepet.locate(u"SIRANO", sirano))
        return;
    const StokayarintiDegerleri d =
        StokayarintiDoldur(sepet, GirisKaynagi::SepetSatiri, m_sepet.ana().sbilgi().MusteriTipi());
    std::unique_ptr<Tstokayarinti> dialog(Tstokayarinti::AcStoklu(m_pencere, d.stokno));
    dialog->doldur(d);
    if (goster(*dialog) != QDialog::Accepted)
        return;
    const double miktar = dialog->adetDegeri();
    const double birimFiyat = dialog->birimFiyatDegeri();
    dialog.reset();
    // A successful change reloads the basket itself; otherwise reload to show the real state.
    if (m_sepet.SepetSatiriGuncelle(sirano, miktar, birimFiyat) != 1)
        m_sepet.SepetYenile();
}

// The dialog is filled from the basket row, and Hesapla runs before it is shown so its totals
// start from these values.
void UrunGirisi::SatirFiyatiDegistir(int sirano)
{
    DataSet &sepet = m_sepet.veri();
    if (!sepet.locate(u"SIRANO", sirano))
        return;
    auto dialog = std::make_unique<Tformadminfiyatdegistir>(m_pencere);
    dialog->kdvoran = sepet.asInt(u"KDV");
    dialog->adet->setValue(sepet.asInt(u"MIKTAR"));
    dialog->birimfiyat->setDeger(sepet.asDouble(u"BIRIMFIYAT"));
    dialog->ind1->setDeger(sepet.asDouble(u"INDIRIMORANI1"));
    dialog->ind2->setDeger(sepet.asDouble(u"INDIRIMORANI2"));
    dialog->ind3->setDeger(sepet.asDouble(u"INDIRIMORANI3"));
    dialog->ind4->setDeger(sepet.asDouble(u"INDIRIMORANI4"));
    dialog->netfiyat->setDeger(sepet.asDouble(u"NETBIRIMFIYAT"));
    dialog->geneltutar->setDeger(sepet.asDouble(u"NETTUTAR"));
    dialog->Hesapla();
    if (goster(*dialog) != QDialog::Accepted)
        return;
    const int adet = dialog->adet->value();
    const double birimFiyat = dialog->birimfiyat->deger();
    const auto oranlar = dialog->oranlar();
    dialog.reset();
    // The basket is looked up again because other code can run during the modal dialog; a line
    // that is gone is not written.
    if (!sepet.locate(u"SIRANO", sirano))
        return;
    // The quantity, unit price and first four rates of oranlar() go into the local row, and then
    // the quantity and unit price go to SepetSatiriGuncelle. Its result is not checked here.
    sepet.edit();
    sepet.setField(u"MIKTAR", adet);
    sepet.setField(u"BIRIMFIYAT", birimFiyat);
    sepet.setField(u"INDIRIMORANI1", oranlar[0]);
    sepet.setField(u"INDIRIMORANI2", oranlar[1]);
    sepet.setField(u"INDIRIMORANI3", oranlar[2]);
    sepet.setField(u"INDIRIMORANI4", oranlar[3]);
    sepet.post();
    m_sepet.SepetSatiriGuncelle(sirano, adet, birimFiyat);
}

} // namespace korvan::client
