/*
 * Draws the demo pictures and builds the demo's binary files entirely in memory, returning bytes
 * and writing nothing to disk. Part and poster pictures are painted with QPainter and encoded
 * through encode. Animated banners go from bannerGif to encodeGif, which maps frames to a fixed
 * 64-colour palette and compresses them with lzw and BitWriter. XLSX and DOCX packages are
 * assembled as XML strings and packed by zipArchive, which uses crc32 and qCompress. Output is
 * kept the same from run to run: ZIP entries carry a fixed timestamp, and PDF generation fixes the
 * hash seed and overwrites the creation stamp.
 */
#include "seed/seedmedia.h"

#include <QBuffer>
#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScopeGuard>

#include <array>

namespace korvan::service::seed {

using namespace Qt::StringLiterals;

namespace {

// Every text uses the same family at a pixel size, so drawn sizes do not depend on the device
// resolution.
QFont font(int pixelSize, bool bold = true)
{
    QFont f(u"DejaVu Sans"_s);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Encodes into a memory buffer; quality is handed to the image writer, e.g. 80 for part pictures.
QByteArray encode(const QImage &img, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format, quality);
    return bytes;
}

// Writes text into rect, shrinking the font until it fits.
void fitText(QPainter &p, const QRect &rect, const QString &text, int pixelSize, int flags)
{
    // Tries pixelSize, then 2 smaller each step, down to 8 at most: 22 tries 22, 20, ... 8. If
    // nothing fits, the last font tried stays set and the text is drawn anyway.
    for (int size = pixelSize; size >= 8; size -= 2) {
        p.setFont(font(size));
        // Measured with word wrap so the check matches the drawText call below.
        const QRect need = p.boundingRect(rect, flags | Qt::TextWordWrap, text);
        if (need.width() <= rect.width() && need.height() <= rect.height())
            break;
    }
    p.drawText(rect, flags | Qt::TextWordWrap, text);
}

} // namespace

QByteArray partPicture(const QString &name, const QString &brand, PartShape shape,
                       const QColor &accent)
{
    // 400x300 canvas. Each shape is centred near (200, 130), leaving the strip from y 222 to 294
    // for the name and brand.
    QImage img(400, 300, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 300);
    bg.setColorAt(0, QColor(250, 250, 250));
    bg.setColorAt(1, QColor(214, 218, 224));
    p.fillRect(img.rect(), bg);

    const QColor metal(150, 156, 165);
    const QColor dark(70, 74, 82);
    p.setPen(QPen(dark, 3));
    const QPointF c(200, 130);
    switch (shape) {
    case PartShape::Disc: {
        QRadialGradient g(c, 95);
        g.setColorAt(0, metal.lighter(130));
        g.setColorAt(1, metal.darker(120));
        p.setBrush(g);
        p.drawEllipse(c, 95, 95);
        p.setBrush(accent);
        p.drawEllipse(c, 38, 38);
        p.setBrush(Qt::white);
        // Five holes 72 degrees apart on a 22-pixel circle around the hub.
        for (int i = 0; i < 5; ++i) {
            const double a = i * 2 * M_PI / 5;
            p.drawEllipse(QPointF(c.x() + 22 * std::cos(a), c.y() + 22 * std::sin(a)), 5, 5);
        }
        break;
    }
    case PartShape::Pad: {
        p.setBrush(dark);
        p.drawRoundedRect(QRectF(60, 70, 130, 110), 30, 30);
        p.drawRoundedRect(QRectF(210, 70, 130, 110), 30, 30);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(72, 82, 106, 86), 22, 22);
        p.drawRoundedRect(QRectF(222, 82, 106, 86), 22, 22);
        break;
    }
    case PartShape::Cylinder: {
        QLinearGradient g(150, 0, 250, 0);
        g.setColorAt(0, metal.darker(130));
        g.setColorAt(0.5, metal.lighter(140));
        g.setColorAt(1, metal.darker(130));
        p.setBrush(g);
        p.drawRect(QRectF(165, 30, 70, 150));
        p.setBrush(accent);
        p.drawRect(QRectF(150, 150, 100, 60));
        p.setBrush(dark);
        p.drawEllipse(QPointF(200, 30), 35, 10);
        break;
    }
    case PartShape::Box: {
        p.setBrush(accent);
        QPolygonF front({{110, 90}, {260, 90}, {260, 210}, {110, 210}});
        QPolygonF top({{110, 90}, {150, 55}, {300, 55}, {260, 90}});
        QPolygonF side({{260, 90}, {300, 55}, {300, 175}, {260, 210}});
        p.drawPolygon(front);
        p.setBrush(accent.lighter(130));
        p.drawPolygon(top);
        p.setBrush(accent.darker(130));
        p.drawPolygon(side);
        break;
    }
    case PartShape::Ring: {
        p.setBrush(metal);
        p.drawEllipse(c, 90, 90);
        p.setBrush(QColor(235, 237, 240));
        p.drawEllipse(c, 55, 55);
        p.setBrush(accent);
        // Twelve dots 30 degrees apart on a 72-pixel circle, between the inner and outer edges.
        for (int i = 0; i < 12; ++i) {
            const double a = i * 2 * M_PI / 12;
            p.drawEllipse(QPointF(c.x() + 72 * std::cos(a), c.y() + 72 * std::sin(a)), 9, 9);
        }
        break;
    }
    case PartShape::Lamp: {
        QPainterPath path;
        path.moveTo(90, 200);
        path.cubicTo(90, 60, 310, 40, 320, 120);
        path.lineTo(320, 200);
        path.closeSubpath();
        p.setBrush(QColor(230, 235, 245));
        p.drawPath(path);
        p.setBrush(accent);
        p.drawEllipse(QPointF(170, 150), 35, 35);
        p.setBrush(QColor(255, 240, 180));
        p.drawEllipse(QPointF(255, 140), 28, 28);
        break;
    }
    }

