#include "frame.h"

#include <QtEndian>

namespace korvan::wire {

QByteArray encodeFrame(const QByteArray &payload)
{
    QByteArray out;
    out.resize(4);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    out.append(payload);
    return out;
}

QByteArray encodeFrame(const QByteArray &payload, Compression compression)
{
    if (compression != Compression::Zlib || payload.size() < kCompressThreshold)
        return encodeFrame(payload);
    // Level 3: a 1,000-row stock table (334 KB) packs to 93 KB in 3.6 ms of CPU, level 6 to
    // 84 KB in 9.8 ms; on a 20 Mbit/s line the 10 KB more cost 4 ms, on 100 Mbit/s under 1 ms.
    // Both costs grow with the size alike, so one level serves every size. Any level decodes
    // the same (bench/line prints the table).
    const QByteArray packed = qCompress(payload, 3);
    if (packed.size() + 1 >= payload.size())
        return encodeFrame(payload);
    QByteArray out;
    out.resize(5);
    qToBigEndian<quint32>(quint32(packed.size() + 1), out.data());
    out[4] = kZlibMarker;
    out.append(packed);
    return out;
}

std::optional<QByteArray> decodePayload(const QByteArray &payload, qint64 limit)
{
    if (payload.isEmpty() || payload.front() != kZlibMarker)
        return payload;
    if (payload.size() < 5)
        return std::nullopt;
    const qint64 size = qFromBigEndian<quint32>(payload.constData() + 1);
    if (size > limit)
        return std::nullopt;
    if (size == 0)
        return QByteArray();
    QByteArray out =
        qUncompress(reinterpret_cast<const uchar *>(payload.constData() + 1), payload.size() - 1);
    if (out.size() != size)
        return std::nullopt;
    return out;
}

qint64 FrameDecoder::announcedLength() const
{
    if (m_buf.size() < 4)
        return -1;
    return qFromBigEndian<quint32>(m_buf.constData());
}

FrameDecoder::Status FrameDecoder::next(QByteArray *payload)
{
    const qint64 len = announcedLength();
    if (len < 0)
        return Status::NeedMore;
    if (len > m_limit)
        return Status::TooLarge;
    if (m_buf.size() < 4 + len)
        return Status::NeedMore;
    *payload = m_buf.mid(4, len);
    m_buf.remove(0, 4 + len);
    return Status::Frame;
}

QByteArray FrameDecoder::takeRaw(qint64 max)
{
    const qint64 n = qMin<qint64>(max, m_buf.size());
    QByteArray r = m_buf.left(n);
    m_buf.remove(0, n);
    return r;
}

} // namespace korvan::wire
