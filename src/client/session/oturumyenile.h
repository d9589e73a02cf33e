#pragma once
// When the service has ended the session (logout elsewhere, a new password, a working day
// without a call), the user logs in again in a small dialog and the call that met the ended
// session goes on; the basket, kept on the service, is untouched.

#include <QString>

#include <functional>

namespace korvan::client {

class Baglanti;

// Installs the question for the connection's calls (remote/baglanti.h), for the user logged in
// as kullanici.
void OturumYenilemeyiKur(const QString &kullanici);

// The login the dialog asks for; tests replace the dialog with a function that returns the
// password (empty: cancelled).
using SifreSorusu = std::function<QString(const QString &kullanici, const QString &uyari)>;
void setSifreSorusu(SifreSorusu soru);

// The new login on a clone of baglanti: true when the service gave a new token.
bool YenidenGirisYap(Baglanti &baglanti, const QString &kullanici, const QString &sifre);

} // namespace korvan::client
