/*
 * Delivers mail through an SMTP server with libcurl, working from the mail_outbox table. queue()
 * inserts a row that is due at once and wakes the delivery thread that startOutbox() created; that
 * thread runs deliverDue() every kPollMs and on each wake-up. A pass claims each due row by
 * raising its attempts and pushing next_attempt_at out by a lease, then sends it. The row is
 * marked sent the moment the server accepts the message; otherwise the error and an exponential
 * retry time are stored. g_mutex guards g_deliverer and g_thread, while g_stopping and g_claimed
 * let stopOutbox() end the loop and hand back a row still being sent.
 */
#include "methods/smtp.h"

#include "methods/context.h"
#include "reports/ledger.h"
#include "store/store.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

namespace korvan::service::smtp {

using namespace Qt::StringLiterals;

namespace {

constexpr int kConnectSeconds = 60;
constexpr int kSessionSeconds = 20 * 60; // a whole SMTP session at most
// A delivery under way holds its row this long: longer than any session, so that a row is
// tried again only after its session has surely ended (the process that held it died).
constexpr int kLeaseSeconds = kSessionSeconds + 10 * 60;
// The delivery thread's timer looks for due rows every 2 seconds, besides the passes started by
// wake().
constexpr int kPollMs = 2000;
// At most 20 rows per pass; the rest wait for the next pass.
constexpr int kBatch = 20;

// Local time with no offset, used for created_at and sent_at; next_attempt_at instead uses the UTC
// form from utcIn().
QString localNow()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s);
}

// For example, utcIn(kLeaseSeconds) is the current UTC time plus 1800 seconds; utcIn(0) is the
// "now" that due rows are compared with.
QString utcIn(int seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODate);
}

// The transfer's state for libcurl's callbacks.
struct Upload
{
    QByteArray data;
    qsizetype at = 0;
};

// libcurl calls this repeatedly and each call continues where the last stopped: a 100-byte message
// read into 64-byte buffers gives 64, then 36, then 0, and 0 ends the upload.
size_t readMessage(char *buffer, size_t size, size_t count, void *cls)
{
    auto *u = static_cast<Upload *>(cls);
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), u->data.size() - u->at);
    std::memcpy(buffer, u->data.constData() + u->at, size_t(n));
    u->at += n;
    return size_t(n);
}

