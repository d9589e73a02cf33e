// Mail to the firm and the password-change request: both are stored (the
// mail in the outbox, the request also as a web request); the outbox's
// delivery hands the mail to the firm's SMTP server (smtp.h).

#include "methods/auth.h"
#include "methods/methods.h"
#include "methods/registry.h"
#include "methods/smtp.h"
#include "reports/ledger.h"
#include "store/store.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <optional>

namespace korvan::service::methods {

using namespace Qt::StringLiterals;

namespace {

// Limits in characters for one form field and for one line of the free-text message. clean tells
// the two apart only by the limit it is given, so a line keeps its tabs only when the limit is
// exactly kMaxMessage.
constexpr int kMaxField = 500;
constexpr int kMaxMessage = 20000;

QString now()
{
    // Local time with no zone, in the form 2024-01-31T09:05:00.
    return QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s);
}

// A form value as stored: without control characters, cut to a sane
// length; a line of the message keeps its tabs.
QString clean(const QString &v, int limit = kMaxField)
{
    QString out;
    out.reserve(std::min<qsizetype>(v.size(), limit));
    for (QChar ch : v) {
        // Newlines, carriage returns and tabs become a space and other control characters are
        // dropped, so a field "a\tb" is stored as "a b"; only message lines keep the tab as it is.
        if (ch.category() == QChar::Other_Control) {
            if (ch == u'\t' && limit == kMaxMessage)
                out += ch;
            else if (ch == u'\n' || ch == u'\r' || ch == u'\t')
                out += u' ';
            continue;
        }
        out += ch;
        // The limit counts characters kept, so dropped controls do not use it up, and trimming
        // afterwards can leave fewer than the limit.
        if (out.size() >= limit)
            break;
    }
    return out.trimmed();
}

// The lines of a comma text: items separated by commas, an item in double
// quotes when it holds blanks, commas or quotes (a quote doubled inside).
QStringList commaTextLines(const QString &text)
{
    QStringList lines;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // An empty text gives no lines at all, not one empty line.
    if (text.isEmpty())
        return lines;
    // Trace of a,"b,c", gives "a", then "b,c" (the quoted comma is kept), then "" for the trailing
    // comma.
    while (i <= n) {
        QString item;
        if (i < n && text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Characters after a closing quote, up to the next comma, are appended to the item, so
            // "x"y gives xy.
            while (i < n && text[i] != u',')
                item += text[i++];
        } else {
            while (i < n && text[i] != u',')
                item += text[i++];
        }
        lines.append(item);
        if (i >= n)
            break;
        ++i; // the comma
        // A comma at the very end still yields a last, empty item.
        if (i == n) {
            lines.append(QString());
            break;
        }
    }
    return lines;
}

struct FormValues
{
    QString idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili,
        kullaniciadi, sifre, mail, kargoambar;
};

FormValues formValues(const CallContext &c)
{
    FormValues f;
    // The computer id gets a tighter limit of 200 characters.
    f.idsi = clean(c.text(u"idsi"_s), 200);
    f.baslik = clean(c.text(u"baslik"_s));
    f.firmaadi = clean(c.text(u"firmaadi"_s));
    f.adres1 = clean(c.text(u"adres1"_s));
    f.adres2 = clean(c.text(u"adres2"_s));
    f.ilce = clean(c.text(u"ilce"_s));
    f.sehir = clean(c.text(u"sehir"_s));
    f.telefon = clean(c.text(u"telefon"_s));
    f.fax = clean(c.text(u"fax"_s));
    f.vd = clean(c.text(u"vd"_s));
    f.vn = clean(c.text(u"vn"_s));
    f.yetkili = clean(c.text(u"yetkili"_s));
    f.kullaniciadi = clean(c.text(u"kullaniciadi"_s));
    // The password is only cut, never cleaned: control characters and surrounding blanks reach the
    // hash as typed.
    f.sifre = c.text(u"sifre"_s).left(kMaxField);
    f.mail = clean(c.text(u"mail"_s));
    f.kargoambar = clean(c.text(u"kargoambar"_s));
    return f;
}

// The dealer's details as a block of the mail; the password never goes into a mail.
QString detailsBlock(const FormValues &f)
{
    QStringList l;
    auto add = [&](const QString &label, const QString &v) {
        if (!v.isEmpty())
            l << label + u": "_s + v;
    };
    add(u"Firma"_s, f.firmaadi);
    // clean has already trimmed each field, so the \S filter drops only the empty ones, and no
    // separator is left dangling: an empty adres1 with adres2 "X" gives just "X".
    add(u"Adres"_s,
        QStringList{f.adres1, f.adres2}.filter(QRegularExpression(u"\\S"_s)).join(u" "_s));
    add(u"İlçe/Şehir"_s,
        QStringList{f.ilce, f.sehir}.filter(QRegularExpression(u"\\S"_s)).join(u" / "_s));
    add(u"Telefon"_s, f.telefon);
    add(u"Fax"_s, f.fax);
    add(u"Vergi Dairesi / No"_s,
        QStringList{f.vd, f.vn}.filter(QRegularExpression(u"\\S"_s)).join(u" / "_s));
    add(u"Yetkili"_s, f.yetkili);
    add(u"Kullanıcı Adı"_s, f.kullaniciadi);
    add(u"Mail"_s, f.mail);
    add(u"Kargo Ambar"_s, f.kargoambar);
    add(u"Bilgisayar ID"_s, f.idsi);
    return l.join(u'\n');
}

// The firm's address for mail from dealers.
QString firmAddress()
{
    const QString firm = ledger::setting(u"firm_email"_s).trimmed();
    // firm_email is passed as the fallback, so smtp_to wins whenever it is set.
    return ledger::setting(u"smtp_to"_s, firm).trimmed();
}

// Who sent a form: the signed-in user, else the account bound to the computer.
struct Sender
{
    int userId = 0;
    int carino = 0;
};

Sender senderOf(const CallContext &c, const QString &computerId)
{
    // A signed-in caller is the sender. Otherwise the user bound to the computer id is used, and
    // an id with no match gives zero ids.
    if (c.caller().authenticated)
        return {c.caller().userId, c.caller().ownCustomer};
    QSqlQuery q = exec(u"SELECT u.id, u.carino FROM computers k JOIN users u ON u.id = k.user_id "
                       "WHERE k.computer_id = ?"_s,
                       {computerId});
    if (q.next())
        return {q.value(0).toInt(), q.value(1).toInt()};
    return {};
}

// MailGonserCari: the password-change request of the request window.
void mailGonserCari(CallContext &c)
{
    const FormValues f = formValues(c);
    // A password request needs the computer id, both for the stored request and to find the sender
    // when nobody is signed in.
    if (f.idsi.isEmpty())
        throw ServiceError(u"Bilgisayar kimliği boş olamaz !"_s);
    const Sender s = senderOf(c, f.idsi);
    const QString subject = f.baslik.isEmpty() ? u"Şifre Değiştirme İsteği"_s : f.baslik;
    // A zero id is stored as SQL NULL rather than as 0.
    const QVariant carino = s.carino > 0 ? QVariant(s.carino) : QVariant();
    const QVariant userId = s.userId > 0 ? QVariant(s.userId) : QVariant();
    // Only the hash is stored; an empty password is stored as an empty string, not hashed.
    const QString hash = f.sifre.isEmpty() ? u""_s : auth::hashPassword(f.sifre);
    const int signedIn = c.caller().authenticated ? 1 : 0;
    {
        // The request row is committed before the mail is queued.
        Transaction tx;
        exec(u"INSERT INTO web_requests(created_at, kind, computer_id, carino, subject, firm_name, "
             "address1, address2, district, city, phone, fax, tax_office, tax_no, contact, "
             "user_name, password_hash, email, cargo_depot, status, user_id, from_session) "
             "VALUES (?, 'sifre', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"_s,
             {now(),          f.idsi,  carino,    subject,      f.firmaadi, f.adres1, f.adres2,
              f.ilce,         f.sehir, f.telefon, f.fax,        f.vd,       f.vn,     f.yetkili,
              f.kullaniciadi, hash,    f.mail,    f.kargoambar, userId,     signedIn});
        tx.commit();
    }
    const QString body = u"Şifre değiştirme isteği alındı. Yeni şifre istek kaydında "
                         "şifrelenmiş olarak saklanmaktadır.\n\n"_s +
                         detailsBlock(f);
    // The mail body leaves out the password, and detailsBlock never includes it.
    smtp::queue(u"istek"_s, f.idsi, s.userId, s.carino, {firmAddress(), f.mail, subject, body});
    c.setResult(1);
}

// MailGonserCariNormal: a free-text mail of a dealer to the firm.
void mailGonserCariNormal(CallContext &c)
{
    const FormValues f = formValues(c);
    // The message is cut before it is parsed, so a message over 20000 characters loses its end,
    // possibly in the middle of an item.
    const QString konu = c.text(u"konu"_s).left(kMaxMessage);
    if (f.baslik.isEmpty())
        throw ServiceError(u"Lütfen Başlık Giriniz !"_s);
    const QStringList lines = commaTextLines(konu);
    QStringList kept;
    for (const QString &l : lines)
        kept << clean(l, kMaxMessage);
    // A message whose lines are all empty after cleaning is refused; the title is checked before
    // it.
    if (kept.join(QString()).trimmed().isEmpty())
        throw ServiceError(u"Lütfen Konu Giriniz !"_s);
    // Unlike the password request, an empty computer id is allowed here. A sender found by neither
    // way keeps zero ids, and the mail gets no Cari header.
    const Sender s = senderOf(c, f.idsi);
    QString header;
    // The header names the account only when its customer row exists.
    if (s.carino > 0) {
        QSqlQuery q = exec(u"SELECT carikod, name FROM customers WHERE carino = ?"_s, {s.carino});
        if (q.next())
            header = u"Cari: %1 - %2 (%3)\n"_s.arg(q.value(0).toString(), q.value(1).toString())
                         .arg(s.carino);
    }
    const QString body = header + detailsBlock(f) + u"\n\nMesaj:\n"_s + kept.join(u'\n');
    smtp::queue(u"mail"_s, f.idsi, s.userId, s.carino, {firmAddress(), f.mail, f.baslik, body});
    c.setResult(1);
}

// The master data of a customer for the mail and request forms: the
// caller's own account (sirano 0) or one of the caller's customers. The
// password is never returned; the service keeps only its hash.
void mobilCariBilgisiGetir(CallContext &c)
{
    const int sirano = c.integer(u"sirano"_s);
    const QString computerId = c.text(u"_idsi"_s).trimmed();
    // A computer id bound to another user is refused; an id that matches no computer passes.
    if (!computerId.isEmpty()) {
        const QVariant owner =
            scalar(u"SELECT user_id FROM computers WHERE computer_id = ?"_s, {computerId});
        if (owner.isValid() && owner.toInt() != c.caller().userId)
            throw ServiceError(u"Bu bilgisayar oturumdaki kullanıcıya bağlı değil"_s);
    }
    // A positive sirano names a customer to check with requireCustomer. Otherwise the caller's own
    // account is used, and a carino of 0 skips both the check and the customer part, leaving only
    // the user fields.
    const int carino = sirano > 0 ? sirano : c.caller().ownCustomer;
    if (carino > 0)
        c.requireCustomer(carino);

    wire::TMobilCariBilgisi r;
    QSqlQuery u = exec(u"SELECT u.user_name, COALESCE(r.name, ''), COALESCE(r.email, ''), "
                       "COALESCE(r.phone, ''), (SELECT MIN(computer_id) FROM computers k "
                       "WHERE k.user_id = u.id) FROM users u LEFT JOIN reps r ON r.id = u.rep_id "
                       "WHERE u.id = ?"_s,
                       {c.caller().userId});
    if (u.next()) {
        r.SetKULLANICIADI(u.value(0).toString());
        r.SetSATICIADI(u.value(1).toString());
        r.SetSATICIMAIL(u.value(2).toString());
        r.SetSATICITELEFON(u.value(3).toString());
        // A computer id sent by the caller wins over the lowest id bound to the user.
        r.SetBILGISAYARID(computerId.isEmpty() ? u.value(4).toString() : computerId);
    }
    if (carino > 0) {
        QSqlQuery q =
            exec(u"SELECT c.carino, c.carikod, c.name, c.city, c.district, c.country, c.address1, "
                 "c.address2, c.phone1, c.phone2, c.fax1, c.fax2, c.gsm, c.email, c.email2, "
                 "c.tax_office, c.tax_no, c.contact, c.special_code, c.main_group, c.sub_group, "
                 "r.name, r.email, r.phone FROM customers c LEFT JOIN reps r ON r.id = c.rep_id "
                 "WHERE c.carino = ?"_s,
                 {carino});
        if (!q.next())
            throw ServiceError(u"Cari hesap bulunamadı (%1)"_s.arg(carino));
        auto s = [&](int i) { return q.value(i).toString(); };
        r.SetCARINO(q.value(0).toInt());
        r.SetCARIKOD(s(1));
        r.SetCARIADI(s(2));
        r.SetSEHIR(s(3));
        r.SetILCE(s(4));
        r.SetULKE(s(5));
        r.SetADRES1(s(6));
        r.SetADRES2(s(7));
        r.SetTEL1(s(8));
        r.SetTEL2(s(9));
        r.SetFAX1(s(10));
        r.SetFAX2(s(11));
        r.SetGSM(s(12));
        r.SetEMAIL(s(13));
        // MAIL falls back to the first email when email2 is empty.
        r.SetMAIL(s(14).isEmpty() ? s(13) : s(14));
        r.SetVERGIDAIRESI(s(15));
        r.SetVERGINO(s(16));
        r.SetYETKILI(s(17));
        r.SetOzelKod(s(18));
        r.SetAnaGrup(s(19));
        r.SetAltGrup(s(20));
        // When the customer has a representative (r.name not NULL from the LEFT JOIN), that
        // representative's details replace the user's.
        if (!q.value(21).isNull()) {
            r.SetSATICIADI(s(21));
            r.SetSATICIMAIL(s(22));
            r.SetSATICITELEFON(s(23));
        }
        // Debit, credit and balance come from the ledger, each rounded to two decimals.
        const ledger::Balance b = ledger::balanceOf(carino);
        r.SetTLBORC(ledger::round2(b.debit));
        r.SetTLALACAK(ledger::round2(b.credit));
        r.SetTLBAKIYE(ledger::round2(b.balance()));
    }
    // SIFRE is always sent empty, even when no customer was read.
    r.SetSIFRE(QString());
    c.setResult(r);
}

} // namespace

// The handlers are registered under the method names callers use on the wire.
void registerMail(Registry &r)
{
    r.add(u"MailGonserCari"_s, mailGonserCari);
    r.add(u"MailGonserCariNormal"_s, mailGonserCariNormal);
    r.add(u"MobilCariBilgisiGetir"_s, mobilCariBilgisiGetir);
}

} // namespace korvan::service::methods
