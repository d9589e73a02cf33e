#pragma once
// Every end of the program (login cancelled or refused, unknown computer,
// self-update started, exit confirmed) goes through here: the process ends at
// once with the exit code, nothing is saved, no window is closed.
//
// Tests install a replacement that records the call and returns; the caller
// then returns from what it was doing as if the program had ended.

#include <functional>

namespace korvan::client {

void ProgramiSonlandir(int cikisKodu = 0);

using SonlandirmaKancasi = std::function<void(int cikisKodu)>;
// nullptr restores the real end of the process.
void setSonlandirmaKancasi(SonlandirmaKancasi kanca);

// Whether ProgramiSonlandir has been called (only observable with a replacement).
bool sonlandirmaIstendi();
void sonlandirmaIsteginiSifirla();

} // namespace korvan::client
