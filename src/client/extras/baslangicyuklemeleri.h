#pragma once
// What the start-up sequence fetches after the login, one call each over its own
// clone of the main connection: the ticker text, the banner picture, the number
// of opening screens and the tab badge counts. These run on the worker; the
// caller hands the results to the UI thread. A connection that cannot be opened
// shows "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!" and the step gives nothing.

#include "records.h"
#include "remote/baglanti.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace korvan::client {

// Runs fn on the thread of baglam (the UI thread) and waits until it has run.
void ArayuzdeCalistir(QObject *baglam, const std::function<void()> &fn);

// KayanYaziGetir; a failing call throws (it ends the start-up sequence).
std::optional<QString> KayanYaziAl(const Baglanti &ana);

// BannerResimVer: the picture's bytes, only when a complete picture arrived;
// every error is swallowed.
std::optional<QByteArray> BannerResimAl(const Baglanti &ana);

// AcilisReklamAdet; 0 when the connection or the call fails. bagli is false
// when the connection could not be opened.
int AcilisReklamAdetAl(const Baglanti &ana, bool *bagli = nullptr);

// One row of BalonGetir: basket lines, new items, campaign items, announcements
// (integers) and order balances (a floating-point number).
struct BalonSatiri
{
    int sepet = 0;
    int yeniler = 0;
    int kampanyali = 0;
    int duyurular = 0;
    double bakiyeler = 0;
};
// BalonGetir with a copy of the record; each row is handed to satir as it is
// read. False when the connection could not be opened; a failing call throws.
bool BalonYaz(const Baglanti &ana, const wire::TSonucBilgisi &bilgi,
              const std::function<void(const BalonSatiri &)> &satir);

// The balances count as a caption count: the value in the shortest general
// format of the locale ("3", "2,5").
QString bakiyeSayisiMetni(double deger);

} // namespace korvan::client
