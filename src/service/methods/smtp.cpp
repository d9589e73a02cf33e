#include "methods/smtp.h"

#include "methods/context.h"
#include "reports/ledger.h"
#include "store/store.h"

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>

namespace korvan::service::smtp {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kLeaseSeconds = 600; // a delivery under way holds its row this long
constexpr int kPollMs = 2000;
constexpr int kBatch = 20;

QString localNow()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s);
}

QString utcIn(int seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODate);
}

class Session
{
public:
    explicit Session(const Settings &s) : m_s(s) {}

    QString send(const Mail &m, const std::function<void()> &accepted)
    {
        try {
            open();
            command("MAIL FROM:<" + m_s.from.toUtf8() + ">", 250);
            command("RCPT TO:<" + m.to.toUtf8() + ">", 250, 251);
            command("DATA", 354);
            m_socket->write(message(m_s, m));
            expect(250);
            if (accepted)
                accepted();
            // The message is accepted; a server that drops the line at QUIT changes nothing.
            try {
                command("QUIT", 221);
            } catch (const QString &) {
                // The message is in; a server that drops the line at QUIT changes nothing.
            }
            return {};
        } catch (const QString &e) {
            return e;
        }
    }

private:
    void open()
    {
        if (m_s.security == u"ssl"_s || m_s.security == u"starttls"_s) {
            if (!QSslSocket::supportsSsl())
                throw QString(u"TLS desteği yok"_s);
            auto ssl = std::make_unique<QSslSocket>();
            if (m_s.security == u"ssl"_s)
                ssl->connectToHostEncrypted(m_s.host, quint16(m_s.port));
            else
                ssl->connectToHost(m_s.host, quint16(m_s.port));
            m_socket = std::move(ssl);
        } else {
            m_socket = std::make_unique<QTcpSocket>();
            m_socket->connectToHost(m_s.host, quint16(m_s.port));
        }
        if (!m_socket->waitForConnected(kTimeoutMs))
            throw QString(u"SMTP sunucusuna bağlanılamadı: "_s + m_socket->errorString());
        if (m_s.security == u"ssl"_s &&
            !static_cast<QSslSocket *>(m_socket.get())->waitForEncrypted(kTimeoutMs))
            throw QString(u"SMTP TLS bağlantısı kurulamadı: "_s + m_socket->errorString());
        expect(220);
        const QByteArray ehlo = command("EHLO korvan-service", 250);
        if (m_s.security == u"starttls"_s) {
            if (!ehlo.toUpper().contains("STARTTLS"))
                throw QString(u"SMTP sunucusu STARTTLS sunmuyor"_s);
            command("STARTTLS", 220);
            auto *ssl = static_cast<QSslSocket *>(m_socket.get());
            ssl->startClientEncryption();
            if (!ssl->waitForEncrypted(kTimeoutMs))
                throw QString(u"SMTP TLS bağlantısı kurulamadı: "_s + m_socket->errorString());
            command("EHLO korvan-service", 250);
        }
        if (!m_s.user.isEmpty()) {
            command("AUTH LOGIN", 334);
            command(m_s.user.toUtf8().toBase64(), 334);
            command(m_s.password.toUtf8().toBase64(), 235);
        }
    }

    QByteArray command(const QByteArray &line, int ok, int ok2 = -1)
    {
        m_socket->write(line + "\r\n");
        return expect(ok, ok2);
    }

    // Reads one (possibly multi-line) reply, checks its code and returns its lines.
    QByteArray expect(int ok, int ok2 = -1)
    {
        QByteArray all;
        for (;;) {
            while (!m_socket->canReadLine())
                if (!m_socket->waitForReadyRead(kTimeoutMs))
                    throw QString(u"SMTP sunucusu yanıt vermedi"_s);
            const QByteArray line = m_socket->readLine().trimmed();
            all += line + '\n';
            if (line.size() >= 4 && line[3] == '-')
                continue;
            const int code = line.left(3).toInt();
            if (code != ok && code != ok2)
                throw QString(u"SMTP sunucusu reddetti: "_s + QString::fromUtf8(line));
            return all;
        }
    }

    Settings m_s;
    std::unique_ptr<QTcpSocket> m_socket;
};

// The delivery thread's timer and wake-up.
class Deliverer : public QObject
{
public:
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
    std::atomic<bool> m_wake{false};
};

QMutex g_mutex;
Deliverer *g_deliverer = nullptr;
QThread *g_thread = nullptr;
std::atomic<bool> g_stopping{false};
std::atomic<int> g_claimed{0}; // the outbox row this process is delivering

