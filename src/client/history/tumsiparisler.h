#pragma once
// "Sipariş Hareketleri": the order lines of a customer account across all its orders, or of one
// item only, with the stock status icons of the stock list.

#include "records.h"
#include "remote/baglanti.h"
#include "remote/dataset.h"

#include <QDialog>

class QPushButton;

namespace korvan::client {

class Grid;

class Ttumsiparisler : public QDialog
{
    Q_OBJECT
public:
    // bagim: a clone of the main connection, made by the opener (the window keeps it).
    Ttumsiparisler(QWidget *AOwner, Baglanti bagim, const wire::TSonucBilgisi &bilgi, int stokno);
    ~Ttumsiparisler() override;

    // Columns by user type: 1 and 2 show "Eldeki", 3 hides "Durum".
    void KullaniciTipiUygula(int tip);
    // TumSiparislerVer(carino, stokno) on bagim, opened once. False when it failed (the
    // message was shown).
    bool Getir();
    // Left 50, top 50, width screen - 100, height screen - 150.
    void Goster();

    // Opens the window for the session's customer: stokno 0 lists every item.
    static void Ac(QWidget *AOwner, const Baglanti &bagc, const wire::TSonucBilgisi &bilgi,
                   int stokno);

    int stokno() const { return m_stokno; }
    Grid *grid() const { return m_grid; }
    DataSet &bakiyesepet() { return m_veri; }
    QPushButton *Button1 = nullptr; // "Kapat"
    QPushButton *Button2 = nullptr; // "Excel Kaydet"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Baglanti m_bagim;
    wire::TSonucBilgisi m_bilgi;
    int m_stokno = 0;
    DataSet m_veri;
    Grid *m_grid = nullptr;
};

} // namespace korvan::client