// call_once runs curl_global_init a single time even when several threads send at once.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The session as libcurl runs it: EHLO, STARTTLS when asked (and required), AUTH, MAIL,
// RCPT, DATA; QUIT when the handle is cleaned up, after accepted() has run.
QString session(const Settings &s, const Mail &m, const std::function<void()> &accepted)
{
    // "ssl" and "starttls" both mean TLS; any other non-empty value is refused before a connection
    // is opened.
    const bool tls = s.security == u"ssl"_s || s.security == u"starttls"_s;
    if (!tls && !s.security.isEmpty())
        return u"smtp_security geçersiz: \"%1\" (starttls, ssl ya da boş olmalı)"_s.arg(s.security);
    // A user name without TLS stops the send here, so the password is never put on an unencrypted
    // connection.
    if (!tls && !s.user.isEmpty()) {
        qWarning("mail: smtp_user is set but smtp_security is neither starttls nor ssl; the "
                 "password is never sent over a plain connection, so no mail is sent");
        return u"SMTP parolası şifresiz bağlantıda gönderilmez: smtp_security starttls ya da "
               "ssl olmalı"_s;
    }
    globalInit();
    // The handle is cleaned up on every return; QUIT goes out at that point.
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return u"SMTP oturumu açılamadı (libcurl)"_s;
    CURL *h = curl.get();

    QUrl url;
    // "ssl" uses smtps, where TLS starts at connect; otherwise smtp, upgraded by STARTTLS when tls
    // is set.
    url.setScheme(s.security == u"ssl"_s ? u"smtps"_s : u"smtp"_s);
    url.setHost(s.host);
    url.setPort(s.port);
    url.setPath(u"/korvan-service"_s); // the name given in EHLO
    const QByteArray urlText = url.toEncoded();
    const QByteArray from = "<" + s.from.toUtf8() + ">";
    const QByteArray user = s.user.toUtf8();
    // Kept non-const so the copy can be overwritten with zeros once the transfer is over.
    QByteArray password = s.password.toUtf8();
    const QByteArray caFile = QFile::encodeName(s.caFile);
    const QByteArray to = "<" + m.to.toUtf8() + ">";
    curl_slist *rcpt = curl_slist_append(nullptr, to.constData());
    // Frees the recipient list on every return path, early errors included.
    const auto freeRcpt = qScopeGuard([&] { curl_slist_free_all(rcpt); });
    Upload upload{message(s, m), 0};
    char detail[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes TLS mandatory: a server without STARTTLS ends the session with
    // CURLE_USE_SSL_FAILED rather than continuing in plain text.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    // The session runs on the delivery thread, so libcurl is kept from using signals for its
    // timeouts.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(kConnectSeconds));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(s.replyTimeoutSeconds));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(kSessionSeconds));

    const CURLcode rc = curl_easy_perform(h);
    // Wiped whether the transfer succeeded or failed.
    password.fill('\0');
    if (rc != CURLE_OK) {
        // libcurl's own detail text is preferred; the generic text for the code is used only when
        // the buffer stayed empty.
        const QString why = QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(rc));
        switch (rc) {
        case CURLE_USE_SSL_FAILED:
            return u"SMTP sunucusu STARTTLS sunmuyor: "_s + why;
        case CURLE_PEER_FAILED_VERIFICATION:
            return u"SMTP sunucusunun sertifikası doğrulanamadı: "_s + why;
        case CURLE_LOGIN_DENIED:
            return u"SMTP sunucusu kullanıcı adını ya da parolayı kabul etmedi: "_s + why;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
            return u"SMTP sunucusuna bağlanılamadı: "_s + why;
        case CURLE_OPERATION_TIMEDOUT:
            return u"SMTP sunucusu zamanında yanıt vermedi: "_s + why;
        default:
            return u"SMTP gönderimi başarısız: "_s + why;
        }
    }
    // Runs while the handle still exists, so the row is marked sent before QUIT.
    if (accepted)
        accepted();
    // The message is in; a server slow to answer QUIT changes nothing.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, 10L);
    return {};
}

// The delivery thread's timer and wake-up.
class Deliverer : public QObject
{
public:
    // m_wake is cleared before the pass starts, so a wake() that arrives during a long pass queues
    // one more pass. Every exception is caught, so the thread keeps running.
    void pass()
    {
        m_wake = false;
        try {
            deliverDue();
        } catch (const ServiceError &e) {
            // A database that is briefly away: the next pass tries again.
            qWarning("mail outbox: %s", qPrintable(e.message()));
        } catch (...) {
        }
    }
    // Set by wake(); exchange(true) merges several wake-ups into one queued pass.
    std::atomic<bool> m_wake{false};
};

// Held only to read or change g_deliverer and g_thread, never while a pass runs.
QMutex g_mutex;
Deliverer *g_deliverer = nullptr;
QThread *g_thread = nullptr;
std::atomic<bool> g_stopping{false};
std::atomic<int> g_claimed{0}; // the outbox row this process is delivering

void wake()
{
    QMutexLocker lock(&g_mutex);
    // Returns when there is no delivery thread yet or a pass is already queued.
    if (!g_deliverer || g_deliverer->m_wake.exchange(true))
        return;
    // With g_deliverer as the context object, the lambda runs on the delivery thread; the lock is
    // dropped before pass() so queue() and wake() never wait on an SMTP session.
    QMetaObject::invokeMethod(g_deliverer, [] {
        QMutexLocker lock(&g_mutex);
        Deliverer *d = g_deliverer;
        lock.unlock();
        if (d)
            d->pass();
    });
}

// Where the database is, without a password.
QString databaseName()
{
    // A SQLite location is returned whole; any other URL has its password cleared first.
    if (Store::dialect() == Dialect::Sqlite)
        return Store::url();
    QUrl u(Store::url());
    u.setPassword(QString());
    return u.toString();
}

} // namespace

