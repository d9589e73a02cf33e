#pragma once
// "Mail Gönder": a free-text mail of the dealer to the firm. The sending runs in
// the background on the window's own connection; "Kapat" and the title bar are
// refused while it runs.

#include "records.h"
#include "remote/baglanti.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvan::client {

class Tmailform : public QDialog
{
    Q_OBJECT

public:
    // Ac: the window gets a clone of the connection and a copy of the record.
    Tmailform(QWidget *owner, const Baglanti &c, const wire::TSonucBilgisi &b);
    ~Tmailform() override;

    QLineEdit *baslik() const { return m_baslik; }
    QPlainTextEdit *konu() const { return m_konu; }
    QPushButton *Button2() const { return m_button2; } // "Gönder"
    QPushButton *Button1() const { return m_button1; } // "Kapat"
    bool gonderiliyor() const;

    void Button2Click();
    void Button1Click();

Q_SIGNALS:
    void gonderimBitti(bool hata);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    std::shared_ptr<Baglanti> m_con;
    wire::TSonucBilgisi m_bilgim;
    QLineEdit *m_baslik = nullptr;
    QPlainTextEdit *m_konu = nullptr;
    QPushButton *m_button2 = nullptr;
    QPushButton *m_button1 = nullptr;
};

// The sending itself (on a worker): the firm's record (cariNo as for the request
// form's address, see adresCarisi), then the mail. False when the connection did
// not open (its message shown) or a call failed.
bool MailGonder(Baglanti &con, const QString &idsi, const QString &baslik,
                const QStringList &satirlar, int cariNo = 0);

} // namespace korvan::client
