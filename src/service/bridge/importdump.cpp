/*
 * Dumps the database back out as one CSV file per import kind into a given folder, in the column
 * layout each ImportKind describes. writeImportFiles walks importOrder(), builds a SELECT from the
 * kind's columns, turns reference columns back into codes through refSql, and writes a header and
 * one CRLF-ended line per row. Values of File columns are written as separate files beside the
 * CSV, and the CSV cell holds that file's name.
 */
#include "bridge/importdump.h"

#include "bridge/importkinds.h"
#include "domain/serviceerror.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <csv.h>

namespace korvan::service::bridge {

using namespace Qt::StringLiterals;

namespace {

QByteArray csvField(const QByteArray &value)
{
    // Quotes only when needed: for a comma, a quote, CR or LF, or a leading or trailing space;
    // e.g. a,b becomes "a,b" while ab stays as it is.
    if (!value.contains(',') && !value.contains('"') && !value.contains('\n') &&
        !value.contains('\r') && !value.startsWith(' ') && !value.endsWith(' '))
        return value;
    QByteArray out(qsizetype(value.size() * 2 + 2), Qt::Uninitialized);
    out.truncate(qsizetype(
        csv_write(out.data(), size_t(out.size()), value.constData(), size_t(value.size()))));
    return out;
}

QString extensionOf(const QString &contentType)
{
    static const QMimeDatabase mimes;
    const QString suffix =
        mimes.mimeTypeForName(contentType.section(u';', 0, 0).trimmed()).preferredSuffix();
    return suffix.isEmpty() ? u"bin"_s : suffix;
}

// A reference column is written as the code of the row it points to, read through a correlated
// subquery; with no match the subquery gives NULL and the cell is empty.
QString refSql(const ColumnSpec &c)
{
    switch (c.ref) {
    case Ref::Customer:
        return u"(SELECT x.carikod FROM customers x WHERE x.carino = t.%1)"_s.arg(c.dbColumn);
    case Ref::Item:
        return u"(SELECT x.code FROM stock_items x WHERE x.stokno = t.%1)"_s.arg(c.dbColumn);
    case Ref::User:
        return u"(SELECT x.user_name FROM users x WHERE x.id = t.%1)"_s.arg(c.dbColumn);
    case Ref::Invoice:
        return u"(SELECT x.doc_no FROM invoices x WHERE x.id = t.%1)"_s.arg(c.dbColumn);
    default:
        return u"t."_s + c.dbColumn;
    }
}

} // namespace

QStringList importOrder()
{
    // The kinds writeImportFiles writes, in this order.
    return {u"stock-states"_s,     u"departments"_s,   u"representatives"_s,
            u"customers"_s,        u"users"_s,         u"computers"_s,
            u"delivery-options"_s, u"cargo-kinds"_s,   u"cargo-companies"_s,
            u"exchange-rates"_s,   u"items"_s,         u"pictures"_s,
            u"invoices"_s,         u"invoice-lines"_s, u"collections"_s,
            u"statement"_s,        u"documents"_s,     u"announcements"_s,
            u"opening-screens"_s};
}

QStringList writeImportFiles(const QString &dirPath)
{
    QDir dir(dirPath);
    if (!dir.mkpath(u"."_s))
        throw ServiceError(u"%1 klasörü açılamadı"_s.arg(dirPath));
    QStringList written;
    for (const QString &name : importOrder()) {
        // Each name here must be found by findImportKind, since its result is dereferenced.
        const ImportKind &kind = *findImportKind(name);
        QStringList select;
        QByteArray header;
        bool hasFile = false;
        for (const ColumnSpec &c : kind.columns) {
            select.append(refSql(c));
            header += (header.isEmpty() ? "" : ",") + c.name.toUtf8();
            hasFile = hasFile || c.type == ValueType::File;
        }
        // Extra columns after the kind's own: content_type at index columns.size(), only when a
        // File column exists, then the primary key, which orders the rows and names files.
        if (hasFile)
            select.append(u"t.content_type"_s);
        select.append(u"t."_s + kind.pkColumn);
        QSqlQuery q(Store::db());
        q.setForwardOnly(true);
        if (!q.exec(u"SELECT %1 FROM %2 t ORDER BY t.%3"_s.arg(select.join(u", "_s), kind.table,
                                                               kind.pkColumn)))
            throw InternalError(q.lastError().text());
        QFile out(dir.filePath(name + u".csv"_s));
        bool any = false;
        while (q.next()) {
            if (!any) {
                // The file is opened at the first row, so an empty table leaves no file and is
                // missing from the returned list; an existing file is truncated.
                if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw ServiceError(u"%1 yazılamadı"_s.arg(out.fileName()));
                out.write(header + "\r\n");
                any = true;
            }
            QByteArray line;
            for (int i = 0; i < kind.columns.size(); ++i) {
                const ColumnSpec &c = kind.columns[i];
                const QVariant v = q.value(i);
                QByteArray text;
                if (c.type == ValueType::File) {
                    // A document keeps its own name; pictures are named by kind and number.
                    const QString own =
                        kind.table == u"documents"_s ? q.value(0).toString() : QString();
                    const QString file =
                        !own.isEmpty() && !own.contains(u'/') && !own.contains(u'\\') &&
                                !own.startsWith(u'.')
                            ? own
                            : u"%1-%2.%3"_s.arg(
                                  name, q.value(int(kind.columns.size()) + 1).toString(),
                                  extensionOf(q.value(int(kind.columns.size())).toString()));
                    QFile f(dir.filePath(file));
                    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                        f.write(v.toByteArray()) != v.toByteArray().size())
                        throw ServiceError(u"%1 yazılamadı"_s.arg(f.fileName()));
                    text = file.toUtf8();
                } else if (v.isNull()) {
                } else if (c.type == ValueType::Real) {
                    // Reals keep 15 significant digits; a NULL value of any type other than File
                    // falls through to an empty cell.
                    text = QByteArray::number(v.toDouble(), 'g', 15);
                } else if (c.type == ValueType::Integer || c.type == ValueType::Flag) {
                    // Flags are written as integers, like other whole numbers.
                    text = QByteArray::number(v.toLongLong());
                } else {
                    text = v.toString().toUtf8();
                }
                line += (i ? "," : "") + csvField(text);
            }
            out.write(line + "\r\n");
        }
        if (any) {
            // The file is closed when out leaves scope at the end of this iteration.
            if (!out.flush())
                throw ServiceError(u"%1 yazılamadı"_s.arg(out.fileName()));
            written.append(out.fileName());
        }
    }
    return written;
}

} // namespace korvan::service::bridge
