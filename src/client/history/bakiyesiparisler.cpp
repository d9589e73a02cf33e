/*
 * Lists a customer's open order balances in a grid above a status legend and an order footer. A
 * context menu lets the user delete a balance, change it or change its price. BakiyeAlalim loads
 * the list for m_bilgi's CARINO, keeps the focused line by STOKHAR_NO and recomputes the totals.
 * It then calls odakDegisti, which fetches the footer details of the focused line. Each change
 * goes through degisiklikGonder, which sends a copy of m_bilgi with the request and then reloads
 * the list. Yer decides how the window appears: embedded in a tab (no close button, no legend,
 * reject ignored), maximised on the desk, or modal.
 */
#include "history/bakiyesiparisler.h"

#include "catalogue/fiyatdialoglari.h"
#include "catalogue/parakutusu.h"
#include "catalogue/resimlistesi.h"
#include "history/bakiyedegistir.h"
#include "history/gecmishesaplari.h"
#include "history/gecmisortak.h"
#include "history/gecmissutunlari.h"
#include "history/siparisdipi.h"
#include "widgets/grid.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

QString kisaSayi(double x)
{
    // Prints the shortest form in the display locale, so a whole quantity such as 3.0 prints as 3
    // with no trailing zeros.
    return displayLocale().toString(x, 'g', QLocale::FloatingPointShortest);
}

QWidget *durumAciklamasiKur(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(u"Panel3"_s);
    panel->setFixedHeight(27);
    auto *d = new QHBoxLayout(panel);
    d->setContentsMargins(6, 0, 6, 0);
    d->setSpacing(0);
    d->addWidget(new QLabel(u"Durum Açıklaması:    "_s, panel));
    // DURUM values in the order of the legend: in stock, call, on the way, being procured,
    // special order, none.
    const std::pair<int, const char16_t *> ogeler[] = {
        {1, u" Stok mevcut  "},      {2, u" Telefon Açınız  "}, {3, u" Yolda  "},
        {5, u" Tedarik Sürecinde "}, {4, u" Özel Sipariş  "},   {0, u" Yok  "},
    };
    for (const auto &[durum, yazi] : ogeler) {
        auto *resim = new QLabel(panel);
        resim->setPixmap(
            DurumResmi(durum).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        d->addWidget(resim);
        d->addWidget(new QLabel(QString::fromUtf16(yazi), panel));
    }
    d->addStretch(1);
    return panel;
}

} // namespace

Tbakiyesiparisler::Tbakiyesiparisler(QWidget *AOwner, Baglanti &bagim,
                                     const wire::TSonucBilgisi &bilgi, Yer yer)
    : QDialog(AOwner), m_bagim(bagim), m_bilgi(bilgi), m_yer(yer),
      m_veri(std::make_shared<DataSet>())
{
    // kur must run first, because sutunlariUygula uses m_grid and F1, which kur creates.
    kur();
    sutunlariUygula();
    if (m_yer == Yer::Sekme) {
        // In a tab the dialog is turned into a plain embedded widget and loses its close button
        // and legend.
        setWindowFlags(Qt::Widget);
        Button1->setVisible(false);
        m_durumAciklamasi->setVisible(false);
    }
    if (m_yer == Yer::Masa)
        setWindowState(Qt::WindowMaximized);
}

Tbakiyesiparisler::~Tbakiyesiparisler() = default;

void Tbakiyesiparisler::reject()
{
    // In a tab, Escape and every other path that ends in reject do nothing.
    if (m_yer != Yer::Sekme)
        QDialog::reject();
}

