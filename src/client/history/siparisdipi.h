#pragma once
// The bottom panel of the order detail and the order balances windows: the order's footer
// ("Sipariş Bilgileri", "Mesajınız:", "Siparişi Alanın Notu:"), the totals ("Tutar") and the
// two buttons "Kapat" and "Excel Kaydet".

#include "catalogue/hesaplar.h"
#include "records.h"

#include <QWidget>

#include <initializer_list>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace korvan::client {

class SiparisDipPaneli : public QWidget
{
    Q_OBJECT
public:
    explicit SiparisDipPaneli(QWidget *parent = nullptr);

    // The seven values of the footer; with saticiNotu the seller's note is added to _bizim.
    void dipYaz(const wire::TSiparisDipAyrinti &d, bool saticiNotu);
    void toplamlariYaz(const SepetToplamlari &t);

    QLabel *_sipdurun = nullptr;
    QLabel *_teslimcinsi = nullptr;
    QLabel *_kargocinsi = nullptr;
    QLabel *_kargo = nullptr;
    QLabel *_veren = nullptr;
    QPlainTextEdit *_sizin = nullptr;
    QPlainTextEdit *_bizim = nullptr;
    QLabel *aratoplaml = nullptr;
    QLabel *indiriml = nullptr;
    QLabel *nettutarl = nullptr;
    QLabel *vergil = nullptr;
    QLabel *geneltoplaml = nullptr;
    QPushButton *Button1 = nullptr; // "Kapat"
    QPushButton *Button2 = nullptr; // "Excel Kaydet"
};

// A group of caption and value label pairs, one per line; the values are returned in order.
QList<QLabel *> etiketGrubu(QWidget *grup, const QStringList &basliklar, bool saga);
// The "Tutar" group on sahip; its five values (the totals from "Toplam:" to "Genel Toplam:")
// are stored through degerler, in order.
QGroupBox *tutarGrubu(QWidget *sahip, std::initializer_list<QLabel **> degerler);
// "Kapat" (named kapatAdi) over "Excel Kaydet" (named Button2), 120x40 and never the default
// button, on top of a stretch.
QVBoxLayout *kapatExcelDugmeleri(QWidget *sahip, const QString &kapatAdi, QPushButton *&kapat,
                                 QPushButton *&excel);

} // namespace korvan::client
