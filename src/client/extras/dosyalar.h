#pragma once
// The "Dosyalar" tab: the documents the firm publishes, loaded once per run in
// the background, with a file-type picture per row; "İndir" downloads one
// document at a time in the background with the row's progress bar moving,
// saves it on the desktop under the name the service gives and opens it.

#include "remote/dataset.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace korvan::client {

class AnaPencereBaglami;
class Grid;

// The file-type code of a document path (also its picture's index): .PDF 4,
// .XLSX/.XLS 6, .BMP/.PNG/.JPG 2, .DOC/.DOCX 3, .PPT/.PPTX 5, .MDB 1, else 0.
int dosyaTuru(const QString &dosyaYolu);
// The 32 by 32 pictures of the seven file types.
QList<QPixmap> dosyaSimgeleri();
// The name a downloaded document is saved under: the last part of what the
// service gave, never a path; empty when nothing usable is left.
QString kayitAdi(const QString &adi);

class DosyalarSayfasi : public QWidget
{
    Q_OBJECT

public:
    DosyalarSayfasi(AnaPencereBaglami &ana, QWidget *sekme);
    ~DosyalarSayfasi() override;

    // tabdosyaShow: loads the list the first time (and after a failed load).
    void tabdosyaShow();
    // The "İndir" button of a row (dataset row; -1: the focused one).
    void IndirTiklandi(int satir = -1);

    Grid *grid() const { return m_grid; }
    DataSet &dosyatable() { return *m_dosyatable; }
    bool indirmeYapiliyor() const { return m_indirmeyapiliyormu; }
    bool yukleniyor() const { return m_yukleniyor; }
    QString sonKaydedilen() const { return m_sonKaydedilen; }

Q_SIGNALS:
    void listeYuklendi(bool hata);
    void indirmeBitti(bool kaydedildi);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BelgeyiIndir(int sirano);
    void ilerlemeYaz(int sirano, int yuzde);

    AnaPencereBaglami &m_ana;
    QWidget *m_sekme = nullptr;
    Grid *m_grid = nullptr;
    std::shared_ptr<DataSet> m_dosyatable;
    bool m_indirmeyapiliyormu = false;
    bool m_yukleniyor = false;
    QString m_sonKaydedilen;
};

} // namespace korvan::client