void Tbakiyesiparisler::kur()
{
    auto *yerlesim = gecmisPenceresiniKur(*this, u"bakiyesiparisler"_s, u"Bakiye Siparişler"_s,
                                          QSize(1284, 636));

    m_grid = gecmisGridiOlustur(this, u"cxGrid2"_s, bakiyeSutunlari());
    m_grid->setDataSet(m_veri.get());
    m_grid->setSummaries(siparisOzetleri());
    m_grid->setFooterVisible(true);
    m_grid->installEventFilter(this);
    yerlesim->addWidget(m_grid, 1);
    m_durumAciklamasi = durumAciklamasiKur(this);
    yerlesim->addWidget(m_durumAciklamasi);

    m_dip = new SiparisDipPaneli(this);
    // These alias the footer's buttons so that the constructor can hide Button1 in a tab.
    Button1 = m_dip->Button1;
    Button2 = m_dip->Button2;
    yerlesim->addWidget(m_dip);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    connect(Button2, &QPushButton::clicked, this, &Tbakiyesiparisler::Button2Click);

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"PopupMenu1"_s);
    B1 = m_menu->addAction(u"Bakiyeyi Sil"_s, this, &Tbakiyesiparisler::B1Click);
    B1->setObjectName(u"B1"_s);
    m_menu->addSeparator();
    B2 = m_menu->addAction(u"Bakiye Değiştir"_s, this, &Tbakiyesiparisler::B2Click);
    B2->setObjectName(u"B2"_s);
    m_menu->addSeparator();
    F1 = m_menu->addAction(u"Fiyat Değiştir"_s, this, &Tbakiyesiparisler::F1Click);
    F1->setObjectName(u"F1"_s);
    // F1 stays hidden unless sutunlariUygula sees customer type 2. F1Click also checks this, so
    // the hidden action does nothing.
    F1->setVisible(false);
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            &Tbakiyesiparisler::menuGoster);
    // Moving the focused row fetches that line's footer details through odakDegisti.
    connect(m_grid, &Grid::currentRowChanged, this, &Tbakiyesiparisler::odakDegisti);
}

void Tbakiyesiparisler::sutunlariUygula()
{
    // Traces: type 2 in Modal shows ILKFIYAT and F1, and ELDEKI through the type check. Masa with
    // any type also shows ALINANSIPARIS and VERILENSIPARIS and keeps DURUM. Type 3 in Sekme hides
    // DURUM and leaves the rest as bakiyeSutunlari gives them.
    const int tip = m_bilgi.MusteriTipi();
    QList<ColumnDef> sutunlar = bakiyeSutunlari();
    if (tip == 2) {
        sutunGoster(sutunlar, u"ILKFIYAT", true);
        F1->setVisible(true);
    }
    const bool hepsi = m_yer == Yer::Masa || (m_yer == Yer::Sekme && (tip == 1 || tip == 2));
    if (hepsi || (tip == 1 || tip == 2))
        sutunGoster(sutunlar, u"ELDEKI", true);
    if (hepsi) {
        sutunGoster(sutunlar, u"ALINANSIPARIS", true);
        sutunGoster(sutunlar, u"VERILENSIPARIS", true);
    }
    if (tip == 3 && m_yer != Yer::Masa)
        sutunGoster(sutunlar, u"DURUM", false);
    m_grid->setColumns(sutunlar);
}

bool Tbakiyesiparisler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::Resize) {
        const QScreen *ekran = m_grid->screen();
        // The widths are proportioned to the screen's width, or to 0 when the grid has no screen.
        SutunlariOrantila(*m_grid, ekran ? ekran->geometry().width() : 0);
    }
    return QDialog::eventFilter(watched, event);
}

bool Tbakiyesiparisler::BakiyeAlalim()
{
    // The list is loaded into a fresh dataset. If the call fails, the method returns false and the
    // list and totals on screen stay as they were.
    DataSet yeni;
    const int carino = m_bilgi.CARINO();
    if (cagriYap(
            m_bagim, 1,
            [&](TServerMethods1Client &proxy) { yeni.loadFromTable(proxy.BakiyelerVer2(carino)); },
            true, Deneme::Bir) != CagriSonucu::Tamam)
        return false;
    FloatFormatla(yeni);
    // The focused line stays focused when it is still in the list.
    const QVariant odak = m_grid->currentRow() >= 0 ? m_grid->value(u"STOKHAR_NO") : QVariant();
    m_grid->detach();
    *m_veri = yeni;
    m_grid->attach();
    // Example: if STOKHAR_NO 42 was focused and is now at row 7, row 7 is focused. If it is gone,
    // or nothing was focused, row 0 is focused. An empty list sets no row.
    const int satir = odak.isValid() ? m_veri->find(u"STOKHAR_NO", odak) : -1;
    if (m_veri->recordCount() > 0)
        m_grid->setCurrentRow(satir >= 0 ? satir : 0);
    ToplamlariHesapla();
    // A row below zero returns at once. A focused line whose IDNO equals the last fetch keeps the
    // footer already shown, without a new call.
    odakDegisti(m_grid->currentRow());
    return true;
}

