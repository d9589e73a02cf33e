/*
 * Two price-editing dialogs whose figures come from the shared price calculations.
 * Tformadminfiyatdegistir works out the net price and the VAT-inclusive total from the unit price,
 * the quantity and four discount rates. Tfiyatdegistir shows the net and VAT-inclusive price texts
 * from one price and one discount rate. Both recompute through an event filter on key release in
 * their input boxes, and both read kdvoran at each computation. Both share the same
 * Değiştir/Vazgeç row, which accepts or rejects the dialog.
 */
#include "catalogue/fiyatdialoglari.h"

#include "catalogue/hesaplar.h"
#include "catalogue/parakutusu.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Fills the two out-parameters with the new buttons so the caller can keep them as members.
// Turning autoDefault off means Enter in an input box does not press Değiştir.
QHBoxLayout *dugmeSatiri(QDialog *d, QPushButton *&tamam, QPushButton *&vazgec)
{
    auto *satir = new QHBoxLayout;
    tamam = new QPushButton(u"Değiştir"_s, d);
    vazgec = new QPushButton(u"Vazgeç"_s, d);
    for (QPushButton *b : {tamam, vazgec}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(34);
    }
    satir->addStretch(1);
    satir->addWidget(tamam);
    satir->addWidget(vazgec);
    QObject::connect(tamam, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(vazgec, &QPushButton::clicked, d, &QDialog::reject);
    return satir;
}

} // namespace

Tformadminfiyatdegistir::Tformadminfiyatdegistir(QWidget *AOwner) : QDialog(AOwner)
{
    setWindowTitle(u"Fiyat Değiştir"_s);
    setWindowFlag(Qt::Tool);
    resize(484, 426);
    auto *kok = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);

    adet = new QSpinBox(this);
    // The quantity is limited to 1 through 1000 and starts at 1.
    adet->setRange(1, 1000);
    adet->setValue(1);
    // Both valueChanged and the key filter call Hesapla, so arrow clicks and typed digits both
    // trigger a recomputation.
    adet->installEventFilter(this);
    connect(adet, &QSpinBox::valueChanged, this, &Tformadminfiyatdegistir::Hesapla);
    form->addRow(u"Adet:"_s, adet);

    const auto kutu = [this](const QString &sonEk) {
        auto *k = new ParaKutusu(this);
        k->setSonEk(sonEk);
        k->installEventFilter(this);
        return k;
    };
    birimfiyat = kutu(u" TL"_s);
    form->addRow(u"Birim Fiyat:"_s, birimfiyat);
    // The four discount boxes have no suffix.
    ind1 = kutu({});
    ind2 = kutu({});
    ind3 = kutu({});
    ind4 = kutu({});
    form->addRow(u"İndirim 1 %:"_s, ind1);
    form->addRow(u"İndirim 2 %:"_s, ind2);
    form->addRow(u"İndirim 3 %:"_s, ind3);
    form->addRow(u"İndirim 4 %:"_s, ind4);
    netfiyat = kutu(u" TL"_s);
    // The net price and the total are outputs only, so they are disabled against typing.
    netfiyat->setEnabled(false);
    form->addRow(u"Net Fiyat:"_s, netfiyat);
    geneltutar = kutu(u" TL"_s);
    geneltutar->setEnabled(false);
    form->addRow(u"KDV Dahil Genel Tutar:"_s, geneltutar);
    kok->addLayout(form);
    kok->addStretch(1);
    kok->addLayout(dugmeSatiri(this, Button1, Button2));
}

std::array<double, 4> Tformadminfiyatdegistir::oranlar() const
{
    return {ind1->deger(), ind2->deger(), ind3->deger(), ind4->deger()};
}

void Tformadminfiyatdegistir::Hesapla()
{
    // oranlar gives the four discount values in the order of the boxes.
    const AdminFiyatSonucu s =
        AdminFiyatHesapla(birimfiyat->deger(), oranlar(), adet->value(), kdvoran);
    netfiyat->setDeger(s.netFiyat);
    geneltutar->setDeger(s.genelTutar);
}

bool Tformadminfiyatdegistir::eventFilter(QObject *watched, QEvent *event)
{
    // Recomputes on key release, when the box already holds the new text.
    if (event->type() == QEvent::KeyRelease &&
        (qobject_cast<ParaKutusu *>(watched) || watched == adet))
        Hesapla();
    return QDialog::eventFilter(watched, event);
}

Tfiyatdegistir::Tfiyatdegistir(QWidget *AOwner) : QDialog(AOwner)
{
    setWindowTitle(u"Fiyat Değiştir"_s);
    setWindowFlag(Qt::Tool);
    resize(432, 246);
    auto *kok = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    _fiyat = new ParaKutusu(this);
    _fiyat->setSonEk(u" TL"_s);
    _iskonto = new ParaKutusu(this);
    _iskonto->setSonEk(u" TL"_s);
    // The discount is capped at 100.
    _iskonto->setMaksimum(100);
    for (ParaKutusu *k : {_fiyat, _iskonto})
        k->installEventFilter(this);
    LBLNET = new QLabel(u"Net Fiyat:"_s, this);
    // Both labels' starting text is replaced by NetHesapla when the dialog is shown.
    LABELKDV = new QLabel(u"Net Fiyat:"_s, this);
    QFont kalin = LBLNET->font();
    kalin.setBold(true);
    LBLNET->setFont(kalin);
    LABELKDV->setFont(kalin);
    form->addRow(u"Fiyat:"_s, _fiyat);
    form->addRow(u"İndirim Oranı %:"_s, _iskonto);
    form->addRow(u"Net Fiyat:"_s, LBLNET);
    form->addRow(u"KDV Dahil Fiyat:"_s, LABELKDV);
    kok->addLayout(form);
    kok->addStretch(1);
    kok->addLayout(dugmeSatiri(this, Button1, Button2));
}

void Tfiyatdegistir::NetHesapla()
{
    const NetFiyatSonucu s = NetFiyatHesapla(_fiyat->deger(), _iskonto->deger(), kdvoran);
    LBLNET->setText(s.netYazi);
    LABELKDV->setText(s.kdvliYazi);
}

bool Tfiyatdegistir::eventFilter(QObject *watched, QEvent *event)
{
    // Only the two input boxes trigger a recomputation.
    if (event->type() == QEvent::KeyRelease && (watched == _fiyat || watched == _iskonto))
        NetHesapla();
    return QDialog::eventFilter(watched, event);
}

void Tfiyatdegistir::showEvent(QShowEvent *event)
{
    // Computes before the dialog appears, so the labels reflect the values the caller set.
    NetHesapla();
    QDialog::showEvent(event);
}

} // namespace korvan::client
