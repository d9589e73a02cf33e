#include "history/oncekisiparisler.h"

#include "catalogue/stoklistesi.h"
#include "history/ayrintisiparis.h"
#include "history/gecmisortak.h"
#include "history/gecmissutunlari.h"
#include "session/anapencerebaglami.h"
#include "widgets/grid.h"

#include <QEvent>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

OncekiSiparislerSayfasi::OncekiSiparislerSayfasi(AnaPencereBaglami &ana, QWidget *pencere,
                                                 QWidget *sekme)
    : QWidget(sekme), m_ana(ana), m_pencere(pencere), m_sekme(sekme),
      m_veri(std::make_shared<DataSet>())
{
    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    m_grid = gecmisGridiOlustur(this, u"cxGrid3"_s, oncekiSutunlari());
    m_grid->setDataSet(m_veri.get());
    m_grid->setSummaries({{u"IDNO"_s, SummaryKind::Count},
                          {u"VERGI"_s, SummaryKind::Sum},
                          {u"NETTUTAR"_s, SummaryKind::Sum},
                          {u"TUTAR"_s, SummaryKind::Sum}});
    m_grid->setFooterVisible(true);
    yerlesim->addWidget(m_grid);
    sekmeyeYerlestir(sekme, this);

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"poponceki"_s);
    m_menu->addAction(u"Siparişi İncele"_s, this, &OncekiSiparislerSayfasi::S1Click)
        ->setObjectName(u"S1"_s);
    m_menu->addSeparator();
    m_menu
        ->addAction(u"Sipariş Bakiyeleriniz"_s, this,
                    &OncekiSiparislerSayfasi::SipariBakiyeleriniz1Click)
        ->setObjectName(u"SipariBakiyeleriniz1"_s);
    m_menu->addSeparator();
    m_menu->addAction(u"Tüm Siparişler"_s, this, &OncekiSiparislerSayfasi::T1Click)
        ->setObjectName(u"T1"_s);
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            &OncekiSiparislerSayfasi::menuGoster);
    connect(m_grid, &Grid::rowDoubleClicked, this, &OncekiSiparislerSayfasi::S1Click);
    if (m_sekme)
        m_sekme->installEventFilter(this);
}

OncekiSiparislerSayfasi::~OncekiSiparislerSayfasi() = default;

bool OncekiSiparislerSayfasi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sekme && event->type() == QEvent::Show && !event->spontaneous())
        soncekiShow();
    return QWidget::eventFilter(watched, event);
}

void OncekiSiparislerSayfasi::soncekiShow()
{
    auto gorunum = std::make_shared<GridSekmeGorunumu>();
    gorunum->grid = m_grid;
    gorunum->gosterge = m_ana.gosterge(Gosterge::Oncekiler);
    SekmeYukleme is;
    is.gorunum = gorunum;
    const int carino = m_ana.sbilgi().CARINO();
    // Each load fills its own dataset; a failed one leaves the list as it was.
    auto yeni = std::make_shared<DataSet>();
    is.yukle = [yeni, carino](TServerMethods1Client &proxy) {
        yeni->loadFromTable(proxy.OncekiSiparisler(carino));
        FloatFormatla(*yeni);
        return yeni->recordCount();
    };
    QPointer<OncekiSiparislerSayfasi> ben(this);
    is.sonra = [ben, yeni](bool hata) {
        if (!ben)
            return;
        --ben->m_yukleme;
        if (!hata) {
            ben->m_grid->detach();
            *ben->m_veri = std::move(*yeni);
            ben->m_grid->attach();
        }
        hizliEnIyiGenislik(*ben->m_grid);
        ben->m_grid->setColumnWidth(u"VERENINNOTU", 200);
        ben->m_grid->setColumnWidth(u"ALANNOTU", 200);
        emit ben->yuklendi(hata);
    };
    ++m_yukleme;
    SekmeYukle(m_ana.bagc(), std::move(is));
}

bool OncekiSiparislerSayfasi::SiparisSatirlariAl(DataSet &set, int idnosu)
{
    const int carino = m_ana.sbilgi().CARINO();
    wire::Table tablo;
    if (anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
            tablo = proxy.SiparisAyrintisi2(carino, idnosu);
        }) != CagriSonucu::Tamam)
        return false;
    set.loadFromTable(tablo);
    FloatFormatla(set);
    return true;
}

bool OncekiSiparislerSayfasi::SiparisDipAl(wire::TSiparisDipAyrinti &ayrinti, int siranosu)
{
    std::optional<wire::TSiparisDipAyrinti> dip;
    if (anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
            dip = proxy.SiparisAytintisiDip(0, siranosu);
        }) != CagriSonucu::Tamam)
        return false;
    if (dip)
        ayrinti.Kopyala(*dip);
    return true;
}

std::unique_ptr<Tayrinti_siparis> OncekiSiparislerSayfasi::SiparisAyrintisiHazirla(int idno)
{
    auto pencere = std::make_unique<Tayrinti_siparis>(m_pencere);
    // An order whose lines did not arrive is not shown as an empty one with zero totals.
    if (!SiparisSatirlariAl(pencere->sepet(), idno))
        return nullptr;
    SiparisDipAl(pencere->asagi, idno);
    pencere->SepetHesapla();
    return pencere;
}

void OncekiSiparislerSayfasi::S1Click()
{
    if (m_grid->currentRow() < 0)
        return;
    bool ok = false;
    const int idno = m_grid->value(u"IDNO").toInt(&ok);
    if (!ok)
        return;
    if (auto pencere = SiparisAyrintisiHazirla(idno))
        modalGoster(*pencere);
}

void OncekiSiparislerSayfasi::T1Click()
{
    if (siparisHareketleriAc)
        siparisHareketleriAc(0);
}

void OncekiSiparislerSayfasi::SipariBakiyeleriniz1Click()
{
    if (siparisBakiyeleriAc)
        siparisBakiyeleriAc();
}

void OncekiSiparislerSayfasi::menuGoster(const QPoint &pos)
{
    satirMenusunuAc(*m_grid, *m_menu, pos);
}

} // namespace korvan::client
