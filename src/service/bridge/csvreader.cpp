/*
 * Feeds the device to libcsv a chunk at a time and turns the finished records into decoded
 * QStringLists. fill() reads one chunk, and on the first chunk it skips a UTF-8 byte order mark
 * and settles the delimiter. It then lets the parser call onField and onRecord, which gather byte
 * values into Raw's current record and queue each whole record in done. next() drains that queue,
 * calls fill() only when the queue is empty, and decodes each value with decodeText. An error set
 * by setError ends reading, but records already queued are still returned.
 */
#include "bridge/csvreader.h"

#include <QFileDevice>
#include <QStringDecoder>

#include <array>
#include <csv.h>
#include <iconv.h>
#include <vector>

namespace korvan::service::bridge {

using namespace Qt::StringLiterals;

// Holds the libcsv parser and what its callbacks have built; the callbacks get it back as their
// data pointer.
struct CsvReader::Raw
{
    csv_parser parser{};
    std::vector<QByteArray> current;
    // Whole records waiting for next(); one chunk can complete many records or none.
    std::deque<std::vector<QByteArray>> done;
    // Set once any value exceeded kLongestValue; fill() turns it into the reader's error after the
    // chunk.
    bool fieldTooLong = false;
};

namespace {

// Bytes read per fill(), 65536, so memory follows the chunk and the records it completes, not the
// file's length.
constexpr qint64 kChunk = 1 << 16;
// A value longer than this is refused: a file with a lost closing quote would otherwise be
// read into one value to its end.
constexpr size_t kLongestValue = 1 << 20;

// An over-long value is kept as an empty one, so the record still has the right number of fields,
// and the flag reports it.
void onField(void *field, size_t length, void *data)
{
    auto *raw = static_cast<CsvReader::Raw *>(data);
    if (length > kLongestValue) {
        raw->fieldTooLong = true;
        length = 0;
    }
    raw->current.emplace_back(static_cast<const char *>(field), qsizetype(length));
}

// The moved-from vector is cleared, so the next record starts empty in a defined state.
void onRecord(int, void *data)
{
    auto *raw = static_cast<CsvReader::Raw *>(data);
    raw->done.push_back(std::move(raw->current));
    raw->current.clear();
}

// The Windows-1254 code page as a table of 256 characters, made once by the C library's
// iconv; a byte the code page leaves undefined maps to U+FFFF.
const std::array<char16_t, 256> &windows1254()
{
    // Built once on first use; bytes below 0x80 map to themselves, and the rest start as U+FFFF
    // and stay so when iconv_open failed.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1254");
        for (int b = 0; b < 256; ++b) {
            t[size_t(b)] = b < 0x80 ? char16_t(b) : char16_t(0xFFFF);
            if (b < 0x80 || cd == iconv_t(-1))
                continue;
            char in = char(b);
            char16_t out = 0;
            char *ip = &in;
            char *op = reinterpret_cast<char *>(&out);
            size_t il = 1, ol = sizeof out;
            // Success with ol at zero means the byte gave exactly one two-byte UTF-16 unit.
            if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 0)
                t[size_t(b)] = out;
            // Resets the converter's state, so a failed byte cannot affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
        return t;
    }();
    return table;
}

} // namespace

bool decodeText(const QByteArray &bytes, Encoding encoding, QString *text)
{
    if (encoding == Encoding::Utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        *text = decoder.decode(bytes);
        return !decoder.hasError();
    }
    const auto &table = windows1254();
    // One byte is one UTF-16 unit here, so the text is sized to the byte count and filled in
    // place; on a failing byte it is left partly filled, and next() clears it.
    text->resize(bytes.size());
    QChar *out = text->data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char16_t c = table[uchar(bytes[i])];
        if (c == 0xFFFF)
            return false;
        out[i] = QChar(c);
    }
    return true;
}

CsvReader::CsvReader(QIODevice *device, Encoding encoding, char delimiter)
    : m_device(device), m_encoding(encoding), m_delimiter(delimiter), m_raw(std::make_unique<Raw>())
{
    // CSV_STRICT makes a quote inside an unquoted value a parse error, and CSV_STRICT_FINI makes
    // csv_fini fail when the file ends inside quotes; fill() reports both.
    csv_init(&m_raw->parser, CSV_STRICT | CSV_STRICT_FINI);
    // The reader is refused when the probe at 0xC7 is U+FFFF, as every high byte is once
    // iconv_open failed; setError also marks it finished, so next() returns false at once.
    if (m_encoding == Encoding::Windows1254 && windows1254()[0xC7] == 0xFFFF)
        setError(u"Windows-1254 kod sayfası bu sistemde okunamıyor"_s);
}

CsvReader::~CsvReader()
{
    csv_free(&m_raw->parser);
}

void CsvReader::setError(const QString &e)
{
    if (m_error.isEmpty())
        m_error = e;
    m_finished = true;
}

