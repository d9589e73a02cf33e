/*
 * Builds the password-change request window from two static tables of labelled rows, and keeps
 * every edit in m_kutular under its object name. Before the window shows, the address edits are
 * filled from the service. kayitDenetle walks the required-field table in order against a lookup
 * the caller supplies, so the checks live in one place. Sending opens the cloned connection, makes
 * one call with the texts of all fourteen edits, and closes the connection on success and failure
 * alike.
 */
#include "extras/kullanicikayit.h"

#include "extras/dugmesatiri.h"
#include "remote/proxy.h"
#include "remote/waitcursor.h"
#include "session/utils.h"
#include "widgets/buyukharf.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// clang-format off
const std::pair<const char16_t *, const char16_t *> kDenetimler[] = {
    {u"firmaadi", u"Firma Adı boş olamaz !"},
    {u"adres1", u"Adres boş olamaz !"},
    {u"ilce", u"İlçe Adı boş olamaz !"},
    {u"sehir", u"Şehir Adı boş olamaz !"},
    {u"telefon", u"Telefon  boş olamaz !"},
    {u"yetkili", u"Yetkili  boş olamaz !"},
    {u"kullaniciadi", u"Kullanıcı  boş olamaz !"},
    {u"sifre", u"Şifre  boş olamaz !"},
    {u"mail", u"Mail  boş olamaz !"},
};

// One form row: a right-aligned caption and the names of the edits placed side by side after it;
// each name becomes the edit's object name and its key in m_kutular.
struct Satir
{
    const char16_t *baslik;
    QList<const char16_t *> kutular;
};
// These names must match kDenetimler and the keys used by OnDoldur and Button2Click, because a
// lookup of an absent name yields a null edit.
const Satir kFirmaSatirlari[] = {
    {u"Firma Adı:", {u"firmaadi"}},
    {u"Adres:", {u"adres1"}},
    {u"Adres2:", {u"adres2"}},
    {u"İlçe/Şehir:", {u"ilce", u"sehir"}},
    {u"Telefon/Fax:", {u"telefon", u"fax"}},
    {u"Vergi Dairesi / No:", {u"vd", u"vn"}},
    {u"Yetkili:", {u"yetkili"}},
};
const Satir kKullaniciSatirlari[] = {
    {u"Kullanıcı Adı:", {u"kullaniciadi"}},
    {u"Şifre:", {u"sifre"}},
    {u"Mail:", {u"mail"}},
    {u"Kargo Ambar:", {u"kargoambar"}},
};
// clang-format on

} // namespace

int adresCarisi(const wire::TSonucBilgisi &b)
{
    // Only MusteriTipi 1 and 2 use the record's CARINO, and a negative one is raised to 0. For
    // example, type 1 with CARINO 1234 gives 1234, type 2 with -5 gives 0, and any other type
    // gives 0.
    const bool temsilci = b.MusteriTipi() == 1 || b.MusteriTipi() == 2;
    return temsilci ? std::max(b.CARINO(), 0) : 0;
}

KayitDenetimi kayitDenetle(const std::function<QString(const QString &kutu)> &deger)
{
    // Table order decides which blank edit is reported. With "firmaadi" filled and "adres1" empty,
    // adres1 and its message come back even if later edits are blank too. A text of only
    // whitespace counts as blank.
    for (const auto &[kutu, mesaj] : kDenetimler) {
        const QString ad = QString::fromUtf16(kutu);
        if (deger(ad).trimmed().isEmpty())
            return {ad, QString::fromUtf16(mesaj)};
    }
    return {};
}

