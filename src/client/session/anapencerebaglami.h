#pragma once
// What the tab pages and the windows opened from the main window need of it:
// the main connection, the live session record, the tabs with their captions,
// the search box and the loading indicators. TForm1 implements it; a page
// receives it at construction and keeps no other tie to the main window.

#include "records.h"

#include <QString>

class QLineEdit;
class QTabWidget;
class QWidget;

namespace korvan::client {

class Baglanti;

// The tab sheets, in their order on the page control.
enum class Sekme {
    StokListesi,       // sstoklistesi
    Sepet,             // ssepet
    OncekiSiparisler,  // sonceki
    CariEkstre,        // sccariekstre
    YeniStoklar,       // syeniler
    KampanyaliStoklar, // skampanyali
    Duyurular,         // sTabSheetduyuru
    Bakiyeler,         // sTabbakiyeler
    SanalPos,          // sanaltab
    Dosyalar,          // tabdosya
};

// The loading indicators of the search bar, in their order.
enum class Gosterge {
    StokAra,    // gifstokara
    Yeniler,    // gifyeniler
    Kampanyali, // gifkampanyali
    Duyuru,     // gifduyuru
    Oncekiler,  // gifoncekiler
    Dosyalar,   // gifdosyalar
    Ekstre,     // gifekstre
};

class AnaPencereBaglami
{
public:
    virtual ~AnaPencereBaglami() = default;

    // The main connection `bagc`; used on the UI thread only (workers clone it).
    virtual Baglanti &bagc() = 0;
    // The live session record `sbilgi`.
    virtual wire::TSonucBilgisi &sbilgi() = 0;

    virtual QTabWidget *sayfalar() = 0;   // sPageControl1
    virtual QWidget *sekme(Sekme s) = 0;  // the tab sheet; a page builds its widgets into it
    virtual void sekmeyeGec(Sekme s) = 0; // make it the active page
    // Writes the caption as count + "=" + title ("12=Sepet"); a negative count
    // writes the plain title.
    virtual void sekmeBasligiYaz(Sekme s, int sayi) = 0;

    virtual QLineEdit *araedit() = 0;
    // Puts the text into the search box and presses "Ara".
    virtual void stokAra(const QString &metin) = 0;
    virtual QWidget *gosterge(Gosterge g) = 0;

    // Reloads the basket (SepetYenile) after a change made from any window.
    virtual void sepetiYenile() = 0;
};

} // namespace korvan::client