// Reads the next chunk into the parser; false once the file is read whole or on an error.
bool CsvReader::fill()
{
    if (m_finished)
        return false;
    QByteArray chunk = m_device->read(kChunk);
    // An empty read is the end of the file unless a file device reports an error; any other device
    // is taken as ended.
    if (chunk.isEmpty()) {
        const auto *file = qobject_cast<QFileDevice *>(m_device);
        if (!file || file->error() == QFileDevice::NoError) {
            // csv_fini hands over a last record that had no line break after it.
            if (csv_fini(&m_raw->parser, onField, onRecord, m_raw.get()) != 0)
                setError(u"dosya kapanmamış bir tırnakla bitiyor"_s);
            m_finished = true;
            return !m_raw->done.empty();
        }
        setError(u"dosya okunamadı: %1"_s.arg(m_device->errorString()));
        return false;
    }
    m_bytesRead += chunk.size();
    qsizetype from = 0;
    // Runs once, so the byte order mark and the delimiter are judged on the first chunk only, even
    // for a header longer than 65536 bytes.
    if (!m_started) {
        m_started = true;
        if (chunk.startsWith("\xEF\xBB\xBF"))
            from = 3;
        if (m_delimiter == 0) {
            // The header line: the one delimiter it holds outside quotes.
            int comma = 0, semicolon = 0, tab = 0;
            bool quoted = false;
            // Scans the first line and stops at a newline only outside quotes; e.g. the header
            // "a,b";c;d counts no comma and two semicolons, which gives ';'.
            for (qsizetype i = from; i < chunk.size() && (quoted || chunk[i] != '\n'); ++i) {
                const char c = chunk[i];
                if (c == '"')
                    quoted = !quoted;
                else if (!quoted && c == ',')
                    ++comma;
                else if (!quoted && c == ';')
                    ++semicolon;
                else if (!quoted && c == '\t')
                    ++tab;
            }
            const int kinds = (comma > 0) + (semicolon > 0) + (tab > 0);
            if (kinds > 1) {
                setError(u"ayırıcı anlaşılamadı (başlıkta hem virgül, hem noktalı virgül ya da "
                         "sekme var): --delimiter ile verin"_s);
                return false;
            }
            // A header with no delimiter at all, a single column, falls back to ','.
            m_delimiter = semicolon ? ';' : tab ? '\t' : ',';
        }
        csv_set_delim(&m_raw->parser, uchar(m_delimiter));
    }
    const size_t length = size_t(chunk.size() - from);
    // csv_parse returns the bytes it consumed; fewer than given means it stopped on a fault.
    if (csv_parse(&m_raw->parser, chunk.constData() + from, length, onField, onRecord,
                  m_raw.get()) != length) {
        // The records before the fault are still given; the fault ends the file.
        const int code = csv_error(&m_raw->parser);
        setError(code == CSV_EPARSE
                     ? u"tırnak hatası: tırnaksız bir değerde tırnak var ya da kapanan tırnaktan "
                       "sonra ayırıcı gelmiyor (değerin içindeki tırnak \"\" diye yazılır)"_s
                     : u"CSV okunamadı: %1"_s.arg(QString::fromUtf8(csv_strerror(code))));
    }
    if (m_raw->fieldTooLong)
        setError(u"bir değer 1 MiB'tan uzun (kapanmamış bir tırnak olabilir)"_s);
    // Returns true even after an error, so next() takes the records this chunk queued; the
    // following fill() then returns false.
    return true;
}

bool CsvReader::next(QStringList *fields)
{
    // A chunk may end mid-record and queue nothing, so reading goes on until a record is queued or
    // the file is done.
    while (m_raw->done.empty()) {
        if (!fill() && m_raw->done.empty())
            return false;
    }
    const std::vector<QByteArray> raw = std::move(m_raw->done.front());
    m_raw->done.pop_front();
    // Counts every returned record, the header included, so the first data record is number 2.
    ++m_record;
    m_badField = -1;
    m_badReason.clear();
    fields->clear();
    fields->reserve(qsizetype(raw.size()));
    for (size_t i = 0; i < raw.size(); ++i) {
        QString text;
        // Both decodings accept byte 0, so NUL is checked before decoding.
        if (raw[i].contains('\0')) {
            // Only the first faulty value is named; later faulty ones are still emptied.
            if (m_badField < 0) {
                m_badField = int(i);
                m_badReason = u"değerde NUL karakteri var"_s;
            }
        } else if (!decodeText(raw[i], m_encoding, &text)) {
            if (m_badField < 0) {
                m_badField = int(i);
                m_badReason = m_encoding == Encoding::Utf8
                                  ? u"geçersiz UTF-8 (dosya başka bir kodlamada mı? "
                                    "--encoding windows-1254)"_s
                                  : u"Windows-1254'te olmayan bir bayt"_s;
            }
            text.clear();
        }
        // Faulty values are appended empty, so the record keeps its field count.
        fields->append(text);
    }
    return true;
}

} // namespace korvan::service::bridge
