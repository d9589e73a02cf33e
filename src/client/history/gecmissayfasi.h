#pragma once
// What the tabs "Önceki Siparişler" and "Cari Ekstre" share: the grid with its footer filling
// the page, the row menu, the load in the background on every showing of the tab, and the
// current row's IDNO.

#include "remote/dataset.h"
#include "widgets/grid.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace korvan::client {

class AnaPencereBaglami;
class TServerMethods1Client;
enum class Gosterge;

struct GecmisSayfaKurulumu
{
    QString gridAdi;
    QList<ColumnDef> sutunlar;
    bool siralama = true; // false: the rows stay in the order they were loaded in
    QList<Summary> ozetler;
    QString menuAdi;
};

class GecmisSekmeSayfasi : public QWidget
{
    Q_OBJECT
public:
    ~GecmisSekmeSayfasi() override;

    bool yukleniyor() const { return m_yukleme > 0; }
    Grid *grid() const { return m_grid; }

signals:
    void yuklendi(bool hata);

protected:
    // pencere: the owner of the windows the page opens (the main window).
    GecmisSekmeSayfasi(AnaPencereBaglami &ana, QWidget *pencere, QWidget *sekme,
                       const GecmisSayfaKurulumu &kurulum);

    // Called on every showing of the tab the program makes.
    virtual void sekmeGosterildi() = 0;

    // The background load: doldur fills a fresh dataset on the worker (it must not touch the
    // page); a successful load replaces the page's rows, a failed one leaves them as they were.
    // sonra runs on the UI thread once the grid is back, before yuklendi.
    void arkaplandaYukle(Gosterge gosterge,
                         std::function<void(TServerMethods1Client &, DataSet &)> doldur,
                         std::function<void(bool hata)> sonra);

    // The IDNO of the current row; none without a current row or a readable number.
    std::optional<int> seciliIdno() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    AnaPencereBaglami &m_ana;
    QWidget *m_pencere;
    std::shared_ptr<DataSet> m_veri;
    Grid *m_grid = nullptr;
    QMenu *m_menu = nullptr;

private:
    void menuGoster(const QPoint &pos);

    QWidget *m_sekme;
    int m_yukleme = 0;
};

} // namespace korvan::client
