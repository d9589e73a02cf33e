/*
 * Builds the history pages into their tab sheets and points the previous orders' and stock list's
 * callbacks at the order movements and balances windows. The "Bakiyeler" tab works differently. An
 * event filter on its sheet creates, loads and adds a new embedded Tbakiyesiparisler on each
 * programmatic show, and hides it and schedules its deletion on each hide. So m_bakiyeler is
 * non-null only while that tab is shown.
 */
#include "history/gecmis.h"

#include "catalogue/stoklistesi.h"
#include "history/bakiyesiparisler.h"
#include "history/cariekstre.h"
#include "history/oncekisiparisler.h"
#include "history/raporform.h"
#include "history/tumsiparisler.h"
#include "session/anapencerebaglami.h"

#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace korvan::client {

GecmisSayfalari::GecmisSayfalari(AnaPencereBaglami &ana, QWidget *pencere,
                                 StokListesiSayfasi *stokListesi)
    : QObject(pencere), m_ana(ana), m_pencere(pencere), m_bakiyeSekmesi(ana.sekme(Sekme::Bakiyeler))
{
    oncekiSiparisler =
        new OncekiSiparislerSayfasi(ana, pencere, ana.sekme(Sekme::OncekiSiparisler));
    cariEkstre = new CariEkstreSayfasi(ana, pencere, ana.sekme(Sekme::CariEkstre));
    oncekiSiparisler->siparisHareketleriAc = [this](int stokno) { SiparisHareketleriAc(stokno); };
    oncekiSiparisler->siparisBakiyeleriAc = [this] { BakiyeSiparisleriAc(); };
    // The stock list page is optional; without it only the previous orders page gets the
    // callbacks.
    if (stokListesi) {
        stokListesi->siparisHareketleriAc = [this](int stokno) { SiparisHareketleriAc(stokno); };
        stokListesi->siparisBakiyeleriAc = [this] { BakiyeSiparisleriAc(); };
    }
    // With no balances sheet, no filter is installed and the embedded window is never created.
    if (m_bakiyeSekmesi) {
        // sTabbakiyelerShow adds the window to layout() without checking, so the sheet gets a
        // margin-free layout here if it has none.
        if (!m_bakiyeSekmesi->layout()) {
            auto *d = new QVBoxLayout(m_bakiyeSekmesi);
            d->setContentsMargins(0, 0, 0, 0);
        }
        m_bakiyeSekmesi->installEventFilter(this);
    }
}

bool GecmisSayfalari::eventFilter(QObject *watched, QEvent *event)
{
    // Spontaneous show and hide events, which come from outside the application, are ignored; only
    // the program's own tab switches build or drop the window.
    if (watched == m_bakiyeSekmesi && !event->spontaneous()) {
        if (event->type() == QEvent::Show)
            sTabbakiyelerShow();
        else if (event->type() == QEvent::Hide)
            sTabbakiyelerHide();
    }
    return QObject::eventFilter(watched, event);
}

void GecmisSayfalari::sTabbakiyelerShow()
{
    // Drops any previous window first, so two Show events in a row never leave two windows in the
    // sheet.
    sTabbakiyelerHide();
    auto *pencere = new Tbakiyesiparisler(m_bakiyeSekmesi, m_ana.bagc(), m_ana.sbilgi(),
                                          Tbakiyesiparisler::Yer::Sekme);
    m_bakiyeler = pencere;
    m_bakiyeSekmesi->layout()->addWidget(pencere);
    pencere->show();
    // Loaded after it is visible; a failed load keeps the empty window, with its message already
    // shown.
    pencere->BakiyeAlalim();
}

void GecmisSayfalari::sTabbakiyelerHide()
{
    if (m_bakiyeler) {
        Tbakiyesiparisler *eski = m_bakiyeler;
        // Cleared before hide, so benimbakiyesiparisler already reports null. Deletion is deferred
        // to the event loop because this runs from inside the sheet's event filter.
        m_bakiyeler = nullptr;
        eski->hide();
        eski->deleteLater();
    }
}

void GecmisSayfalari::SiparisHareketleriAc(int stokno)
{
    Ttumsiparisler::Ac(m_pencere, m_ana.bagc(), m_ana.sbilgi(), stokno);
}

void GecmisSayfalari::BakiyeSiparisleriAc()
{
    Tbakiyesiparisler::ModalAc(m_pencere, m_ana.bagc(), m_ana.sbilgi());
}

void GecmisSayfalari::RaporlariAc()
{
    Traporform::Ac(m_pencere, m_ana.bagc(), m_ana.sbilgi());
}

} // namespace korvan::client
