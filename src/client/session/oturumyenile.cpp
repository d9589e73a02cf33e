/*
 * Installs, for the logged-in user, the handler the connection runs when a call meets an ended
 * session. The handler asks for the password (the built-in dialog, or a test's SifreSorusu) up to
 * three times and tries each answer on a clone of the connection. An answer counts as a success
 * when the connection's token has become non-empty and changed.
 */
#include "session/oturumyenile.h"

#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "widgets/mesaj.h"
#include "widgets/passwordbox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

QMutex g_mutex;
// Empty means the built-in dialog pencereyleSor is used.
SifreSorusu g_soru;

const QString kAciklama = u"Oturumunuz sona erdi (başka yerden çıkış yapıldı, şifre değişti ya da "
                          "uzun süre işlem yapılmadı). Sepetiniz sunucuda korunuyor; devam etmek "
                          "için şifrenizi yeniden giriniz."_s;

QString pencereyleSor(const QString &kullanici, const QString &uyari)
{
    QDialog d(QApplication::activeWindow());
    d.setWindowTitle(u"Yeniden Giriş"_s);
    auto *yerlesim = new QVBoxLayout(&d);
    // On a retry, the warning is placed above the standard explanation.
    auto *aciklama = new QLabel(uyari.isEmpty() ? kAciklama : uyari + u"\n\n"_s + kAciklama, &d);
    aciklama->setWordWrap(true);
    yerlesim->addWidget(aciklama);
    yerlesim->addWidget(new QLabel(u"Kullanıcı Adı: %1"_s.arg(kullanici), &d));
    auto *sifre = new QLineEdit(&d);
    setStarEcho(sifre);
    sifre->setPlaceholderText(u"Şifre"_s);
    yerlesim->addWidget(sifre);
    auto *dugmeler = new QDialogButtonBox(&d);
    dugmeler->addButton(u"Giriş"_s, QDialogButtonBox::AcceptRole);
    dugmeler->addButton(u"Vazgeç"_s, QDialogButtonBox::RejectRole);
    QObject::connect(dugmeler, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(dugmeler, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    yerlesim->addWidget(dugmeler);
    d.resize(380, d.sizeHint().height());
    // Cancel returns an empty string, which the retry loop treats as giving up; an accepted empty
    // field does the same.
    if (d.exec() != QDialog::Accepted)
        return {};
    // As in the login dialog, what is typed is taken in capitals.
    return sifre->text().toUpper();
}

} // namespace

void setSifreSorusu(SifreSorusu soru)
{
    QMutexLocker lock(&g_mutex);
    g_soru = std::move(soru);
}

bool YenidenGirisYap(Baglanti &baglanti, const QString &kullanici, const QString &sifre)
{
    // The token is read before the login, so success can be recognised by a change.
    const QString onceki = baglanti.token();
    Baglanti klon = baglanti.clone();
    if (!BaglantiAc(klon, 1))
        return false;
    klon.setLogin(kullanici, sifre);
    try {
        TServerMethods1Client proxy(klon);
        // The reply is unused; the call only logs in with the new pair.
        proxy.BuyukGetir(baglanti.computer());
    } catch (const RemoteError &e) {
        klon.clearLogin();
        klon.close();
        MesajGoster(e.message(), MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
        return false;
    } catch (const TransportError &) {
        klon.clearLogin();
        klon.close();
        return false;
    }
    // The login pair is cleared from the clone on every path that returns.
    klon.clearLogin();
    klon.close();
    // The proxy puts a new token into the session the clone shares.
    return !baglanti.token().isEmpty() && baglanti.token() != onceki;
}

void OturumYenilemeyiKur(const QString &kullanici)
{
    setOturumYenileme([kullanici](Baglanti &baglanti) {
        SifreSorusu soru;
        {
            QMutexLocker lock(&g_mutex);
            soru = g_soru ? g_soru : SifreSorusu(pencereyleSor);
        }
        QString uyari;
        // For example, two wrong passwords followed by a cancel return false after the third
        // question.
        for (int deneme = 0; deneme < 3; ++deneme) {
            const QString sifre = soru(kullanici, uyari);
            if (sifre.isEmpty())
                return false;
            if (YenidenGirisYap(baglanti, kullanici, sifre))
                return true;
            uyari = u"Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"_s;
        }
        return false;
    });
}

} // namespace korvan::client