// Returns nullopt when smtp_host is empty or missing. A port outside 1 to 65535 becomes 25, and an
// empty security on port 465 becomes "ssl". Sender and recipient both default to firm_email.
std::optional<Settings> settings()
{
    Settings s;
    s.host = ledger::setting(u"smtp_host"_s).trimmed();
    if (s.host.isEmpty())
        return std::nullopt;
    s.port = ledger::setting(u"smtp_port"_s, u"25"_s).toInt();
    if (s.port <= 0 || s.port > 65535)
        s.port = 25;
    s.security = ledger::setting(u"smtp_security"_s).trimmed().toLower();
    if (s.security.isEmpty() && s.port == 465)
        s.security = u"ssl"_s;
    s.user = ledger::setting(u"smtp_user"_s);
    s.password = ledger::setting(u"smtp_password"_s);
    const QString firm = ledger::setting(u"firm_email"_s).trimmed();
    s.from = ledger::setting(u"smtp_from"_s, firm).trimmed();
    s.to = ledger::setting(u"smtp_to"_s, firm).trimmed();
    s.fromName = ledger::setting(u"firm_name"_s, u"Korvan Oto B2B"_s);
    s.caFile = ledger::setting(u"smtp_ca_file"_s).trimmed();
    return s;
}

bool isMailAddress(const QString &s)
{
    static const QRegularExpression re(u"^[^@\\s<>,;\"]+@[^@\\s<>,;\"]+\\.[^@\\s<>,;\"]+$"_s);
    return re.match(s).hasMatch();
}

QByteArray headerText(const QString &value)
{
    QString s = value;
    // Line breaks become spaces, so a value can never start a header line of its own.
    s.replace(QRegularExpression(u"[\\r\\n]+"_s), u" "_s);
    bool ascii = true;
    for (QChar ch : s)
        ascii = ascii && ch.unicode() >= 0x20 && ch.unicode() < 0x7f;
    // Printable ASCII is written as it is; anything else goes into UTF-8 encoded words.
    if (ascii)
        return s.toLatin1();
    // "=?UTF-8?B?" + base64 + "?=" within 75 characters: at most 45 bytes per word,
    // never splitting a character.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Words after the first start on a folded continuation line (CRLF and a space).
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        QString ch(s.at(i));
        // A surrogate pair is taken whole, so its 4 UTF-8 bytes never fall into two words.
        if (s.at(i).isHighSurrogate() && i + 1 < s.size())
            ch += s.at(++i);
        const QByteArray b = ch.toUtf8();
        if (chunk.size() + b.size() > 45)
            flush();
        chunk += b;
    }
    flush();
    return out;
}

QByteArray message(const Settings &s, const Mail &m)
{
    QByteArray msg;
    msg += "From: " + headerText(s.fromName) + " <" + s.from.toUtf8() + ">\r\n";
    msg += "To: <" + m.to.toUtf8() + ">\r\n";
    if (isMailAddress(m.replyTo))
        msg += "Reply-To: <" + m.replyTo.toUtf8() + ">\r\n";
    msg += "Subject: " + headerText(m.subject) + "\r\n";
    // The queued time is used, so every retry of a message carries the same Date.
    const QDateTime date = m.created.isValid() ? m.created : QDateTime::currentDateTime();
    msg += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    msg += "Message-ID: " + (m.messageId.isEmpty() ? newMessageId() : m.messageId) + "\r\n";
    msg += "MIME-Version: 1.0\r\n";
    msg += "Content-Type: text/plain; charset=UTF-8\r\n";
    msg += "Content-Transfer-Encoding: base64\r\n\r\n";
    // The body goes out as base64 in lines of 76 characters.
    const QByteArray body = m.body.toUtf8().toBase64();
    for (qsizetype i = 0; i < body.size(); i += 76)
        msg += body.mid(i, 76) + "\r\n";
    return msg;
}

QByteArray newMessageId()
{
    return "<" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@korvan-service>";
}

