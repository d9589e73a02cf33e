/*
 * Shows an invoice's lines in a grid, with a count of OEMNO and a sum of STOKHAR_MIKTAR in the
 * footer, and below it an information group, a totals group and the Kapat and Excel buttons.
 * Nothing on screen is filled until EnIyile runs. EnIyile formats the dataset, attaches and fits
 * the grid, and then BilgileriYaz copies the first row of each dataset into the labels and sizes
 * the window to the screen. From then on the event filter refits the column widths whenever the
 * grid is resized or shown.
 */
#include "history/ayrintifatura.h"

#include "history/gecmisortak.h"
#include "history/gecmissutunlari.h"
#include "history/siparisdipi.h"
#include "widgets/grid.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

Tayrinti_fatura::Tayrinti_fatura(QWidget *AOwner) : QDialog(AOwner)
{
    auto *yerlesim =
        gecmisPenceresiniKur(*this, u"ayrinti_fatura"_s, u"Evrak Ayrıntısı"_s, QSize(1284, 636));

    m_grid = gecmisGridiOlustur(this, u"cxGrid2"_s, faturaSutunlari());
    m_grid->setFilterButtonsVisible(false);
    m_grid->setDataSet(&m_fatura);
    m_grid->setSummaries(
        {{u"OEMNO"_s, SummaryKind::Count}, {u"STOKHAR_MIKTAR"_s, SummaryKind::Sum}});
    m_grid->setFooterVisible(true);
    // The dialog watches the grid's own events so that eventFilter can refit the widths. Without
    // this line the columns keep their first widths after the window changes size.
    m_grid->installEventFilter(this);
    yerlesim->addWidget(m_grid, 1);

    auto *panel = new QWidget(this);
    panel->setObjectName(u"Panel1"_s);
    panel->setFixedHeight(138);
    auto *alt = new QHBoxLayout(panel);
    alt->setContentsMargins(4, 2, 4, 4);
    auto *bilgiler = new QGroupBox(u"Evrak Bilgileri"_s, panel);
    // The returned labels are taken by position, each index paired with the caption at the same
    // place (0 is Tarih, 4 is Vade). The captions and the five assignments below must change
    // together.
    const QList<QLabel *> b = etiketGrubu(
        bilgiler,
        {u"Tarih:"_s, u"Evrak Cinsi:"_s, u"Temsilci:"_s, u"Evrak No:"_s, u"Vade (Gün):"_s}, false);
    _tarih = b.at(0);
    _evrakcinsi = b.at(1);
    _saticiadi = b.at(2);
    _evrakno = b.at(3);
    _vadegun = b.at(4);
    // The stretch factors 3, 2 and 2 share the row's spare width between the information group,
    // the gap and the totals group in the ratio 3:2:2.
    alt->addWidget(bilgiler, 3);
    alt->addStretch(2);
    // The five total labels are handed over by address, so the members are set through this call.
    // BilgileriYaz writes to them later.
    auto *tutar = tutarGrubu(panel, {&aratoplaml, &indiriml, &nettutarl, &vergil, &geneltoplaml});
    alt->addWidget(tutar, 2);
    // Kapat and Button2 are passed the same way. They are used by the two connects below, so those
    // connects must come after this line.
    alt->addLayout(kapatExcelDugmeleri(panel, u"Kapat"_s, Kapat, Button2));
    yerlesim->addWidget(panel);
    connect(Kapat, &QPushButton::clicked, this, &QDialog::close);
    // The export is given the grid itself, not m_fatura.
    connect(Button2, &QPushButton::clicked, this, [this] { ExcelKaydet(this, *m_grid); });
}

Tayrinti_fatura::~Tayrinti_fatura() = default;

bool Tayrinti_fatura::eventFilter(QObject *watched, QEvent *event)
{
    // Both Resize and Show refit the widths. The event always goes on to the base class, so the
    // filter never swallows it.
    if (watched == m_grid && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        genisligeYay(*m_grid);
    return QDialog::eventFilter(watched, event);
}

void Tayrinti_fatura::EnIyile()
{
    // FloatFormatla runs on the dataset before the grid is attached and fitted, so bestFit
    // measures the data after that step.
    FloatFormatla(m_fatura);
    m_grid->attach();
    m_grid->bestFit();
    BilgileriYaz();
}

void Tayrinti_fatura::BilgileriYaz()
{
    // Only the first record of each dataset is read: m_alt for the totals and m_fatura for the
    // header fields. Both cursors are moved there first.
    m_alt.first();
    aratoplaml->setText(formatMoney(m_alt.asDouble(u"TOPLAM")));
    indiriml->setText(formatMoney(m_alt.asDouble(u"TOPLAMINDIRIM")));
    nettutarl->setText(formatMoney(m_alt.asDouble(u"MATRAH")));
    geneltoplaml->setText(formatMoney(m_alt.asDouble(u"KDVDAHIL")));
    vergil->setText(formatMoney(m_alt.asDouble(u"KDVTUTAR")));
    m_fatura.first();
    _tarih->setText(m_fatura.displayText(u"STOKHAR_HAREKETTARIHI"));
    _evrakcinsi->setText(m_fatura.asString(u"STOKHAR_HAREKETTIPI2"));
    _saticiadi->setText(m_fatura.asString(u"SATICIADI"));
    _evrakno->setText(m_fatura.asString(u"EVRAKNO"));
    _vadegun->setText(m_fatura.displayText(u"STOKHAR_VADE"));
    if (const QScreen *ekran = screen()) {
        const QRect alan = ekran->geometry();
        // Example on a 1920×1080 screen: h is 930 and the top offset is (1080−930)/2 = 75. The
        // window is 1840 wide, 40 px in from the left, which leaves 40 px on each side and 75 px
        // above and below. If screen() is null, the size is left as it is.
        const int h = alan.height() - 150;
        setGeometry(alan.left() + 40, alan.top() + (alan.height() - h) / 2, alan.width() - 80, h);
    }
    // The widths are refit for the new geometry straight away, without waiting for a resize event.
    genisligeYay(*m_grid);
}

} // namespace korvan::client
