/*
 * A blocking client connection that sends framed JSON requests and reads framed responses from one
 * socket, with an optional TLS path that checks the peer through TlsTrust before any call. Bytes
 * from the socket all go into one FrameDecoder: exchange() takes a response frame from it, and any
 * stream the response announces is then taken raw from the same buffer by readStreamChunk().
 * m_streamLeft, the decoder buffer and m_idle together decide whether the connection can carry
 * another call. invoke() and readAnnouncedStream() sit on top, checking a response against a
 * catalogue entry and collecting an announced stream.
 */
#include "channel.h"

#include "catalogue.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace korvan::wire {

using namespace Qt::StringLiterals;

Channel::Channel(Endpoint endpoint)
    : m_endpoint(std::move(endpoint)), m_decoder(m_endpoint.frameLimit)
{
}

Channel::~Channel()
{
    close();
}

bool Channel::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void Channel::open()
{
    // Opening again first drops the old socket, and the decoder is replaced so bytes left from the
    // previous connection are never read as part of the new one.
    close();
    m_decoder = FrameDecoder(m_endpoint.frameLimit);
    m_received = 0;
    if (m_endpoint.tls) {
        openTls();
        return;
    }
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(m_endpoint.host, m_endpoint.port);
    if (!m_socket->waitForConnected(m_endpoint.connectTimeoutMs)) {
        const QString err = m_socket->errorString();
        close();
        throw TransportError(u"Bağlantı kurulamadı: %1"_s.arg(err));
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_idle.start();
}

void Channel::openTls()
{
    const QString where = u"%1:%2"_s.arg(m_endpoint.host).arg(m_endpoint.port);
    const TlsTrust trust(m_endpoint.caFile, m_endpoint.pin);
    // Trust settings that cannot be used refuse the connection before any socket is made.
    if (const QString why = trust.problem(); !why.isEmpty())
        throw UntrustedPeerError(TlsTrust::refusal(where, why));
    auto *ssl = new QSslSocket;
    m_socket.reset(ssl);
    ssl->setSslConfiguration(trust.configuration());
    ssl->connectToHostEncrypted(m_endpoint.host, m_endpoint.port);
    if (!ssl->waitForEncrypted(m_endpoint.connectTimeoutMs)) {
        // These are captured before close(), which destroys the socket they come from.
        const QList<QSslError> errors = ssl->sslHandshakeErrors();
        const QString err = ssl->errorString();
        const QSslCertificate peer = ssl->peerCertificate();
        close();
        // Handshake errors mean the peer was refused, so the reason comes from judging them; a
        // time-out or network failure without them is an ordinary transport error.
        if (!errors.isEmpty())
            throw UntrustedPeerError(TlsTrust::refusal(where, trust.judge(peer, errors)));
        throw TransportError(u"Bağlantı kurulamadı: %1"_s.arg(err));
    }
    // Even a handshake that succeeded is judged once more with no errors, and a non-empty reason
    // still refuses the peer.
    if (const QString why = trust.judge(ssl->peerCertificate(), {}); !why.isEmpty()) {
        close();
        throw UntrustedPeerError(TlsTrust::refusal(where, why));
    }
    ssl->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_idle.start();
}

namespace {

// Whether reading the socket would not block: bytes, an end of file or an error are waiting.
bool readable(qintptr fd)
{
#ifdef Q_OS_WIN
    // A zero time-out makes the poll only check, never wait; any ready state, including a hang-up
    // or error, counts.
    WSAPOLLFD p{SOCKET(fd), POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, 0) != 0;
#else
    pollfd p{int(fd), POLLIN, 0};
    return ::poll(&p, 1, 0) != 0;
#endif
}

} // namespace

bool Channel::isReusable() const
{
    if (!isOpen() || m_streamLeft > 0 || m_decoder.buffered() > 0 || m_socket->bytesAvailable() > 0)
        return false;
    if (m_endpoint.reuseIdleMs <= 0 || !m_idle.isValid() ||
        m_idle.elapsed() > m_endpoint.reuseIdleMs)
        return false;
    // Readable while no call is under way: the other side has closed the connection (end of
    // file, a reset) or sent something unasked. Either way it cannot carry a call.
    return !readable(m_socket->socketDescriptor());
}

void Channel::releaseThread()
{
    if (m_socket)
        m_socket->moveToThread(nullptr);
}

void Channel::takeThread()
{
    if (m_socket && m_socket->thread() != QThread::currentThread())
        m_socket->moveToThread(QThread::currentThread());
}

void Channel::close()
{
    // Zeroed even without a socket, so no later call expects stream bytes from a closed
    // connection.
    m_streamLeft = 0;
    if (!m_socket)
        return;
    m_socket->abort();
    m_socket.reset();
}

bool Channel::fill()
{
    if (!m_socket)
        return false;
    // Waits only when nothing is already queued in the socket; a time-out or a closed peer both
    // end in false.
    if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(m_endpoint.readTimeoutMs))
        return false;
    const QByteArray bytes = m_socket->readAll();
    m_received += bytes.size();
    m_decoder.append(bytes);
    return true;
}

