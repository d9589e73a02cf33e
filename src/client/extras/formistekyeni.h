#pragma once
// The firm's web request form in a window of its own: in an embedded browser
// where the browser plugin is installed, otherwise handed to the user's browser
// with the address shown in the window. "Kapat" closes it.

#include "session/girisformu.h"

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

namespace korvan::client {

class Tformistekyeni : public QDialog
{
    Q_OBJECT

public:
    explicit Tformistekyeni(QWidget *owner);

    // Navigates the browser to the address.
    void ac(const QString &adres);
    QUrl adres() const { return m_adres; }
    QPushButton *Button1() const { return m_button1; }
    // Whether the page is shown inside the window (loads the browser plugin the first time).
    static bool gomuluTarayiciVar();
    // Tests and headless runs hand the page to the user's browser instead.
    static void setGomuluTarayiciKullan(bool kullan);

private:
    QWidget *m_sitem = nullptr;
    QLabel *m_adresYazisi = nullptr;
    QPushButton *m_button1 = nullptr;
    QUrl m_adres;
    bool m_gomulu = false;
};

} // namespace korvan::client
