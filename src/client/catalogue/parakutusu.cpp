/*
 * A line edit that shows money through formatMoney plus a suffix and, when editing ends, parses,
 * caps and reformats what was typed. sayiOku strips the suffix and the group separators before the
 * locale parse, so the box's own formatted text can be read back as a number.
 */
#include "catalogue/parakutusu.h"

#include "remote/dataset.h"

namespace korvan::client {

ParaKutusu::ParaKutusu(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLocale(displayLocale());
    connect(this, &QLineEdit::editingFinished, this, &ParaKutusu::bicimle);
    setDeger(0);
}

void ParaKutusu::setSonEk(const QString &sonEk)
{
    // The old value is read while the old suffix is still in place, then redrawn with the new
    // suffix.
    const double d = deger();
    m_sonEk = sonEk;
    setDeger(d);
}

void ParaKutusu::setMaksimum(double maksimum)
{
    m_maksimum = maksimum;
}

void ParaKutusu::setDeger(double deger)
{
    setText(formatMoney(deger) + m_sonEk);
}

std::optional<double> ParaKutusu::sayiOku(QString metin, const QString &sonEk)
{
    metin = metin.trimmed();
    // The suffix is compared trimmed, so " TL" matches text that ends in "TL".
    if (!sonEk.trimmed().isEmpty() && metin.endsWith(sonEk.trimmed()))
        metin.chop(sonEk.trimmed().size());
    metin = metin.trimmed();
    const QLocale &loc = displayLocale();
    metin.remove(loc.groupSeparator());
    bool ok = false;
    const double d = loc.toDouble(metin, &ok);
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<double> ParaKutusu::okunan() const
{
    return sayiOku(text(), m_sonEk);
}

void ParaKutusu::bicimle()
{
    // Read-only boxes keep whatever the code set.
    if (isReadOnly())
        return;
    // Unreadable text is left as typed, not reset to 0.
    if (auto d = okunan()) {
        double v = *d;
        // Only an upper cap is applied; negative values pass through.
        if (m_maksimum && v > *m_maksimum)
            v = *m_maksimum;
        setDeger(v);
    }
}

} // namespace korvan::client
