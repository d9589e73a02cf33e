#pragma once
// "Sipariş Onay": the order summary and the question whether to send it.

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvan::client {

class TONAYSIP : public QDialog
{
    Q_OBJECT
public:
    explicit TONAYSIP(QWidget *AOwner = nullptr);

    // The summary (lines joined by CR LF).
    void setOzet(const QString &ozet);
    QString ozet() const { return m_ozet; }

    QLabel *Label2 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr; // "Evet"
    QPushButton *Button2 = nullptr; // "Hayır"

private:
    QString m_ozet;
};

} // namespace korvan::client
