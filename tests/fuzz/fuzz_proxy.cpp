// The PROXY header a load balancer puts before a connection (readProxyHeader). Besides
// crashes: what was read stays read as bytes arrive (a header found in a prefix is found,
// the same, in every longer input; a refused prefix stays refused), a header is never
// longer than the input, and a caller's address is one.

#include "fuzzdriver.h"

#include "server/proxyheader.h"

#include <QHostAddress>

using namespace Qt::StringLiterals;
using namespace korvan;
using service::ProxyHeader;

namespace {

// Tallies of the three outcomes; only the summary text at the end of target reads them.
qint64 g_done = 0, g_invalid = 0, g_more = 0;

// Two readings agree only when status, consumed length and address all match; every prefix and
// extension check below uses this.
bool same(const ProxyHeader &a, const ProxyHeader &b)
{
    return a.status == b.status && a.length == b.length && a.address == b.address;
}

void oneInput(const QByteArray &bytes)
{
    const ProxyHeader whole = service::readProxyHeader(bytes);
    switch (whole.status) {
    case ProxyHeader::Status::Done:
        ++g_done;
        // A finished header must consume at least one byte and no more than was given: in the
        // first seed the header line is 42 of the 47 bytes, with "frame" after it.
        if (whole.length <= 0 || whole.length > bytes.size())
            fuzz::fault("a header longer than the input", bytes);
        // An empty address passes; any other must parse as an IP address.
        if (!whole.address.isEmpty() && QHostAddress(whole.address).isNull())
            fuzz::fault("a caller's address that is none", bytes);
        // Cutting the input right after the header must not change the reading, so nothing after
        // the header may influence it.
        if (!same(service::readProxyHeader(bytes.left(whole.length)), whole))
            fuzz::fault("the header alone reads otherwise", bytes);
        // One byte short must be NeedMore, not Invalid or another header; for the 42-byte line the
        // 41-byte prefix lacks the final "\n".
        if (service::readProxyHeader(bytes.left(whole.length - 1)).status !=
            ProxyHeader::Status::NeedMore)
            fuzz::fault("a header's first part is not waited for", bytes);
        break;
    case ProxyHeader::Status::Invalid:
        ++g_invalid;
        // More bytes after a refused start must leave the reading identical, so a refusal rests
        // only on bytes already seen.
        if (!same(service::readProxyHeader(QByteArray(bytes + "\r\n\r\n" + bytes)), whole))
            fuzz::fault("a refused start is taken once more comes", bytes);
        break;
    case ProxyHeader::Status::NeedMore:
        ++g_more;
        // An unfinished header carries no length or address, so a caller cannot consume part of
        // it.
        if (whole.length != 0 || !whole.address.isEmpty())
            fuzz::fault("an unfinished header with a length", bytes);
        break;
    }
    // Every shorter piece is one the reader waits on or refuses, never another header.
    for (const qsizetype cut : {bytes.size() / 2, bytes.size() - 1}) {
        // Inputs of 0 or 1 byte give only cuts of 0, which are skipped.
        if (cut <= 0)
            continue;
        const ProxyHeader part = service::readProxyHeader(bytes.left(cut));
        // A prefix may finish a header only if the cut fell at or after the end of the header the
        // whole input gives.
        if (part.status == ProxyHeader::Status::Done && !same(part, whole))
            fuzz::fault("a prefix reads as another header", bytes);
        if (part.status == ProxyHeader::Status::Invalid &&
            whole.status != ProxyHeader::Status::Invalid)
            fuzz::fault("a refused prefix is taken once more comes", bytes);
    }
}

// Builds a binary version-2 PROXY header: the 12-byte signature, a version/command byte, a family
// byte and a big-endian length, then the address block as given.
QByteArray binary(quint8 command, quint8 family, const QByteArray &addresses)
{
    // The explicit length 12 keeps the embedded NUL, where the char pointer constructor alone
    // would stop.
    QByteArray b("\r\n\r\n\0\r\nQUIT\n", 12);
    b += char(0x20 | command);
    b += char(family);
    // High byte then low byte: the 12-byte v4 block gives 0x00, 0x0c and the 216-byte block gives
    // 0x00, 0xd8.
    b += char(addresses.size() >> 8);
    b += char(addresses.size() & 0xff);
    return b + addresses;
}

fuzz::Target target()
{
    // Two addresses then two 16-bit ports in wire order: 4+4+2+2 = 12 bytes here and 16+16+2+2 =
    // 36 for v6.
    const QByteArray v4 = QByteArray::fromHex("c0000201"
                                              "0a000001"
                                              "d431"
                                              "2382");
    const QByteArray v6 = QByteArray::fromHex("20010db8000000000000000000000005"
                                              "fe800000000000000000000000000001"
                                              "d431"
                                              "2382");
    // Seeds mix text and binary headers, trailing data, command 0 with no addresses, and a v4
    // block lengthened by three bytes past its addresses.
    return {
        &oneInput,
        {"PROXY TCP4 192.0.2.1 10.0.0.1 54321 9090\r\nframe",
         "PROXY TCP6 2001:db8::5 ::1 54321 9090\r\n", "PROXY UNKNOWN\r\n",
         "PROXY UNKNOWN ff:: ff:: 1 2\r\n", binary(1, 0x11, v4) + "frame", binary(1, 0x21, v6),
         binary(0, 0x00, {}), binary(1, 0x31, QByteArray(216, 'u')), binary(1, 0x11, v4 + "tlv")},
        {"PROXY ", "TCP4 ", "TCP6 ", "UNKNOWN", "\r\n", " ", "::ffff:1.2.3.4", "65535", "65536",
         "00001", "255.255.255.255", "1.2.3", QByteArray("\0", 1), "\xff", "\x0d\x0a"},
        [] {
            return u"%1 headers read, %2 refused, %3 waited on"_s.arg(g_done).arg(g_invalid).arg(
                g_more);
        },
    };
}

} // namespace

KORVAN_FUZZ_MAIN(target)