    p.setPen(dark);
    // The name box shrinks the font to fit; the brand below uses a fixed 16-pixel font.
    fitText(p, QRect(10, 222, 380, 44), name, 22, Qt::AlignCenter);
    p.setPen(accent.darker(140));
    p.setFont(font(16));
    p.drawText(QRect(10, 266, 380, 28), Qt::AlignCenter, brand);
    p.end();
    return encode(img, "JPEG", 80);
}

QByteArray posterPicture(const QString &title, const QString &subtitle, const QColor &accent,
                         int width, int height, const char *format)
{
    // All positions are fractions of width and height. A 800x400 poster starts the title at 50
    // pixels and the subtitle at 25.
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, width, height);
    bg.setColorAt(0, accent.lighter(150));
    bg.setColorAt(1, accent.darker(160));
    p.fillRect(img.rect(), bg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // Translucent white circles drawn over the gradient.
    p.drawEllipse(QPointF(width * 0.85, height * 0.2), width * 0.3, width * 0.3);
    p.drawEllipse(QPointF(width * 0.1, height * 0.95), width * 0.25, width * 0.25);
    p.setBrush(QColor(251, 129, 2));
    // The orange stripe spans 72% to 76% of the height, just above the subtitle box, which starts
    // at 75% plus 6 pixels.
    p.drawRect(QRectF(0, height * 0.72, width, height * 0.04));

    p.setPen(Qt::white);
    fitText(p, QRect(width / 12, height / 8, width * 10 / 12, height / 2), title, height / 8,
            Qt::AlignCenter);
    p.setPen(QColor(255, 255, 255, 230));
    fitText(p, QRect(width / 12, height * 3 / 4 + 6, width * 10 / 12, height / 4 - 12), subtitle,
            height / 16, Qt::AlignCenter);
    p.end();
    return encode(img, format, 82);
}

// ---------------------------------------------------------------- GIF

