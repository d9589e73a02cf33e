/*
 * The announcements tab is a three-column table: the visible column draws each picture through a
 * delegate, and hidden columns keep the title and the search text. Showing the tab starts a load
 * through SekmeYukleme. The loader fetches the opening-screen records and turns each into a
 * DuyuruSatiri; the completion callback refills the table on success and emits yuklendi. A double
 * click maps the current row's search text to a tab switch or a stock search.
 */
#include "catalogue/duyurular.h"

#include "catalogue/stoklistesi.h"
#include "remote/proxy.h"
#include "session/anapencerebaglami.h"
#include "session/sekmeyukleme.h"
#include "widgets/hexcoz.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

enum Sutun { SutunDuyuru, SutunBaslik, SutunArama };
// The role under which the decoded QImage is stored on the picture item.
constexpr int kResimRolu = Qt::UserRole + 1;

// Draws the announcement picture scaled into its cell, keeping its proportions.
class ResimTemsilcisi : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        p->save();
        // The background is filled first so empty and letterboxed areas match the table's
        // stylesheet colour.
        p->fillRect(option.rect, QColor(233, 236, 240));
        const QImage resim = index.data(kResimRolu).value<QImage>();
        if (!resim.isNull()) {
            const QRect alan = option.rect.adjusted(2, 2, -2, -2);
            // A 1200×600 picture in a 605×405 cell has a 601×401 area, scales to 601×300 and is
            // centred 50 pixels from the top.
            const QSize boyut = resim.size().scaled(alan.size(), Qt::KeepAspectRatio);
            const QRect hedef(alan.x() + (alan.width() - boyut.width()) / 2,
                              alan.y() + (alan.height() - boyut.height()) / 2, boyut.width(),
                              boyut.height());
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            p->drawImage(hedef, resim);
        }
        p->setPen(QColor(200, 204, 210));
        // A thin line along the bottom separates the rows, since the grid lines are turned off.
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }
};

// Lets the shared tab loader drive this page: it disables the table while loading and enables it
// afterwards, and shows the indicator. It has no heading to write. The QPointer members become
// null if their widgets are destroyed, so the table methods check before use.
class DuyuruGorunumu : public SekmeGorunumu
{
public:
    QPointer<QTableWidget> grid;
    QPointer<QWidget> gosterge;

    void gostergeyiGoster(bool gorunur) override
    {
        // Reuses WidgetSekmeGorunumu's indicator handling through a temporary that holds the same
        // indicator.
        WidgetSekmeGorunumu g;
        g.gosterge = gosterge;
        g.gostergeyiGoster(gorunur);
    }
    void gridiAyir() override
    {
        if (grid)
            grid->setEnabled(false);
    }
    void gridiBagla() override
    {
        if (grid)
            grid->setEnabled(true);
    }
    void basligiYaz(int) override {}
};

} // namespace

DuyuruEylemi duyuruEylemi(const QString &arama)
{
    if (arama.trimmed().isEmpty())
        return DuyuruEylemi::Yok;
    if (arama == u"#KAMPANYA#")
        return DuyuruEylemi::Kampanya;
    if (arama == u"#YENİ#")
        return DuyuruEylemi::Yeni;
    return DuyuruEylemi::Ara;
}

DuyuruSatiri duyuruSatiri(const QString &resimHex, const QString &baslik, const QString &arama)
{
    DuyuruSatiri s;
    s.baslik = baslik;
    s.arama = arama;
    // A text that is not hexadecimal leaves the row without its picture.
    if (!resimHex.isEmpty())
        if (const auto bytes = HexCoz(resimHex); bytes && !bytes->isEmpty())
            s.resim = QImage::fromData(*bytes);
    return s;
}

DuyurularSayfasi::DuyurularSayfasi(AnaPencereBaglami &ana, QWidget *sekme)
    : QWidget(sekme), m_ana(ana), m_sekme(sekme)
{
    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(u"cxGridduyuru"_s);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    // The picture column is fixed at 605 pixels wide and the rows at 405 high; the other two
    // columns only carry data.
    m_grid->setColumnWidth(SutunDuyuru, 605);
    m_grid->setColumnHidden(SutunBaslik, true);
    m_grid->setColumnHidden(SutunArama, true);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(405);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSortingEnabled(false);
    m_grid->setShowGrid(false);
    m_grid->setFocusPolicy(Qt::StrongFocus);
    m_grid->setItemDelegateForColumn(SutunDuyuru, new ResimTemsilcisi(m_grid));
    m_grid->setStyleSheet(u"QTableWidget { background: rgb(233, 236, 240); border: none; }"_s);
    yerlesim->addWidget(m_grid);
    sekmeyeYerlestir(sekme, this);

    // The row of the clicked cell is read back through currentRow.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { DuyuruAc(); });
    // The filter watches the tab, not this page, so the page reloads every time the tab is shown.
    if (m_sekme)
        m_sekme->installEventFilter(this);
}

