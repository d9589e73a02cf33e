#include "methods/auth.h"
#include "methods/methods.h"
#include "methods/registry.h"
#include "methods/text.h"
#include "methods/throttle.h"
#include "store/store.h"
#include "store/textfold.h"

#include <QDateTime>

namespace korvan::service::methods {

using namespace Qt::StringLiterals;

namespace {

constexpr int kProgramVersion = 6;

QString now()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

// The client version new installations must run: the settings row
// "required_version", else the current program version.
int requiredVersion()
{
    bool ok = false;
    const int v = scalar(u"SELECT value FROM settings WHERE name = 'required_version'"_s)
                      .toString()
                      .toInt(&ok);
    return ok && v > 0 ? v : kProgramVersion;
}

void logEvent(const QString &event, int userId, const wire::TSonucBilgisi &b,
              const QString &computerId)
{
    exec(
        u"INSERT INTO session_log(event_at, event, user_id, computer_id, internal_ip, external_ip) "
        "VALUES (?, ?, ?, ?, ?, ?)"_s,
        {now(), nn(event), userId ? QVariant(userId) : QVariant(), nn(computerId.left(200)),
         nn(b.Icip().left(64)), nn(b.Disip().left(64))});
}

// BuyukGetir: the account bound to the computer. The user name and password
// are handed back only to a caller who typed them correctly; only then, and
// only for an active account, does the answer carry a session token.
void buyukGetir(CallContext &c)
{
    const QString computerId = c.text(u"idsi"_s).trimmed();
    wire::TSonucBilgisi b;
    // An unknown computer must reach the request form, not the self-update,
    // so it is told the version every client is expected to run.
    b.SetVersion(requiredVersion());
    b.SetVarmi(false);
    const auto &login = c.login();
    const bool tried = login && !login->password.isEmpty();
    if (!tried) {
        // Without a password to check the answer is the same for every identifier, known or
        // not: a stranger cannot look identifiers up this way.
        b.SetVarmi(!computerId.isEmpty());
        c.setResult(b);
        return;
    }
    auto &throttle = LoginThrottle::instance();
    // Whether an identifier is known is told to a caller who brings a password, and each
    // unknown one counts as a failure of its address.
    if (const int wait = throttle.waitSeconds(0, c.origin()); wait > 0)
        throw ServiceError(u"Çok sayıda hatalı giriş denemesi yapıldı; lütfen %1 saniye "
                           "sonra tekrar deneyiniz"_s.arg(wait));
    if (computerId.isEmpty()) {
        c.setResult(b);
        return;
    }
    QSqlQuery q = exec(
        u"SELECT u.id, u.user_name, u.password_hash, u.user_type, u.active, u.required_version, "
        "u.carino, u.email, COALESCE(u.rep_id, cu.rep_id), cu.carikod, cu.name, "
        "r.id, r.name, r.phone, r.email "
        "FROM computers k JOIN users u ON u.id = k.user_id "
        "LEFT JOIN customers cu ON cu.carino = u.carino "
        "LEFT JOIN reps r ON r.id = COALESCE(u.rep_id, cu.rep_id) "
        "WHERE k.computer_id = ?"_s,
        {computerId});
    if (!q.next()) {
        throttle.failed(0, c.origin());
        c.setResult(b);
        return;
    }
    const int userId = q.value(0).toInt();
    const QString userName = q.value(1).toString();
    const QString hash = q.value(2).toString();
    const int active = q.value(4).toInt();
    // Before the password is checked the caller learns only that the computer
    // is known and which version it must run.
    b.SetVarmi(true);
    b.SetVersion(q.value(5).toInt() > 0 ? q.value(5).toInt() : requiredVersion());
    if (const int wait = throttle.waitSeconds(userId, c.origin()); wait > 0) {
        // Not logged one by one: a guesser must not fill the log either.
        throw ServiceError(u"Çok sayıda hatalı giriş denemesi yapıldı; lütfen %1 saniye "
                           "sonra tekrar deneyiniz"_s.arg(wait));
    }
    // The client turns what is typed into capitals, so user names compare
    // without regard to case (Turkish letters included); the password does not.
    const bool nameMatches =
        !login->user.trimmed().isEmpty() && foldSearchText(login->user) == foldSearchText(userName);
    // The hash is checked even for a wrong name, so that the answer takes as long.
    const bool passwordMatches = auth::verifyPassword(login->password, hash);
    if (!nameMatches || !passwordMatches) {
        throttle.failed(userId, c.origin());
        qWarning("login failed: user %d from %s, computer %s", userId, qUtf8Printable(c.origin()),
                 qUtf8Printable(computerId.left(200)));
        logEvent(u"hatali-giris"_s, userId, b, computerId);
        q.finish();
        c.setResult(b);
        return;
    }
    throttle.succeeded(userId, c.origin());
    QString currentHash = hash;
    if (auth::needsRehash(hash)) {
        // An older hash is replaced now that the password is at hand (which ends the user's
        // other sessions, opened with the old one).
        const QString fresh = auth::hashPassword(login->password);
        if (exec(u"UPDATE users SET password_hash = ? WHERE id = ? AND password_hash = ?"_s,
                 {fresh, userId, hash})
                .numRowsAffected() == 1) {
            currentHash = fresh;
            auth::forgetUser(userId);
        }
    }
    b.SetSirano(userId);
    b.SetMusteriTipi(q.value(3).toInt());
    b.SetAKTIF(active);
    b.SetKullanicimail(q.value(7).toString());
    if (!q.value(9).isNull()) {
        b.SetCARINO(q.value(6).toInt());
        b.Setcarikod(q.value(9).toString());
        b.SetCariAdi(q.value(10).toString());
    }
    if (!q.value(11).isNull()) {
        b.SetSaticiNo(q.value(11).toInt());
        b.SetSaticiAdi(q.value(12).toString());
        b.SetSaticiTelefon(q.value(13).toString());
        b.SetSaticiMail(q.value(14).toString());
    }
    q.finish();
    // The name as typed: the client takes it as the service's word that the pair matched. The
    // password never travels back.
    b.SetADI(login->user);
    if (active == 1) {
        c.setAuthToken(auth::issueToken(userId, computerId, currentHash));
        logEvent(u"giris"_s, userId, b, computerId);
    }
    c.setResult(b);
}

// SifremiUnuttum: a reminder can only go to the address of the account bound
// to the computer. The password itself is kept only as a hash, so the mail
// asks the firm to set a new one and tells the user so.
void sifremiUnuttum(CallContext &c)
{
    const QString computerId = c.text(u"idsi"_s).trimmed();
    c.setOut(u"mailvarmi"_s, 0);
    c.setResult(false);
    if (computerId.isEmpty())
        return;
    QSqlQuery q = exec(u"SELECT u.id, u.user_name, u.email, u.carino FROM computers k "
                       "JOIN users u ON u.id = k.user_id WHERE k.computer_id = ?"_s,
                       {computerId});
    if (!q.next())
        return;
    const int userId = q.value(0).toInt();
    const QString email = q.value(2).toString().trimmed();
    if (email.isEmpty())
        return;
    c.setOut(u"mailvarmi"_s, 1);
    const QString body =
        u"Sayın %1,\n\n%2 tarihinde bu bilgisayar (%3) için şifre hatırlatma istendi. "
        "Şifreniz güvenlik nedeniyle kayıtlı değildir; yeni şifreniz firmamız tarafından "
        "belirlenip size ayrıca bildirilecektir.\n\nBu isteği siz yapmadıysanız lütfen "
        "firmamızla iletişime geçiniz."_s.arg(
            q.value(1).toString(), QDateTime::currentDateTime().toString(u"dd.MM.yyyy HH:mm"_s),
            computerId);
    exec(u"INSERT INTO mail_outbox(created_at, kind, computer_id, user_id, carino, to_address, "
         "subject, body) VALUES (?, 'sifre', ?, ?, ?, ?, ?, ?)"_s,
         {now(), nn(computerId.left(200)), userId, q.value(3).toInt(), nn(email),
          u"Şifre Hatırlatma İsteği"_s, body});
    c.setResult(true);
}

} // namespace

void registerSession(Registry &r)
{
    r.add(u"BuyukGetir"_s, buyukGetir);
    r.add(u"SifremiUnuttum"_s, sifremiUnuttum);
    r.add(u"CikisGonder"_s, [](CallContext &c) {
        const auto b = c.record<wire::TSonucBilgisi>(u"bilgi"_s);
        // The token ends here: a copy of it kept anywhere is of no more use.
        auth::endSession(c.caller().sessionId);
        logEvent(u"cikis"_s, c.caller().userId, b, b.BILGISAYARID());
    });
}

} // namespace korvan::service::methods
