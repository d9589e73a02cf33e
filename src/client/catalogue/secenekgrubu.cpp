/*
 * A group box of radio buttons, laid out three to a column, each paired with an integer id kept in
 * a parallel list at the same index. ekle appends a button and its id, and temizle deletes them
 * all. The selection is read by scanning for the checked button, while the QButtonGroup keeps the
 * buttons mutually exclusive and reports clicks through tiklandi.
 */
#include "catalogue/secenekgrubu.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace korvan::client {

namespace {
constexpr int kSutundakiSecenek = 3; // options per column before a new column starts
}

SecenekGrubu::SecenekGrubu(const QString &baslik, QWidget *parent)
    : QGroupBox(baslik, parent), m_grup(new QButtonGroup(this)), m_yerlesim(new QGridLayout(this))
{
    m_yerlesim->setContentsMargins(6, 4, 6, 4);
    m_yerlesim->setVerticalSpacing(2);
    m_yerlesim->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    connect(m_grup, &QButtonGroup::buttonClicked, this, &SecenekGrubu::tiklandi);
}

void SecenekGrubu::temizle()
{
    for (QRadioButton *b : std::as_const(m_secenekler)) {
        // Each button is removed from the group and deleted at once; clearing both lists restarts
        // the indices at 0 for the next ekle.
        m_grup->removeButton(b);
        delete b;
    }
    m_secenekler.clear();
    m_kimlikler.clear();
}

void SecenekGrubu::ekle(const QString &metin, int kimlik)
{
    auto *b = new QRadioButton(metin, this);
    const int i = int(m_secenekler.size());
    m_grup->addButton(b);
    // Row i % 3, column i / 3: the fifth option (i = 4) goes to row 1, column 1.
    m_yerlesim->addWidget(b, i % kSutundakiSecenek, i / kSutundakiSecenek);
    m_secenekler.append(b);
    m_kimlikler.append(kimlik);
}

int SecenekGrubu::sayi() const
{
    return int(m_secenekler.size());
}

QRadioButton *SecenekGrubu::secenek(int index) const
{
    // QList::value gives nullptr for an out-of-range index.
    return m_secenekler.value(index);
}

int SecenekGrubu::seciliIndex() const
{
    for (int i = 0; i < m_secenekler.size(); ++i)
        if (m_secenekler.at(i)->isChecked())
            return i;
    return -1;
}

void SecenekGrubu::setSeciliIndex(int index)
{
    // An out-of-range index changes nothing, and the option already checked stays checked.
    if (QRadioButton *b = m_secenekler.value(index))
        b->setChecked(true);
}

int SecenekGrubu::seciliKimlik() const
{
    const int i = seciliIndex();
    // With nothing checked the id is 0, the same as an option added with id 0.
    return i < 0 ? 0 : m_kimlikler.at(i);
}

QString SecenekGrubu::seciliMetin() const
{
    const int i = seciliIndex();
    return i < 0 ? QString() : m_secenekler.at(i)->text();
}

} // namespace korvan::client
