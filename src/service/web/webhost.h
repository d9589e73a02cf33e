#pragma once
// The firm's small web host (product photos, payment page, request form, home
// page) and the maker's host (IP echo, setup download), on their own port.
// HTTP is spoken by libmicrohttpd on threads of its own; the pages are the
// plain functions of webroutes.h.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

struct sockaddr;

namespace korvan::service {

struct WebOptions
{
    QString bindAddress = QStringLiteral("127.0.0.1");
    quint16 port = 8080;
    // Proxies whose X-Forwarded-For names the caller; from anyone else it is ignored.
    QList<QPair<QHostAddress, int>> proxyFrom;
    // PEM files; with both set the port speaks HTTPS only.
    QString tlsCertificate;
    QString tlsKey;
    int threads = 4;
    int maxConnections = 0;  // 0: from the open-file limit, at most 16384
    int maxPerAddress = 64;  // proxies named by proxyFrom are not limited
    int timeoutSeconds = 10; // a connection that sends nothing for this long is closed
};

class WebHost : public QObject
{
    Q_OBJECT
public:
    explicit WebHost(WebOptions options, QObject *parent = nullptr);
    ~WebHost() override;
    bool start(QString *error);
    quint16 port() const;
    // Reads the certificate and key files again; connections opened afterwards get them.
    bool reloadCertificate(QString *error);
    // Serves a connection accepted elsewhere (the fuzz target's socket pairs) as if it had
    // come from peer. Takes the descriptor; false when the host refused it.
    bool addConnection(int fd, const sockaddr *peer, unsigned peerLength);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace korvan::service
