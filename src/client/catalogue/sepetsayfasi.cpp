/*
 * Builds and drives the basket tab: a grid bound directly to Sepet's dataset, a bar that ticks or
 * clears every line, a context menu for editing, deleting and repricing, and the SiparisPaneli
 * below. Actions call Sepet or UrunGirisi; Sepet reloads and emits yenilendi, and that signal
 * recomputes the panel's totals. Tick changes are written into the local dataset and saved line by
 * line without a reload, so those paths recompute the totals themselves. Showing the tab reloads
 * the basket and refills the delivery and cargo choices.
 */
#include "catalogue/sepetsayfasi.h"

#include "catalogue/hesaplar.h"
#include "catalogue/resimlistesi.h"
#include "catalogue/sepet.h"
#include "catalogue/siparispaneli.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/sutuntablolari.h"
#include "catalogue/urungirisi.h"
#include "session/anapencerebaglami.h"
#include "session/utils.h"
#include "widgets/grid.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

// "rapor.xls" becomes "rapor.xlsx". "rapor" and "rapor.csv" get ".xlsx" appended. "rapor.XLSX" is
// kept as typed, since the suffix is compared lowercased. A cancelled dialog returns an empty
// string, which callers treat as no export.
QString excelDosyaAdiSor(QWidget *parent)
{
    QString yol =
        QFileDialog::getSaveFileName(parent, u"Excel Kaydet"_s, QString(), u"Excel (*.xls*)"_s);
    if (yol.isEmpty())
        return {};
    // The workbook is written as .xlsx; give the name the extension that says so.
    const QString uzanti = QFileInfo(yol).suffix().toLower();
    if (uzanti == u"xls") {
        // Drops the three suffix letters but keeps the dot, so "A.XLS" turns into "A.xlsx".
        yol.chop(3);
        yol += u"xlsx"_s;
    } else if (uzanti != u"xlsx") {
        yol += u".xlsx"_s;
    }
    return yol;
}

SepetSayfasi::SepetSayfasi(AnaPencereBaglami &ana, Sepet &sepet, UrunGirisi &giris, QWidget *sekme)
    : QWidget(sekme), m_ana(ana), m_sepet(sepet), m_giris(giris), m_sekme(sekme)
{
    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(0);

    m_grid = new Grid(this);
    m_grid->setObjectName(u"cxGrid2"_s);
    m_grid->setColumns(sepetSutunlari());
    // The grid shows the very dataset Sepet reloads, so a reload appears without rebinding.
    m_grid->setDataSet(&m_sepet.veri());
    GridStyle stil;
    stil.evenRow = Qt::white;
    stil.oddRow = QColor(239, 239, 239);
    stil.font = QFont(u"Tahoma"_s);
    stil.headerFont = QFont(u"Tahoma"_s, -1, QFont::Bold);
    stil.fontPixelSize = 13;
    stil.rowHeight = 40;
    stil.headerHeight = 40;
    m_grid->setGridStyle(stil);
    m_grid->setFilterButtonsVisible(true);
    m_grid->setColumnChooserEnabled(true);
    m_grid->setIncrementalSearch(true);
    // The footer shows the line count through VERILISTARIHI and the sums of MIKTAR and NETTUTAR.
    m_grid->setSummaries({{u"VERILISTARIHI"_s, SummaryKind::Count},
                          {u"MIKTAR"_s, SummaryKind::Sum},
                          {u"NETTUTAR"_s, SummaryKind::Sum}});
    m_grid->setFooterVisible(true);
    m_grid->view()->setFocusPolicy(Qt::StrongFocus);
    yerlesim->addWidget(m_grid, 1);

    auto *panelsec = new QWidget(this);
    panelsec->setObjectName(u"panelsec"_s);
    panelsec->setFixedHeight(41);
    auto *secYerlesim = new QHBoxLayout(panelsec);
    secYerlesim->setContentsMargins(4, 3, 4, 3);
    Button4 = new QPushButton(secimDugmeListesi().at(1), u"Hepsini Seç"_s, panelsec);
    Button5 = new QPushButton(secimDugmeListesi().at(0), u"Seçimleri Kaldır"_s, panelsec);
    for (QPushButton *b : {Button4, Button5}) {
        b->setFixedWidth(150);
        secYerlesim->addWidget(b);
    }
    secYerlesim->addStretch(1);
    connect(Button4, &QPushButton::clicked, this, &SepetSayfasi::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &SepetSayfasi::Button5Click);
    yerlesim->addWidget(panelsec);

    m_panel = new SiparisPaneli(ana, sepet, this);
    yerlesim->addWidget(m_panel);
    // Button2 sits in the panel, but its handler is here because the export runs on this grid.
    connect(m_panel->Button2, &QPushButton::clicked, this, &SepetSayfasi::Button2Click);
    // "Gönder" is the default button of the tab: Enter anywhere in it but the note sends.
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    auto *enter2 = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    for (QShortcut *k : {enter, enter2}) {
        // Limits both shortcuts to this page and its children, so Enter on other tabs doesn't
        // press "Gönder".
        k->setContext(Qt::WidgetWithChildrenShortcut);
        connect(k, &QShortcut::activated, m_panel->Button1, &QPushButton::click);
    }

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"PopupMenu1"_s);
    m_menu->addAction(u"Satır Değiştir"_s, this, [this] { Deitir1Click(); })
        ->setObjectName(u"Deitir1"_s);
    m_menu->addSeparator();
    m_menu->addAction(u"Satır Sil"_s, this, &SepetSayfasi::SatrSil1Click)
        ->setObjectName(u"SatrSil1"_s);
    m_menu->addSeparator();
    m_menu->addAction(u"Hepsini Sil"_s, this, &SepetSayfasi::HepsiniSil1Click)
        ->setObjectName(u"HepsiniSil1"_s);
    m_menu->addSeparator();
    m_fiyatDegistir =
        m_menu->addAction(u"Fiyat Değiştir"_s, this, &SepetSayfasi::adminfiyatdegirtirmenuClick);
    m_fiyatDegistir->setObjectName(u"adminfiyatdegirtirmenu"_s);
    // Stays hidden until ssepetShow finds customer type 2; nothing here hides it again.
    m_fiyatDegistir->setVisible(false);
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, &SepetSayfasi::menuGoster);

    // A double-click carries the column id, which lets Deitir1Click toggle the tick when the "Seç"
    // column was hit.
    connect(m_grid, &Grid::rowDoubleClicked, this,
            [this](int, const QString &column) { Deitir1Click(column); });
    // Every successful reload recomputes the totals; a failed reload leaves them as they were.
    connect(&m_sepet, &Sepet::yenilendi, this, &SepetSayfasi::SepetToplamlariHesapla);
    // The grid filter handles resizing, and the tab filter catches the tab being shown.
    m_grid->installEventFilter(this);
    if (m_sekme)
        m_sekme->installEventFilter(this);
    sekmeyeYerlestir(sekme, this);
}