void Channel::discardStream()
{
    while (m_streamLeft > 0) {
        if (readStreamChunk(64 * 1024).isEmpty())
            break;
    }
}

Response Channel::exchange(const Request &request)
{
    if (!isOpen())
        throw TransportError(u"Bağlantı açık değil"_s);
    // Unread bytes of the previous call's stream are drained first; left in the decoder, they
    // would be taken as the next frame's length header.
    discardStream();
    Request sent = request;
    // Works on a copy so the caller's request is not changed when compression is asked for.
    if (m_endpoint.compress)
        sent.accept = Compression::Zlib;
    const QByteArray frame = encodeFrame(sent.toJson());
    const auto sendFailed = [this] {
        const QString err = m_socket->errorString();
        close();
        return TransportError(u"İstek gönderilemedi: %1"_s.arg(err));
    };
    if (m_socket->write(frame) != frame.size())
        throw sendFailed();
    // Waits until everything is written, because there is no event loop to flush the socket later.
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(m_endpoint.readTimeoutMs))
            throw sendFailed();
    }
    QByteArray payload;
    for (;;) {
        const auto st = m_decoder.next(&payload);
        if (st == FrameDecoder::Status::Frame)
            break;
        if (st == FrameDecoder::Status::TooLarge) {
            // Once a length is refused, the remaining bytes cannot be matched to frame boundaries
            // again, so the connection is dropped.
            close();
            throw TransportError(u"Yanıt çok büyük"_s, true);
        }
        if (!fill()) {
            // fill() may fail with the socket still open (a time-out), so its error text is taken
            // before close().
            const QString err = m_socket ? m_socket->errorString() : QString();
            close();
            throw TransportError(u"Yanıt alınamadı: %1"_s.arg(err), true);
        }
    }
    const std::optional<QByteArray> json = decodePayload(payload, m_endpoint.frameLimit);
    if (!json) {
        close();
        throw TransportError(u"Yanıt çözülemedi"_s, true);
    }
    QString err;
    auto resp = Response::fromJson(*json, &err, m_directTables);
    if (!resp) {
        close();
        throw TransportError(err, true);
    }
    // Stream bytes may already be sitting in the decoder behind this frame; readStreamChunk()
    // takes them from there before reading the socket again.
    m_streamLeft = qMax<qint64>(0, resp->stream);
    m_idle.start();
    return std::move(*resp);
}

QByteArray Channel::readStreamChunk(qint64 max)
{
    if (m_streamLeft <= 0)
        return {};
    // For example, 3000 bytes left and max 1024 gives a 1024-byte chunk and leaves 1976; the final
    // call returns the last 952.
    const qint64 want = qMin(max, m_streamLeft);
    QByteArray out;
    while (out.size() < want) {
        if (m_decoder.buffered() == 0 && !fill()) {
            // The peer went away: the stream ends short.
            m_streamLeft = 0;
            break;
        }
        out.append(m_decoder.takeRaw(want - out.size()));
    }
    m_streamLeft -= out.size();
    // The idle clock restarts only once the stream has been read to its end.
    if (m_streamLeft == 0)
        m_idle.start();
    return out;
}

CallOutcome invoke(Channel &channel, const MethodDef &def, const QJsonArray &inputs,
                   const QString &auth, const std::optional<Login> &login, const QString &computer)
{
    Request req;
    req.method = def.commandText();
    req.params = inputs;
    req.auth = auth;
    // The computer identifier goes out only together with a token.
    if (!auth.isEmpty())
        req.computer = computer;
    req.login = login;
    Response resp = channel.exchange(req);
    if (!resp.ok())
        throw RemoteError(resp.error);
    // A method with two out parameters and a result must answer with exactly three values; any
    // other count is refused as a transport error.
    if (resp.result.size() != def.resultSlots())
        throw TransportError(
            u"%1 yanıtı beklenmeyen biçimde: %2 değer geldi, %3 bekleniyordu"_s.arg(def.name)
                .arg(resp.result.size())
                .arg(def.resultSlots()));
    return {resp.result, resp.auth, resp.stream, std::move(resp.firstTable)};
}

QByteArray readAnnouncedStream(Channel &channel, qint64 announced,
                               const std::function<void(qint64, qint64)> &progress)
{
    if (announced <= 0)
        return {};
    QByteArray buf;
    for (;;) {
        const QByteArray chunk = channel.readStreamChunk(1024);
        buf.append(chunk);
        if (progress)
            progress(buf.size(), announced);
        // A chunk shorter than 1024 bytes ends the loop. With 2500 bytes announced, chunks of
        // 1024, 1024 and 452 are read; with 2048, the third read returns empty. A stream that ends
        // early leaves buf short of the announced size.
        if (chunk.size() < 1024)
            break;
    }
    if (buf.size() != announced)
        return {};
    return buf;
}

} // namespace korvan::wire
