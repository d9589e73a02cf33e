/*
 * Builds the order panel and carries an order from choice to service. Showing the basket calls
 * TeslimKargoDoldur to load the delivery options and cargo types. Clicking a cargo type loads its
 * companies into `kargo` and the combo, and choosing a company shows that company's warning.
 * Button1Click checks the choices with SiparisDenetle, resolves the company's SIRANO from `kargo`,
 * asks for confirmation and sends through SiparisGonder, reloading the basket on success. The
 * totals labels are filled from outside through toplamlariGoster.
 */
#include "catalogue/siparispaneli.h"

#include "catalogue/onaysip.h"
#include "catalogue/secenekgrubu.h"
#include "catalogue/sepet.h"
#include "catalogue/siparisdenetimi.h"
#include "session/anapencerebaglami.h"
#include "session/cagri.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Sizes are given in pixels rather than points.
QFont tahoma(int pixels, bool bold = false)
{
    QFont f(u"Tahoma"_s);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

SiparisPaneli::SiparisPaneli(AnaPencereBaglami &ana, Sepet &sepet, QWidget *parent)
    : QWidget(parent), m_ana(ana), m_sepet(sepet)
{
    setObjectName(u"Panel4"_s);
    setFixedHeight(131);
    auto *satir = new QHBoxLayout(this);
    satir->setContentsMargins(4, 2, 4, 2);

    teslimbox = new SecenekGrubu(u"Teslim Durumu"_s, this);
    // At least as wide as designed; wider when the options' texts need it.
    teslimbox->setMinimumWidth(135);
    boxkargo = new SecenekGrubu(u"Kargo Türleri"_s, this);
    boxkargo->setMinimumWidth(208);
    // Only the cargo type group is wired, and a click on it loads its companies. The delivery
    // group is read only when sending.
    connect(boxkargo, &SecenekGrubu::tiklandi, this, &SiparisPaneli::boxkargoClick);
    satir->addWidget(teslimbox);
    satir->addWidget(boxkargo);

    auto *kargoKutusu = new QGroupBox(u"Kargo"_s, this);
    auto *kargoYerlesim = new QVBoxLayout(kargoKutusu);
    kargoYerlesim->setContentsMargins(6, 4, 6, 4);
    kargocombo = new QComboBox(kargoKutusu);
    kargocombo->setEditable(false);
    uyarikargo = new QLabel(kargoKutusu);
    // 210 pixels wide where the screen allows, narrower (wrapping) on a 1024-pixel screen.
    uyarikargo->setFixedHeight(59);
    uyarikargo->setMinimumWidth(140);
    uyarikargo->setMaximumWidth(210);
    uyarikargo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    uyarikargo->setWordWrap(true);
    uyarikargo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    uyarikargo->setStyleSheet(u"color: rgb(192, 57, 43);"_s);
    kargoYerlesim->addWidget(kargocombo);
    kargoYerlesim->addWidget(uyarikargo);
    // Picking a company shows its warning below the combo.
    connect(kargocombo, &QComboBox::currentIndexChanged, this, &SiparisPaneli::kargocomboChange);
    satir->addWidget(kargoKutusu);

    auto *mesaj = new QGroupBox(u"Mesaj"_s, this);
    auto *mesajYerlesim = new QHBoxLayout(mesaj);
    mesajYerlesim->setContentsMargins(6, 4, 6, 4);
    aciklamagir = new QPlainTextEdit(mesaj);
    aciklamagir->setFont(tahoma(11, true));
    aciklamagir->setStyleSheet(
        u"QPlainTextEdit { background: rgb(246, 249, 251); color: black; }"_s);
    aciklamagir->setMinimumWidth(40);
    mesajYerlesim->addWidget(aciklamagir, 1);

    auto *toplamlar = new QGridLayout;
    toplamlar->setVerticalSpacing(1);
    const QStringList basliklar{u"Toplam:"_s, u"İndirim Toplam:"_s, u"Ara Toplam:"_s, u"Vergi:"_s,
                                u"Genel Toplam:"_s};
    // These are initial label texts, replaced by the first toplamlariGoster call.
    const QStringList ilkYazilar{u"Aratoplam:"_s, u"İndirim Toplam:"_s, u"İndirim Toplam:"_s,
                                 u"Vergi:"_s, u"Genel Toplam:"_s};
    // Addresses of the member pointers, in the same order as basliklar, so the loop stores each
    // value label in its member. Reordering one list without the other mislabels the totals.
    QList<QLabel **> degerler{&aratoplaml, &indiriml, &nettutarl, &vergil, &geneltoplaml};
    for (int i = 0; i < basliklar.size(); ++i) {
        // Only the last row, "Genel Toplam:", is bold.
        const bool son = i == basliklar.size() - 1;
        auto *b = new QLabel(basliklar.at(i), mesaj);
        b->setFont(tahoma(13, son));
        auto *d = new QLabel(ilkYazilar.at(i), mesaj);
        d->setFont(tahoma(13, son));
        d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        d->setMinimumWidth(110);
        toplamlar->addWidget(b, i, 0);
        toplamlar->addWidget(d, i, 1);
        *degerler.at(i) = d;
    }
    mesajYerlesim->addLayout(toplamlar);
    satir->addWidget(mesaj, 1);

    auto *dugmeler = new QVBoxLayout;
    Button1 = new QPushButton(u"Gönder"_s, this);
    Button2 = new QPushButton(u"Excel Kaydet"_s, this);
    for (QPushButton *b : {Button1, Button2}) {
        b->setMinimumSize(120, 50);
        b->setFont(tahoma(13, true));
        dugmeler->addWidget(b);
    }
    satir->addLayout(dugmeler);
    // Button2 is left unconnected here; SepetSayfasi handles it.
    connect(Button1, &QPushButton::clicked, this, &SiparisPaneli::Button1Click);
}

void SiparisPaneli::toplamlariGoster(const SepetToplamlari &t)
{
    aratoplaml->setText(formatMoney(t.toplam));
    indiriml->setText(formatMoney(t.indirim));
    vergil->setText(formatMoney(t.vergi));
    nettutarl->setText(formatMoney(t.araToplam));
    geneltoplaml->setText(formatMoney(t.genelToplam));
}

void SiparisPaneli::TeslimKargoDoldur()
{
    Baglanti klon = m_ana.bagc().clone();
    wire::Table teslim, kargoTurleri;
    // Both tables come in one call on a clone of the main connection. On any failure both groups
    // keep their old options.
    const auto sonuc = cagriYap(klon, 1, [&](TServerMethods1Client &proxy) {
        teslim = proxy.TeslimVer();
        kargoTurleri = proxy.KargoVer();
    });
    if (sonuc != CagriSonucu::Tamam)
        return;
    // Rows are read by position: column 0 is the id and column 1 the text.
    const auto kimlik = [](const wire::Row &r) { return r.value(0).toInt(); };
    const auto ad = [](const wire::Row &r) { return r.value(1).toString(); };
    teslimbox->temizle();
    for (const wire::Row &r : std::as_const(teslim.rows))
        teslimbox->ekle(ad(r), kimlik(r));
    // With three options the second is selected, with one option that one, and with none nothing,
    // which SiparisDenetle reports as TeslimYok.
    if (teslimbox->sayi() > 1)
        teslimbox->setSeciliIndex(1);
    else if (teslimbox->sayi() == 1)
        teslimbox->setSeciliIndex(0);
    boxkargo->temizle();
    // Types with blank names are skipped and none is selected, so the user must click one, which
    // loads its companies.
    for (const wire::Row &r : std::as_const(kargoTurleri.rows))
        if (!ad(r).trimmed().isEmpty())
            boxkargo->ekle(ad(r), kimlik(r));
}

void SiparisPaneli::boxkargoClick()
{
    uyarikargo->clear();
    // A click that leaves no selection only clears the warning.
    if (boxkargo->seciliIndex() >= 0)
        KargoFirmalariDoldur(boxkargo->seciliKimlik());
}

void SiparisPaneli::KargoFirmalariDoldur(int gn)
{
    wire::Table firmalar;
    const auto sonuc = anaBaglantidaCagir(
        m_ana.bagc(), [&](TServerMethods1Client &proxy) { firmalar = proxy.KargolarVer(gn); });
    // On failure the combo and `kargo` keep the previous type's companies.
    if (sonuc != CagriSonucu::Tamam)
        return;
    kargo.loadFromTable(firmalar);
    // Keeps kargocomboChange from running while the combo is rebuilt and reset. The blocker lasts
    // to the end of the method.
    const QSignalBlocker sessiz(kargocombo);
    kargocombo->clear();
    // A blank first entry that SiparisDenetle treats as no company.
    kargocombo->addItem(u" "_s);
    for (kargo.first(); !kargo.eof(); kargo.next()) {
        const QString adi = kargo.asString(u"ADI");
        if (!adi.trimmed().isEmpty())
            kargocombo->addItem(adi);
    }
    // No entry is current after a refill, so Button1Click sees an empty company until one is
    // picked.
    kargocombo->setCurrentIndex(-1);
    uyarikargo->clear();
}

void SiparisPaneli::kargocomboChange()
{
    uyarikargo->clear();
    const QString secilen = kargocombo->currentText();
    // Nothing is shown when no entry is current or no companies have been loaded yet.
    if (kargocombo->currentIndex() < 0 || !kargo.isOpen())
        return;
    // The warning comes from the `kargo` row whose ADI equals the chosen text; with no match the
    // label stays empty.
    if (kargo.locate(u"ADI", secilen))
        uyarikargo->setText(kargo.displayText(u"UYARI"));
}

void SiparisPaneli::Button1Click()
{
    DataSet &sepet = m_sepet.veri();
    SiparisSecimleri secimler;
    secimler.teslimSecili = teslimbox->seciliIndex() >= 0;
    secimler.kargoTuruSecili = boxkargo->seciliIndex() >= 0;
    // With no current entry the company is an empty string, which fails the company check.
    secimler.kargoFirmasi = kargocombo->currentIndex() >= 0 ? kargocombo->currentText() : QString();
    const SiparisEngeli engel = SiparisDenetle(sepet, secimler);
    if (engel != SiparisEngeli::Yok) {
        MesajGoster(SiparisUyarisi(engel), MesajTuru::Warning, {Dugme::Ok}, 0, Dugme::Ok);
        // Only the company failure moves focus, to the combo.
        if (engel == SiparisEngeli::KargoFirmaYok)
            kargocombo->setFocus();
        return;
    }
    // Maps the chosen name back to its `kargo` row to get SIRANO. A name missing from `kargo`
    // stops here without a message.
    if (!kargo.locate(u"ADI", secimler.kargoFirmasi))
        return;
    const int kargoFirma = kargo.asInt(u"SIRANO");
    const int kargoTuru = boxkargo->seciliKimlik();
    const int teslim = teslimbox->seciliKimlik();

    const wire::TSonucBilgisi &bilgi = m_ana.sbilgi();
    // The dialog is owned here and destroyed by reset as soon as it closes, before the order is
    // sent or any message is shown.
    auto onay = std::make_unique<TONAYSIP>(window());
    onay->setOzet(SiparisOzeti(bilgi.ADI(), bilgi.CariAdi(), teslimbox->seciliMetin(),
                               geneltoplaml->text(), aciklamagir->toPlainText()));
    // When set, the hook replaces exec.
    const int cevap = dialogGoster ? dialogGoster(*onay) : onay->exec();
    onay.reset();
    if (cevap != QDialog::Accepted)
        return;

    // Gonderildi reloads the basket and clears the note, Reddedildi shows the error text, and Hata
    // adds nothing.
    switch (SiparisGonder(kargoFirma, kargoTuru, teslim)) {
    case GonderimSonucu::Gonderildi:
        MesajGoster(kSiparisGonderildi, MesajTuru::Information, {Dugme::Ok}, 0, Dugme::Ok);
        m_sepet.SepetYenile();
        aciklamagir->clear();
        break;
    case GonderimSonucu::Reddedildi:
        MesajGoster(kSiparisHatasi, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
        break;
    case GonderimSonucu::Hata:
        break;
    }
}

SiparisPaneli::GonderimSonucu SiparisPaneli::SiparisGonder(int kargoFirma, int kargoTuru,
                                                           int teslim)
{
    const wire::TSonucBilgisi &bilgi = m_ana.sbilgi();
    wire::TSonucBilgisi BB;
    BB.Kopyala(bilgi);
    // The note is read at send time, the same text the confirmation just showed.
    const QString aciklama = aciklamagir->toPlainText();
    bool kaydedildi = false;
    const auto sonuc = anaBaglantidaCagir(m_ana.bagc(), [&](TServerMethods1Client &proxy) {
        // CARINO and Sirano come from the session object, not from the copy passed alongside them.
        kaydedildi = proxy.SiparisKaydet(BB, bilgi.CARINO(), teslim, kargoTuru, aciklama,
                                         bilgi.Sirano(), kargoFirma);
    });
    // Tamam with false from the service gives Reddedildi, and so does BaglantiYok. Hata and any
    // other value fall through to the final return.
    switch (sonuc) {
    case CagriSonucu::Tamam:
        return kaydedildi ? GonderimSonucu::Gonderildi : GonderimSonucu::Reddedildi;
    case CagriSonucu::BaglantiYok:
        return GonderimSonucu::Reddedildi;
    case CagriSonucu::Hata:
        break;
    }
    return GonderimSonucu::Hata;
}

} // namespace korvan::client
