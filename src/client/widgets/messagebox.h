#pragma once
// The Turkish message dialog behind MesajGoster.

#include "widgets/mesaj.h"

#include <QMessageBox>

#include <memory>

namespace korvan::client {

// "Uyarı", "Hata", "Bilgi", "Soru"; empty for the custom kind.
QString mesajBasligi(MesajTuru tur);
// "Evet", "Hayır", "Tamam", "Vazgeç", "İptal", "Tekrar", "Atla", "Tümüne Evet",
// "Tümüne Hayır", "Yardım"; All and Close keep their standard captions.
QString dugmeYazisi(Dugme dugme);
int dugmeSonucu(Dugme dugme);

// The dialog, built but not shown: icon, title, buttons in standard order with
// their captions, the focused button as the default one.
std::unique_ptr<QMessageBox> mesajKutusuOlustur(const QString &metin, MesajTuru tur,
                                                const Dugmeler &dugmeler, Dugme odak);
// Shows it modally in the centre of the screen; the modal result.
int mesajKutusuGoster(QMessageBox &kutu);

// Point size of the message font (0 = the application's font).
void setMesajYaziBoyutu(int punto);

} // namespace korvan::client
