/*
 * Shows one stock item before it is added: five text labels, an asynchronously loaded photo, a
 * quantity box and four read-only money boxes, the last holding the line total. doldur fills the
 * texts, prices and quantity with the quantity box's signals blocked, so the total is first worked
 * out when the dialog is shown. After that, each change of the quantity text and each key release
 * in a money box recomputes it. Enter in the quantity box accepts the dialog, while Enter in a
 * money box is swallowed so it cannot close it.
 */
#include "catalogue/stokayarinti.h"

#include "catalogue/hesaplar.h"
#include "catalogue/parakutusu.h"
#include "remote/dataset.h"
#include "widgets/asyncresim.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

QFont tahoma(int pixels, bool bold = false)
{
    QFont f(u"Tahoma"_s);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

Tstokayarinti::Tstokayarinti(QWidget *AOwner, int stokno) : QDialog(AOwner), _stokno(stokno)
{
    setWindowTitle(u"Sepete Ekle"_s);
    // The dialog is not deleted when closed, so the opener can still read the quantity and prices
    // afterwards and must free it itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(550, 631);

    auto *kok = new QVBoxLayout(this);

    auto *bilgiler = new QFormLayout;
    bilgiler->setLabelAlignment(Qt::AlignRight);
    const auto etiket = [&](const QString &baslik) {
        auto *deger = new QLabel(this);
        deger->setFont(tahoma(11, true));
        deger->setWordWrap(true);
        deger->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *b = new QLabel(baslik, this);
        b->setFont(tahoma(11));
        bilgiler->addRow(b, deger);
        return deger;
    };
    barkod = etiket(u"Barkod:"_s);
    adi = etiket(u"Açıklama:"_s);
    finishkod = etiket(u"Finish Kod:"_s);
    marka = etiket(u"Marka:"_s);
    model = etiket(u"Model:"_s);
    kok->addLayout(bilgiler);

    AsyncResim1 = new TAsyncResim(this);
    AsyncResim1->setMinimumHeight(200);
    // Stretch 1 gives the photo all the spare height of the dialog.
    kok->addWidget(AsyncResim1, 1);

    auto *fiyatlar = new QGridLayout;
    auto *adetEtiket = new QLabel(u"Adet:"_s, this);
    adetEtiket->setFont(tahoma(20));
    adet = new QSpinBox(this);
    // The quantity stays between 1 and 10000; doldur clamps the incoming quantity into this same
    // range.
    adet->setRange(1, 10000);
    adet->setValue(1);
    adet->setFont(tahoma(20));
    adet->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    adet->setLocale(displayLocale());
    fiyatlar->addWidget(adetEtiket, 0, 0);
    fiyatlar->addWidget(adet, 0, 1);

    const auto kutu = [this] {
        auto *k = new ParaKutusu(this);
        k->setReadOnly(true);
        k->setFont(tahoma(14));
        // The dialog filters each money box's keys, as eventFilter shows.
        k->installEventFilter(this);
        return k;
    };
    Label2 = new QLabel(u"Fiyat:"_s, this);
    birimfiyat = kutu();
    indirimoran = new QLabel(u"İndirim:"_s, this);
    indtutar = kutu();
    auto *label3 = new QLabel(u"KDV Dahil:"_s, this);
    kdvdahiltutar = kutu();
    auto *sLabel6 = new QLabel(u"Tutar:"_s, this);
    geneltutar = kutu();
    geneltutar->setFont(tahoma(16, true));
    // Row 0 holds the quantity; the four label and box pairs fill rows 1 to 4 in this order.
    int satir = 1;
    for (auto [e, k] : {std::pair<QLabel *, ParaKutusu *>{Label2, birimfiyat},
                        {indirimoran, indtutar},
                        {label3, kdvdahiltutar},
                        {sLabel6, geneltutar}}) {
        e->setFont(tahoma(13, true));
        fiyatlar->addWidget(e, satir, 0);
        fiyatlar->addWidget(k, satir, 1);
        ++satir;
    }
    fiyatlar->setColumnStretch(1, 1);
    kok->addLayout(fiyatlar);

    auto *dugmeler = new QHBoxLayout;
    ParcaliTus1 = new QPushButton(u"Sipariş ekle"_s, this);
    ParcaliTus2 = new QPushButton(u"Vazgeç"_s, this);
    for (QPushButton *b : {ParcaliTus1, ParcaliTus2}) {
        // No button becomes the default, so Enter presses none; eventFilter decides what Enter
        // does.
        b->setAutoDefault(false);
        b->setMinimumHeight(40);
        b->setFont(tahoma(13, true));
        dugmeler->addWidget(b);
    }
    kok->addLayout(dugmeler);

    connect(ParcaliTus1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ParcaliTus2, &QPushButton::clicked, this, &QDialog::reject);
    connect(adet, &QSpinBox::textChanged, this, &Tstokayarinti::adetChange);
    adet->installEventFilter(this);
    adet->setFocus();
}

void Tstokayarinti::doldur(const StokayarintiDegerleri &d)
{
    barkod->setText(d.barkod);
    adi->setText(d.adi);
    marka->setText(d.marka);
    finishkod->setText(d.finishkod);
    model->setText(d.model);
    // Only the unit price can be made editable; the other money boxes stay read-only.
    birimfiyat->setReadOnly(!d.birimDuzenlenebilir);
    Label2->setText(d.fiyatEtiketi);
    indirimoran->setText(d.indirimEtiketi);
    birimfiyat->setDeger(d.birimfiyat);
    indtutar->setDeger(d.indtutar);
    kdvdahiltutar->setDeger(d.kdvdahiltutar);
    kdvlifiyat = d.kdvlifiyat;
    {
        // Blocked so that setting the quantity does not run adetChange here; the total is first
        // computed in FormShow.
        const QSignalBlocker sessiz(adet);
        adet->setValue(qBound(adet->minimum(), d.adet, adet->maximum()));
    }
}

double Tstokayarinti::adetDegeri() const
{
    bool ok = false;
    // cleanText drops any prefix, suffix and surrounding spaces, and the text is read in the same
    // locale the box displays with; an empty or unparsable text gives 1 rather than 0.
    const double d = displayLocale().toDouble(adet->cleanText().trimmed(), &ok);
    return ok ? d : 1.0;
}

double Tstokayarinti::birimFiyatDegeri() const
{
    return birimfiyat->deger();
}

void Tstokayarinti::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only a
    // show started by the program recomputes the total, refocuses the quantity and sets the photo
    // address.
    if (!event->spontaneous()) {
        FormShow();
        FormActivate();
    }
}

