#pragma once
// The Turkish message dialog as the screens call it (MesajGoster), the error box
// for an error nobody caught, and a hook that replaces the dialog in tests.

#include <QList>
#include <QString>

#include <exception>
#include <functional>

namespace korvan::client {

enum class MesajTuru { Warning, Error, Information, Confirmation, Custom };

// Positions in the standard button list (the focused-button argument uses them).
enum class Dugme {
    Yes = 0,
    No,
    Ok,
    Cancel,
    Abort,
    Retry,
    Ignore,
    All,
    NoToAll,
    YesToAll,
    Help,
    Close
};
using Dugmeler = QList<Dugme>;

// Modal results.
enum MesajSonucu : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

// Shows the message modally and returns the modal result of the button pressed.
// Title by kind ("Uyarı", "Hata", "Bilgi", "Soru"), the kind's sound before it
// opens, Turkish captions, focus on the button named by odak (when present).
// Safe to call from a worker: the dialog opens on the UI thread and the worker waits.
int MesajGoster(const QString &metin, MesajTuru tur, const Dugmeler &dugmeler, int yardim = 0,
                Dugme odak = Dugme::Ok);

// The message as MesajGoster received it; for tests and headless runs.
struct MesajIstegi
{
    QString metin;
    MesajTuru tur;
    Dugmeler dugmeler;
    Dugme odak;
};
// Replaces the dialog (nullptr restores it). The hook runs on the UI thread and
// returns the modal result.
using MesajKancasi = std::function<int(const MesajIstegi &)>;
void setMesajKancasi(MesajKancasi kanca);

// The error box for an error nobody caught: its own text, title "Hata", "Tamam".
void HataGoster(std::exception_ptr hata);
// The text an exception carries (RemoteError and TransportError their own).
QString hataMetni(std::exception_ptr hata);

} // namespace korvan::client
