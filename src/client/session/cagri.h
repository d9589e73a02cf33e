#pragma once
// The two ways the catalogue screens call the service from the UI thread.
//
// anaBaglantidaCagir: the main connection, opened with BaglantiAc (with its message), a fresh
// proxy, one call, closed again. klondaCagir: the same on a fresh clone of it. Either returns
// false when the connection could not be opened or the call raised an error; an error is shown
// in the error box with its own text, as an error nobody caught would be.

#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "remote/waitcursor.h"
#include "session/utils.h"

#include <exception>

namespace korvan::client {

enum class CagriSonucu {
    Tamam,
    BaglantiYok, // the connection did not open (the message was shown when asked for)
    Hata,        // the call raised an error (already shown)
};

// How often the connection is tried: BaglantiAc's retry rule, or once (the history windows'
// own connections).
enum class Deneme { Tekrarla, Bir };

// Opens the connection (mesaj 1: a failure says kBaglantiKurulamiyor), makes one proxy for the
// calls of islem and closes it again. hataGoster false: a raised error is swallowed (the result
// still says Hata).
template <typename F>
CagriSonucu cagriYap(Baglanti &baglanti, int mesaj, F &&islem, bool hataGoster = true,
                     Deneme deneme = Deneme::Tekrarla)
{
    if (deneme == Deneme::Bir) {
        try {
            baglanti.open();
        } catch (const std::exception &) {
            baglanti.close();
            if (mesaj == 1)
                MesajGoster(kBaglantiKurulamiyor, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
            return CagriSonucu::BaglantiYok;
        }
    } else if (!BaglantiAc(baglanti, mesaj)) {
        return CagriSonucu::BaglantiYok;
    }
    std::exception_ptr hata;
    {
        WaitCursorGuard bekle;
        try {
            TServerMethods1Client proxy(baglanti);
            islem(proxy);
        } catch (...) {
            hata = std::current_exception();
        }
    }
    baglanti.close();
    if (hata) {
        if (hataGoster)
            HataGoster(hata);
        return CagriSonucu::Hata;
    }
    return CagriSonucu::Tamam;
}

template <typename F> CagriSonucu anaBaglantidaCagir(Baglanti &bagc, F &&islem)
{
    return cagriYap(bagc, 1, std::forward<F>(islem));
}

template <typename F>
CagriSonucu klondaCagir(const Baglanti &bagc, F &&islem, bool hataGoster = true)
{
    Baglanti klon = bagc.clone();
    return cagriYap(klon, 1, std::forward<F>(islem), hataGoster);
}

} // namespace korvan::client
