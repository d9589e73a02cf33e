// The web host as a stranger reaches it: the bytes of a connection go to libmicrohttpd,
// which reads the heads, and from there through the host's checks to the pages (against
// an empty, migrated database with one photo). Each input is one connection of a socket
// pair, its sending side shut after the input. Half the inputs come from the proxy the host
// believes, so X-Forwarded-For counts.

#include "fuzzdriver.h"

#include "store/store.h"
#include "web/webhost.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvan;

namespace {

struct World
{
    QTemporaryDir dir;
    std::unique_ptr<service::WebHost> host;
};

// Count of each status code found in replies, keyed by its three digits.
QHash<int, qint64> g_statuses;
// Connections that ended without a single byte back.
qint64 g_closedUnanswered = 0;

// One host for the whole process, built on the first call through a static local, after the
// database is configured, migrated and given its photo.
World &world()
{
    static World *w = [] {
        auto *w = new World;
        QString err;
        if (!service::Store::configure(w->dir.filePath(u"fuzz.db"_s), &err) ||
            !service::Store::migrate(&err))
            qFatal("fuzz database: %s", qPrintable(err));
        // If the insert throws, setup goes on without the photo.
        try {
            service::exec(u"INSERT INTO stock_pictures(stokno, seq, content_type, data) "
                          "VALUES (1, 1, 'image/png', ?)"_s,
                          {QByteArray("\x89PNG\r\n\x1a\n0000")});
        } catch (...) {
            // A schema that wants the item first: the photo route answers 404 instead.
        }
        service::WebOptions o;
        o.port = 0;
        // One thread and a 2 s timeout; the very large per-address limit keeps the many
        // connections from the two peer addresses from being capped.
        o.threads = 1;
        o.timeoutSeconds = 2;
        o.maxPerAddress = 1 << 20;
        o.proxyFrom = {{QHostAddress(u"127.0.0.2"_s), 32}};
        w->host = std::make_unique<service::WebHost>(o);
        if (!w->host->start(&err))
            qFatal("fuzz web host: %s", qPrintable(err));
        return w;
    }();
    return *w;
}

// Sends one input over a socket pair and gathers the reply until the host closes, 150 ms pass in
// silence after the shut, or 10 s pass in all.
void oneInput(const QByteArray &input)
{
    World &w = world();
    // Inputs are cut at 128 KiB.
    const QByteArray bytes = input.left(128 * 1024);
    int pair[2];
    // Non-blocking ends so neither send nor recv can stall the loop; poll decides when each is
    // tried.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0)
        fuzz::fault("socketpair", bytes);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(40000);
    peer.sin_addr.s_addr = htonl(bytes.size() % 2 ? 0x7f000002 : 0x7f000001);
    if (!w.host->addConnection(pair[1], reinterpret_cast<sockaddr *>(&peer), sizeof peer)) {
        ::close(pair[0]);
        fuzz::fault("the host refused a connection", bytes);
    }
    const int fd = pair[0];
    QElapsedTimer clock;
    clock.start();
    qsizetype sent = 0;
    bool shut = false;
    QByteArray reply;
    for (;;) {
        // Shutting the write side once all is sent marks the end of input; an empty input is shut
        // on the first pass.
        if (sent == bytes.size() && !shut) {
            ::shutdown(fd, SHUT_WR);
            shut = true;
        }
        // Once all is sent, a pause means the host waits for more (an unfinished head): the
        // connection is closed, as such a caller's would be in time.
        pollfd p{fd, short(POLLIN | (shut ? 0 : POLLOUT)), 0};
        // Waits up to 1 s while sending, then 150 ms after the shut.
        const int ready = ::poll(&p, 1, shut ? 150 : 1000);
        // Checked after every poll, so a connection that keeps trickling or stalling past 10 s in
        // all is reported.
        if (clock.elapsed() > 10000)
            fuzz::fault("the host kept a connection busy for 10 s", bytes);
        if (ready == 0 && shut)
            break;
        if (p.revents & POLLOUT) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
            const ssize_t n =
                ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
            else if (errno != EAGAIN)
                sent = bytes.size(); // the host closed: the rest is not read
        }
        // POLLHUP and POLLERR also lead into recv, whose 0 or error ends the loop.
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                reply.append(buffer, n);
            else if (n == 0 || errno != EAGAIN)
                break;
        }
    }
    ::close(fd);
    if (reply.isEmpty())
        ++g_closedUnanswered;
    // Counts each status line at the reply's start or a line's start, so pipelined replies each
    // count: "HTTP/1.1 200 OK" adds one to 200, the 9 skipping "HTTP/1.1 ".
    for (qsizetype at = reply.indexOf("HTTP/1.1 "); at >= 0;
         at = reply.indexOf("HTTP/1.1 ", at + 1))
        if (at == 0 || reply.at(at - 1) == '\n')
            ++g_statuses[reply.mid(at + 9, 3).toInt()];
}

