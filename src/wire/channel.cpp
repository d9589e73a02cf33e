#include "channel.h"

#include "catalogue.h"

#include <QSslSocket>
#include <QTcpSocket>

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
    close();
    m_decoder = FrameDecoder(m_endpoint.frameLimit);
    if (m_endpoint.tls) {
        auto *ssl = new QSslSocket;
        m_socket.reset(ssl);
        ssl->connectToHostEncrypted(m_endpoint.host, m_endpoint.port);
        if (!ssl->waitForEncrypted(m_endpoint.connectTimeoutMs)) {
            const QString err = ssl->errorString();
            close();
            throw TransportError(u"Bağlantı kurulamadı: %1"_s.arg(err));
        }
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
}

void Channel::close()
{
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
    if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(m_endpoint.readTimeoutMs))
        return false;
    m_decoder.append(m_socket->readAll());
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
    discardStream();
    const QByteArray frame = encodeFrame(request.toJson());
    if (m_socket->write(frame) != frame.size())
        throw TransportError(u"İstek gönderilemedi: %1"_s.arg(m_socket->errorString()));
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(m_endpoint.readTimeoutMs))
            throw TransportError(u"İstek gönderilemedi: %1"_s.arg(m_socket->errorString()));
    }
    QByteArray payload;
    for (;;) {
        const auto st = m_decoder.next(&payload);
        if (st == FrameDecoder::Status::Frame)
            break;
        if (st == FrameDecoder::Status::TooLarge) {
            close();
            throw TransportError(u"Yanıt çok büyük"_s);
        }
        if (!fill()) {
            const QString err = m_socket ? m_socket->errorString() : QString();
            close();
            throw TransportError(u"Yanıt alınamadı: %1"_s.arg(err));
        }
    }
    QString err;
    auto resp = Response::fromJson(payload, &err);
    if (!resp) {
        close();
        throw TransportError(err);
    }
    m_streamLeft = qMax<qint64>(0, resp->stream);
    return *resp;
}

QByteArray Channel::readStreamChunk(qint64 max)
{
    if (m_streamLeft <= 0)
        return {};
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
    return out;
}

CallOutcome invoke(Channel &channel, const MethodDef &def, const QJsonArray &inputs,
                   const QString &auth, const std::optional<Login> &login)
{
    Request req;
    req.method = def.commandText();
    req.params = inputs;
    req.auth = auth;
    req.login = login;
    const Response resp = channel.exchange(req);
    if (!resp.ok())
        throw RemoteError(resp.error);
    if (resp.result.size() != def.resultSlots())
        throw TransportError(
            u"%1 yanıtı beklenmeyen biçimde: %2 değer geldi, %3 bekleniyordu"_s.arg(def.name)
                .arg(resp.result.size())
                .arg(def.resultSlots()));
    return {resp.result, resp.auth, resp.stream};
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
        if (chunk.size() < 1024)
            break;
    }
    if (buf.size() != announced)
        return {};
    return buf;
}

} // namespace korvan::wire