bool DuyurularSayfasi::eventFilter(QObject *watched, QEvent *event)
{
    // Show events that come from the window system, such as the window being restored, are
    // ignored; only Qt showing the tab triggers a reload.
    if (watched == m_sekme && event->type() == QEvent::Show && !event->spontaneous())
        Yukle();
    return QWidget::eventFilter(watched, event);
}

int DuyurularSayfasi::satirSayisi() const
{
    return m_grid->rowCount();
}

QString DuyurularSayfasi::arama(int satir) const
{
    const QTableWidgetItem *i = m_grid->item(satir, SutunArama);
    return i ? i->text() : QString();
}

QString DuyurularSayfasi::baslik(int satir) const
{
    const QTableWidgetItem *i = m_grid->item(satir, SutunBaslik);
    return i ? i->text() : QString();
}

bool DuyurularSayfasi::resimVar(int satir) const
{
    const QTableWidgetItem *i = m_grid->item(satir, SutunDuyuru);
    return i && !i->data(kResimRolu).value<QImage>().isNull();
}

void DuyurularSayfasi::Yukle()
{
    // The view and the row list are shared pointers because the loader and completion callbacks
    // outlive this call. The loader fills the list and the completion callback reads it.
    auto gorunum = std::make_shared<DuyuruGorunumu>();
    gorunum->grid = m_grid;
    gorunum->gosterge = m_ana.gosterge(Gosterge::Duyuru);
    auto satirlar = std::make_shared<QList<DuyuruSatiri>>();
    SekmeYukleme is;
    is.gorunum = gorunum;
    // Returns the row count. A missing reply leaves the list empty and gives 0.
    is.yukle = [satirlar](TServerMethods1Client &proxy) {
        const auto ekranlar = proxy.AcilisEkranlarVer2();
        if (ekranlar)
            for (const wire::TAcilisEkran &e : ekranlar->items)
                satirlar->append(duyuruSatiri(e.Resim(), e.Baslik(), e.Arama()));
        return int(satirlar->size());
    };
    // If the page is deleted before the load finishes, nothing is written or emitted.
    QPointer<DuyurularSayfasi> ben(this);
    is.sonra = [ben, satirlar](bool hata) {
        if (!ben)
            return;
        // On error the existing rows stay, but yuklendi is still emitted with the flag set.
        if (!hata)
            ben->satirlariYaz(*satirlar);
        emit ben->yuklendi(hata);
    };
    SekmeYukle(m_ana.bagc(), std::move(is));
}

void DuyurularSayfasi::satirlariYaz(const QList<DuyuruSatiri> &satirlar)
{
    // Updates are paused while the table is cleared and refilled, so it does not repaint once per
    // row.
    m_grid->setUpdatesEnabled(false);
    m_grid->setRowCount(0);
    for (const DuyuruSatiri &s : satirlar) {
        const int satir = m_grid->rowCount();
        m_grid->insertRow(satir);
        auto *resim = new QTableWidgetItem;
        // Without image data the delegate paints only the background and the line.
        if (!s.resim.isNull())
            resim->setData(kResimRolu, s.resim);
        resim->setToolTip(s.baslik);
        m_grid->setItem(satir, SutunDuyuru, resim);
        m_grid->setItem(satir, SutunArama, new QTableWidgetItem(s.arama));
        m_grid->setItem(satir, SutunBaslik, new QTableWidgetItem(s.baslik));
    }
    m_grid->setUpdatesEnabled(true);
}

void DuyurularSayfasi::DuyuruAc()
{
    // currentRow is -1 when no row is current.
    const int satir = m_grid->currentRow();
    if (satir < 0)
        return;
    const QString metin = arama(satir);
    switch (duyuruEylemi(metin)) {
    case DuyuruEylemi::Yok:
        return;
    case DuyuruEylemi::Kampanya:
        m_ana.sekmeyeGec(Sekme::KampanyaliStoklar);
        return;
    case DuyuruEylemi::Yeni:
        m_ana.sekmeyeGec(Sekme::YeniStoklar);
        return;
    case DuyuruEylemi::Ara:
        m_ana.stokAra(metin);
        return;
    }
}

} // namespace korvan::client