void Tstokayarinti::FormShow()
{
    IlkTutarHesapla();
}

void Tstokayarinti::FormActivate()
{
    adet->setFocus();
    // All the digits are selected, so the first key typed replaces the quantity.
    adet->selectAll();
    // The control ignores an address it already holds, so the photo is fetched once.
    AsyncResim1->SetUrl(urunResmiAdresi(_stokno));
}

void Tstokayarinti::adetChange()
{
    // Both methods write geneltutar; TutarHesapla runs second, so its product of the KDV-inclusive
    // box and the quantity is the value that stays.
    IlkTutarHesapla();
    TutarHesapla();
}

void Tstokayarinti::IlkTutarHesapla()
{
    // Uses the price doldur stored: quantity 3 with kdvlifiyat 12.5 gives 37.5, which then goes
    // through IkiHaneYuvarla.
    geneltutar->setDeger(IkiHaneYuvarla(adetDegeri() * kdvlifiyat));
}

void Tstokayarinti::TutarHesapla()
{
    // Uses the KDV-inclusive box's current value: 2 × 19.99 gives 39.98 before IkiHaneYuvarla.
    geneltutar->setDeger(IkiHaneYuvarla(kdvdahiltutar->deger() * adetDegeri()));
}

bool Tstokayarinti::eventFilter(QObject *watched, QEvent *event)
{
    const bool enter = [event] {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }();
    // Enter in the quantity box accepts the dialog, as the "Sipariş ekle" button does.
    if (watched == adet && enter) {
        accept();
        return true;
    }
    if (qobject_cast<ParaKutusu *>(watched)) {
        // Enter is consumed here, so no money box ever receives it.
        if (enter)
            return true;
        // The total is refreshed after each key released in any money box.
        if (event->type() == QEvent::KeyRelease)
            TutarHesapla();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvan::client
