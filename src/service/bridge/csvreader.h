#pragma once
// Reads a CSV file record by record through libcsv (RFC 4180: quoted values with the
// delimiter, quotes and line breaks inside, CRLF or LF), a chunk at a time, so memory stays
// the same whatever the file's length. A UTF-8 byte order mark is skipped; values are
// decoded from UTF-8 or Windows-1254 and checked (no invalid bytes, no NUL).

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

namespace korvan::service::bridge {

enum class Encoding { Utf8, Windows1254 };

class CsvReader
{
public:
    // delimiter 0: found from the header line (',', ';' or a tab, when only one of them occurs).
    CsvReader(QIODevice *device, Encoding encoding, char delimiter);
    ~CsvReader();
    CsvReader(const CsvReader &) = delete;
    CsvReader &operator=(const CsvReader &) = delete;

    // The next record; false at the end of the file or on an error (see error()).
    bool next(QStringList *fields);
    // The record last returned, counted from 1 (the header).
    qint64 recordNumber() const { return m_record; }
    // The bytes read from the device so far.
    qint64 bytesRead() const { return m_bytesRead; }
    char delimiter() const { return m_delimiter; }
    // Empty when the file was read whole without a fault; else the reason in Turkish.
    QString error() const { return m_error; }
    // Set when a value of the record last returned could not be decoded or holds a NUL:
    // the record is returned, its faulty values empty, and this names the first of them.
    int badField() const { return m_badField; }
    QString badReason() const { return m_badReason; }

    struct Raw;

private:
    bool fill();
    void setError(const QString &e);

    QIODevice *m_device;
    Encoding m_encoding;
    char m_delimiter;
    std::unique_ptr<Raw> m_raw;
    qint64 m_record = 0;
    qint64 m_bytesRead = 0;
    bool m_started = false;
    bool m_finished = false;
    QString m_error;
    int m_badField = -1;
    QString m_badReason;
};

// Turns bytes of the encoding into text; false when they hold a byte the encoding lacks.
bool decodeText(const QByteArray &bytes, Encoding encoding, QString *text);

} // namespace korvan::service::bridge
