#pragma once
// "Bakiye Değiştir": the item of an order line with its ordered, delivered and open quantities,
// and the new balance (an integer from 1 to 1000). It only collects the value.

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace korvan::client {

class Tbakiyedegistir : public QDialog
{
    Q_OBJECT
public:
    explicit Tbakiyedegistir(QWidget *AOwner = nullptr);

    // The new balance as typed: see YeniBakiyeDegeri.
    int yeniBakiye() const;

    QLabel *barkod = nullptr;
    QLabel *adi = nullptr;
    QLabel *finishkod = nullptr;
    QLabel *marka = nullptr;
    QLabel *model = nullptr;
    QLabel *alinansiparis = nullptr;
    QLabel *teslimedilen = nullptr;
    QLabel *elimizde = nullptr;
    QLabel *eskibakiye = nullptr;
    QSpinBox *adet = nullptr;
    QPushButton *Button1 = nullptr; // "Değiştir"
    QPushButton *Button2 = nullptr; // "Vazgeç"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

} // namespace korvan::client