void Tbakiyesiparisler::ToplamlariHesapla()
{
    m_dip->toplamlariYaz(SiparisToplamlariHesapla(*m_veri));
    DipGoster();
}

void Tbakiyesiparisler::DipGoster()
{
    m_dip->dipYaz(m_asagi, false);
}

void Tbakiyesiparisler::odakDegisti(int row)
{
    // moveTo places m_veri's cursor on the row, and the asInt below reads from it.
    if (row < 0 || !m_veri->moveTo(row))
        return;
    const int idno = m_veri->asInt(u"IDNO");
    // Lines that share the last fetched IDNO make no new call.
    if (idno == m_sonIdno)
        return;
    std::optional<wire::TSiparisDipAyrinti> dip;
    if (cagriYap(
            m_bagim, 1,
            [&](TServerMethods1Client &proxy) { dip = proxy.SiparisAytintisiDip(0, idno); }, true,
            Deneme::Bir) != CagriSonucu::Tamam)
        return;
    // m_sonIdno changes only after a successful call, so a failed fetch is tried again when that
    // line is focused next. An empty result shows a default-constructed footer.
    m_sonIdno = idno;
    m_asagi = dip.value_or(wire::TSiparisDipAyrinti());
    DipGoster();
}

void Tbakiyesiparisler::Goster()
{
    if (const QScreen *ekran = screen()) {
        const QRect alan = ekran->geometry();
        const int h = alan.height() - 150;
        setGeometry(alan.left() + 50, alan.top() + (alan.height() - h) / 2, alan.width() - 100, h);
    }
}

bool Tbakiyesiparisler::odakSatirVar() const
{
    // Besides checking, this moves the cursor to the focused row, so the reads that follow in the
    // click handlers see that line.
    return m_grid->currentRow() >= 0 && m_veri->moveTo(m_grid->currentRow());
}

int Tbakiyesiparisler::dialogCalistir(QDialog &d)
{
    // When dialogGoster is set, it runs the dialog instead of exec, and its return value is used
    // as the result.
    return dialogGoster ? dialogGoster(d) : d.exec();
}

bool Tbakiyesiparisler::degisiklikGonder(
    const std::function<void(TServerMethods1Client &, std::optional<wire::TSonucBilgisi>)> &islem)
{
    if (cagriYap(
            m_bagim, 1,
            [&](TServerMethods1Client &proxy) {
                // A fresh copy of m_bilgi is built inside the call for each request; m_bilgi
                // itself is never handed to islem.
                wire::TSonucBilgisi k;
                k.Kopyala(m_bilgi);
                islem(proxy, std::move(k));
            },
            true, Deneme::Bir) != CagriSonucu::Tamam)
        return false;
    // After a successful change the list is reloaded. The reload's own result is not checked, so
    // true is returned even if it fails.
    BakiyeAlalim();
    return true;
}

Tbakiyesiparisler::SatirAnahtari Tbakiyesiparisler::odakAnahtari() const
{
    const DataSet &v = *m_veri;
    // The key is read from the cursor's current row, so it must be called after odakSatirVar.
    return {v.asInt(u"STOK_STOKNO"), v.asInt(u"SIRANO"), v.asInt(u"STOKHAR_NO"),
            v.asString(u"BARKOD")};
}

bool Tbakiyesiparisler::onaylandi(const QString &soru, Dugme varsayilan)
{
    return MesajGoster(soru, MesajTuru::Confirmation, {Dugme::Yes, Dugme::No}, 0, varsayilan) ==
           mrYes;
}

void Tbakiyesiparisler::B1Click()
{
    if (!odakSatirVar())
        return;
    const SatirAnahtari a = odakAnahtari();
    // MIKTAR and KALAN are read before the question, while the cursor is still on the focused
    // line.
    const double miktar = m_veri->asDouble(u"MIKTAR");
    const double kalan = m_veri->asDouble(u"KALAN");
    // Delete defaults to No, while the change question below defaults to Yes.
    if (!onaylandi(u"Sipariş Bakiyesini Silmek İstiyor musunuz ?"_s, Dugme::No))
        return;
    degisiklikGonder([&](TServerMethods1Client &proxy, std::optional<wire::TSonucBilgisi> k) {
        proxy.BakiyeDuzenle(std::move(k), a.stokno, a.sirano, a.stokharNo, miktar, kalan, a.barkod);
    });
}

