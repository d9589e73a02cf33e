/*
 * Builds and runs the "Sipariş Hareketleri" dialog, a grid of the order lines of the session's
 * customer account, for one item or for all items. Ac drives the required order: construct the
 * window, choose the columns by user type, load the data, size the window to the screen, then show
 * it modally. The grid reads m_veri, which Getir replaces in one step. An event filter on the grid
 * re-stretches the columns whenever the grid is resized or shown.
 */
#include "history/tumsiparisler.h"

#include "history/gecmisortak.h"
#include "history/gecmissutunlari.h"
#include "widgets/grid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

Ttumsiparisler::Ttumsiparisler(QWidget *AOwner, Baglanti bagim, const wire::TSonucBilgisi &bilgi,
                               int stokno)
    : QDialog(AOwner), m_bagim(std::move(bagim)), m_bilgi(bilgi), m_stokno(stokno)
{
    // The shared history setup returns the vertical layout that the grid and the button panel are
    // stacked into.
    auto *yerlesim =
        gecmisPenceresiniKur(*this, u"tumsiparisler"_s, u"Sipariş Hareketleri"_s, QSize(1284, 636));
    m_grid = gecmisGridiOlustur(this, u"cxGrid1"_s, tumSiparisSutunlari());
    // The grid is bound to m_veri itself, so Getir must detach it before replacing the data set.
    m_grid->setDataSet(&m_veri);
    m_grid->setSummaries(siparisOzetleri());
    m_grid->setFooterVisible(true);
    m_grid->installEventFilter(this);
    // Stretch factor 1 gives the grid all spare height; the 50-pixel button panel stays fixed.
    yerlesim->addWidget(m_grid, 1);

    auto *panel = new QWidget(this);
    panel->setObjectName(u"Panel1"_s);
    panel->setFixedHeight(50);
    auto *alt = new QHBoxLayout(panel);
    alt->setContentsMargins(6, 5, 6, 5);
    // The leading stretch pushes both buttons to the right edge, with "Excel Kaydet" to the left
    // of "Kapat".
    alt->addStretch(1);
    Button2 = new QPushButton(u"Excel Kaydet"_s, panel);
    Button2->setObjectName(u"Button2"_s);
    Button1 = new QPushButton(u"Kapat"_s, panel);
    Button1->setObjectName(u"Button1"_s);
    for (QPushButton *d : {Button2, Button1}) {
        d->setFixedSize(120, 40);
        // With autoDefault off, pressing Enter in the dialog does not trigger either button.
        d->setAutoDefault(false);
        alt->addWidget(d);
    }
    yerlesim->addWidget(panel);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    connect(Button2, &QPushButton::clicked, this, [this] { ExcelKaydet(this, *m_grid); });
}

Ttumsiparisler::~Ttumsiparisler() = default;

bool Ttumsiparisler::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only watched here and always passed on, so the grid still handles its own
    // resize and show.
    if (watched == m_grid && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        genisligeYay(*m_grid);
    return QDialog::eventFilter(watched, event);
}

void Ttumsiparisler::KullaniciTipiUygula(int tip)
{
    // The column list starts from the full default set on every call, so a later call does not
    // inherit columns shown or hidden by an earlier one.
    QList<ColumnDef> sutunlar = tumSiparisSutunlari();
    // Types 1 and 2 show "ELDEKI" and type 3 hides "DURUM"; any other type keeps the defaults.
    if (tip == 1 || tip == 2)
        sutunGoster(sutunlar, u"ELDEKI", true);
    if (tip == 3)
        sutunGoster(sutunlar, u"DURUM", false);
    m_grid->setColumns(sutunlar);
}

bool Ttumsiparisler::Getir()
{
    // Loading into a local set first means a failed call returns false and leaves m_veri and the
    // grid untouched.
    DataSet yeni;
    const int carino = m_bilgi.CARINO();
    const auto sonuc = cagriYap(
        m_bagim, 1,
        [&](TServerMethods1Client &proxy) {
            yeni.loadFromTable(proxy.TumSiparislerVer(carino, m_stokno));
        },
        true, Deneme::Bir);
    if (sonuc != CagriSonucu::Tamam)
        return false;
    FloatFormatla(yeni);
    m_grid->detach();
    m_veri = yeni;
    m_grid->attach();
    genisligeYay(*m_grid);
    return true;
}

void Ttumsiparisler::Goster()
{
    if (const QScreen *ekran = screen()) {
        const QRect alan = ekran->geometry();
        // For a 1920x1080 screen at (0,0), the window becomes 1820x930 at (50,50).
        setGeometry(alan.left() + 50, alan.top() + 50, alan.width() - 100, alan.height() - 150);
    }
}

void Ttumsiparisler::Ac(QWidget *AOwner, const Baglanti &bagc, const wire::TSonucBilgisi &bilgi,
                        int stokno)
{
    // The dialog lives on the stack for the duration of Ac and uses its own clone of the
    // connection.
    Ttumsiparisler pencere(AOwner, bagc.clone(), bilgi, stokno);
    // Columns are set before Getir so that the first load fills the final column set.
    pencere.KullaniciTipiUygula(bilgi.MusteriTipi());
    // When the load fails, the window is never shown.
    if (!pencere.Getir())
        return;
    pencere.Goster();
    modalGoster(pencere);
}

} // namespace korvan::client
