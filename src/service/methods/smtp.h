#pragma once
// Mail from the service: the SMTP settings, one SMTP session per message, and
// the outbox. Every message is stored in mail_outbox first; a delivery thread
// hands due messages to the SMTP server and retries a failed one with a growing
// pause, so a mail server that is down loses nothing.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QTextStream;

namespace korvan::service::smtp {

// From the settings table: smtp_host (empty: no server), smtp_port (25),
// smtp_security ("", "starttls" or "ssl"; "ssl" by default on port 465),
// smtp_user, smtp_password, smtp_from (else firm_email), smtp_to (else firm_email),
// smtp_ca_file (authorities to check the server's certificate against, else the system's).
struct Settings
{
    QString host;
    int port = 25;
    QString security;
    QString user;
    QString password;
    QString from;
    QString to;
    QString fromName;
    QString caFile;
    // Longest wait for one reply of the server, in seconds: RFC 5321 gives the end of the
    // message ten minutes, the other commands five.
    int replyTimeoutSeconds = 600;
};
std::optional<Settings> settings();

struct Mail
{
    QString to;
    QString replyTo;
    QString subject;
    QString body;
    // Kept with the outbox row, so every attempt sends the same message: "<...@...>".
    QByteArray messageId;
    QDateTime created; // the Date header; now when not set
};

// A new Message-ID ("<random@korvan-service>").
QByteArray newMessageId();

bool isMailAddress(const QString &s);

// A header value: ASCII as it is, otherwise UTF-8 encoded words of at most 75
// characters each; line breaks never survive.
QByteArray headerText(const QString &value);
// The whole message: headers and the base64 UTF-8 body (the transfer adds the closing dot).
QByteArray message(const Settings &s, const Mail &m);

// One SMTP session for one message (libcurl); accepted (when set) runs once the server has
// taken the message, before QUIT. Empty on success, else what went wrong. A password is sent
// only over TLS (starttls or ssl), and the server's certificate is checked.
QString send(const Settings &s, const Mail &m, const std::function<void()> &accepted = {});

// Stores the message in the outbox (in the caller's transaction when one is
// open) and wakes the delivery. Returns the outbox row's id.
int queue(const QString &kind, const QString &computerId, int userId, int carino, const Mail &m);

// One delivery pass over the due messages of the outbox (also used by tests and
// tools); returns how many were delivered.
int deliverDue();

// Starts the delivery thread of this process; says on out where mail goes.
void startOutbox(QTextStream &out);
// Lets the delivery thread finish the message it is sending (up to waitMs) and take no
// more; a row it still holds after that is released for immediate retry. Returns how
// many rows were released.
int stopOutbox(int waitMs);
// Pause before the n-th retry: base * 2^(n-1) seconds, at most one hour.
int retryDelaySeconds(int attempts, int baseSeconds);

} // namespace korvan::service::smtp
