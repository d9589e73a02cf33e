#pragma once
// The date dialog of the desk's reports: one date, or two. "Seç" accepts;
// closing it any other way is a cancel.

#include <QDate>
#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace korvan::client {

class Ttarihsec : public QDialog
{
    Q_OBJECT

public:
    explicit Ttarihsec(QWidget *owner);

    // Hides the second date and its caption.
    void tekTarih();

    QDate tarih1() const;
    QDate tarih2() const;

    QDateTimeEdit *DateTimePicker1() const { return m_picker1; }
    QDateTimeEdit *DateTimePicker2() const { return m_picker2; }
    QLabel *Label2() const { return m_label2; }
    QPushButton *Button1() const { return m_button1; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QDateTimeEdit *m_picker1 = nullptr;
    QDateTimeEdit *m_picker2 = nullptr;
    QPushButton *m_button1 = nullptr;
};

} // namespace korvan::client
