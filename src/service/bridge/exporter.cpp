/*
 * Writes one kind's rows to a CSV or JSONL file and records them as exported, so that each row
 * goes out once, even across crashes. exportRows looks the kind up in a fixed table of queries. It
 * then does one of three things: it rewrites rows from a date on without touching marks; it takes
 * an unfinished batch; or, in one transaction, it creates a batch, fixes its file name and claims
 * every unmarked row. writeFile runs the batch's query into a temporary file, syncs it and renames
 * it onto the final name, and only after that is the batch stamped finished. stopPoint marks the
 * moments at which a test can kill the process.
 */
#include "bridge/exporter.h"

#include "domain/serviceerror.h"
#include "store/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <csignal>
#include <csv.h>
#include <fcntl.h>
#include <unistd.h>

namespace korvan::service::bridge {

using namespace Qt::StringLiterals;

namespace {

// Everything that differs between the three exports: where rows are marked, how they are selected
// and how JSONL nests them.
struct ExportKind
{
    QString name;
    QString fileStem;   // default file name before the batch number
    QString table;      // whose rows carry export_batch
    QString dateColumn; // of table, for --again
    QString select;     // the rows, "%1" the condition on table (alias t)
    // For orders this is 14, the order's own columns up to kur; each result row is one order line,
    // and the rows of one order share those 14 values.
    int groupColumns;   // leading columns of the row itself; the rest are its lines (JSONL)
};

const QList<ExportKind> &exportKinds()
{
    // The orders query sorts by t.id, so one order's lines come out next to each other, which the
    // JSONL grouping in writeFile needs; the inner join to order_lines leaves out orders with no
    // lines.
    static const QList<ExportKind> kinds = {
        {u"orders"_s, u"siparisler"_s, u"orders"_s, u"order_date"_s,
         u"SELECT t.id AS siparis_no, t.order_date AS tarih, t.order_time AS saat, "
         "c.carikod AS cari_kod, c.name AS cari_adi, t.status AS durum, "
         "COALESCE(d.name, '') AS teslim_sekli, COALESCE(k.name, '') AS kargo_turu, "
         "COALESCE(f.name, '') AS kargo_firmasi, t.customer_note AS musteri_notu, "
         "t.rep_note AS temsilci_notu, COALESCE(u.user_name, '') AS veren_kullanici, "
         "t.currency AS doviz, t.rate_tl AS kur, "
         "l.line_no AS satir_no, s.code AS stok_kodu, l.barcode AS barkod, "
         "l.item_name AS stok_adi, l.quantity AS miktar, l.unit_price AS birim_fiyat, "
         "l.first_price AS ilk_fiyat, l.vat_rate AS kdv_orani, l.discount1 AS iskonto1, "
         "l.discount2 AS iskonto2, l.discount3 AS iskonto3, l.discount4 AS iskonto4, "
         "l.campaign AS kampanya, l.currency AS satir_doviz, l.rate_tl AS satir_kur, "
         "l.note AS satir_notu "
         "FROM orders t JOIN customers c ON c.carino = t.carino "
         "JOIN order_lines l ON l.order_id = t.id "
         "JOIN stock_items s ON s.stokno = l.stokno "
         "LEFT JOIN delivery_options d ON d.id = t.delivery_id "
         "LEFT JOIN cargo_kinds k ON k.id = t.cargo_kind_id "
         "LEFT JOIN cargo_companies f ON f.id = t.cargo_company_id "
         "LEFT JOIN users u ON u.id = t.giver_user_id "
         "WHERE %1 ORDER BY t.id, l.line_no, l.id"_s,
         14},
        {u"requests"_s, u"talepler"_s, u"web_requests"_s, u"created_at"_s,
         u"SELECT t.id AS talep_no, t.created_at AS zaman, t.kind AS tur, "
         "t.computer_id AS bilgisayar, COALESCE(c.carikod, '') AS cari_kod, t.subject AS konu, "
         "t.firm_name AS firma_adi, t.address1 AS adres1, t.address2 AS adres2, "
         "t.district AS ilce, t.city AS il, t.phone AS telefon, t.fax AS faks, "
         "t.tax_office AS vergi_dairesi, t.tax_no AS vergi_no, t.contact AS yetkili, "
         "t.user_name AS kullanici, t.email AS eposta, t.cargo_depot AS kargo_deposu, "
         "t.message AS mesaj, t.status AS durum, t.applied_at AS uygulanma_zamani "
         "FROM web_requests t LEFT JOIN customers c ON c.carino = t.carino "
         "WHERE %1 ORDER BY t.id"_s,
         0},
        {u"payments"_s, u"odemeler"_s, u"pos_payments"_s, u"paid_at"_s,
         u"SELECT t.id AS odeme_no, t.paid_at AS zaman, c.carikod AS cari_kod, "
         "t.amount AS tutar, t.currency AS doviz, t.installments AS taksit, "
         "t.card_holder AS kart_sahibi, t.card_masked AS kart_no, t.bank AS banka, "
         "t.auth_code AS onay_kodu, t.order_ref AS siparis_ref, t.status AS durum, "
         "COALESCE(o.doc_no, '') AS tahsilat_belge_no "
         "FROM pos_payments t JOIN customers c ON c.carino = t.carino "
         "LEFT JOIN collections o ON o.id = t.collection_id "
         "WHERE %1 ORDER BY t.id"_s,
         0},
    };
    return kinds;
}

// A test stops the process here with SIGKILL when KORVAN_EXPORT_STOP_AT names the point, to
// prove that a crash at that moment loses nothing and writes nothing twice.
void stopPoint(const char *name)
{
    // SIGKILL cannot be caught or handled, so nothing after this point runs, just as in a real
    // crash.
    if (qEnvironmentVariable("KORVAN_EXPORT_STOP_AT") == QLatin1StringView(name))
        std::raise(SIGKILL);
}

QString now()
{
    // UTC in ISO form; it stamps created_at and finished_at of a batch.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QByteArray csvField(const QByteArray &value)
{
    // libcsv's csv_write wraps the value in quotes and doubles each quote inside, so the output is
    // at most twice the length plus two; e.g. ab"c becomes "ab""c".
    QByteArray out(qsizetype(value.size() * 2 + 2), Qt::Uninitialized);
    const size_t n =
        csv_write(out.data(), size_t(out.size()), value.constData(), size_t(value.size()));
    out.truncate(qsizetype(n));
    return out;
}

QByteArray textOf(const QVariant &v)
{
    // A NULL is written as an empty value, the same as an empty string.
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QByteArray::number(v.toDouble(), 'g', 15);
    return v.toString().toUtf8();
}

QJsonValue jsonOf(const QVariant &v)
{
    // NULL becomes JSON null, integer types become numbers, and any other type its string form.
    if (v.isNull())
        return QJsonValue();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    default:
        return v.toString();
    }
}

bool syncFolder(const QString &path)
{
    // Syncs the folder that holds the file, so the rename is on disk as well as the contents;
    // returns false if the folder cannot be opened or synced.
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes the rows of the query to file through a temporary name, synced, then renamed.
// Returns the number of rows; throws ServiceError on a fault (the final name untouched).
qint64 writeFile(QSqlQuery &q, const ExportKind &kind, const QString &format,
                 const QString &fileName)
{
    // The final name appears only through the rename below, so it never shows a partly written
    // file; after a failure the .tmp stays and the next run truncates it.
    const QString tmpName = fileName + u".tmp"_s;
    QFile tmp(tmpName);
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ServiceError(u"%1 yazılamadı: %2"_s.arg(tmpName, tmp.errorString()));
    const QSqlRecord rec = q.record();
    const int width = rec.count();
    qint64 rows = 0;
    auto write = [&](const QByteArray &bytes) {
        if (tmp.write(bytes) != bytes.size())
            throw ServiceError(u"%1 yazılamadı: %2"_s.arg(tmpName, tmp.errorString()));
    };
    const bool csv = format == u"csv"_s;
    if (csv) {
        QByteArray header;
        for (int i = 0; i < width; ++i)
            header += (i ? "," : "") + rec.fieldName(i).toLower().toUtf8();
        write(header + "\r\n");
    }
    QJsonObject group;
    QJsonArray lines;
    QVariant groupKey;
    // Writes the gathered object as one JSON line, with its lines under satirlar when the kind
    // groups, and then starts afresh; an empty object means nothing has been gathered yet.
    auto flushGroup = [&] {
        if (group.isEmpty())
            return;
        if (kind.groupColumns > 0)
            group.insert(u"satirlar"_s, lines);
        write(QJsonDocument(group).toJson(QJsonDocument::Compact) + "\n");
        group = {};
        lines = {};
    };
    while (q.next()) {
        ++rows;
        if (csv) {
            QByteArray line;
            for (int i = 0; i < width; ++i)
                line += (i ? "," : "") + csvField(textOf(q.value(i)));
            write(line + "\r\n");
            continue;
        }
        // Without grouping, each row is its own object of all its columns; with grouping, the
        // first head columns form the object and the rest form one element of satirlar.
        const int head = kind.groupColumns > 0 ? kind.groupColumns : width;
        // A new value in the first column starts a new object; e.g. an order with two lines, met
        // on two rows, gives one JSON line holding two satirlar entries.
        if (kind.groupColumns == 0 || q.value(0) != groupKey) {
            flushGroup();
            groupKey = q.value(0);
            for (int i = 0; i < head; ++i)
                group.insert(rec.fieldName(i).toLower(), jsonOf(q.value(i)));
        }
        if (kind.groupColumns > 0) {
            QJsonObject line;
            for (int i = head; i < width; ++i)
                line.insert(rec.fieldName(i).toLower(), jsonOf(q.value(i)));
            lines.append(line);
        }
    }
    // next() also returns false on a read error, so reaching the end of the loop alone does not
    // mean every row was read.
    if (q.lastError().isValid())
        throw InternalError(u"export read: %1"_s.arg(q.lastError().text()));
    if (!csv)
        flushGroup();
    // The contents must be on disk before the rename makes them the final file; otherwise a crash
    // could leave the final name over lost data.
    if (!tmp.flush() || ::fsync(tmp.handle()) != 0)
        throw ServiceError(u"%1 diske yazılamadı"_s.arg(tmpName));
    tmp.close();
    stopPoint("written");
    // rename replaces an existing file of that name in one step, which lets the rerun of an
    // unfinished batch write over its earlier output.
    if (::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(fileName).constData()) !=
        0)
        throw ServiceError(u"%1 adı %2 yapılamadı"_s.arg(tmpName, fileName));
    syncFolder(fileName);
    stopPoint("renamed");
    // For orders this counts order lines, not orders, in both formats.
    return rows;
}

} // namespace

ExportResult exportRows(const ExportOptions &o)
{
    ExportResult r;
    const ExportKind *kind = nullptr;
    // The three names are distinct, so at most one kind matches.
    for (const ExportKind &k : exportKinds())
        if (k.name == o.kind)
            kind = &k;
    if (!kind) {
        r.message = u"bilinmeyen tür: %1 (orders, requests ya da payments)"_s.arg(o.kind);
        return r;
    }
    if (o.format != u"csv"_s && o.format != u"jsonl"_s) {
        r.message = u"--format csv ya da jsonl olmalı"_s;
        return r;
    }
    const QString ext = o.format == u"csv"_s ? u".csv"_s : u".jsonl"_s;
    try {
        QSqlDatabase db = Store::db();
        // Rewrite mode selects rows by the date column whatever batch holds them and leaves
        // export_batch and export_batches as they are; the default name is of the form
        // siparisler-yeniden-yyyyMMdd.csv in the current folder.
        if (o.again.isValid()) {
            // Written again from a day on, for a file that was lost; the marks stay.
            const QString fileName =
                QFileInfo(o.out.isEmpty()
                              ? u"%1-yeniden-%2%3"_s.arg(kind->fileStem,
                                                         o.again.toString(u"yyyyMMdd"_s), ext)
                              : o.out)
                    .absoluteFilePath();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.prepare(kind->select.arg(u"t.%1 >= ?"_s.arg(kind->dateColumn))))
                throw InternalError(q.lastError().text());
            // Bound as ISO text and compared with >=, so rows of that day itself are included.
            q.addBindValue(o.again.toString(Qt::ISODate));
            if (!q.exec())
                throw InternalError(q.lastError().text());
            r.rows = writeFile(q, *kind, o.format, fileName);
            r.file = fileName;
            r.ok = true;
            r.message = u"%1 satır yeniden yazıldı: %2"_s.arg(r.rows).arg(fileName);
            return r;
        }

        // The batch: one left unfinished by a crash, else a new one claiming what is new.
        qint64 batch = 0;
        QString fileName, format = o.format;
        QString note;
        {
            Transaction tx(db);
            // The oldest unfinished batch of this kind comes first; its stored name and format win
            // over the options, so the same file is written again with the same rows.
            const auto open = firstRow(
                u"SELECT id, file_name, file_format FROM export_batches WHERE kind = ? AND "
                "finished_at = '' ORDER BY id"_s,
                {kind->name});
            if (open) {
                batch = (*open)[0].toLongLong();
                fileName = (*open)[1].toString();
                format = (*open)[2].toString();
                note =
                    u"yarım kalmış %1 numaralı aktarım aynı adla yeniden yazılıyor\n"_s.arg(batch);
            } else {
                const qint64 waiting =
                    scalar(u"SELECT COUNT(*) FROM %1 WHERE export_batch IS NULL"_s.arg(kind->table),
                           {}, 0, db)
                        .toLongLong();
                // With nothing waiting it returns before any batch row is inserted or committed.
                if (waiting == 0) {
                    r.ok = true;
                    r.message = u"aktarılacak yeni kayıt yok"_s;
                    return r;
                }
                // The batch row is inserted before the name is known, because the default name
                // carries its id; e.g. batch 7 of orders as csv becomes siparisler-7.csv, made
                // absolute against the current folder.
                batch = scalar(u"INSERT INTO export_batches(kind, file_format, created_at) "
                               "VALUES (?, ?, ?) RETURNING id"_s,
                               {kind->name, format, now()}, {}, db)
                            .toLongLong();
                fileName =
                    QFileInfo(o.out.isEmpty() ? u"%1-%2%3"_s.arg(kind->fileStem).arg(batch).arg(ext)
                                              : o.out)
                        .absoluteFilePath();
                // A finished file still lying there has not been taken yet: never over it.
                if (QFileInfo::exists(fileName))
                    throw ServiceError(
                        u"%1 zaten var (muhasebe programı önceki dosyayı henüz almamış); "
                        "hiçbir şey yazılmadı"_s.arg(fileName));
                // The name and the claim share the batch row's transaction, so a crash before
                // commit leaves nothing claimed, and a crash after it leaves a batch that knows
                // its file.
                exec(u"UPDATE export_batches SET file_name = ? WHERE id = ?"_s, {fileName, batch},
                     db);
                // Claims every row not yet marked; rows that arrive later wait for the next batch.
                exec(
                    u"UPDATE %1 SET export_batch = ? WHERE export_batch IS NULL"_s.arg(kind->table),
                    {batch}, db);
            }
            tx.commit();
        }
        // A kill here leaves the batch committed but unwritten, and the next run finds it open.
        stopPoint("claimed");
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The rows are read back by their mark, so a rerun selects exactly the rows that were
        // first claimed.
        if (!q.prepare(kind->select.arg(u"t.export_batch = ?"_s)))
            throw InternalError(q.lastError().text());
        q.addBindValue(batch);
        if (!q.exec())
            throw InternalError(q.lastError().text());
        r.rows = writeFile(q, *kind, format, fileName);
        // Releases the read query before the write transaction begins.
        q.finish();
        {
            Transaction tx(db);
            // Stamped only after the rename, so a crash before this line leaves the batch open,
            // and it is rewritten under the same name.
            exec(u"UPDATE export_batches SET finished_at = ?, row_count = ? WHERE id = ?"_s,
                 {now(), r.rows, batch}, db);
            tx.commit();
        }
        r.ok = true;
        r.file = fileName;
        r.message = note + u"%1 satır yazıldı: %2"_s.arg(r.rows).arg(fileName);
        if (!note.isEmpty()) {
            // What came in since the crash goes out in a batch of its own.
            const ExportResult more = exportRows(o);
            r.ok = more.ok;
            r.message += u'\n' + more.message;
        }
    } catch (const InternalError &e) {
        r.message = u"veritabanı hatası: %1"_s.arg(e.detail());
    } catch (const ServiceError &e) {
        r.message = e.message();
    }
    return r;
}

} // namespace korvan::service::bridge