QString send(const Settings &s, const Mail &m, const std::function<void()> &accepted)
{
    return session(s, m, accepted);
}

// Doubles the base once for each attempt after the first, never beyond one hour. With base 60,
// attempts 1, 2 and 3 give 60, 120 and 240; attempt 7 would give 3840 and is capped to 3600. A
// base of 0 or less counts as 1.
int retryDelaySeconds(int attempts, int baseSeconds)
{
    const int base = std::max(1, baseSeconds);
    qint64 d = base;
    for (int i = 1; i < attempts && d < 3600; ++i)
        d *= 2;
    return int(std::min<qint64>(d, 3600));
}

int queue(const QString &kind, const QString &computerId, int userId, int carino, const Mail &m)
{
    // A null text would bind as NULL: a firm without an address yet still gets
    // the message kept, with an empty recipient the delivery fills in later.
    const auto text = [](const QString &v) { return v.isNull() ? u""_s : v; };
    int id = 0;
    {
        Transaction tx;
        // next_attempt_at is '', which compares below any timestamp, so the row is due at once.
        QSqlQuery q = exec(
            u"INSERT INTO mail_outbox(created_at, kind, computer_id, user_id, carino, to_address, "
            "reply_to, subject, body, status, attempts, next_attempt_at, message_id) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, '', ?) RETURNING id"_s,
            {localNow(), kind, text(computerId), userId > 0 ? QVariant(userId) : QVariant(),
             carino > 0 ? QVariant(carino) : QVariant(), text(m.to), text(m.replyTo),
             text(m.subject), text(m.body),
             QString::fromLatin1(m.messageId.isEmpty() ? newMessageId() : m.messageId)});
        // Returns 0 when RETURNING gives no row.
        if (q.next())
            id = q.value(0).toInt();
        q.finish();
        tx.commit();
    }
    // Runs after the commit, so the pass it starts can already see the new row.
    wake();
    return id;
}

int deliverDue()
{
    const auto s = settings();
    // Without a server or with an unusable sender address, nothing is sent and the rows stay
    // queued.
    if (!s || !isMailAddress(s->from))
        return 0;
    const int base = ledger::setting(u"smtp_retry_seconds"_s, u"60"_s).toInt();
    struct Due
    {
        int id;
        int attempts;
        Mail mail;
    };
    QList<Due> due;
    {
        // Newest first: a fresh message reaches the firm at once while a backlog left by a
        // server that was down drains behind it.
        QSqlQuery q = exec(
            u"SELECT id, attempts, to_address, reply_to, subject, body, "
            "message_id, created_at FROM mail_outbox WHERE status = 0 AND next_attempt_at <= ? "
            "ORDER BY id DESC LIMIT "_s +
                QString::number(kBatch),
            {utcIn(0)});
        // created_at holds local time without an offset; text that does not parse gives an invalid
        // date, and message() then uses the current time.
        while (q.next())
            due.append({q.value(0).toInt(),
                        q.value(1).toInt(),
                        {q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                         q.value(5).toString(), q.value(6).toString().toLatin1(),
                         QDateTime::fromString(q.value(7).toString(), Qt::ISODate)}});
    }
    int delivered = 0;
    for (Due &d : due) {
        // Checked between rows, so a stop does not abandon a message partway through.
        if (g_stopping)
            break;
        // Claimed by whoever counts the attempt first (several service processes may share
        // one database); the claim moves the next attempt out of the others' way.
        // A mail queued before Message-IDs were kept gets its own with the first claim.
        if (d.mail.messageId.isEmpty())
            d.mail.messageId = newMessageId();
        // The update succeeds only if attempts still holds the value read above; a claim by
        // another process changes it, so this one then matches no row and the row is skipped.
        QSqlQuery claim =
            exec(u"UPDATE mail_outbox SET attempts = attempts + 1, "
                 "next_attempt_at = ?, message_id = ? "
                 "WHERE id = ? AND status = 0 AND attempts = ?"_s,
                 {utcIn(kLeaseSeconds), QString::fromLatin1(d.mail.messageId), d.id, d.attempts});
        if (claim.numRowsAffected() != 1)
            continue;
        // Lets stopOutbox() find the row being sent; the guard below clears it however this
        // iteration ends.
        g_claimed = d.id;
        const auto unclaim = qScopeGuard([] { g_claimed = 0; });
        const int attempts = d.attempts + 1;
        // A row with no usable address goes to smtp_to, which is also written back to the row when
        // it is marked sent.
        if (!isMailAddress(d.mail.to))
            d.mail.to = s->to;
        QString error;
        bool sent = false;
        // Marked as sent as soon as the server has taken the message, before QUIT.
        const auto accepted = [&] {
            exec(u"UPDATE mail_outbox SET status = 1, sent_at = ?, error = '', to_address = ? "
                 "WHERE id = ?"_s,
                 {localNow(), d.mail.to, d.id});
            sent = true;
        };
        if (!isMailAddress(d.mail.to))
            error = u"Alıcı adresi yok (smtp_to / firm_email)"_s;
        else
            error = send(*s, d.mail, accepted);
        if (sent) {
            ++delivered;
        } else {
            // A session that produced neither an acceptance nor an error still gets a reason
            // recorded.
            if (error.isEmpty())
                error = u"SMTP oturumu tamamlanmadı"_s;
            // The row stays at status 0, and its lease is replaced by the retry time.
            exec(u"UPDATE mail_outbox SET error = ?, next_attempt_at = ? WHERE id = ?"_s,
                 {error.left(500), utcIn(retryDelaySeconds(attempts, base)), d.id});
        }
    }
    return delivered;
}

