/*
 * Builds and runs the QMessageBox behind MesajGoster. mesajKutusuOlustur sets the icon, the title
 * and an optional font size. It then adds the requested buttons in the fixed standardOrder
 * sequence, giving each its Turkish text and storing its modal result in a dynamic property.
 * mesajKutusuGoster centres the box on the primary screen, runs it modally and reads that property
 * back from the clicked button. The font size is a process-wide atomic set by setMesajYaziBoyutu.
 */
#include "messagebox.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <atomic>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

std::atomic<int> g_punto{0};
// This is the property name under which each button carries the modal result that
// mesajKutusuGoster returns.
constexpr const char *kSonuc = "korvanMesajSonucu";

const QList<Dugme> &standardOrder()
{
    static const QList<Dugme> order = {
        Dugme::Yes,    Dugme::No,  Dugme::Ok,      Dugme::Cancel,   Dugme::Abort, Dugme::Retry,
        Dugme::Ignore, Dugme::All, Dugme::NoToAll, Dugme::YesToAll, Dugme::Help,  Dugme::Close};
    return order;
}

QMessageBox::StandardButton standardButton(Dugme d)
{
    switch (d) {
    case Dugme::Yes:
        return QMessageBox::Yes;
    case Dugme::No:
        return QMessageBox::No;
    case Dugme::Ok:
        return QMessageBox::Ok;
    case Dugme::Cancel:
        return QMessageBox::Cancel;
    case Dugme::Abort:
        return QMessageBox::Abort;
    case Dugme::Retry:
        return QMessageBox::Retry;
    case Dugme::Ignore:
        return QMessageBox::Ignore;
    case Dugme::NoToAll:
        return QMessageBox::NoToAll;
    case Dugme::YesToAll:
        return QMessageBox::YesToAll;
    case Dugme::Help:
        return QMessageBox::Help;
    case Dugme::Close:
        return QMessageBox::Close;
    case Dugme::All:
        // All has no QMessageBox counterpart, so it falls through to NoButton and is added as a
        // custom button.
        break;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon icon(MesajTuru tur)
{
    switch (tur) {
    case MesajTuru::Warning:
        return QMessageBox::Warning;
    case MesajTuru::Error:
        return QMessageBox::Critical;
    case MesajTuru::Information:
        return QMessageBox::Information;
    case MesajTuru::Confirmation:
        return QMessageBox::Question;
    case MesajTuru::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString mesajBasligi(MesajTuru tur)
{
    switch (tur) {
    case MesajTuru::Warning:
        return u"Uyarı"_s;
    case MesajTuru::Error:
        return u"Hata"_s;
    case MesajTuru::Information:
        return u"Bilgi"_s;
    case MesajTuru::Confirmation:
        return u"Soru"_s;
    case MesajTuru::Custom:
        break;
    }
    // Custom has no title; mesajKutusuOlustur then falls back to the application display name.
    return {};
}

QString dugmeYazisi(Dugme dugme)
{
    switch (dugme) {
    case Dugme::Yes:
        return u"Evet"_s;
    case Dugme::No:
        return u"Hayır"_s;
    case Dugme::Ok:
        return u"Tamam"_s;
    case Dugme::Cancel:
        return u"Vazgeç"_s;
    case Dugme::Abort:
        return u"İptal"_s;
    case Dugme::Retry:
        return u"Tekrar"_s;
    case Dugme::Ignore:
        return u"Atla"_s;
    case Dugme::YesToAll:
        return u"Tümüne Evet"_s;
    case Dugme::NoToAll:
        return u"Tümüne Hayır"_s;
    case Dugme::Help:
        return u"Yardım"_s;
    case Dugme::All:
        // All and Close keep English texts; Close's text is never applied, since setText is
        // skipped for Close.
        return u"All"_s;
    case Dugme::Close:
        return u"Close"_s;
    }
    return {};
}

int dugmeSonucu(Dugme dugme)
{
    switch (dugme) {
    case Dugme::Yes:
        return mrYes;
    case Dugme::No:
        return mrNo;
    case Dugme::Ok:
        return mrOk;
    case Dugme::Cancel:
        return mrCancel;
    case Dugme::Abort:
        return mrAbort;
    case Dugme::Retry:
        return mrRetry;
    case Dugme::Ignore:
        return mrIgnore;
    case Dugme::All:
        return mrAll;
    case Dugme::NoToAll:
        return mrNoToAll;
    case Dugme::YesToAll:
        return mrYesToAll;
    case Dugme::Help:
        return mrHelp;
    case Dugme::Close:
        return mrClose;
    }
    return mrNone;
}

std::unique_ptr<QMessageBox> mesajKutusuOlustur(const QString &metin, MesajTuru tur,
                                                const Dugmeler &dugmeler, Dugme odak)
{
    auto kutu = std::make_unique<QMessageBox>();
    kutu->setIcon(icon(tur));
    kutu->setText(metin);
    const QString baslik = mesajBasligi(tur);
    kutu->setWindowTitle(baslik.isEmpty() ? QGuiApplication::applicationDisplayName() : baslik);
    // Zero, the starting value, and negative sizes leave the box's default font.
    if (const int punto = g_punto.load(); punto > 0) {
        QFont f = kutu->font();
        f.setPointSize(punto);
        kutu->setFont(f);
    }
    // Walking standardOrder rather than dugmeler drops duplicates and ignores the caller's order:
    // {Cancel, Yes, Yes} yields Yes, then Cancel.
    for (Dugme d : standardOrder()) {
        if (!dugmeler.contains(d))
            continue;
        QAbstractButton *button = nullptr;
        if (const auto sb = standardButton(d); sb != QMessageBox::NoButton)
            button = kutu->addButton(sb);
        else
            button = kutu->addButton(dugmeYazisi(d), QMessageBox::AcceptRole);
        if (d != Dugme::Close)
            button->setText(dugmeYazisi(d));
        button->setProperty(kSonuc, dugmeSonucu(d));
        // If odak is not among the requested buttons, no button is made default or focused here.
        if (d == odak) {
            if (auto *push = qobject_cast<QPushButton *>(button))
                kutu->setDefaultButton(push);
            button->setFocus();
        }
    }
    return kutu;
}

int mesajKutusuGoster(QMessageBox &kutu)
{
    kutu.adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        kutu.move(screen->availableGeometry().center() - kutu.rect().center());
    kutu.exec();
    if (QAbstractButton *clicked = kutu.clickedButton()) {
        bool ok = false;
        const int result = clicked->property(kSonuc).toInt(&ok);
        if (ok)
            return result;
    }
    // No clicked button, or one without the property, counts as mrCancel.
    return mrCancel;
}

void setMesajYaziBoyutu(int punto)
{
    g_punto.store(punto);
}

} // namespace korvan::client
