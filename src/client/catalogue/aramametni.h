#pragma once
// What the search box does with a key and when a search may start.

#include <QString>

namespace korvan::client {

inline constexpr int kEnAzAramaHarfi = 3;
inline const QString kEnAzHarfUyarisi = QStringLiteral("Lütfen en az 3 harf giriniz !");

// A Turkish letter typed into the search box becomes its plain Latin letter ("ğ" g, "ü" u,
// "ş" s, "ö" o, "ç" c, "ı" I, "İ" I and the capitals), and the box shows it in upper case.
QChar TurkceHarfiCevir(QChar c);
QString AramaKutusunaYazilacak(const QString &tusMetni);

// The length test trims; the text sent keeps its blanks.
bool AramaYapilabilir(const QString &kutuMetni);

} // namespace korvan::client