void Tbakiyesiparisler::B2Click()
{
    if (!odakSatirVar())
        return;
    const SatirAnahtari a = odakAnahtari();
    if (!onaylandi(u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_s, Dugme::Yes))
        return;
    const DataSet &v = *m_veri;
    Tbakiyedegistir d(this);
    d.barkod->setText(a.barkod);
    d.adi->setText(v.asString(u"ACIKLAMA"));
    d.finishkod->setText(v.asString(u"FINISHKOD"));
    d.marka->setText(v.asString(u"MARKA"));
    d.model->setText(v.asString(u"MODEL"));
    d.alinansiparis->setText(kisaSayi(v.asDouble(u"MIKTAR")));
    d.teslimedilen->setText(kisaSayi(v.asDouble(u"TESLIMEDILEN")));
    d.elimizde->setText(kisaSayi(v.asDouble(u"ELDEKI")));
    d.eskibakiye->setText(kisaSayi(v.asDouble(u"KALAN")));
    if (m_bilgi.MusteriTipi() == 0)
        d.elimizde->setVisible(false);
    if (dialogCalistir(d) != QDialog::Accepted)
        return;
    // The same value n is sent in both quantity positions of BakiyeDegistir.
    const int n = d.yeniBakiye();
    if (degisiklikGonder([&](TServerMethods1Client &proxy, std::optional<wire::TSonucBilgisi> k) {
            proxy.BakiyeDegistir(std::move(k), a.stokno, a.sirano, a.stokharNo, n, n, a.barkod);
        }))
        MesajGoster(u"Bakiye Değiştirildi !"_s, MesajTuru::Information, {Dugme::Ok}, 0, Dugme::Ok);
}

void Tbakiyesiparisler::F1Click()
{
    if (!F1->isVisible() || !odakSatirVar())
        return;
    const DataSet &v = *m_veri;
    const double miktar = v.asDouble(u"MIKTAR");
    const SatirAnahtari a = odakAnahtari();
    Tfiyatdegistir d(this);
    // The VAT rate and the current price and discount are set before the dialog runs.
    d.kdvoran = v.asDouble(u"KDV");
    d._fiyat->setDeger(v.asDouble(u"BIRIMFIYAT"));
    d._iskonto->setDeger(v.asDouble(u"INDIRIMORANI1"));
    if (dialogCalistir(d) != QDialog::Accepted)
        return;
    const double fiyat = d._fiyat->deger();
    const double ind = d._iskonto->deger();
    if (degisiklikGonder([&](TServerMethods1Client &proxy, std::optional<wire::TSonucBilgisi> k) {
            // Unlike the other two changes, this one passes 0 as the first number and MIKTAR in
            // both quantity positions.
            proxy.BakiyeFiyatDegistir(std::move(k), 0, a.sirano, a.stokharNo, miktar, miktar,
                                      a.barkod, fiyat, ind);
        }))
        MesajGoster(u"Fiyat Değiştirildi !"_s, MesajTuru::Information, {Dugme::Ok}, 0, Dugme::Ok);
}

void Tbakiyesiparisler::Button2Click()
{
    ExcelKaydet(this, *m_grid);
}

void Tbakiyesiparisler::menuGoster(const QPoint &pos)
{
    satirMenusunuAc(*m_grid, *m_menu, pos);
}

void Tbakiyesiparisler::ModalAc(QWidget *AOwner, Baglanti &c, const wire::TSonucBilgisi &b)
{
    // The window lives on the stack: it is loaded, sized and shown, and this returns when it
    // closes. A failed load still shows it, empty.
    Tbakiyesiparisler pencere(AOwner, c, b, Yer::Modal);
    pencere.BakiyeAlalim();
    pencere.Goster();
    modalGoster(pencere);
}

void Tbakiyesiparisler::CariIcinAc(QWidget *AOwner, Baglanti &c, const wire::TSonucBilgisi &b,
                                   int carino)
{
    // A copy carries the chosen CARINO, so the caller's b is left unchanged.
    wire::TSonucBilgisi kopya;
    kopya.Kopyala(b);
    kopya.SetCARINO(carino);
    Tbakiyesiparisler pencere(AOwner, c, kopya, Yer::Masa);
    pencere.BakiyeAlalim();
    pencere.setWindowState(Qt::WindowMaximized);
    modalGoster(pencere);
}

} // namespace korvan::client
