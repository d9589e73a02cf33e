#pragma once
// The opening screens: the service's numbered pictures with a title and an
// action, paged with the arrow buttons or keys. A click on a picture that has
// an action closes the window with OK; the caller then follows the action.

#include "records.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;

namespace korvan::client {

class Baglanti;

class Tacilisreklam : public QDialog
{
    Q_OBJECT

public:
    explicit Tacilisreklam(QWidget *owner);
    ~Tacilisreklam() override;

    // Own clone of the connection, own copy of the record; shows screen 1.
    void Ac(QWidget *owner, const Baglanti &_c, const wire::TSonucBilgisi &_b);

    int adet() const { return m_adet; }
    int sirasi() const { return m_sirasi; }
    QString arama() const { return m_arama; }
    bool yukleniyor() const { return m_yukleniyor; }

    QLabel *Label1() const { return m_label1; }
    QLabel *Label2() const { return m_label2; }
    QLabel *cxImage1() const { return m_resim; }
    QPushButton *Button1() const { return m_button1; }
    QPushButton *Button2() const { return m_button2; }
    QPushButton *Button1xxx() const { return m_button1xxx; }
    QWidget *gifstokara() const { return m_gosterge; }

    void Button1Click();
    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void REsimGoster(int i);
    void resmiYerlestir();
    void sayaciYaz();

    struct Durum;
    std::shared_ptr<Baglanti> m_con;
    wire::TSonucBilgisi m_bilgim;
    int m_adet = 0;
    int m_sirasi = 1;
    QString m_arama;
    bool m_yukleniyor = false;
    QImage m_goruntu;

    QLabel *m_label1 = nullptr;
    QScrollArea *m_alan = nullptr;
    QLabel *m_resim = nullptr;
    QSlider *m_yakinlik = nullptr;
    QPushButton *m_button1 = nullptr;
    QPushButton *m_button2 = nullptr;
    QWidget *m_gosterge = nullptr;
    QLabel *m_label2 = nullptr;
    QPushButton *m_button1xxx = nullptr;
};

} // namespace korvan::client
