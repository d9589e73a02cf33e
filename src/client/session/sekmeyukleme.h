#pragma once
// Loading a tab's list in the background: the indicator runs and the grid is
// detached while a worker fills the list over its own connection clone; then,
// on the UI thread, the grid is reattached, the caption gets the row count as
// a badge ("N=Title"), the indicator stops, and a failed load reads
// "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!" when the service could not be reached,
// or the service's own text when it answered with an error.

#include "remote/baglanti.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTabWidget;
class QWidget;

namespace korvan::client {

class DataSetModel;
class TServerMethods1Client;

// What the pattern changes on the UI thread.
class SekmeGorunumu
{
public:
    virtual ~SekmeGorunumu() = default;
    virtual void gostergeyiGoster(bool gorunur) = 0; // the loading indicator
    virtual void gridiAyir() = 0;  // disable the guarded control, detach the view from its data
    virtual void gridiBagla() = 0; // reattach and enable
    virtual void basligiYaz(int kayitSayisi) = 0; // after a successful load
};

// The usual widgets: an indicator, a guarded control, a dataset model, and a tab
// whose caption is written as count + "=" + title (no caption when title is empty).
// Every member may be null.
class WidgetSekmeGorunumu : public SekmeGorunumu
{
public:
    QPointer<QWidget> gosterge;
    QPointer<QWidget> korunan;
    QPointer<DataSetModel> model;
    QPointer<QTabWidget> sekmeler;
    QPointer<QWidget> sayfa;
    QString baslik;

    void gostergeyiGoster(bool gorunur) override;
    void gridiAyir() override;
    void gridiBagla() override;
    void basligiYaz(int kayitSayisi) override;
};

// "12=Sepet"
QString rozetliBaslik(int sayi, const QString &baslik);

struct SekmeYukleme
{
    std::shared_ptr<SekmeGorunumu> gorunum;
    // Worker: one or two calls on a proxy over the clone; returns the rows loaded.
    // RemoteError (its text is shown) and TransportError count as a failed load; other exceptions
    // escape to the error box after the continuation.
    std::function<int(TServerMethods1Client &proxy)> yukle;
    // UI thread, after the grid is back (column adjustments); hata: the load failed.
    std::function<void(bool hata)> sonra;
};

// Starts the load on a clone of ana (cloned here, on the UI thread).
void SekmeYukle(const Baglanti &ana, SekmeYukleme is);

} // namespace korvan::client
