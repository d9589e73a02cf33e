#pragma once
// A date box ("dd.MM.yyyy" with the calendar) that also takes a date typed in full: typed from
// the start of the box (on entering it, or with its text selected), "13.12.2026" (or 13122026,
// 1.2.2026, 13/12/2026, 13.12.26) sets that date when the box is left or Enter is pressed;
// "15" or "15.06" changes only the day, or the day and the month. A text that is no date
// leaves the date as it was. Typing into a later part of the date works as in any date box.

#include <QDateEdit>

namespace korvan::client {

class TarihKutusu : public QDateEdit
{
    Q_OBJECT
public:
    explicit TarihKutusu(const QDate &tarih, QWidget *parent = nullptr);

    // The date a typed text stands for, the parts not typed taken from simdiki; invalid when
    // it is none. Two-digit years are 20yy.
    static QDate yazidanTarih(const QString &yazi, const QDate &simdiki);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void yaziyiBitir();

    bool m_serbest = false; // a whole date is being typed
    QString m_yazi;
};

} // namespace korvan::client
