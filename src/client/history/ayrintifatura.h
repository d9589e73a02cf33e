#pragma once
// "Evrak Ayrıntısı": the lines of an invoice with its header ("Evrak Bilgileri") and the totals
// as the service computed them. The opener fills `fatura` and `alt`, then calls EnIyile().

#include "remote/dataset.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvan::client {

class Grid;

class Tayrinti_fatura : public QDialog
{
    Q_OBJECT
public:
    explicit Tayrinti_fatura(QWidget *AOwner = nullptr);
    ~Tayrinti_fatura() override;

    DataSet &fatura() { return m_fatura; }
    DataSet &alt() { return m_alt; }

    // Best fit of the line columns, then BilgileriYaz.
    void EnIyile();

    Grid *grid() const { return m_grid; }
    QLabel *_tarih = nullptr;
    QLabel *_evrakcinsi = nullptr;
    QLabel *_saticiadi = nullptr;
    QLabel *_evrakno = nullptr;
    QLabel *_vadegun = nullptr;
    QLabel *aratoplaml = nullptr;
    QLabel *indiriml = nullptr;
    QLabel *nettutarl = nullptr;
    QLabel *vergil = nullptr;
    QLabel *geneltoplaml = nullptr;
    QPushButton *Kapat = nullptr;
    QPushButton *Button2 = nullptr; // "Excel Kaydet"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BilgileriYaz();

    DataSet m_fatura;
    DataSet m_alt;
    Grid *m_grid = nullptr;
};

} // namespace korvan::client
