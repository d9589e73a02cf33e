#pragma once
// The header a load balancer such as HAProxy puts before a connection's own bytes to name the
// caller it came from (its "PROXY protocol", version 1 in text or version 2 in binary). The
// service believes it only from the balancers it is told of; behind one, every caller would
// otherwise share the balancer's address, and so its login brakes and connection caps.

#include <QByteArrayView>
#include <QHostAddress>
#include <QString>

namespace korvan::service {

struct ProxyHeader
{
    enum class Status {
        NeedMore, // not whole yet
        Invalid,  // not a header, or a broken one
        Done,
    };
    Status status = Status::NeedMore;
    qsizetype length = 0; // bytes of the header, when Done
    // The caller's address, when Done; null when the balancer speaks for itself (its own
    // health check) or names no address the service can use.
    QString address;
};

// Reads the header at the start of bytes.
ProxyHeader readProxyHeader(QByteArrayView bytes);

// The address as IPv4 when it is an IPv4 address mapped into IPv6.
QHostAddress plainAddress(const QHostAddress &address);

} // namespace korvan::service
