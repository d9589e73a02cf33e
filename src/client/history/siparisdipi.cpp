/*
 * Builds the footer panel of an order detail window. Left to right it holds an info group of five
 * labels, two read-only note editors, a totals group and a Kapat and "Excel Kaydet" button column.
 * The two free helpers build the label grid and the totals group, and the three are not members of
 * the panel. dipYaz writes one footer record into the labels and notes. toplamlariYaz writes
 * totals already formatted by toplamYazilari. Both write through pointers set in the constructor,
 * so they can only be called after it.
 */
#include "history/siparisdipi.h"

#include "history/gecmishesaplari.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

// Lays out one row per caption: the caption right-aligned in column 0, and a bold,
// mouse-selectable value label in column 1. It returns the value labels in caption order; saga
// right-aligns the values instead of left.
QList<QLabel *> etiketGrubu(QWidget *grup, const QStringList &basliklar, bool saga)
{
    auto *izgara = new QGridLayout(grup);
    izgara->setContentsMargins(8, 4, 8, 4);
    izgara->setHorizontalSpacing(6);
    izgara->setVerticalSpacing(1);
    QList<QLabel *> degerler;
    for (int i = 0; i < basliklar.size(); ++i) {
        auto *baslik = new QLabel(basliklar.at(i), grup);
        baslik->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *deger = new QLabel(grup);
        deger->setAlignment((saga ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        deger->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont kalin = deger->font();
        kalin.setBold(true);
        deger->setFont(kalin);
        izgara->addWidget(baslik, i, 0);
        izgara->addWidget(deger, i, 1);
        degerler.append(deger);
    }
    // Only the value column stretches, so captions keep their natural width.
    izgara->setColumnStretch(1, 1);
    return degerler;
}

// The i-th pointer receives the i-th of the five value labels. More than five pointers would make
// at() go out of range, and fewer leave the last labels without a pointer.
QGroupBox *tutarGrubu(QWidget *sahip, std::initializer_list<QLabel **> degerler)
{
    auto *tutar = new QGroupBox(u"Tutar"_s, sahip);
    tutar->setMinimumWidth(250);
    const QList<QLabel *> t = etiketGrubu(
        tutar,
        {u"Toplam:"_s, u"İndirim Toplam:"_s, u"Ara Toplam:"_s, u"Vergi:"_s, u"Genel Toplam:"_s},
        true);
    int i = 0;
    for (QLabel **deger : degerler)
        *deger = t.at(i++);
    return tutar;
}

// The caller names the Kapat button; the Excel button is always named Button2. Both are returned
// through the reference parameters.
QVBoxLayout *kapatExcelDugmeleri(QWidget *sahip, const QString &kapatAdi, QPushButton *&kapat,
                                 QPushButton *&excel)
{
    auto *dugmeler = new QVBoxLayout;
    kapat = new QPushButton(u"Kapat"_s, sahip);
    kapat->setObjectName(kapatAdi);
    excel = new QPushButton(u"Excel Kaydet"_s, sahip);
    excel->setObjectName(u"Button2"_s);
    // Both buttons get the same fixed size and no auto-default, stacked with the stretch below
    // them.
    for (QPushButton *d : {kapat, excel}) {
        d->setFixedSize(120, 40);
        d->setAutoDefault(false);
        dugmeler->addWidget(d);
    }
    dugmeler->addStretch(1);
    return dugmeler;
}

SiparisDipPaneli::SiparisDipPaneli(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"Panel1"_s);
    setFixedHeight(138);
    auto *yerlesim = new QHBoxLayout(this);
    yerlesim->setContentsMargins(4, 2, 4, 4);
    yerlesim->setSpacing(6);

    auto *bilgiler = new QGroupBox(u"Sipariş Bilgileri"_s, this);
    bilgiler->setMinimumWidth(300);
    // Value labels come back in caption order, so indexes 0 to 4 match the five captions above.
    const QList<QLabel *> b = etiketGrubu(
        bilgiler,
        {u"Sipariş Durumu:"_s, u"Teslim Cinsi:"_s, u"Kargo Cinsi:"_s, u"Kargo:"_s, u"Veren:"_s},
        false);
    _sipdurun = b.at(0);
    _teslimcinsi = b.at(1);
    _kargocinsi = b.at(2);
    _kargo = b.at(3);
    _veren = b.at(4);
    // Stretch factors 3, 3, 3 and 2 share the width between the info group, the two notes and the
    // totals.
    yerlesim->addWidget(bilgiler, 3);

    auto memo = [this](const QString &baslik, const QString &ad) {
        auto *grup = new QGroupBox(baslik, this);
        auto *d = new QVBoxLayout(grup);
        d->setContentsMargins(4, 2, 4, 4);
        auto *m = new QPlainTextEdit(grup);
        m->setObjectName(ad);
        m->setReadOnly(true);
        d->addWidget(m);
        return std::pair{grup, m};
    };
    // Each call returns the group to lay out and the editor to keep; the object names are set on
    // the editors.
    auto [sizinGrup, sizin] = memo(u"Mesajınız:"_s, u"_sizin"_s);
    auto [bizimGrup, bizim] = memo(u"Siparişi Alanın Notu:"_s, u"_bizim"_s);
    _sizin = sizin;
    _bizim = bizim;
    yerlesim->addWidget(sizinGrup, 3);
    yerlesim->addWidget(bizimGrup, 3);

    // The pointers map onto the captions in order: aratoplaml shows "Toplam:", indiriml "İndirim
    // Toplam:", nettutarl "Ara Toplam:", vergil "Vergi:" and geneltoplaml "Genel Toplam:".
    auto *tutar = tutarGrubu(this, {&aratoplaml, &indiriml, &nettutarl, &vergil, &geneltoplaml});
    yerlesim->addWidget(tutar, 2);

    yerlesim->addLayout(kapatExcelDugmeleri(this, u"Button1"_s, Button1, Button2));
}

void SiparisDipPaneli::dipYaz(const wire::TSiparisDipAyrinti &d, bool saticiNotu)
{
    _sipdurun->setText(d.Durumu());
    _teslimcinsi->setText(d.TeslimCinsi());
    _kargocinsi->setText(d.KargoCinsi());
    _kargo->setText(d.Kargo());
    _veren->setText(d.Veren());
    _sizin->setPlainText(d.SizinMesaj());
    // With saticiNotu the second note shows BizimNotMetni(d) instead of the record's raw
    // BizimMesaj.
    _bizim->setPlainText(saticiNotu ? BizimNotMetni(d) : d.BizimMesaj());
}

void SiparisDipPaneli::toplamlariYaz(const SepetToplamlari &t)
{
    const ToplamYazilari y = toplamYazilari(t);
    // Each formatted text goes to the label under the matching caption, for example y.araToplam
    // under "Ara Toplam:".
    aratoplaml->setText(y.toplam);
    indiriml->setText(y.indirim);
    nettutarl->setText(y.araToplam);
    vergil->setText(y.vergi);
    geneltoplaml->setText(y.genelToplam);
}

} // namespace korvan::client
