/*
 * Builds the reports' date dialog: two captioned date pickers on a grid, both starting at today,
 * and a default "Seç" button that accepts. tekTarih hides the second row for one-date reports,
 * tarih1 and tarih2 read the pickers' dates, and showEvent centres the dialog over its owner's
 * window every time it is shown.
 */
#include "desk/tarihsec.h"

#include "widgets/tarihkutusu.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Builds one picker as a TarihKutusu at today's date and hands it back through its QDateTimeEdit
// interface, so tarih1 and tarih2 can read it with date().
QDateTimeEdit *tarihKutusu(QWidget *parent, const QString &ad)
{
    auto *k = new TarihKutusu(QDate::currentDate(), parent);
    k->setObjectName(ad);
    k->setMinimumWidth(200);
    return k;
}

} // namespace

Ttarihsec::Ttarihsec(QWidget *owner) : QDialog(owner, Qt::Tool)
{
    setObjectName(u"tarihsec"_s);
    setWindowTitle(u"Tarih Seç"_s);
    setModal(true);
    resize(366, 160);

    auto *izgara = new QGridLayout(this);
    izgara->setContentsMargins(16, 16, 16, 12);
    izgara->setHorizontalSpacing(12);
    m_label1 = new QLabel(u"Tarih 1:"_s, this);
    m_label1->setObjectName(u"Label1"_s);
    m_label2 = new QLabel(u"Tarih 2:"_s, this);
    m_label2->setObjectName(u"Label2"_s);
    // FormCreate: both pickers start at the current date and time.
    m_picker1 = tarihKutusu(this, u"DateTimePicker1"_s);
    m_picker2 = tarihKutusu(this, u"DateTimePicker2"_s);
    m_button1 = new QPushButton(u"Seç"_s, this);
    m_button1->setObjectName(u"Button1"_s);
    // As the default button it also takes Enter, so Enter in a picker accepts the dialog.
    m_button1->setDefault(true);
    connect(m_button1, &QPushButton::clicked, this, &QDialog::accept);

    izgara->addWidget(m_label1, 0, 0, Qt::AlignRight);
    izgara->addWidget(m_picker1, 0, 1);
    izgara->addWidget(m_label2, 1, 0, Qt::AlignRight);
    izgara->addWidget(m_picker2, 1, 1);
    izgara->addWidget(m_button1, 2, 1, Qt::AlignRight);
    // The empty row under the button takes any extra height, so the rows stay at the top when the
    // dialog grows.
    izgara->setRowStretch(3, 1);
}

void Ttarihsec::tekTarih()
{
    m_label2->setVisible(false);
    m_picker2->setVisible(false);
}

QDate Ttarihsec::tarih1() const
{
    return m_picker1->date();
}

QDate Ttarihsec::tarih2() const
{
    return m_picker2->date();
}

void Ttarihsec::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *sahip = parentWidget()) {
        // Takes the owner's top-level window, so an owner nested inside another screen still
        // centres the dialog on that whole window.
        const QRect alan = sahip->window()->geometry();
        move(alan.center() - QPoint(width() / 2, height() / 2));
    }
}

} // namespace korvan::client
