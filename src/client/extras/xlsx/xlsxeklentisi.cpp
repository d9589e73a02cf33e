// The Excel writer: libxlsxwriter behind the program's workbook interface, built as a plugin so
// that the program does not load the library (and the zip and crypto libraries it needs) at
// start, before its login dialog can show, but only when a list is first saved as a workbook.

#include "widgets/xlsxexport.h"

#include <QObject>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace korvan::client {

namespace {

// Excel's limit on the characters in one cell; writeCell cuts longer texts to it.
constexpr int kMaxCellText = 32767;

// Owns one libxlsxwriter workbook and its formats. The destructor closes the workbook unless
// close() already did, so an early return from writeXlsxFile still finishes the file. Formats are
// cached by number format and boldness, so each pair is added once.
class Workbook
{
public:
    // encodeName gives the file system's 8-bit form of the path. A null m_book means creation
    // failed, which the caller checks through get().
    explicit Workbook(const QString &file)
        : m_book(workbook_new(QFile::encodeName(file).constData()))
    {
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    lxw_workbook *get() const { return m_book; }
    lxw_error close()
    {
        // m_book is nulled after closing, so the destructor does not close a second time.
        lxw_error e = workbook_close(m_book);
        m_book = nullptr;
        return e;
    }
    lxw_format *format(const QString &numberFormat, bool bold)
    {
        // For example, bold "#,##0.00" gets the key "#,##0.00|b" and a plain date gets
        // "dd.mm.yyyy|". An empty format keeps the default number format.
        const QString key = numberFormat + (bold ? u"|b"_s : u"|"_s);
        if (lxw_format *f = m_formats.value(key))
            return f;
        lxw_format *f = workbook_add_format(m_book);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        if (bold)
            format_set_bold(f);
        m_formats.insert(key, f);
        return f;
    }

private:
    lxw_workbook *m_book;
    QHash<QString, lxw_format *> m_formats;
};

lxw_datetime toLxw(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Milliseconds go into the fractional seconds, so 10:05:07.250 gives a second of 7.25.
    return lxw_datetime{d.year(), d.month(),  d.day(),
                        t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

lxw_error writeCell(Workbook &book, lxw_worksheet *ws, lxw_row_t r, lxw_col_t c, const QVariant &v,
                    const SheetColumn &col, bool bold)
{
    if (!v.isValid() || v.isNull())
        return bold ? worksheet_write_blank(ws, r, c, book.format({}, true)) : LXW_NO_ERROR;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return worksheet_write_number(ws, r, c, v.toDouble(), book.format(col.numberFormat, bold));
    case QMetaType::Bool:
        return worksheet_write_boolean(ws, r, c, v.toBool(), book.format({}, bold));
    case QMetaType::QDate: {
        lxw_datetime dt = toLxw(v.toDate().startOfDay());
        return worksheet_write_datetime(ws, r, c, &dt, book.format(u"dd.mm.yyyy"_s, bold));
    }
    case QMetaType::QDateTime: {
        const QDateTime value = v.toDateTime();
        lxw_datetime dt = toLxw(value);
        // A date-time at exactly midnight shows only the date.
        const QString fmt =
            value.time() == QTime(0, 0) ? u"dd.mm.yyyy"_s : u"dd.mm.yyyy hh:mm:ss"_s;
        return worksheet_write_datetime(ws, r, c, &dt, book.format(fmt, bold));
    }
    default: {
        QString text = v.toString();
        // The length is counted in the QString's UTF-16 units.
        if (text.size() > kMaxCellText)
            text.truncate(kMaxCellText);
        return worksheet_write_string(ws, r, c, text.toUtf8().constData(), book.format({}, bold));
    }
    }
}

// Sets the optional message and returns false, so each failure in writeXlsxFile is a single return
// statement.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool writeXlsxFile(const QString &path, const Sheet &sheet, QString *error)
{
    const QString cannotWrite =
        u"Excel dosyası kaydedilemedi:\n"_s + QDir::toNativeSeparators(path);
    // The +1 counts the caption row written at row 0.
    if (sheet.rows.size() + 1 > kXlsxMaxRows)
        return fail(error, u"Excel sayfasına en fazla 1.048.575 satır yazılabilir; listede "_s +
                               QString::number(sheet.rows.size()) + u" satır var."_s);
    if (sheet.columns.isEmpty())
        return fail(error, u"Excel dosyasına yazılacak sütun yok."_s);
    if (sheet.columns.size() > 16384)
        return fail(error, u"Excel sayfasına en fazla 16.384 sütun yazılabilir."_s);

    // libxlsxwriter writes by file name; build the workbook in a temporary file and copy it over
    // with QSaveFile, which replaces the target only once everything is on disk.
    QTemporaryFile temp(QDir::tempPath() + u"/korvan-XXXXXX.xlsx"_s);
    // Opened only to reserve a unique name, then closed so libxlsxwriter can write it by name. The
    // file is removed when temp goes out of scope.
    if (!temp.open())
        return fail(error, cannotWrite);
    const QString tempName = temp.fileName();
    temp.close();

    {
        Workbook book(tempName);
        if (!book.get())
            return fail(error, cannotWrite);
        // The name is cut to 31 characters, Excel's limit for sheet names; an empty name becomes
        // "Sayfa1".
        const QByteArray sheetName =
            (sheet.name.isEmpty() ? u"Sayfa1"_s : sheet.name.left(31)).toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(book.get(), sheetName.constData());
        if (!ws)
            return fail(error, cannotWrite);
        lxw_error e = LXW_NO_ERROR;
        // Row 0 holds the captions in bold. A width of 0 or less keeps the default column width.
        for (int c = 0; c < sheet.columns.size() && e == LXW_NO_ERROR; ++c) {
            const SheetColumn &col = sheet.columns.at(c);
            if (col.width > 0)
                worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), col.width, nullptr);
            e = worksheet_write_string(ws, 0, lxw_col_t(c), col.caption.toUtf8().constData(),
                                       book.format({}, true));
        }
        for (int r = 0; r < sheet.rows.size() && e == LXW_NO_ERROR; ++r) {
            const SheetRow &row = sheet.rows.at(r);
            // Values beyond the column count are dropped, and a short row leaves its remaining
            // cells empty.
            for (int c = 0; c < row.values.size() && c < sheet.columns.size(); ++c) {
                e = writeCell(book, ws, lxw_row_t(r + 1), lxw_col_t(c), row.values.at(c),
                              sheet.columns.at(c), row.bold);
                if (e != LXW_NO_ERROR)
                    break;
            }
        }
        // Closing writes the file out. Its error counts only when the cell writing had none, so
        // the first error is the one reported.
        const lxw_error closed = book.close();
        if (e == LXW_NO_ERROR)
            e = closed;
        if (e != LXW_NO_ERROR)
            return fail(error, cannotWrite + u"\n"_s + QString::fromUtf8(lxw_strerror(e)));
    }

    QFile in(tempName);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, cannotWrite);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, cannotWrite + u"\n"_s + out.errorString());
    // Copied in 1 MiB (1 << 20 bytes) chunks; an empty chunk before the end counts as a read
    // failure.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            // Discards the partial output, so the target keeps its old contents.
            out.cancelWriting();
            return fail(error, cannotWrite + u"\n"_s + out.errorString());
        }
    }
    if (!out.commit())
        return fail(error, cannotWrite + u"\n"_s + out.errorString());
    return true;
}

} // namespace

class XlsxEklentisi : public QObject, public XlsxYaziciEklentisi
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KORVAN_XLSX_IID)
    Q_INTERFACES(korvan::client::XlsxYaziciEklentisi)

public:
    bool yaz(const QString &path, const Sheet &sheet, QString *error) override
    {
        // The plugin entry point; it forwards to writeXlsxFile unchanged.
        return writeXlsxFile(path, sheet, error);
    }
};

} // namespace korvan::client

#include "xlsxeklentisi.moc"