Tkullanicikayit::Tkullanicikayit(QWidget *owner, const Baglanti &c, const wire::TSonucBilgisi &b)
    : QDialog(owner), m_con(c.clone()), m_bilgim(b)
{
    setObjectName(u"kullanicikayit"_s);
    resize(560, 560);
    auto *dikey = new QVBoxLayout(this);

    // A generic lambda, so it takes either table as an array. Captions go in column 0 and edits in
    // column 1, which takes the spare width.
    auto grup = [&](const QString &baslik, const auto &satirlar) {
        auto *g = new QGroupBox(baslik, this);
        auto *izgara = new QGridLayout(g);
        int i = 0;
        for (const Satir &s : satirlar) {
            izgara->addWidget(new QLabel(QString::fromUtf16(s.baslik), g), i, 0, Qt::AlignRight);
            auto *yan = new QHBoxLayout;
            for (const char16_t *ad : s.kutular) {
                auto *k = new QLineEdit(g);
                k->setObjectName(QString::fromUtf16(ad));
                m_kutular.insert(k->objectName(), k);
                yan->addWidget(k);
            }
            izgara->addLayout(yan, i++, 1);
        }
        izgara->setColumnStretch(1, 1);
        dikey->addWidget(g);
    };
    grup(u"Firma Bilgileri"_s, kFirmaSatirlari);
    grup(u"Kullanıcı Bilgileri"_s, kKullaniciSatirlari);
    // These lookups rely on both tables having been laid out first, so the edits are already in
    // m_kutular.
    m_kutular[u"sifre"_s]->setEchoMode(QLineEdit::Password);
    // The login box turns what is typed into capitals, so the requested
    // password is taken the same way, or it could never be typed at login.
    buyukHarfeZorla(m_kutular[u"sifre"_s]);

    m_lblid = new QLabel(this);
    m_lblid->setObjectName(u"lblid"_s);
    m_lblid->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dikey->addWidget(m_lblid);
    dikey->addStretch(1);
    auto *alt = gonderKapatSatiri(this, m_button2, m_button1);
    dikey->addLayout(alt);
    connect(m_button2, &QPushButton::clicked, this, &Tkullanicikayit::Button2Click);
    connect(m_button1, &QPushButton::clicked, this, &QDialog::reject);

    // The computer id is taken before OnDoldur, which sends it with the address query.
    m_idsi = BilgisayarId();
    m_lblid->setText(u"Bilgisayar ID: "_s + m_idsi);
    m_kutular[u"kullaniciadi"_s]->setText(m_bilgim.ADI());
    m_kutular[u"firmaadi"_s]->setText(m_bilgim.CariAdi());
    // A blocking service call inside the constructor. On failure its error is shown and the
    // address edits stay empty, but the window still opens.
    OnDoldur();
    setWindowTitle(u"Şifre Değiştirme İsteği"_s);
    // Button2Click sends only in this state, which is set here as the last step of construction.
    m_durum = TIstek::teski;
}

void Tkullanicikayit::OnDoldur()
{
    // When the connection does not open, no call is made and only the name edits set above hold
    // text.
    if (!BaglantiAc(m_con, 1))
        return;
    std::optional<wire::TMobilCariBilgisi> cari;
    try {
        WaitCursorGuard bekle;
        TServerMethods1Client proxy(m_con);
        cari = proxy.MobilCariBilgisiGetir(adresCarisi(m_bilgim), m_idsi);
    } catch (...) {
        // Closed on the failure path too, before the error dialog, so it is not held open while
        // the message is shown.
        m_con.close();
        HataGoster(std::current_exception());
        return;
    }
    m_con.close();
    // An empty answer is not treated as an error; it simply fills nothing.
    if (!cari)
        return;
    // Maps service fields onto edit names. telefon takes TEL1 and fax takes FAX1; yetkili, mail
    // and the user edits are left alone.
    const std::pair<const char16_t *, QString> degerler[] = {
        {u"adres1", cari->ADRES1()},   {u"adres2", cari->ADRES2()}, {u"ilce", cari->ILCE()},
        {u"sehir", cari->SEHIR()},     {u"telefon", cari->TEL1()},  {u"fax", cari->FAX1()},
        {u"vd", cari->VERGIDAIRESI()}, {u"vn", cari->VERGINO()},
    };
    for (const auto &[ad, deger] : degerler)
        m_kutular[QString::fromUtf16(ad)]->setText(deger);
}

void Tkullanicikayit::Button2Click()
{
    const KayitDenetimi d =
        kayitDenetle([this](const QString &ad) { return m_kutular.value(ad)->text(); });
    // A non-empty kutu means a check failed. That edit is selected and focused before the warning,
    // so the user can type straight over it.
    if (!d.kutu.isEmpty()) {
        QLineEdit *k = m_kutular.value(d.kutu);
        k->selectAll();
        k->setFocus();
        MesajGoster(d.mesaj, MesajTuru::Warning, {Dugme::Ok});
        return;
    }
    if (m_durum != TIstek::teski)
        return;
    // Closes any earlier session on the connection, so each send starts from a fresh open.
    m_con.close();
    if (!BaglantiAc(m_con, 1))
        return;
    auto t = [this](const char16_t *ad) { return m_kutular.value(QString::fromUtf16(ad))->text(); };
    try {
        WaitCursorGuard bekle;
        TServerMethods1Client proxy(m_con);
        // Arguments follow the service call's order, not the form's. The fixed title is the same
        // text as the window title.
        proxy.MailGonserCari(m_idsi, u"Şifre Değiştirme İsteği"_s, t(u"firmaadi"), t(u"adres1"),
                             t(u"adres2"), t(u"ilce"), t(u"sehir"), t(u"telefon"), t(u"fax"),
                             t(u"vd"), t(u"vn"), t(u"yetkili"), t(u"kullaniciadi"), t(u"sifre"),
                             t(u"mail"), t(u"kargoambar"));
    } catch (...) {
        m_con.close();
        HataGoster(std::current_exception());
        return;
    }
    m_con.close();
    // Reached only when the call returned without throwing.
    MesajGoster(u"İsteğiniz Gönderildi!"_s, MesajTuru::Information, {Dugme::Ok});
}

} // namespace korvan::client
