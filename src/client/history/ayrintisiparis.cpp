/*
 * Shows the lines of one order in a grid with the shared order summaries, above a SiparisDipPaneli
 * whose first button closes the dialog and whose second exports the grid to Excel. SepetHesapla
 * computes the totals from m_sepet and keeps them in m_toplamlar for toplamlar(). It writes them
 * to the panel, and then DipGoster writes the footer details from asagi and sizes the window to
 * the screen.
 */
#include "history/ayrintisiparis.h"

#include "history/gecmishesaplari.h"
#include "history/gecmisortak.h"
#include "history/gecmissutunlari.h"
#include "history/siparisdipi.h"
#include "widgets/grid.h"

#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

Tayrinti_siparis::Tayrinti_siparis(QWidget *AOwner) : QDialog(AOwner)
{
    auto *yerlesim =
        gecmisPenceresiniKur(*this, u"ayrinti_siparis"_s, u"Sipariş Ayrıntısı"_s, QSize(1284, 602));

    m_grid = gecmisGridiOlustur(this, u"cxGrid2"_s, siparisSatirSutunlari());
    m_grid->setFilterButtonsVisible(false);
    m_grid->setDataSet(&m_sepet);
    m_grid->setSummaries(siparisOzetleri());
    m_grid->setFooterVisible(true);
    m_grid->installEventFilter(this);
    yerlesim->addWidget(m_grid, 1);

    m_dip = new SiparisDipPaneli(this);
    yerlesim->addWidget(m_dip);
    connect(m_dip->Button1, &QPushButton::clicked, this, &QDialog::close);
    connect(m_dip->Button2, &QPushButton::clicked, this, &Tayrinti_siparis::Button2Click);
}

Tayrinti_siparis::~Tayrinti_siparis() = default;

bool Tayrinti_siparis::eventFilter(QObject *watched, QEvent *event)
{
    // Only Resize triggers the layout here; the other detail dialogs in this folder also react to
    // Show.
    if (watched == m_grid && event->type() == QEvent::Resize)
        cxGrid2Resize();
    return QDialog::eventFilter(watched, event);
}

// The weighted layout whatever the screen; columns the user adds take part with their weight.
void Tayrinti_siparis::cxGrid2Resize()
{
    // Repainting is switched off while all column widths change and switched back on afterwards,
    // so the view repaints once rather than after each column.
    m_grid->view()->setUpdatesEnabled(false);
    m_grid->proportionalWidths();
    m_grid->view()->setUpdatesEnabled(true);
}

void Tayrinti_siparis::SepetHesapla()
{
    // The totals are kept so that toplamlar() returns the same figures the panel shows.
    m_toplamlar = SiparisToplamlariHesapla(m_sepet);
    m_dip->toplamlariYaz(m_toplamlar);
    DipGoster();
}

void Tayrinti_siparis::DipGoster()
{
    m_dip->dipYaz(asagi, true);
    if (const QScreen *ekran = screen()) {
        const QRect alan = ekran->geometry();
        // Same sizing as the invoice dialog but with 50 px side margins: on a 1920×1080 screen the
        // window is 1820×930 at offset (50, 75).
        const int h = alan.height() - 150;
        setGeometry(alan.left() + 50, alan.top() + (alan.height() - h) / 2, alan.width() - 100, h);
    }
}

void Tayrinti_siparis::Button2Click()
{
    ExcelKaydet(this, *m_grid);
}

} // namespace korvan::client
