#pragma once
// The item entry dialog "Sepete Ekle": the item's texts and photo, its prices and the line
// total for the chosen quantity. It only collects the quantity; the opener sends it.

#include "catalogue/kalemgirisi.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace korvan::client {

class ParaKutusu;
class TAsyncResim;

class Tstokayarinti : public QDialog
{
    Q_OBJECT
public:
    Tstokayarinti(QWidget *AOwner, int _stokno);
    static Tstokayarinti *AcStoklu(QWidget *AOwner, int _stokno)
    {
        return new Tstokayarinti(AOwner, _stokno);
    }

    // Fills the labels, price boxes, quantity and kdvlifiyat.
    void doldur(const StokayarintiDegerleri &d);

    int stokno() const { return _stokno; }
    double kdvlifiyat = 0;

    // The quantity as the box's text reads in the display locale (1 when unreadable).
    double adetDegeri() const;
    double birimFiyatDegeri() const;

    QSpinBox *adet = nullptr;
    QLabel *barkod = nullptr;
    QLabel *adi = nullptr;
    QLabel *finishkod = nullptr;
    QLabel *marka = nullptr;
    QLabel *model = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *indirimoran = nullptr;
    ParaKutusu *birimfiyat = nullptr;
    ParaKutusu *indtutar = nullptr;
    ParaKutusu *kdvdahiltutar = nullptr;
    ParaKutusu *geneltutar = nullptr;
    TAsyncResim *AsyncResim1 = nullptr;
    QPushButton *ParcaliTus1 = nullptr; // "Sipariş ekle"
    QPushButton *ParcaliTus2 = nullptr; // "Vazgeç"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormActivate();
    void adetChange();
    void IlkTutarHesapla();
    void TutarHesapla();

    int _stokno;
};

} // namespace korvan::client