fuzz::Target target()
{
    // A URL-encoded body with an encoded '@' and percent-encoded UTF-8 text.
    const QByteArray form =
        "carino=0&id=FUZZ-PC&firmaadi=A&adres1=B&ilce=C&sehir=D&telefon=1&yetkili=E&"
        "kullaniciadi=F&sifre=G&mail=a%40b.co&mesaj=%C3%A7ok+g%C3%BCzel";
    // Content-Length is computed from the body, and any extra headers go just before it.
    const auto post = [](const QByteArray &path, const QByteArray &body,
                         const QByteArray &more = {}) -> QByteArray {
        return "POST " + path +
               " HTTP/1.1\r\nHost: h\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
               more + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    const QByteArray get = "GET /ip.php HTTP/1.1\r\nHost: h\r\nX-Forwarded-For: 10.0.0.1, "
                           "203.0.113.7\r\n\r\n";
    // Seeds: pipelined GETs, HTTP/1.0 without Host, HEAD, 100-continue, a bad percent escape, an
    // empty chunked body, two conflicting Content-Length headers before a partial request, an
    // absolute URI and a folded header line.
    return {
        &oneInput,
        {get, get + "GET /resimgoster.ashx?id=1 HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n",
         "GET / HTTP/1.0\r\n\r\n", "HEAD /exe/KorvanSetup.exe HTTP/1.1\r\nHost: h\r\n\r\n",
         "GET /velkart.html?carino=7&sube=%C5%9Eube&firmasi=A%26B&bakiye=1.234,56 HTTP/1.1\r\n"
         "Host: h\r\n\r\n",
         "GET /formmailgonder.aspx?carino=0&kullanici=%20&id=PC HTTP/1.1\r\nHost: h\r\n\r\n",
         post("/formmailgonder.aspx", form),
         post("/formmailgonder.aspx", form, "Expect: 100-continue\r\n"),
         post("/FormMailGonder.aspx", "a=%ZZ"),
         "POST /ip.php HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         "GET /ip.php HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\nContent-Length: 0\r\n\r\n"
         "GET /",
         "GET http://h/resimgoster.ashx?id=00001 HTTP/1.1\r\nHost: h\r\nX-A: b\r\n c\r\n\r\n"},
        {"\r\n",
         "\r\n\r\n",
         "\n",
         " ",
         "\t",
         ":",
         "?",
         "&",
         "=",
         "%",
         "%00",
         "%FF",
         "%C5%9E",
         "+",
         "HTTP/1.1",
         "HTTP/1.0",
         "Host: h\r\n",
         "Content-Length: ",
         "Content-Length: 1\r\n",
         "Transfer-Encoding: chunked\r\n",
         "Expect: 100-continue\r\n",
         "Connection: close\r\n",
         "X-Forwarded-For: ",
         "::1",
         "Content-Type: application/x-www-form-urlencoded\r\n",
         QByteArray("\0", 1),
         "\xff",
         "/formmailgonder.aspx",
         "/resimgoster.ashx?id=",
         "/velkart.html?carino=",
         "/exe/KorvanSetup.exe",
         "/ip.php",
         "POST ",
         "GET ",
         "HEAD "},
        [] {
            QStringList s;
            for (auto it = g_statuses.cbegin(); it != g_statuses.cend(); ++it)
                s << u"%1 × %2"_s.arg(it.key()).arg(it.value());
            // Sorting makes the summary order the same from run to run.
            s.sort();
            return u"answers %1; %2 closed without one"_s.arg(s.join(u", "_s))
                .arg(g_closedUnanswered);
        },
    };
}

} // namespace

KORVAN_FUZZ_MAIN(target)
