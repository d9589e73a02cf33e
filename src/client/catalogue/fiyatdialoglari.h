#pragma once
// The two small price dialogs: the admin price change of a basket line and the price change
// of an order-balance line. Both only collect values; their openers send them.

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class QSpinBox;

namespace korvan::client {

class ParaKutusu;

// "Fiyat Değiştir" of the basket (user type 2): quantity, unit price and four discount rates.
class Tformadminfiyatdegistir : public QDialog
{
    Q_OBJECT
public:
    explicit Tformadminfiyatdegistir(QWidget *AOwner = nullptr);

    // Recomputes netfiyat and geneltutar from the boxes (the discount cascade).
    void Hesapla();
    std::array<double, 4> oranlar() const;

    double kdvoran = 0;
    QSpinBox *adet = nullptr;
    ParaKutusu *birimfiyat = nullptr;
    ParaKutusu *ind1 = nullptr;
    ParaKutusu *ind2 = nullptr;
    ParaKutusu *ind3 = nullptr;
    ParaKutusu *ind4 = nullptr;
    ParaKutusu *netfiyat = nullptr;
    ParaKutusu *geneltutar = nullptr;
    QPushButton *Button1 = nullptr; // "Değiştir"
    QPushButton *Button2 = nullptr; // "Vazgeç"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// "Fiyat Değiştir" of an order balance: a price and one discount, with the net and
// VAT-inclusive prices shown as the user types.
class Tfiyatdegistir : public QDialog
{
    Q_OBJECT
public:
    explicit Tfiyatdegistir(QWidget *AOwner = nullptr);

    // The line's VAT rate in percent, set by the opener.
    double kdvoran = 0;
    ParaKutusu *_fiyat = nullptr;
    ParaKutusu *_iskonto = nullptr;
    QLabel *LBLNET = nullptr;
    QLabel *LABELKDV = nullptr;
    QPushButton *Button1 = nullptr; // "Değiştir"
    QPushButton *Button2 = nullptr; // "Vazgeç"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The two labels show the opener's values at once, not their captions.
    void showEvent(QShowEvent *event) override;

private:
    void NetHesapla();
};

} // namespace korvan::client
