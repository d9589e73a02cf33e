/*
 * Runs a tab's list load on a worker over a fresh connection clone and reports the outcome through
 * a view object. SekmeYukle first puts the view in its busy state. The worker then records its
 * result in a shared state block. Finally the Await continuation restores the view, writes the
 * row-count caption only after a clean load, calls the caller's continuation and then shows any
 * error. WidgetSekmeGorunumu is the widget-backed view, and each of its steps skips members whose
 * guarded pointer is null.
 */
#include "sekmeyukleme.h"

#include "remote/datasetmodel.h"
#include "remote/proxy.h"
#include "session/arkaplan.h"
#include "session/utils.h"

#include <QLabel>
#include <QMovie>
#include <QTabWidget>

namespace korvan::client {

using namespace Qt::StringLiterals;

QString rozetliBaslik(int sayi, const QString &baslik)
{
    // 12 and "Sepet" give "12=Sepet", which parseBadgeCaption splits again at the first '='.
    return QString::number(sayi) + u'=' + baslik;
}

void WidgetSekmeGorunumu::gostergeyiGoster(bool gorunur)
{
    if (!gosterge)
        return;
    gosterge->setVisible(gorunur);
    if (auto *label = qobject_cast<QLabel *>(gosterge.data()); label && label->movie()) {
        if (gorunur)
            label->movie()->start();
        else
            label->movie()->stop();
    }
}

void WidgetSekmeGorunumu::gridiAyir()
{
    if (korunan)
        korunan->setEnabled(false);
    if (model)
        model->detach();
}

void WidgetSekmeGorunumu::gridiBagla()
{
    if (model)
        model->attach();
    if (korunan)
        korunan->setEnabled(true);
}

void WidgetSekmeGorunumu::basligiYaz(int kayitSayisi)
{
    if (!sekmeler || !sayfa || baslik.isEmpty())
        return;
    // indexOf gives -1 when the page is not in this tab widget, and then no caption is written.
    const int index = sekmeler->indexOf(sayfa);
    if (index >= 0)
        sekmeler->setTabText(index, rozetliBaslik(kayitSayisi, baslik));
}

void SekmeYukle(const Baglanti &ana, SekmeYukleme is)
{
    struct Durum
    {
        bool hata = false;
        QString mesaj;      // the service's own text of an error it raised; empty: no connection
        bool bitti = false; // the load function returned
        int sayi = 0;
    };
    // Both lambdas hold this block, so it lives until the continuation has read it.
    auto durum = std::make_shared<Durum>();
    auto klon = std::make_shared<Baglanti>(ana.clone());
    auto gorunum = std::move(is.gorunum);
    if (gorunum) {
        gorunum->gostergeyiGoster(true);
        gorunum->gridiAyir();
    }
    ArkaPlan([klon, durum, yukle = std::move(is.yukle)] {
        if (!BaglantiAc(*klon, 0)) {
            durum->hata = true;
            return;
        }
        struct Kapat
        {
            Baglanti &b;
            // Closes the clone on every exit from the try below, including exceptions that are not
            // caught there.
            ~Kapat() { b.close(); }
        } kapat{*klon};
        try {
            TServerMethods1Client proxy(*klon);
            durum->sayi = yukle ? yukle(proxy) : 0;
            durum->bitti = true;
        } catch (const RemoteError &e) {
            durum->hata = true;
            // A message that is only whitespace trims to empty and is then reported as a
            // connection failure.
            durum->mesaj = e.message().trimmed();
        } catch (const TransportError &) {
            durum->hata = true;
        }
    }).Await([gorunum, durum, sonra = std::move(is.sonra)] {
        if (gorunum) {
            gorunum->gridiBagla();
            gorunum->gostergeyiGoster(false);
            if (durum->bitti && !durum->hata)
                gorunum->basligiYaz(durum->sayi);
        }
        if (sonra)
            sonra(durum->hata);
        if (durum->hata)
            MesajGoster(durum->mesaj.isEmpty() ? kBaglantiKurulamiyor : durum->mesaj,
                        MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
    });
}

} // namespace korvan::client
