/*
 * Builds the order confirmation dialog: a boxed summary label of fixed size in a fixed-pitch face,
 * the confirmation question, and Evet and Hayır buttons that accept or reject the dialog. setOzet
 * keeps the summary exactly as given, with CR LF, for ozet(), and shows a copy with plain line
 * feeds.
 */
#include "catalogue/onaysip.h"

#include "catalogue/siparisdenetimi.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

TONAYSIP::TONAYSIP(QWidget *AOwner) : QDialog(AOwner)
{
    setWindowTitle(u"Sipariş Onay"_s);
    setWindowFlag(Qt::Tool);
    resize(527, 334);

    auto *kok = new QVBoxLayout(this);
    Label2 = new QLabel(this);
    Label2->setFrameShape(QFrame::Box);
    Label2->setFixedSize(470, 171);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setMargin(8);
    // Plain text, so characters in the summary are never taken as rich-text markup.
    Label2->setTextFormat(Qt::PlainText);
    Label2->setWordWrap(true);
    // The labels are padded with blanks to line up; a fixed-pitch face keeps them lined up.
    QFont sabit = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    sabit.setPixelSize(14);
    Label2->setFont(sabit);
    kok->addWidget(Label2, 0, Qt::AlignHCenter);

    Label1 = new QLabel(kSiparisOnaySorusu, this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont kalin = Label1->font();
    kalin.setBold(true);
    kalin.setPixelSize(15);
    Label1->setFont(kalin);
    kok->addWidget(Label1);

    auto *dugmeler = new QHBoxLayout;
    Button1 = new QPushButton(u"Evet"_s, this);
    Button2 = new QPushButton(u"Hayır"_s, this);
    for (QPushButton *b : {Button1, Button2}) {
        // Neither button turns default when it gets focus, so Enter does not press whichever one
        // has focus.
        b->setAutoDefault(false);
        b->setMinimumSize(120, 36);
    }
    dugmeler->addWidget(Button1);
    dugmeler->addStretch(1);
    dugmeler->addWidget(Button2);
    kok->addLayout(dugmeler);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TONAYSIP::setOzet(const QString &ozet)
{
    m_ozet = ozet;
    QString gorunen = ozet;
    // Only the shown copy is changed; m_ozet keeps the caller's CR LF form.
    gorunen.replace(u"\r\n"_s, u"\n"_s);
    Label2->setText(gorunen);
}

} // namespace korvan::client
