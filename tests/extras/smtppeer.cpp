/*
 * A loopback SMTP server for tests. newConnection calls baglanti, which greets each waiting socket
 * and gives it a readyRead handler that works through complete lines. Outside DATA, a line is
 * matched as a command by its trimmed, upper-cased text. Inside DATA, lines are collected into raw
 * until a lone dot. Then the header is split from the body at the first blank line, the Subject is
 * decoded through basligiCoz, the body is decoded as base64 UTF-8, and the mail is appended to
 * mails. Each connection's mail in progress and its in-DATA flag live in shared_ptrs held by that
 * socket's lambda.
 */
#include "smtppeer.h"

#include <QRegularExpression>
#include <QTcpSocket>

namespace korvan::test {

using namespace Qt::StringLiterals;

QString basligiCoz(const QByteArray &header)
{
    // Unfolding removes each CRLF plus space, so an encoded word split across header lines matches
    // as one; for example "a\r\n b" becomes "ab".
    QByteArray h = header;
    h.replace("\r\n ", "");
    // Only the upper-case "UTF-8" charset with "B" encoding matches; any other encoded word is
    // kept as raw text.
    static const QRegularExpression kelime(u"=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="_s);
    QByteArray bytes;
    // Latin-1 maps each byte to one character, so match offsets in s are byte offsets in h, and
    // toLatin1 gives the bytes back unchanged.
    QString s = QString::fromLatin1(h);
    qsizetype son = 0;
    auto it = kelime.globalMatch(s);
    // With no encoded word at all, the whole header is read as UTF-8.
    if (!it.hasNext())
        return QString::fromUtf8(h);
    while (it.hasNext()) {
        const auto m = it.next();
        // Text between matches is copied unchanged, so "=?UTF-8?B?QQ==?= x" yields "A x", and
        // spaces between two encoded words remain.
        bytes += s.mid(son, m.capturedStart() - son).toLatin1();
        bytes += QByteArray::fromBase64(m.captured(1).toLatin1());
        son = m.capturedEnd();
    }
    // Whatever follows the last encoded word is appended unchanged.
    bytes += s.mid(son).toLatin1();
    return QString::fromUtf8(bytes);
}

SmtpPeer::SmtpPeer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SmtpPeer::baglanti);
}

bool SmtpPeer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void SmtpPeer::close()
{
    m_server.close();
}

void SmtpPeer::baglanti()
{
    // One newConnection signal can stand for several queued sockets, so all of them are taken
    // here.
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        // Shared so the state lasts across readyRead calls; each socket gets its own.
        auto mail = std::make_shared<AlinanMail>();
        auto veride = std::make_shared<bool>(false);
        s->write("220 test ESMTP\r\n");
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s, mail, veride] {
            // A partial line stays buffered until a later readyRead completes it.
            while (s->canReadLine()) {
                const QByteArray satir = s->readLine();
                if (*veride) {
                    // Only an exact ".\r\n" ends the data; a dot line ending in a bare LF is
                    // stored as content.
                    if (satir == ".\r\n") {
                        *veride = false;
                        const qsizetype bos = mail->raw.indexOf("\r\n\r\n");
                        const QByteArray bas = mail->raw.left(bos);
                        // Lazily captures the Subject value, including folded continuation lines,
                        // up to a CRLF followed by a non-space character, which is the start of
                        // the next header.
                        static const QRegularExpression konu(
                            u"^Subject: (.*?)\\r\\n(?=\\S)"_s,
                            QRegularExpression::MultilineOption |
                                QRegularExpression::DotMatchesEverythingOption);
                        // The appended "\r\nX" gives the lookahead a following line when Subject
                        // is the last header; without a Subject the capture is empty.
                        const auto m = konu.match(QString::fromLatin1(bas + "\r\nX"));
                        mail->subject = basligiCoz(m.captured(1).toLatin1());
                        // The body is everything after the blank line, with line breaks removed
                        // before base64 decoding.
                        mail->body = QString::fromUtf8(
                            QByteArray::fromBase64(mail->raw.mid(bos + 4).replace("\r\n", "")));
                        mails.append(*mail);
                        *mail = AlinanMail();
                        s->write("250 OK\r\n");
                    } else {
                        // Undoes dot-stuffing: a line that starts with ".." loses one dot.
                        mail->raw += satir.startsWith("..") ? satir.mid(1) : satir;
                    }
                    continue;
                }
                // Only the command comparison uses this form; values are cut from the original
                // line.
                const QByteArray k = satir.trimmed().toUpper();
                if (k.startsWith("EHLO"))
                    s->write("250-test\r\n250 8BITMIME\r\n");
                else if (k.startsWith("MAIL FROM:")) {
                    // Everything after "MAIL FROM:" is kept, angle brackets and any parameters
                    // included.
                    mail->from = QString::fromUtf8(satir.trimmed().mid(10));
                    s->write("250 OK\r\n");
                } else if (k.startsWith("RCPT TO:")) {
                    // Each RCPT adds one recipient, stored verbatim with its brackets.
                    mail->to << QString::fromUtf8(satir.trimmed().mid(8));
                    s->write("250 OK\r\n");
                } else if (k == "DATA") {
                    *veride = true;
                    s->write("354 go on\r\n");
                } else if (k == "QUIT") {
                    s->write("221 bye\r\n");
                    // The disconnected signal then schedules the socket's deletion.
                    s->disconnectFromHost();
                } else {
                    // Any other command, such as RSET or NOOP, is simply accepted.
                    s->write("250 OK\r\n");
                }
            }
        });
    }
}

} // namespace korvan::test
