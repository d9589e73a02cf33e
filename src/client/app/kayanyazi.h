#pragma once
// The news ticker at the bottom of the main window: its items (HTML allowed)
// scroll from right to left, one after another with the item spacing between.

#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace korvan::client {

class KayanYazi : public QWidget
{
    Q_OBJECT

public:
    explicit KayanYazi(QWidget *parent = nullptr);

    void durdur();
    void baslat();
    bool calisiyor() const { return m_zaman.isActive(); }
    void temizle();
    void htmlEkle(const QString &html);
    QStringList ogeler() const { return m_ogeler; }
    void setOgeAraligi(int bosluk) { m_aralik = bosluk; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void kaydir();

    QStringList m_ogeler;
    QTimer m_zaman;
    int m_aralik = 5;
    qreal m_konum = 0;
    qreal m_genislik = 0;
};

} // namespace korvan::client
