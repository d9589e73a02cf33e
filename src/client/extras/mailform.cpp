/*
 * Lets the dealer write a titled free-text mail and sends it in the background, after first
 * looking up the dealer's account details. Button2Click validates, disables "Gönder", copies what
 * the worker needs and hands MailGonder to ArkaPlan. The Await callback, guarded by a QPointer,
 * reports the result, re-enables the button and emits gonderimBitti. Whether "Gönder" is disabled
 * is the sending state itself: gonderiliyor reads it, and Button1Click, closeEvent and reject all
 * rely on it.
 */
#include "extras/mailform.h"

#include "extras/dugmesatiri.h"
#include "extras/kullanicikayit.h"
#include "extras/virgulmetni.h"
#include "remote/proxy.h"
#include "session/arkaplan.h"
#include "session/utils.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace korvan::client {

using namespace Qt::StringLiterals;

bool MailGonder(Baglanti &con, const QString &idsi, const QString &baslik,
                const QStringList &satirlar, int cariNo)
{
    // When the connection does not open, neither service call is made.
    if (!BaglantiAc(con, 1))
        return false;
    bool tamam = false;
    try {
        std::optional<wire::TMobilCariBilgisi> cari;
        {
            TServerMethods1Client proxy(con);
            cari = proxy.MobilCariBilgisiGetir(cariNo, idsi);
        }
        // An empty lookup still sends the mail, with every account field empty.
        const wire::TMobilCariBilgisi c = cari.value_or(wire::TMobilCariBilgisi());
        TServerMethods1Client proxy(con);
        // The field before the body is passed empty. The body travels as one comma text, so lines
        // "a b" and "c" go as "\"a b\",c".
        proxy.MailGonserCariNormal(idsi, baslik, c.CARIADI(), c.ADRES1(), c.ADRES2(), c.ILCE(),
                                   c.SEHIR(), c.TEL1(), c.FAX1(), c.VERGIDAIRESI(), c.VERGINO(),
                                   c.YETKILI(), c.KULLANICIADI(), c.SIFRE(), c.MAIL(), QString(),
                                   virgulMetni(satirlar));
        tamam = true;
    } catch (...) {
        // Any exception becomes false, and the caller shows one generic failure message.
        tamam = false;
    }
    con.close();
    return tamam;
}

Tmailform::Tmailform(QWidget *owner, const Baglanti &c, const wire::TSonucBilgisi &b)
    : QDialog(owner), m_con(std::make_shared<Baglanti>(c.clone())), m_bilgim(b)
{
    setObjectName(u"mailform"_s);
    setWindowTitle(u"Mail Gönder"_s);
    resize(620, 460);

    auto *izgara = new QGridLayout(this);
    izgara->setContentsMargins(12, 12, 12, 10);
    auto *l1 = new QLabel(u"Konu:"_s, this);
    auto *l2 = new QLabel(u"Mail:"_s, this);
    m_baslik = new QLineEdit(this);
    m_baslik->setObjectName(u"baslik"_s);
    m_konu = new QPlainTextEdit(this);
    m_konu->setObjectName(u"konu"_s);
    m_konu->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_konu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_konu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    izgara->addWidget(l1, 0, 0, Qt::AlignRight);
    izgara->addWidget(m_baslik, 0, 1);
    izgara->addWidget(l2, 1, 0, Qt::AlignRight | Qt::AlignTop);
    izgara->addWidget(m_konu, 1, 1);
    izgara->setRowStretch(1, 1);

    auto *alt = gonderKapatSatiri(this, m_button2, m_button1);
    izgara->addLayout(alt, 2, 0, 1, 2);
    connect(m_button2, &QPushButton::clicked, this, &Tmailform::Button2Click);
    connect(m_button1, &QPushButton::clicked, this, &Tmailform::Button1Click);

    if (owner)
        move(owner->window()->geometry().center() - QPoint(width() / 2, height() / 2));
    m_baslik->setFocus();
}

Tmailform::~Tmailform() = default;

bool Tmailform::gonderiliyor() const
{
    return !m_button2->isEnabled();
}

void Tmailform::Button2Click()
{
    // Ignores a second click while a send is running.
    if (gonderiliyor())
        return;
    if (m_baslik->text().trimmed().isEmpty()) {
        m_baslik->selectAll();
        m_baslik->setFocus();
        MesajGoster(u"Lütfen Başlık Giriniz !"_s, MesajTuru::Warning, {Dugme::Ok});
        return;
    }
    if (m_konu->toPlainText().trimmed().isEmpty()) {
        m_konu->selectAll();
        m_konu->setFocus();
        MesajGoster(u"Lütfen Konu Giriniz !"_s, MesajTuru::Warning, {Dugme::Ok});
        return;
    }
    m_button2->setEnabled(false);
    // Starts as true (failure) and is replaced on the worker by the inverse of MailGonder's
    // result. It is shared so the worker and the callback read the same value.
    auto h = std::make_shared<bool>(true);
    auto con = m_con;
    // Everything the worker uses is copied here on the GUI thread, so the worker touches no widget
    // and not this.
    const QString idsi = BilgisayarId();
    const QString baslik = m_baslik->text();
    // For example, "a\r\nb\n" becomes the lines "a" and "b".
    const QStringList satirlar = metinSatirlari(m_konu->toPlainText());
    const int cariNo = adresCarisi(m_bilgim);
    QPointer<Tmailform> self(this);
    ArkaPlan([h, con, idsi, baslik, satirlar, cariNo] {
        *h = !MailGonder(*con, idsi, baslik, satirlar, cariNo);
    }).Await([self, h] {
        // The window may have been destroyed while the worker ran; then nothing is shown or
        // emitted.
        if (!self)
            return;
        if (*h)
            MesajGoster(u"Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"_s, MesajTuru::Error,
                        {Dugme::Ok});
        else
            MesajGoster(u"Mail Gönderildi !"_s, MesajTuru::Information, {Dugme::Ok});
        self->m_button2->setEnabled(true);
        // The signal carries true on failure.
        Q_EMIT self->gonderimBitti(*h);
    });
}

void Tmailform::Button1Click()
{
    // Does nothing while a send is running.
    if (!gonderiliyor())
        done(QDialog::Rejected);
}

void Tmailform::closeEvent(QCloseEvent *event)
{
    // A title-bar close is ignored while sending.
    if (gonderiliyor()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Tmailform::reject()
{
    // Escape reaches here, and is refused while sending just like "Kapat".
    if (!gonderiliyor())
        QDialog::reject();
}

} // namespace korvan::client
