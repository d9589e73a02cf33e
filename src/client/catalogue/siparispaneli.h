#pragma once
// The order panel under the basket: delivery option, cargo type and company with its warning,
// the note, the totals of the ticked lines, "Gönder" and "Excel Kaydet".

#include "catalogue/hesaplar.h"
#include "remote/dataset.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace korvan::client {

class AnaPencereBaglami;
class SecenekGrubu;
class Sepet;

class SiparisPaneli : public QWidget
{
    Q_OBJECT
public:
    SiparisPaneli(AnaPencereBaglami &ana, Sepet &sepet, QWidget *parent = nullptr);

    // Delivery options (the second one chosen) and cargo types (none chosen).
    void TeslimKargoDoldur();
    void KargoFirmalariDoldur(int gn);
    // "Gönder": the checks, the confirmation and the order.
    void Button1Click();

    enum class GonderimSonucu { Gonderildi, Reddedildi, Hata };
    // SiparisKaydet on the main connection; Hata when the call raised an error (already shown).
    GonderimSonucu SiparisGonder(int kargoFirma, int kargoTuru, int teslim);

    void toplamlariGoster(const SepetToplamlari &t);

    // Shows the confirmation modally and returns its result; tests may replace it.
    std::function<int(QDialog &)> dialogGoster;

    SecenekGrubu *teslimbox = nullptr;
    SecenekGrubu *boxkargo = nullptr;
    QComboBox *kargocombo = nullptr;
    QLabel *uyarikargo = nullptr;
    QPlainTextEdit *aciklamagir = nullptr;
    QLabel *aratoplaml = nullptr;
    QLabel *indiriml = nullptr;
    QLabel *nettutarl = nullptr;
    QLabel *vergil = nullptr;
    QLabel *geneltoplaml = nullptr;
    QPushButton *Button1 = nullptr; // "Gönder"
    QPushButton *Button2 = nullptr; // "Excel Kaydet"
    DataSet kargo;

private:
    void boxkargoClick();
    void kargocomboChange();

    AnaPencereBaglami &m_ana;
    Sepet &m_sepet;
};

} // namespace korvan::client
