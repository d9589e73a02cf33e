/*
 * Collects a new balance for one order line. The dialog has nine bold value labels that the caller
 * fills, a BakiyeKutusu spin box for the number, and Değiştir and Vazgeç buttons tied to accept
 * and reject. The value is read from the spin box's line-edit text through YeniBakiyeDegeri, not
 * from the spin box's value. Enter in the box accepts only when that value is above zero. On show,
 * the box is focused with its text selected, so the first keystroke replaces it.
 */
#include "history/bakiyedegistir.h"

#include "history/gecmishesaplari.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// The new balance: any number of digits may be typed (5000 is not cut to 500 by a refused
// fourth digit); the value read is YeniBakiyeDegeri's, so above 1000 reads 1000.
class BakiyeKutusu : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    // Examples: "5000" is trimmed, has 4 digits, all numeric, so it is Acceptable although the
    // maximum is 1000. "" is Intermediate, so the box can be cleared. "12a" falls through to
    // QSpinBox's own check. The nine-digit cap keeps any accepted text below the int limit
    // (999999999 < 2147483647).
    QValidator::State validate(QString &text, int &pos) const override
    {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QValidator::Intermediate;
        if (t.size() <= 9 && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); }))
            return QValidator::Acceptable;
        return QSpinBox::validate(text, pos);
    }
    int valueFromText(const QString &text) const override { return YeniBakiyeDegeri(text); }
};

} // namespace

Tbakiyedegistir::Tbakiyedegistir(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(u"bakiyedegistir"_s);
    setWindowTitle(u"Bakiye Değiştir"_s);
    setWindowFlag(Qt::Tool);
    setFixedSize(545, 320);
    QFont f(u"Tahoma"_s);
    f.setPixelSize(14);
    setFont(f);

    auto *yerlesim = new QVBoxLayout(this);
    auto *izgara = new QGridLayout;
    izgara->setHorizontalSpacing(10);
    // The three arrays line up by index with grid rows 0 to 8. The loop's count of 9 must match
    // their length.
    QLabel **degerler[] = {&barkod,        &adi,          &finishkod, &marka,     &model,
                           &alinansiparis, &teslimedilen, &elimizde,  &eskibakiye};
    const QString basliklar[] = {u"Barkod:"_s,        u"Açıklama:"_s, u"Finish Kod:"_s,
                                 u"Marka:"_s,         u"Model:"_s,    u"Alınan sipariş:"_s,
                                 u"Teslim Edilen:"_s, u"Elimizde:"_s, u"Eski bakiye:"_s};
    const QString adlar[] = {u"barkod"_s,       u"adi"_s,      u"finishkod"_s,
                             u"marka"_s,        u"model"_s,    u"alinansiparis"_s,
                             u"teslimedilen"_s, u"elimizde"_s, u"eskibakiye"_s};
    for (int i = 0; i < 9; ++i) {
        auto *b = new QLabel(basliklar[i], this);
        b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *d = new QLabel(this);
        d->setObjectName(adlar[i]);
        QFont kalin = d->font();
        kalin.setBold(true);
        d->setFont(kalin);
        izgara->addWidget(b, i, 0);
        izgara->addWidget(d, i, 1);
        *degerler[i] = d;
    }
    auto *yeni = new QLabel(u"Yeni bakiye:"_s, this);
    yeni->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The spin box is the local BakiyeKutusu subclass, kept through a QSpinBox pointer.
    adet = new BakiyeKutusu(this);
    adet->setObjectName(u"adet"_s);
    // The range is 1 to 1000 with 1 as the start value.
    adet->setRange(1, 1000);
    adet->setValue(1);
    adet->setFixedWidth(120);
    // The filter is installed on both the spin box and its inner line edit. Key presses go to the
    // line edit while it has focus, so the filter there is the one that catches Enter.
    adet->installEventFilter(this);
    // findChild finds the line edit that QAbstractSpinBox creates for itself. yeniBakiye relies on
    // the same lookup.
    adet->findChild<QLineEdit *>()->installEventFilter(this);
    izgara->addWidget(yeni, 9, 0);
    izgara->addWidget(adet, 9, 1, Qt::AlignLeft);
    izgara->setColumnStretch(1, 1);
    yerlesim->addLayout(izgara);
    yerlesim->addStretch(1);

    auto *dugmeler = new QHBoxLayout;
    dugmeler->addStretch(1);
    Button1 = new QPushButton(u"Değiştir"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button2 = new QPushButton(u"Vazgeç"_s, this);
    Button2->setObjectName(u"Button2"_s);
    for (QPushButton *d : {Button1, Button2}) {
        d->setFixedSize(110, 34);
        d->setAutoDefault(false);
        dugmeler->addWidget(d);
    }
    yerlesim->addLayout(dugmeler);
    // The buttons only end the dialog; the caller reads yeniBakiye after exec returns Accepted.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int Tbakiyedegistir::yeniBakiye() const
{
    // The raw text is read rather than value(), so a number that has been typed but not yet
    // committed is still converted.
    return YeniBakiyeDegeri(adet->findChild<QLineEdit *>()->text());
}

void Tbakiyedegistir::showEvent(QShowEvent *event)
{
    // The base class runs first, then focus and select-all, so the starting "1" is replaced as
    // soon as the user types.
    QDialog::showEvent(event);
    adet->setFocus();
    adet->selectAll();
}

bool Tbakiyedegistir::eventFilter(QObject *watched, QEvent *event)
{
    // adetKeyDown: Enter accepts the value shown.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter are consumed (true) even when the value is 0 or below. The dialog then
        // stays open, and the key never reaches the default-button handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (yeniBakiye() > 0)
                accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvan::client
