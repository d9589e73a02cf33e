#pragma once
// Frames: a 4-byte big-endian length, then that many bytes of payload: UTF-8 JSON,
// or, when both sides agreed on it, that JSON compressed (see encodeFrame).

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace korvan::wire {

inline constexpr qint64 kDefaultFrameLimit = 64LL * 1024 * 1024;

// What a request announces it can read, and how a response frame is written.
enum class Compression { None, Zlib };

// Payloads shorter than this are sent as they are, whatever was agreed.
inline constexpr qsizetype kCompressThreshold = 2048;
// First byte of a zlib-compressed payload (a JSON payload starts with '{'). It is followed by
// the uncompressed length (4 bytes, big-endian) and a zlib stream (RFC 1950).
inline constexpr char kZlibMarker = '\x01';

QByteArray encodeFrame(const QByteArray &payload);
// The level answers are packed at (libdeflate's scale, 1-12; any level reads alike). On the
// 1,000-row stock table (334 KB) level 5 gives 83 KB in 2.9 ms of CPU, where zlib's level 3
// gave 93 KB in 3.3 ms: the least CPU + line time on a 20 Mbit/s line, within 1 ms of the
// least on 100 Mbit/s (bench/line prints the table). CPU and bytes both grow with the answer,
// so one level serves every size.
inline constexpr int kCompressionLevel = 5;
// The compressed payload (marker, length, zlib stream) at a level; empty when compression
// failed.
QByteArray compressPayload(const QByteArray &payload, int level);
// With Compression::Zlib, a payload of kCompressThreshold bytes or more is compressed when
// that makes it smaller.
QByteArray encodeFrame(const QByteArray &payload, Compression compression);
// The JSON text of a received payload: the payload itself, or the decompressed one. nullopt
// when a compressed payload is corrupt or would be longer than limit.
std::optional<QByteArray> decodePayload(const QByteArray &payload, qint64 limit);

// Incremental decoder over bytes as they arrive. After a frame has been taken,
// raw stream bytes (if any) can be taken from the same buffer with takeRaw().
class FrameDecoder
{
public:
    enum class Status { NeedMore, Frame, TooLarge };

    explicit FrameDecoder(qint64 limit = kDefaultFrameLimit) : m_limit(limit) {}

    void append(QByteArrayView bytes) { m_buf.append(bytes); }
    // Takes the next whole frame into *payload when there is one.
    Status next(QByteArray *payload);
    // Takes up to max raw bytes that are already buffered.
    QByteArray takeRaw(qint64 max);
    qint64 buffered() const { return m_buf.size(); }
    // A copy of up to n buffered bytes from offset, without taking them.
    QByteArray peek(qint64 offset, qint64 n) const { return m_buf.mid(offset, n); }
    qint64 limit() const { return m_limit; }
    // Length announced by the buffered header, or -1 when fewer than 4 bytes.
    qint64 announcedLength() const;

private:
    QByteArray m_buf;
    qint64 m_limit;
};

} // namespace korvan::wire
