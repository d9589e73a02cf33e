#pragma once
// The tab "Cari Ekstre": the customer's account statement, loaded in the background on every
// showing, with the running balance and its mark computed here; "Hareket İncele" opens the
// invoice or the collection of a movement.

#include "history/gecmissayfasi.h"

#include <memory>

class QMenu;

namespace korvan::client {

class Tayrinti_fatura;
class Tayrinti_tahsilat;

class CariEkstreSayfasi : public GecmisSekmeSayfasi
{
    Q_OBJECT
public:
    CariEkstreSayfasi(AnaPencereBaglami &ana, QWidget *pencere, QWidget *sekme);
    ~CariEkstreSayfasi() override;

    void sccariekstreShow();

    void H1Click(); // "Hareket İncele" (also a double click)
    // The detail windows of a movement, loaded and not shown. An invoice that cannot be read
    // gives no window (its error has been shown, once).
    std::unique_ptr<Tayrinti_fatura> FaturaHazirla(int idno);
    std::unique_ptr<Tayrinti_tahsilat> TahsilatHazirla(int idno);

    DataSet &EKSTRE() { return *m_veri; }
    QMenu *popekstre() const { return m_menu; }

protected:
    void sekmeGosterildi() override { sccariekstreShow(); }
};

} // namespace korvan::client
