#pragma once
// A small SMTP server on loopback for the tests: it accepts every message and
// keeps what it received, decoded.

#include <QList>
#include <QStringList>
#include <QTcpServer>

namespace korvan::test {

struct AlinanMail
{
    QString from;
    QStringList to;
    QByteArray raw;  // the DATA as received (dot-stuffing undone)
    QString subject; // decoded
    QString body;    // decoded
};

class SmtpPeer : public QObject
{
    Q_OBJECT
public:
    explicit SmtpPeer(QObject *parent = nullptr);
    bool listen(quint16 port = 0);
    void close();
    quint16 port() const { return m_server.serverPort(); }
    QList<AlinanMail> mails;

private:
    void baglanti();
    QTcpServer m_server;
};

// "=?UTF-8?B?...?=" words (folded or not) back to text; other text as it is.
QString basligiCoz(const QByteArray &header);

} // namespace korvan::test