namespace {

// Four levels per channel (0, 85, 170, 255) give 64 colours; the index is r*16 + g*4 + b.
QList<QRgb> gifPalette()
{
    QList<QRgb> pal;
    for (int r = 0; r < 4; ++r)
        for (int g = 0; g < 4; ++g)
            for (int b = 0; b < 4; ++b)
                pal << qRgb(r * 85, g * 85, b * 85);
    return pal;
}

// Packs variable-width codes least significant bit first into bytes, as GIF data requires.
class BitWriter
{
public:
    void put(int code, int bits)
    {
        // At most 7 bits stay pending between calls, so a code of up to 12 bits fits in the 32-bit
        // accumulator.
        m_acc |= quint32(code) << m_n;
        m_n += bits;
        while (m_n >= 8) {
            m_bytes.append(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_n -= 8;
        }
    }
    QByteArray finish()
    {
        // A partial last byte is written with zero padding in its high bits.
        if (m_n > 0)
            m_bytes.append(char(m_acc & 0xFF));
        m_acc = 0;
        m_n = 0;
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_acc = 0;
    int m_n = 0;
};

// LZW as GIF wants it: variable code width from minCodeSize + 1 up to 12
// bits, a clear code when the table is full.
QByteArray lzw(const QByteArray &pixels, int minCodeSize)
{
    // With minCodeSize 6: clear is 64, end is 65, new codes start at 66, and codes start 7 bits
    // wide.
    const int clear = 1 << minCodeSize;
    const int eoi = clear + 1;
    BitWriter out;
    int codeSize = minCodeSize + 1;
    int next = eoi + 1;
    // Keys pack the prefix code, below 4096, with the next byte: (prefix << 8) | byte.
    QHash<quint32, int> dict;
    dict.reserve(4096);
    // The stream starts with a clear code.
    out.put(clear, codeSize);
    if (pixels.isEmpty()) {
        // Empty input yields only the clear and end codes.
        out.put(eoi, codeSize);
        return out.finish();
    }
    int prefix = quint8(pixels[0]);
    for (qsizetype i = 1; i < pixels.size(); ++i) {
        const int k = quint8(pixels[i]);
        const quint32 key = (quint32(prefix) << 8) | quint32(k);
        const auto it = dict.constFind(key);
        // A known string is extended without emitting anything.
        if (it != dict.constEnd()) {
            prefix = it.value();
            continue;
        }
        // Emitted at the current width before the width may grow.
        out.put(prefix, codeSize);
        const int added = next++;
        dict.insert(key, added);
        // The width grows once the assigned code reaches 1 << codeSize, e.g. code 128 at width 7
        // moves to 8, capped at 12 bits.
        if (added >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        // When the table is full, a clear code is sent at the current width and the table and
        // width restart.
        if (added == 4095) {
            out.put(clear, codeSize);
            dict.clear();
            codeSize = minCodeSize + 1;
            next = eoi + 1;
        }
        // The byte that broke the match starts the next string.
        prefix = k;
    }
    // Flushes the pending string, then marks the end.
    out.put(prefix, codeSize);
    out.put(eoi, codeSize);
    return out.finish();
}

// GIF numbers are 16-bit little-endian.
void putU16(QByteArray &b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

} // namespace

QByteArray encodeGif(const QList<QImage> &frames, int delay)
{
    // No frames give an empty array rather than a header without images.
    if (frames.isEmpty())
        return {};
    const QList<QRgb> pal = gifPalette(); // 64 colours -> table size field 5
    const int w = frames.first().width();
    // Every frame is scaled to the first frame's size.
    const int h = frames.first().height();
    QByteArray g("GIF89a");
    putU16(g, w);
    putU16(g, h);
    g.append(char(0x80 | 0x70 | 0x05)); // global table, 8-bit colour resolution, 2^(5+1) entries
    g.append(char(0));                  // background colour index
    g.append(char(0));                  // pixel aspect ratio
    for (QRgb c : pal) {
        g.append(char(qRed(c)));
        g.append(char(qGreen(c)));
        g.append(char(qBlue(c)));
    }
    if (frames.size() > 1) {
        // The looping extension is added only for animations.
        g.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        putU16(g, 0); // loop for ever
        g.append(char(0));
    }
    for (const QImage &frame : frames) {
        // Converting to RGB32 first lets any source format be mapped onto the palette; the scale
        // ignores aspect ratio.
        const QImage indexed =
            frame.convertToFormat(QImage::Format_RGB32)
                .scaled(w, h)
                .convertToFormat(QImage::Format_Indexed8, pal, Qt::ThresholdDither);
        // graphic control: no disposal, delay, no transparency
        g.append("\x21\xF9\x04\x04", 4);
        // GIF delays are in hundredths of a second; bannerGif's 250 shows each frame for 2.5
        // seconds.
        putU16(g, delay);
        g.append(char(0));
        g.append(char(0));
        // image descriptor, no local table
        g.append(char(0x2C));
        // Each frame covers the whole canvas from the origin.
        putU16(g, 0);
        putU16(g, 0);
        putU16(g, w);
        putU16(g, h);
        g.append(char(0));
        QByteArray pixels;
        pixels.reserve(qsizetype(w) * h);
        // QImage pads scan lines to 4 bytes, so only w bytes are copied: a 409-wide line has 412
        // bytes, of which 409 are taken.
        for (int y = 0; y < h; ++y)
            pixels.append(reinterpret_cast<const char *>(indexed.constScanLine(y)), w);
        // 6 bits cover the palette indices 0..63.
        const int minCodeSize = 6;
        g.append(char(minCodeSize));
        const QByteArray data = lzw(pixels, minCodeSize);
        // Data goes out in length-prefixed sub-blocks of at most 255 bytes: 600 bytes become 255,
        // 255 and 90, followed by a zero terminator.
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const qsizetype n = qMin<qsizetype>(255, data.size() - i);
            g.append(char(n));
            g.append(data.constData() + i, n);
        }
        g.append(char(0));
    }
    // The trailer byte ends the file.
    g.append(char(0x3B));
    return g;
}

// One 409x100 frame per text with a fixed layout; an empty list yields an empty array from
// encodeGif.
QByteArray bannerGif(const QStringList &texts, const QColor &accent)
{
    QList<QImage> frames;
    for (const QString &text : texts) {
        QImage img(409, 100, QImage::Format_RGB32);
        img.fill(accent.darker(150));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 170, 0));
        p.drawRect(0, 84, 409, 16);
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QRect(12, 18, 56, 56));
        p.setBrush(accent.darker(150));
        p.drawEllipse(QRect(26, 32, 28, 28));
        p.setPen(Qt::white);
        p.setFont(font(22));
        // Text goes to the right of the circle emblem and wraps within 320x76 pixels.
        p.drawText(QRect(80, 6, 320, 76), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                   text);
        p.end();
        frames << img;
    }
    return encodeGif(frames, 250);
}

