#pragma once
// The "Sanal Pos" tab: the firm's card-payment page for the session's customer,
// with the account number, name and current balance in its address. Shown in
// the tab's embedded browser when the browser plugin is installed (loaded on the
// first showing), else in Chrome/Chromium,
// else the user is told that no payment can be taken.

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace korvan::client {

class AnaPencereBaglami;

// <scheme>://<web host>/velkart.html?carino=..&sube=MERKEZ&firmasi=..&bakiye=..
// with every query value percent-encoded (UTF-8), so a name holding "&", "#" or
// blanks stays one value. The scheme is https, except for a loopback web host (the demo's)
// when tls (Config::webUsesTls) is off.
QString odemeAdresi(const QString &webHost, int carino, const QString &cariAdi,
                    const QString &bakiye, bool tls = false);

class SanalPosSayfasi : public QWidget
{
    Q_OBJECT

public:
    SanalPosSayfasi(AnaPencereBaglami &ana, QWidget *sekme);

    // sanaltabShow: runs on every showing of the tab.
    void sanaltabShow();

    QWidget *sitem() const { return m_sitem; }
    QUrl sonAdres() const { return m_sonAdres; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString CariDurumAl();

    AnaPencereBaglami &m_ana;
    QWidget *m_sekme = nullptr;
    QWidget *m_sitem = nullptr;
    QLabel *m_bilgi = nullptr;
    QUrl m_sonAdres;
};

} // namespace korvan::client