bool SepetSayfasi::eventFilter(QObject *watched, QEvent *event)
{
    // Only Show events the application itself causes trigger a reload. Window-system shows, which
    // Qt marks spontaneous, don't.
    if (watched == m_sekme && event->type() == QEvent::Show && !event->spontaneous())
        ssepetShow();
    // Columns are spread in proportion to the screen width, or to 0 when the grid has no screen. A
    // disabled grid keeps its widths.
    if (watched == m_grid && event->type() == QEvent::Resize && m_grid->isEnabled()) {
        const QScreen *ekran = m_grid->screen();
        SutunlariOrantila(*m_grid, ekran ? ekran->geometry().width() : 0);
    }
    // The event is never consumed.
    return QWidget::eventFilter(watched, event);
}

void SepetSayfasi::ssepetShow()
{
    // The basket is reloaded first, then the panel's choices. The price action is only ever made
    // visible, for type 2.
    SepetYenile();
    m_panel->TeslimKargoDoldur();
    if (m_ana.sbilgi().MusteriTipi() == 2)
        m_fiyatDegistir->setVisible(true);
}

bool SepetSayfasi::SepetYenile()
{
    // The totals follow through Sepet::yenilendi.
    return m_sepet.SepetYenile();
}

void SepetSayfasi::SepetToplamlariHesapla()
{
    m_panel->toplamlariGoster(korvan::client::SepetToplamlariHesapla(m_sepet.veri()));
}

int SepetSayfasi::odakSatirSirano(bool *ok) const
{
    *ok = false;
    // No current row, or a SIRANO that isn't an int, leaves ok false. Callers must check ok before
    // trusting the 0.
    if (m_grid->currentRow() < 0)
        return 0;
    return m_grid->value(u"SIRANO").toInt(ok);
}

void SepetSayfasi::Deitir1Click(const QString &column)
{
    bool ok = false;
    const int sirano = odakSatirSirano(&ok);
    DataSet &sepet = m_sepet.veri();
    if (!ok || !sepet.locate(u"SIRANO", sirano))
        return;
    // The double-clicked column wins, and an empty column falls back to the focused one. Any
    // column other than "Seç", or none at all, opens the line editor instead.
    const ColumnDef *sutun = m_grid->column(column.isEmpty() ? m_grid->focusedColumn() : column);
    if (!sutun || sutun->headerText() != u"Seç") {
        m_giris.SepetSatiriDegistir(sirano);
        return;
    }
    // Toggles the tick: 0 becomes 1 and any other value becomes 0. The change is posted locally
    // and saved by SecimKaydet without a reload, so the totals are recomputed here.
    const int yeni = sepet.asInt(u"SEC") == 0 ? 1 : 0;
    sepet.edit();
    sepet.setField(u"SEC", yeni);
    sepet.post();
    m_sepet.SecimKaydet(sirano, yeni);
    SepetToplamlariHesapla();
}