// ---------------------------------------------------------------- ZIP and Office files

namespace {

quint32 crc32(const QByteArray &data)
{
    // The lookup table is built once, on first use, by the static initializer.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register starts all ones and is inverted at the end, as the ZIP checksum requires.
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

QString xmlEscape(const QString &s)
{
    return s.toHtmlEscaped();
}

// Zero-based column index to letters: 0 gives A, 25 Z; 26 gives i 27, r 0 then i 1, r 0, so "AA".
QString columnName(int i)
{
    QString s;
    ++i;
    while (i > 0) {
        const int r = (i - 1) % 26;
        s.prepend(QChar(u'A' + r));
        i = (i - 1) / 26;
    }
    return s;
}

} // namespace

QByteArray zipArchive(const QList<QPair<QString, QByteArray>> &files)
{
    // 2026-01-01 00:00 in DOS form
    const quint32 dosTime = 0;
    // DOS packing: years since 1980 from bit 9, month from bit 5, day in the low 5 bits; dosTime 0
    // is midnight.
    const quint32 dosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;
    QByteArray out, central;
    for (const auto &[name, data] : files) {
        const QByteArray fname = name.toUtf8();
        const quint32 crc = crc32(data);
        // qCompress: 4-byte length, 2-byte zlib header, raw deflate, 4-byte Adler-32.
        const QByteArray z = qCompress(data, 9);
        QByteArray deflated = z.mid(6, z.size() - 10);
        // Data that deflate does not shrink is stored as is with method 0 instead of 8.
        const bool store = deflated.size() >= data.size();
        const QByteArray &body = store ? data : deflated;
        // The local header's position, recorded for the central entry; sizes and offsets are
        // 32-bit only.
        const quint32 offset = quint32(out.size());
        const quint32 plainSize = quint32(data.size()); // a lambda may not name a binding
        // One lambda writes both header kinds so their shared fields always agree.
        auto header = [&](QByteArray &b, bool centralEntry) {
            put32(b, centralEntry ? 0x02014b50 : 0x04034b50);
            if (centralEntry)
                put16(b, 20); // made by
            put16(b, 20);     // needed
            put16(b, 0x0800); // UTF-8 names
            put16(b, store ? 0 : 8);
            put16(b, dosTime);
            put16(b, dosDate);
            put32(b, crc);
            put32(b, quint32(body.size()));
            put32(b, plainSize);
            put16(b, quint32(fname.size()));
            put16(b, 0); // extra
            if (centralEntry) {
                put16(b, 0); // comment
                put16(b, 0); // disk
                put16(b, 0); // internal attributes
                put32(b, 0); // external attributes
                put32(b, offset);
            }
            b.append(fname);
        };
        header(out, false);
        out.append(body);
        header(central, true);
    }
    // The central directory follows all local entries; the end record gives its entry count, size
    // and offset.
    const quint32 cdOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    // Disk numbers are zero: a single archive.
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(files.size()));
    put16(out, quint32(files.size()));
    put32(out, quint32(central.size()));
    put32(out, cdOffset);
    put16(out, 0);
    return out;
}