void startOutbox(QTextStream &out)
{
    // A second call finds g_deliverer set and does nothing.
    QMutexLocker lock(&g_mutex);
    if (g_deliverer)
        return;
    auto *thread = new QThread;
    g_thread = thread;
    thread->setObjectName(u"mail-outbox"_s);
    g_deliverer = new Deliverer;
    g_deliverer->moveToThread(thread);
    // The timer is moved to the thread and started by its started signal, so it fires there.
    auto *timer = new QTimer;
    timer->setInterval(kPollMs);
    timer->moveToThread(thread);
    QObject::connect(thread, &QThread::started, timer, qOverload<>(&QTimer::start));
    // With g_deliverer as the context, each timeout runs the pass on the delivery thread.
    QObject::connect(timer, &QTimer::timeout, g_deliverer, [] {
        QMutexLocker lock(&g_mutex);
        Deliverer *d = g_deliverer;
        lock.unlock();
        if (d)
            d->pass();
    });
    thread->start();
    lock.unlock();

    std::optional<Settings> s;
    try {
        // A failure to read the settings only changes the startup message; the thread is already
        // running.
        s = settings();
    } catch (...) {
    }
    if (s)
        out << "mail: delivered through " << s->host << ":" << s->port << " to " << s->to
            << Qt::endl;
    else
        out << "mail: no SMTP server configured (setting smtp_host); messages wait in the "
               "mail_outbox table of "
            << databaseName() << Qt::endl;
}

int stopOutbox(int waitMs)
{
    // Set before quitting, so a pass in progress breaks out between rows.
    g_stopping = true;
    QMutexLocker lock(&g_mutex);
    QThread *thread = g_thread;
    lock.unlock();
    if (!thread)
        return 0;
    thread->quit();
    // Returns 0 when the thread ended within waitMs.
    if (thread->wait(waitMs))
        return 0;
    // A delivery still talking to its mail server: its row is handed back at once rather
    // than after the lease, so another process (or the next start) sends it.
    const int id = g_claimed.exchange(0);
    if (id == 0)
        return 0;
    // The status = 0 condition leaves alone a row already marked sent; the return value 1 tells
    // the caller one row was handed back.
    exec(u"UPDATE mail_outbox SET next_attempt_at = ? WHERE id = ? AND status = 0"_s,
         {utcIn(0), id});
    return 1;
}

} // namespace korvan::service::smtp
