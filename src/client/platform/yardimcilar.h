#pragma once
// The program's folders, the browsers and the machine identity as the screens
// ask for them (the platform services behind them are in platform.h).

#include <QString>

namespace korvan::client {

// <roaming application data>/lorminoto, created when missing; no trailing separator.
QString UygulamaKlasoru();
// The user's documents folder, no trailing separator.
QString BelgelerKlasoru();
// Major version of Internet Explorer; 0 when it is not installed.
int IEVersiyonu();
// Path of the Chrome program; empty when none is installed.
QString ChromeYolu();

// Machine identity (see platform/machineidentity.h).
QString BilgisayarAdi();
QString WindowsKullanici();
QString IcIpAdresi();
QString MacAdresi();
QString DiskSeriNo(); // throws std::runtime_error when unavailable
QString BilgisayarId();

} // namespace korvan::client
