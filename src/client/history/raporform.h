#pragma once
// "Raporlar": the two period reports of the representatives, computed by the service: the
// orders received, grouped by representative with a footer per group, and the items sold.

#include "records.h"
#include "remote/baglanti.h"
#include "remote/dataset.h"

#include <QDialog>

class QDateEdit;
class QPushButton;
class QTabWidget;

namespace korvan::client {

class Grid;
class GroupFolding;

class Traporform : public QDialog
{
    Q_OBJECT
public:
    // bag: a clone of the main connection, made by the opener (the window keeps it).
    Traporform(QWidget *AOwner, Baglanti bag, const wire::TSonucBilgisi &sbilgi);
    ~Traporform() override;

    // Opens the window modally and maximised for the session's user.
    static void Ac(QWidget *AOwner, const Baglanti &bagc, const wire::TSonucBilgisi &sbilgi);

    // "Göster": the report of the visible tab only.
    void Button1Click();

    QDateEdit *tarih1 = nullptr;
    QDateEdit *tarih2 = nullptr;
    QPushButton *Button1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *tabsiparis = nullptr;
    QWidget *tabstok = nullptr;
    Grid *cxGrid1 = nullptr; // received orders
    Grid *cxGrid2 = nullptr; // sold items
    GroupFolding *gruplar = nullptr;
    DataSet &siparis() { return m_siparis; }
    DataSet &stok() { return m_stok; }

private:
    void AlinanSiparisleriGetir();
    void SatilanStoklariGetir();
    bool raporAl(bool siparisRaporu, DataSet &hedef, Grid &grid);

    Baglanti m_bag;
    wire::TSonucBilgisi m_sbilgi;
    DataSet m_siparis;
    DataSet m_stok;
};

} // namespace korvan::client
