#include "server.h"

#include "frame.h"
#include "store.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

bool writeAll(QTcpSocket &s, const QByteArray &bytes, int timeoutMs)
{
    qint64 off = 0;
    while (off < bytes.size()) {
        const qint64 n = s.write(bytes.constData() + off, qMin<qint64>(bytes.size() - off, 1 << 20));
        if (n < 0)
            return false;
        off += n;
        while (s.bytesToWrite() > (4 << 20))
            if (!s.waitForBytesWritten(timeoutMs))
                return false;
    }
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(timeoutMs))
            return false;
    return true;
}

} // namespace

void serveConnection(qintptr socketDescriptor, const Dispatcher &dispatcher, const ServerOptions &options)
{
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(socketDescriptor))
        return;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    wire::FrameDecoder decoder(options.frameLimit);
    for (;;) {
        QByteArray payload;
        const auto st = decoder.next(&payload);
        if (st == wire::FrameDecoder::Status::TooLarge) {
            const auto r = wire::Response::failure(
                u"İstek çok büyük: %1 bayt, sınır %2 bayt"_s.arg(decoder.announcedLength()).arg(options.frameLimit));
            writeAll(socket, wire::encodeFrame(r.toJson()), 5000);
            break;
        }
        if (st == wire::FrameDecoder::Status::NeedMore) {
            if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
                break;
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(options.idleTimeoutMs))
                break;
            decoder.append(socket.readAll());
            continue;
        }
        QString err;
        DispatchResult result;
        wire::Compression accept = wire::Compression::None; // what the caller can read
        if (auto req = wire::Request::fromJson(payload, &err)) {
            accept = req->accept;
            result = dispatcher.dispatch(*req);
        } else {
            result.response = wire::Response::failure(err);
        }
        if (!writeAll(socket, wire::encodeFrame(result.response.toJson(), accept), 30000))
            break;
        if (result.response.stream >= 0 && !result.stream.isEmpty() &&
            !writeAll(socket, result.stream, 30000))
            break;
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
}

Server::Server(ServerOptions options, QObject *parent) : QTcpServer(parent), m_options(std::move(options))
{
    m_pool.setMaxThreadCount(qMax(1, m_options.workers));
    m_pool.setExpiryTimeout(-1);
}

Server::~Server()
{
    close();
    m_pool.waitForDone(5000);
}

bool Server::start(QString *error)
{
    const QHostAddress addr(m_options.bindAddress);
    if (!listen(addr.isNull() ? QHostAddress(QHostAddress::LocalHost) : addr, m_options.port)) {
        if (error)
            *error = u"%1:%2 dinlenemiyor: %3"_s.arg(m_options.bindAddress).arg(m_options.port).arg(errorString());
        return false;
    }
    return true;
}

void Server::incomingConnection(qintptr socketDescriptor)
{
    if (m_active.load() >= m_options.workers + m_options.maxQueued) {
        QTcpSocket s;
        if (s.setSocketDescriptor(socketDescriptor)) {
            const auto r = wire::Response::failure(u"Sunucu meşgul, lütfen biraz sonra tekrar deneyin"_s);
            s.write(wire::encodeFrame(r.toJson()));
            s.waitForBytesWritten(1000);
            s.abort();
        }
        return;
    }
    ++m_active;
    m_pool.start([this, socketDescriptor] {
        serveConnection(socketDescriptor, m_dispatcher, m_options);
        --m_active;
    });
}

} // namespace korvan::service
