#include "history/cariekstre.h"

#include "catalogue/stoklistesi.h"
#include "history/ayrintifatura.h"
#include "history/ayrintitahsilat.h"
#include "history/gecmishesaplari.h"
#include "history/gecmisortak.h"
#include "history/gecmissutunlari.h"
#include "session/anapencerebaglami.h"
#include "widgets/grid.h"

#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

CariEkstreSayfasi::CariEkstreSayfasi(AnaPencereBaglami &ana, QWidget *pencere, QWidget *sekme)
    : QWidget(sekme), m_ana(ana), m_pencere(pencere), m_sekme(sekme),
      m_veri(std::make_shared<DataSet>())
{
    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    m_grid = gecmisGridiOlustur(this, u"cxGrid5"_s, ekstreSutunlari());
    // The rows stay in the order the balance was accumulated in.
    m_grid->setSortingEnabled(false);
    m_grid->setDataSet(m_veri.get());
    m_grid->setSummaries({{u"BORC"_s, SummaryKind::Sum}, {u"ALACAK"_s, SummaryKind::Sum}});
    m_grid->setFooterVisible(true);
    yerlesim->addWidget(m_grid);
    sekmeyeYerlestir(sekme, this);

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"popekstre"_s);
    m_menu->addAction(u"Hareket İncele"_s, this, &CariEkstreSayfasi::H1Click)
        ->setObjectName(u"H1"_s);
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            &CariEkstreSayfasi::menuGoster);
    connect(m_grid, &Grid::rowDoubleClicked, this, &CariEkstreSayfasi::H1Click);
    if (m_sekme)
        m_sekme->installEventFilter(this);
}

CariEkstreSayfasi::~CariEkstreSayfasi() = default;

bool CariEkstreSayfasi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sekme && event->type() == QEvent::Show && !event->spontaneous())
        sccariekstreShow();
    return QWidget::eventFilter(watched, event);
}

void CariEkstreSayfasi::sccariekstreShow()
{
    auto gorunum = std::make_shared<GridSekmeGorunumu>();
    gorunum->grid = m_grid;
    gorunum->gosterge = m_ana.gosterge(Gosterge::Ekstre);
    SekmeYukleme is;
    is.gorunum = gorunum;
    const int carino = m_ana.sbilgi().CARINO();
    auto yeni = std::make_shared<DataSet>();
    // The balance pass runs on the worker's own dataset, which no grid sees yet; the grid gets
    // the finished rows on the UI thread.
    is.yukle = [yeni, carino](TServerMethods1Client &proxy) {
        yeni->loadFromTable(proxy.CariEkstreVer(carino));
        BakiyeHesapla(*yeni);
        FloatFormatla(*yeni);
        return yeni->recordCount();
    };
    QPointer<CariEkstreSayfasi> ben(this);
    is.sonra = [ben, yeni](bool hata) {
        if (!ben)
            return;
        --ben->m_yukleme;
        if (!hata) {
            ben->m_grid->detach();
            *ben->m_veri = *yeni;
            ben->m_grid->attach();
            hizliEnIyiGenislik(*ben->m_grid);
            ben->m_grid->setColumnWidth(u"D", 51);
        }
        emit ben->yuklendi(hata);
    };
    ++m_yukleme;
    SekmeYukle(m_ana.bagc(), std::move(is));
}

void CariEkstreSayfasi::H1Click()
{
    if (m_grid->currentRow() < 0)
        return;
    const QString turadi = m_grid->value(u"TURADI").toString();
    bool ok = false;
    const int idno = m_grid->value(u"IDNO").toInt(&ok);
    if (!ok)
        return;
    switch (HareketTuru(turadi)) {
    case 2:
        if (auto pencere = FaturaHazirla(idno))
            modalGoster(*pencere);
        break;
    case 1:
        if (auto pencere = TahsilatHazirla(idno))
            modalGoster(*pencere);
        break;
    default:
        break;
    }
}

std::unique_ptr<Tayrinti_fatura> CariEkstreSayfasi::FaturaHazirla(int idno)
{
    auto pencere = std::make_unique<Tayrinti_fatura>(m_pencere);
    const int carino = m_ana.sbilgi().CARINO();
    wire::Table satirlar, alt;
    const bool satirVar = anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
                              satirlar = proxy.FaturaGetir(carino, idno);
                          }) == CagriSonucu::Tamam;
    if (satirVar)
        pencere->fatura().loadFromTable(satirlar);
    if (anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
            alt = proxy.FaturaAltGetir(idno);
        }) == CagriSonucu::Tamam)
        pencere->alt().loadFromTable(alt);
    pencere->EnIyile();
    return pencere;
}

std::unique_ptr<Tayrinti_tahsilat> CariEkstreSayfasi::TahsilatHazirla(int idno)
{
    auto pencere = std::make_unique<Tayrinti_tahsilat>(m_ana.bagc(), m_pencere);
    wire::Table tablo;
    int n = 0;
    if (anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
            tablo = proxy.Tahsilat(idno);
            n = proxy.SanalposSiranoVer(idno);
        }) == CagriSonucu::Tamam)
        pencere->TAH().loadFromTable(tablo);
    else
        n = 0;
    pencere->EnIyile();
    pencere->belgeyaz->setVisible(n > 0);
    pencere->sirano = n;
    return pencere;
}

void CariEkstreSayfasi::menuGoster(const QPoint &pos)
{
    satirMenusunuAc(*m_grid, *m_menu, pos);
}

} // namespace korvan::client