void SepetSayfasi::SatrSil1Click()
{
    bool ok = false;
    const int sirano = odakSatirSirano(&ok);
    DataSet &sepet = m_sepet.veri();
    if (!ok || !sepet.locate(u"SIRANO", sirano))
        return;
    // This text is sent as the deletion note; barcode "123" and name "Filtre" give "123-Filtre".
    const QString aciklama = sepet.displayText(u"BARKOD") + u'-' + sepet.displayText(u"STOKADI");
    // No is the default button, and anything but Yes cancels.
    if (MesajGoster(u"Satırı silmek istiyor musunuz "_s, MesajTuru::Confirmation,
                    {Dugme::Yes, Dugme::No}, 0, Dugme::No) != mrYes)
        return;
    // When the delete doesn't reach the service, both the reload and the message are skipped.
    if (!m_sepet.SatirSil(sirano, aciklama))
        return;
    SepetYenile();
    MesajGoster(u"Satır silindi !"_s, MesajTuru::Information, {Dugme::Ok}, 0, Dugme::Ok);
}

void SepetSayfasi::HepsiniSil1Click()
{
    // An empty basket asks nothing.
    if (!KayitVarmi(m_sepet.veri()))
        return;
    if (MesajGoster(u"Tüm Sepeti Silmek İstiyor musunuz "_s, MesajTuru::Confirmation,
                    {Dugme::Yes, Dugme::No}, 0, Dugme::No) != mrYes)
        return;
    if (!m_sepet.HepsiniSil())
        return;
    MesajGoster(u"Sepet Silindi !"_s, MesajTuru::Information, {Dugme::Ok}, 0, Dugme::Ok);
    SepetYenile();
}

void SepetSayfasi::adminfiyatdegirtirmenuClick()
{
    bool ok = false;
    const int sirano = odakSatirSirano(&ok);
    if (!ok || !m_sepet.veri().locate(u"SIRANO", sirano))
        return;
    m_giris.SatirFiyatiDegistir(sirano);
    // Totals are recomputed from the local copy right after the price dialog, whether or not a
    // reload happened.
    SepetToplamlariHesapla();
}

void SepetSayfasi::secimleriYaz(int deger)
{
    DataSet &sepet = m_sepet.veri();
    // Column positions are looked up once. When either column is missing no line changes, but the
    // totals and focus steps still run.
    const int sec = sepet.columnIndex(u"SEC");
    const int sirano = sepet.columnIndex(u"SIRANO");
    if (sec >= 0 && sirano >= 0) {
        for (int row = 0; row < sepet.recordCount(); ++row) {
            // setValue writes each row without edit/post, and each line costs one SecimKaydet
            // call, so 30 lines make 30 calls.
            sepet.setValue(row, sec, deger);
            m_sepet.SecimKaydet(sepet.value(row, sirano).toInt(), deger);
        }
    }
    SepetToplamlariHesapla();
    // Focus goes back to the main search field when it exists and is enabled.
    if (QLineEdit *ara = m_ana.araedit(); ara && ara->isEnabled()) {
        ara->selectAll();
        ara->setFocus();
    }
}

void SepetSayfasi::Button2Click()
{
    // The member hook is used when set; otherwise the free dialog function runs.
    const QString yol =
        excelDosyaAdiSor ? excelDosyaAdiSor(window()) : korvan::client::excelDosyaAdiSor(window());
    // An empty path means the dialog was cancelled.
    if (yol.isEmpty())
        return;
    QString hata;
    if (!m_grid->exportToExcel(yol, &hata))
        MesajGoster(hata, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
}

void SepetSayfasi::KullaniciTipiUygula(int tip)
{
    // Starts from the full column set each time, so repeated calls with different types don't
    // compound.
    QList<ColumnDef> sutunlar = sepetSutunlari();
    KullaniciTipiniUygula(sutunlar, KatalogListesi::Sepet, tip);
    m_grid->setColumns(sutunlar);
}

void SepetSayfasi::menuGoster(const QPoint &pos)
{
    // A right-click on a row makes it current first, because every menu action reads the current
    // row. A click on empty space keeps the old current row and still opens the menu.
    const QModelIndex index = m_grid->view()->indexAt(pos);
    if (index.isValid()) {
        const int row = m_grid->rowAt(index.row());
        if (row >= 0)
            m_grid->setCurrentRow(row);
    }
    m_menu->popup(m_grid->view()->viewport()->mapToGlobal(pos));
}

} // namespace korvan::client