void wake()
{
    QMutexLocker lock(&g_mutex);
    if (!g_deliverer || g_deliverer->m_wake.exchange(true))
        return;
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
    if (Store::dialect() == Dialect::Sqlite)
        return Store::url();
    QUrl u(Store::url());
    u.setPassword(QString());
    return u.toString();
}

} // namespace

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
    s.replace(QRegularExpression(u"[\\r\\n]+"_s), u" "_s);
    bool ascii = true;
    for (QChar ch : s)
        ascii = ascii && ch.unicode() >= 0x20 && ch.unicode() < 0x7f;
    if (ascii)
        return s.toLatin1();
    // "=?UTF-8?B?" + base64 + "?=" within 75 characters: at most 45 bytes per word,
    // never splitting a character.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        QString ch(s.at(i));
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
    msg += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    msg += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) +
           "@korvan-service>\r\n";
    msg += "MIME-Version: 1.0\r\n";
    msg += "Content-Type: text/plain; charset=UTF-8\r\n";
    msg += "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray body = m.body.toUtf8().toBase64();
    for (qsizetype i = 0; i < body.size(); i += 76)
        msg += body.mid(i, 76) + "\r\n";
    msg += ".\r\n";
    return msg;
}

QString send(const Settings &s, const Mail &m, const std::function<void()> &accepted)
{
    return Session(s).send(m, accepted);
}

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
        QSqlQuery q = exec(
            u"INSERT INTO mail_outbox(created_at, kind, computer_id, user_id, carino, to_address, "
            "reply_to, subject, body, status, attempts, next_attempt_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, '') RETURNING id"_s,
            {localNow(), kind, text(computerId), userId > 0 ? QVariant(userId) : QVariant(),
             carino > 0 ? QVariant(carino) : QVariant(), text(m.to), text(m.replyTo),
             text(m.subject), text(m.body)});
        if (q.next())
            id = q.value(0).toInt();
        q.finish();
        tx.commit();
    }
    wake();
    return id;
}

int deliverDue()
{
    const auto s = settings();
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
        QSqlQuery q = exec(u"SELECT id, attempts, to_address, reply_to, subject, body "
                           "FROM mail_outbox WHERE status = 0 AND next_attempt_at <= ? "
                           "ORDER BY id DESC LIMIT "_s +
                               QString::number(kBatch),
                           {utcIn(0)});
        while (q.next())
            due.append({q.value(0).toInt(),
                        q.value(1).toInt(),
                        {q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                         q.value(5).toString()}});
    }
    int delivered = 0;
    for (Due &d : due) {
        if (g_stopping)
            break;
        // Claimed by whoever counts the attempt first (several service processes may share
        // one database); the claim moves the next attempt out of the others' way.
        QSqlQuery claim = exec(u"UPDATE mail_outbox SET attempts = attempts + 1, "
                               "next_attempt_at = ? WHERE id = ? AND status = 0 AND attempts = ?"_s,
                               {utcIn(kLeaseSeconds), d.id, d.attempts});
        if (claim.numRowsAffected() != 1)
            continue;
        g_claimed = d.id;
        const auto unclaim = qScopeGuard([] { g_claimed = 0; });
        const int attempts = d.attempts + 1;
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
            if (error.isEmpty())
                error = u"SMTP oturumu tamamlanmadı"_s;
            exec(u"UPDATE mail_outbox SET error = ?, next_attempt_at = ? WHERE id = ?"_s,
                 {error.left(500), utcIn(retryDelaySeconds(attempts, base)), d.id});
        }
    }
    return delivered;
}

void startOutbox(QTextStream &out)
{
    QMutexLocker lock(&g_mutex);
    if (g_deliverer)
        return;
    auto *thread = new QThread;
    g_thread = thread;
    thread->setObjectName(u"mail-outbox"_s);
    g_deliverer = new Deliverer;
    g_deliverer->moveToThread(thread);
    auto *timer = new QTimer;
    timer->setInterval(kPollMs);
    timer->moveToThread(thread);
    QObject::connect(thread, &QThread::started, timer, qOverload<>(&QTimer::start));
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
    g_stopping = true;
    QMutexLocker lock(&g_mutex);
    QThread *thread = g_thread;
    lock.unlock();
    if (!thread)
        return 0;
    thread->quit();
    if (thread->wait(waitMs))
        return 0;
    // A delivery still talking to its mail server: its row is handed back at once rather
    // than after the lease, so another process (or the next start) sends it.
    const int id = g_claimed.exchange(0);
    if (id == 0)
        return 0;
    exec(u"UPDATE mail_outbox SET next_attempt_at = ? WHERE id = ? AND status = 0"_s,
         {utcIn(0), id});
    return 1;
}

} // namespace korvan::service::smtp
