/*
 * Builds and takes apart the wire frames: a four-byte big-endian length, then the payload, which
 * may be a marker-led zlib stream. Senders compress through compressPayload(); receivers cut
 * frames out of a growing buffer with FrameDecoder, then turn each payload back into JSON with
 * decodePayload().
 */
#include "frame.h"

#include <QtEndian>

#include <libdeflate.h>

namespace korvan::wire {

QByteArray encodeFrame(const QByteArray &payload)
{
    QByteArray out;
    out.resize(4);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    out.append(payload);
    return out;
}

QByteArray compressPayload(const QByteArray &payload, int level)
{
    // A compressor holds its level's tables (under 1 MB); made for the call, it costs a few
    // microseconds and no memory between calls.
    libdeflate_compressor *c = libdeflate_alloc_compressor(level);
    if (!c)
        return {};
    QByteArray out;
    // Room for the marker, the four-byte length and the largest zlib output libdeflate can produce
    // for this input.
    out.resize(5 + qsizetype(libdeflate_zlib_compress_bound(c, size_t(payload.size()))));
    out[0] = kZlibMarker;
    qToBigEndian<quint32>(quint32(payload.size()), out.data() + 1);
    const size_t packed = libdeflate_zlib_compress(c, payload.constData(), size_t(payload.size()),
                                                   out.data() + 5, size_t(out.size() - 5));
    libdeflate_free_compressor(c);
    // A result of zero means the output did not fit, and the payload is then treated as not
    // compressible.
    if (packed == 0)
        return {};
    out.truncate(5 + qsizetype(packed));
    return out;
}

QByteArray encodeFrame(const QByteArray &payload, Compression compression)
{
    if (compression != Compression::Zlib || payload.size() < kCompressThreshold)
        return encodeFrame(payload);
    const QByteArray packed = compressPayload(payload, kCompressionLevel);
    // For example, a 3000-byte payload that packs to 900 bytes is sent as a 904-byte frame; if
    // packing gives 3000 bytes or more, the plain payload is sent.
    if (packed.isEmpty() || packed.size() >= payload.size())
        return encodeFrame(payload);
    return encodeFrame(packed);
}

std::optional<QByteArray> decodePayload(const QByteArray &payload, qint64 limit)
{
    // A payload that does not start with the marker, JSON included, is passed through unchanged.
    if (payload.isEmpty() || payload.front() != kZlibMarker)
        return payload;
    if (payload.size() < 5)
        return std::nullopt;
    const qint64 size = qFromBigEndian<quint32>(payload.constData() + 1);
    // The announced size is checked before decompressing, so a corrupt or hostile length cannot
    // make a large allocation.
    if (size > limit)
        return std::nullopt;
    if (size == 0)
        return QByteArray();
    // From the byte after the marker the layout is Qt's own: a four-byte big-endian length, then
    // the zlib stream.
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
    // The limit is checked on the header alone, so an oversized frame is refused before its body
    // arrives.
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
