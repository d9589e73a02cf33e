#pragma once
// Writes one worksheet to an Excel workbook (.xlsx). Numbers are stored as numbers with their
// number format, dates as dates; the file appears complete or not at all.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtPlugin>

namespace korvan::client {

struct SheetColumn
{
    QString caption;
    QString numberFormat; // Excel number format for numeric cells, e.g. "#,###,##0.00"
    int width = 0;        // in characters; 0 = Excel's default
};

struct SheetRow
{
    // int / qlonglong / double -> number, QDate / QDateTime -> date, bool -> boolean,
    // anything else -> text; a null value leaves the cell empty.
    QVariantList values;
    bool bold = false;
};

struct Sheet
{
    QString name = QStringLiteral("Sayfa1");
    QList<SheetColumn> columns;
    QList<SheetRow> rows;
};

// Excel's limit, the header row included.
inline constexpr int kXlsxMaxRows = 1048576;

// False with a Turkish message in *error when the workbook cannot be written; an existing file
// at path is then left as it was.
bool writeXlsx(const QString &path, const Sheet &sheet, QString *error = nullptr);

// The writer itself is a plugin (korvan-b2b-xlsx.so), loaded on the first workbook: the
// program starts without the library it stands on. Looked for as the web view's plugin is.
class XlsxYaziciEklentisi
{
public:
    virtual ~XlsxYaziciEklentisi() = default;
    virtual bool yaz(const QString &path, const Sheet &sheet, QString *error) = 0;
};

} // namespace korvan::client

#define KORVAN_XLSX_IID "tr.com.korvan.b2b.XlsxYaziciEklentisi/1"
Q_DECLARE_INTERFACE(korvan::client::XlsxYaziciEklentisi, KORVAN_XLSX_IID)
