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
