#pragma once
// "Sipariş Ayrıntısı": the lines of one order with their weighted column layout, the order's
// footer and its totals, computed here with the two-decimal rounding and the fixed 18 % VAT.
// The opener fills `sepet` and `asagi`, then calls SepetHesapla().

#include "catalogue/hesaplar.h"
#include "records.h"
#include "remote/dataset.h"

#include <QDialog>

namespace korvan::client {

class Grid;
class SiparisDipPaneli;

class Tayrinti_siparis : public QDialog
{
    Q_OBJECT
public:
    explicit Tayrinti_siparis(QWidget *AOwner = nullptr);
    ~Tayrinti_siparis() override;

    DataSet &sepet() { return m_sepet; }
    wire::TSiparisDipAyrinti asagi;

    // The totals of the loaded lines, then DipGoster.
    void SepetHesapla();
    SepetToplamlari toplamlar() const { return m_toplamlar; }

    Grid *grid() const { return m_grid; }
    SiparisDipPaneli *dipPaneli() const { return m_dip; }
    void Button2Click(); // "Excel Kaydet"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DipGoster();
    void cxGrid2Resize();

    DataSet m_sepet;
    SepetToplamlari m_toplamlar;
    Grid *m_grid = nullptr;
    SiparisDipPaneli *m_dip = nullptr;
};

} // namespace korvan::client
