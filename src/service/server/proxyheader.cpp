/*
 * Reads the PROXY header that a balancer puts before a connection's own bytes, choosing the text
 * or binary reader by the bytes it starts with. While the bytes so far could still become either
 * start, the result is NeedMore; anything else is Invalid. Each reader caps how far it looks, so a
 * sender cannot keep it waiting on an endless header. On Done, the result holds the header's
 * length, which the caller skips, and the caller's address, with IPv4 addresses mapped into IPv6
 * turned back into IPv4.
 */
#include "server/proxyheader.h"

#include <QHostAddress>
#include <QList>

#include <algorithm>
#include <cstring>

namespace korvan::service {

namespace {

using Status = ProxyHeader::Status;

constexpr char kTextStart[] = "PROXY ";
// A text header with no CR LF within these bytes is Invalid and not NeedMore.
constexpr qsizetype kTextLongest = 107; // with its CR LF, as version 1 bounds it
constexpr unsigned char kBinaryStart[12] = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                            0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
// Version 2 may carry extensions after the addresses; more than this is not a balancer's.
constexpr qsizetype kBinaryLongest = 16 + 1024;

ProxyHeader invalid()
{
    return {Status::Invalid, 0, {}};
}

ProxyHeader done(qsizetype length, const QHostAddress &address = {})
{
    // A null address becomes a null QString, which means that no caller is named.
    return {Status::Done, length, address.isNull() ? QString() : plainAddress(address).toString()};
}

// Whether bytes, shorter than start, could still become it.
bool mayBecome(QByteArrayView bytes, const void *start, qsizetype startLength)
{
    // Only the bytes present are compared: "PRO" may still become the start and needs more, while
    // "PRX" cannot.
    return bytes.size() < startLength &&
           std::memcmp(bytes.data(), start, size_t(bytes.size())) == 0;
}

bool isPort(const QByteArray &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // The length bound rejects padded ports such as "000080", which toUInt would read as 80.
    return ok && port <= 65535 && text.size() <= 5;
}

ProxyHeader readText(QByteArrayView bytes)
{
    // Only the first kTextLongest bytes are searched, so a CR LF beyond them is not found.
    const QByteArray head(bytes.data(), std::min(bytes.size(), kTextLongest));
    const qsizetype end = head.indexOf("\r\n");
    if (end < 0)
        return bytes.size() < kTextLongest ? ProxyHeader{} : invalid();
    // A doubled space yields an empty part, so the count of six fails.
    const QList<QByteArray> parts = head.left(end).split(' ');
    if (parts.size() < 2)
        return invalid();
    if (parts.at(1) == "UNKNOWN") // the rest is to be ignored
        return done(end + 2);
    if (parts.size() != 6 || !isPort(parts.at(4)) || !isPort(parts.at(5)))
        return invalid();
    const bool v4 = parts.at(1) == "TCP4";
    if (!v4 && parts.at(1) != "TCP6")
        return invalid();
    const auto address = [](const QByteArray &text) {
        return QHostAddress(QString::fromLatin1(text));
    };
    const QHostAddress source = address(parts.at(2));
    const QHostAddress::NetworkLayerProtocol family =
        v4 ? QHostAddress::IPv4Protocol : QHostAddress::IPv6Protocol;
    // Both addresses must be of the stated family, though only the source is returned.
    if (source.protocol() != family || address(parts.at(3)).protocol() != family)
        return invalid();
    return done(end + 2, source);
}

ProxyHeader readBinary(QByteArrayView bytes)
{
    if (bytes.size() < 16)
        return ProxyHeader{};
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const int version = b[12] >> 4, command = b[12] & 0x0F;
    // A fixed 16 bytes plus the big-endian length in bytes 14 and 15: 0x00 0x0C gives 28.
    const qsizetype length = 16 + ((qsizetype(b[14]) << 8) | b[15]);
    // This is checked before waiting for the rest, so a huge announced length fails at once.
    if (version != 2 || command > 1 || length > kBinaryLongest)
        return invalid();
    if (bytes.size() < length)
        return ProxyHeader{};
    if (command == 0) // LOCAL: the balancer's own connection
        return done(length);
    const unsigned char *a = b + 16;
    switch (b[13] >> 4) { // the address family; the low half is the transport
    case 0x1:
        // The IPv4 block holds two addresses and two ports, 12 bytes in all; only the source's
        // first 4 bytes are read.
        if (length < 16 + 12)
            return invalid();
        return done(length, QHostAddress(quint32(a[0]) << 24 | quint32(a[1]) << 16 |
                                         quint32(a[2]) << 8 | a[3]));
    case 0x2: {
        if (length < 16 + 36)
            return invalid();
        Q_IPV6ADDR ip6;
        std::memcpy(ip6.c, a, 16);
        return done(length, QHostAddress(ip6));
    }
    case 0x0: // unspecified
    case 0x3: // a Unix socket: no address of a caller
        return done(length);
    default:
        return invalid();
    }
}

} // namespace

QHostAddress plainAddress(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4) : address;
}

ProxyHeader readProxyHeader(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    if (bytes.startsWith(QByteArrayView(kTextStart)))
        return readText(bytes);
    // The size is checked first, so memcmp never reads past the bytes given.
    if (bytes.size() >= qsizetype(sizeof kBinaryStart) &&
        std::memcmp(bytes.data(), kBinaryStart, sizeof kBinaryStart) == 0)
        return readBinary(bytes);
    // The text start is compared without its terminating null.
    if (mayBecome(bytes, kTextStart, qsizetype(sizeof kTextStart) - 1) ||
        mayBecome(bytes, kBinaryStart, qsizetype(sizeof kBinaryStart)))
        return {};
    return invalid();
}

} // namespace korvan::service