QByteArray xlsxWorkbook(const QString &sheetName, const QList<QVariantList> &rows)
{
    const QString head = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"_s;
    const QString types =
        head + u"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" "
               "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/xl/workbook.xml\" "
               "ContentType=\"application/"
               "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
               "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
               "ContentType=\"application/"
               "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
               "</Types>"_s;
    const QString rels =
        head +
        u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>"_s;
    const QString workbook =
        head + u"<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
               "<sheets><sheet name=\"%1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"_s.arg(
                   xmlEscape(sheetName));
    const QString workbookRels =
        head +
        u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>"_s;
    QString sheet =
        head + u"<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
               "<sheetData>"_s;
    for (int r = 0; r < rows.size(); ++r) {
        // Row numbers and cell references are 1-based, e.g. row index 2, column 1 gives "B3".
        sheet += u"<row r=\"%1\">"_s.arg(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            const QString ref = columnName(c) + QString::number(r + 1);
            // Only Int and Double become numeric cells, at up to 15 significant digits. Any other
            // type, e.g. a qlonglong or a date, is written as text.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                sheet +=
                    u"<c r=\"%1\"><v>%2</v></c>"_s.arg(ref, QString::number(v.toDouble(), 'g', 15));
            else
                sheet += u"<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>"_s.arg(
                    ref, xmlEscape(v.toString()));
        }
        sheet += u"</row>"_s;
    }
    sheet += u"</sheetData></worksheet>"_s;
    return zipArchive({{u"[Content_Types].xml"_s, types.toUtf8()},
                       {u"_rels/.rels"_s, rels.toUtf8()},
                       {u"xl/workbook.xml"_s, workbook.toUtf8()},
                       {u"xl/_rels/workbook.xml.rels"_s, workbookRels.toUtf8()},
                       {u"xl/worksheets/sheet1.xml"_s, sheet.toUtf8()}});
}

