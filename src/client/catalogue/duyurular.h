#pragma once
// The announcements tab: the firm's pictures, loaded in the background every time the tab is
// shown; a double click jumps to the campaign or new-item list or searches for a text.

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QTableWidget;

namespace korvan::client {

class AnaPencereBaglami;

enum class DuyuruEylemi { Yok, Kampanya, Yeni, Ara };
// "#KAMPANYA#" and "#YENİ#" exactly (case, blanks and the dotted capital count); an empty or
// blank text does nothing; anything else is searched for.
DuyuruEylemi duyuruEylemi(const QString &arama);

struct DuyuruSatiri
{
    QImage resim; // null when the text was empty, not hexadecimal or not a picture
    QString baslik;
    QString arama;
};
// One announcement's row from its record fields.
DuyuruSatiri duyuruSatiri(const QString &resimHex, const QString &baslik, const QString &arama);

class DuyurularSayfasi : public QWidget
{
    Q_OBJECT
public:
    DuyurularSayfasi(AnaPencereBaglami &ana, QWidget *sekme);

    QTableWidget *grid() const { return m_grid; }
    int satirSayisi() const;
    QString arama(int satir) const;
    QString baslik(int satir) const;
    bool resimVar(int satir) const;

    // sTabSheetduyuruShow.
    void Yukle();
    // The double click on the focused row.
    void DuyuruAc();

signals:
    void yuklendi(bool hata);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void satirlariYaz(const QList<DuyuruSatiri> &satirlar);

    AnaPencereBaglami &m_ana;
    QWidget *m_sekme;
    QTableWidget *m_grid = nullptr;
};

} // namespace korvan::client
