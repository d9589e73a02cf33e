/*
 * Builds the request-form window and fills it on ac: an embedded browser view when the plugin is
 * present and allowed, otherwise a centred rich-text label with a link to the address, shown after
 * the user's browser is opened. The choice is fixed once in the constructor through m_gomulu, and
 * ac follows it. A later setGomuluTarayiciKullan call therefore affects only windows built after
 * it.
 */
#include "formistekyeni.h"

#include "platform/platform.h"
#include "widgets/webgorunum.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <atomic>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {
// Process-wide switch; it starts on, and being atomic it may be flipped from any thread.
std::atomic<bool> g_gomuluKullan{true};
} // namespace

bool Tformistekyeni::gomuluTarayiciVar()
{
    // The switch is tested first, so with it off the plugin is never asked for.
    return g_gomuluKullan && webGorunumEklentisi() != nullptr;
}

void Tformistekyeni::setGomuluTarayiciKullan(bool kullan)
{
    g_gomuluKullan = kullan;
}

Tformistekyeni::Tformistekyeni(QWidget *owner) : QDialog(owner)
{
    setObjectName(u"Tformistekyeni"_s);
    resize(780, 555);
    // Centres on the owner's screen, since 390 and 277 are half of 780 and 555 (277.5 cut down);
    // without an owner Qt places the window.
    if (QScreen *ekran = owner ? owner->screen() : nullptr)
        move(ekran->availableGeometry().center() - QPoint(390, 277));

    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 6);
    m_gomulu = gomuluTarayiciVar();
    if (m_gomulu)
        m_sitem = webGorunumEklentisi()->gorunumOlustur(this);
    // Also taken when the plugin made no view, so m_sitem is never null past this block.
    if (!m_sitem) {
        m_adresYazisi = new QLabel(this);
        m_adresYazisi->setAlignment(Qt::AlignCenter);
        m_adresYazisi->setWordWrap(true);
        m_adresYazisi->setTextInteractionFlags(Qt::TextBrowserInteraction);
        m_adresYazisi->setOpenExternalLinks(false);
        connect(m_adresYazisi, &QLabel::linkActivated, this,
                [](const QString &link) { platform::shell().openUrl(QUrl(link)); });
        m_sitem = m_adresYazisi;
    }
    m_sitem->setObjectName(u"sitem"_s);
    duzen->addWidget(m_sitem, 1);

    auto *alt = new QHBoxLayout;
    alt->setContentsMargins(8, 0, 8, 0);
    m_button1 = new QPushButton(u"Kapat"_s, this);
    m_button1->setObjectName(u"Button1"_s);
    m_button1->setAutoDefault(false);
    alt->addWidget(m_button1);
    alt->addStretch(1);
    duzen->addLayout(alt);
    connect(m_button1, &QPushButton::clicked, this, &QDialog::accept);
}

void Tformistekyeni::ac(const QString &adres)
{
    m_adres = QUrl(adres);
    if (m_gomulu) {
        webGorunumEklentisi()->yukle(m_sitem, m_adres);
        return;
    }
    // The href gets the encoded address and the visible text the readable one, HTML-escaped so "<"
    // or "&" show as written.
    m_adresYazisi->setText(u"İstek formu tarayıcınızda açıldı.<br><br><a href=\"%1\">%2</a>"_s.arg(
        QString::fromUtf8(m_adres.toEncoded()), m_adres.toString().toHtmlEscaped()));
    platform::shell().openUrl(m_adres);
}

} // namespace korvan::client
