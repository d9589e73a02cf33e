#pragma once
// The basket tab: the basket grid with its ticks and footer, the selection bar, the context
// menu, the totals of the ticked lines and, below, the order panel.

#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QPushButton;

namespace korvan::client {

class AnaPencereBaglami;
class Grid;
class Sepet;
class SiparisPaneli;
class UrunGirisi;

class SepetSayfasi : public QWidget
{
    Q_OBJECT
public:
    SepetSayfasi(AnaPencereBaglami &ana, Sepet &sepet, UrunGirisi &giris, QWidget *sekme);

    Grid *grid() const { return m_grid; }
    SiparisPaneli *siparisPaneli() const { return m_panel; }
    QMenu *PopupMenu1() const { return m_menu; }
    QAction *adminfiyatdegirtirmenu() const { return m_fiyatDegistir; }
    QPushButton *Button4 = nullptr; // "Hepsini Seç"
    QPushButton *Button5 = nullptr; // "Seçimleri Kaldır"

    // Runs whenever the tab becomes visible: reload, delivery and cargo lists, the price menu.
    void ssepetShow();
    bool SepetYenile();
    void SepetToplamlariHesapla();

    // column: the id of the double-clicked column; empty for the focused one.
    void Deitir1Click(const QString &column = {});
    void SatrSil1Click();
    void HepsiniSil1Click();
    void adminfiyatdegirtirmenuClick();
    void Button4Click() { secimleriYaz(1); }
    void Button5Click() { secimleriYaz(0); }
    void Button2Click();

    void KullaniciTipiUygula(int tip);

    // The save dialog of "Excel Kaydet" (filter "Excel|*.xls*"); tests may replace it.
    std::function<QString(QWidget *)> excelDosyaAdiSor;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void secimleriYaz(int deger);
    void menuGoster(const QPoint &pos);
    int odakSatirSirano(bool *ok) const;

    AnaPencereBaglami &m_ana;
    Sepet &m_sepet;
    UrunGirisi &m_giris;
    QWidget *m_sekme;
    Grid *m_grid = nullptr;
    SiparisPaneli *m_panel = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_fiyatDegistir = nullptr;
};

// "Excel|*.xls*"; ".xlsx" is added to a name without it.
QString excelDosyaAdiSor(QWidget *parent);

} // namespace korvan::client
