#include "widgets/tarihkutusu.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace korvan::client {

using namespace Qt::StringLiterals;

TarihKutusu::TarihKutusu(const QDate &tarih, QWidget *parent) : QDateEdit(tarih, parent)
{
    setDisplayFormat(u"dd.MM.yyyy"_s);
    setCalendarPopup(true);
}

QDate TarihKutusu::yazidanTarih(const QString &yazi, const QDate &simdiki)
{
    const QString t = yazi.trimmed();
    QStringList parcalar = t.split(QRegularExpression(u"[./-]"_s));
    if (parcalar.size() == 1) {
        // Digits only: day, day and month, or the whole date with a two- or four-digit year.
        const QString r = parcalar.constFirst();
        if (r.size() == 4 || r.size() == 6 || r.size() == 8)
            parcalar = {r.left(2), r.mid(2, 2), r.mid(4)};
        else if (r.size() > 2)
            return {};
    }
    if (parcalar.size() > 3)
        return {};
    bool ok = true;
    QList<int> s;
    for (const QString &p : std::as_const(parcalar)) {
        if (p.isEmpty() || p.size() > 4)
            return {};
        s.append(p.toInt(&ok));
        if (!ok)
            return {};
    }
    // What is not typed is the date's own: "15" is the 15th of its month, "15.06" of its year.
    const int gun = s.value(0);
    const int ay = s.size() > 1 ? s.at(1) : simdiki.month();
    int yil = s.size() > 2 ? s.at(2) : simdiki.year();
    if (s.size() > 2 && parcalar.at(2).size() <= 2)
        yil += 2000;
    else if (s.size() > 2 && parcalar.at(2).size() != 4)
        return {};
    return QDate(yil, ay, gun);
}

void TarihKutusu::keyPressEvent(QKeyEvent *event)
{
    const QString t = event->text();
    const bool tarihHarfi = t.size() == 1 && (t.at(0).isDigit() || u"./-"_s.contains(t));
    QLineEdit *kutu = lineEdit();
    // A date box types into one part of the date at a time; with the whole text selected the
    // first digits would be lost. Then the text is taken whole and read when the typing ends.
    if (tarihHarfi &&
        (m_serbest || (kutu->hasSelectedText() && kutu->selectedText() == kutu->text()))) {
        if (!m_serbest) {
            m_serbest = true;
            m_yazi.clear();
        }
        if (m_yazi.size() < 10)
            m_yazi += t;
        kutu->setText(m_yazi);
        return;
    }
    if (m_serbest && event->key() == Qt::Key_Backspace) {
        m_yazi.chop(1);
        kutu->setText(m_yazi);
        return;
    }
    if (m_serbest)
        yaziyiBitir();
    QDateEdit::keyPressEvent(event);
}

void TarihKutusu::focusOutEvent(QFocusEvent *event)
{
    if (m_serbest)
        yaziyiBitir();
    QDateEdit::focusOutEvent(event);
}

void TarihKutusu::yaziyiBitir()
{
    m_serbest = false;
    QDate d = yazidanTarih(m_yazi, date());
    if (!d.isValid() || d < minimumDate() || d > maximumDate())
        d = date();
    // Set through another date, so that the box writes its text again even when the date
    // typed is the one it held.
    {
        const QSignalBlocker sessiz(this);
        setDate(d == minimumDate() ? d.addDays(1) : d.addDays(-1));
    }
    setDate(d);
}

} // namespace korvan::client