QByteArray docxDocument(const QStringList &paragraphs)
{
    const QString head = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"_s;
    const QString types =
        head + u"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" "
               "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/word/document.xml\" "
               "ContentType=\"application/"
               "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
               "</Types>"_s;
    const QString rels =
        head +
        u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>"_s;
    QString doc =
        head +
        u"<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body>"_s;
    for (int i = 0; i < paragraphs.size(); ++i) {
        doc += u"<w:p>"_s;
        if (i == 0)
            doc +=
                u"<w:r><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr><w:t xml:space=\"preserve\">%1</w:t></w:r>"_s
                    .arg(xmlEscape(paragraphs[i]));
        else
            doc +=
                u"<w:r><w:t xml:space=\"preserve\">%1</w:t></w:r>"_s.arg(xmlEscape(paragraphs[i]));
        doc += u"</w:p>"_s;
    }
    doc += u"</w:body></w:document>"_s;
    return zipArchive({{u"[Content_Types].xml"_s, types.toUtf8()},
                       {u"_rels/.rels"_s, rels.toUtf8()},
                       {u"word/document.xml"_s, doc.toUtf8()}});
}

// ---------------------------------------------------------------- PDF

QByteArray pdfDocument(const QString &title, const QStringList &lines)
{
    // The writer keeps its fonts in a hash and writes them in hash order;
    // a fixed hash seed while it runs makes that order the same every time.
    QHashSeed::setDeterministicGlobalSeed();
    // Restores random hash seeding on every exit from the function, including exceptions.
    const auto randomAgain = qScopeGuard([] { QHashSeed::resetRandomGlobalSeed(); });
    QByteArray bytes;
    {
        // The inner scope ends the painter and writer, so the PDF is complete in bytes before the
        // stamp is patched.
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QPdfWriter w(&buf);
        w.setPageSize(QPageSize(QPageSize::A4));
        // At 144 dpi, every drawing coordinate below is in device pixels of that resolution.
        w.setResolution(144);
        w.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        w.setTitle(title);
        w.setCreator(u"Korvan B2B"_s);
        QPainter p(&w);
        // The viewport is the printable area inside the 15 mm margins.
        const QRect page = p.viewport();
        const int lineHeight = 26;
        int y = 0;
        // Redrawn at the top of each page; it resets y to 80, below the rule at 56.
        auto header = [&] {
            p.setPen(QColor(251, 129, 2));
            p.setFont(font(28));
            p.drawText(QRect(0, 0, page.width(), 50), Qt::AlignLeft | Qt::AlignVCenter, title);
            p.drawLine(0, 56, page.width(), 56);
            p.setPen(Qt::black);
            p.setFont(font(15, false));
            y = 80;
        };
        header();
        for (const QString &line : lines) {
            // A new page starts when the next 26-pixel line would pass the bottom.
            if (y + lineHeight > page.height()) {
                w.newPage();
                header();
            }
            // Tab-separated lines become equal columns: 1000 pixels and 4 cells give 250 each. The
            // first column is left-aligned, the rest right-aligned, with a 6-pixel gap.
            const QStringList cells = line.split(u'\t');
            if (cells.size() == 1) {
                p.drawText(QRect(0, y, page.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                           line);
            } else {
                const int cw = page.width() / int(cells.size());
                for (int i = 0; i < cells.size(); ++i)
                    p.drawText(QRect(i * cw, y, cw - 6, lineHeight),
                               (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                               cells[i]);
            }
            y += lineHeight;
        }
        p.end();
    }
    // The writer stamps the current time; a fixed stamp keeps the file the
    // same from run to run (the length is unchanged, so offsets stay valid).
    static const QRegularExpression stamp(u"/CreationDate \\(D:(\\d{14})"_s);
    // Latin-1 maps each byte to one character, so capture offsets equal byte offsets in bytes.
    const QString text = QString::fromLatin1(bytes);
    const auto m = stamp.match(text);
    // Without a stamp the bytes are returned unchanged.
    if (m.hasMatch())
        bytes.replace(m.capturedStart(1), 14, QByteArrayLiteral("20260101000000"));
    return bytes;
}

} // namespace korvan::service::seed
