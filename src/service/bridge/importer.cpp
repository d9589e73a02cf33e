/*
 * Loads one delimited text file of a single import kind into the database, all or nothing:
 * importFile finds the kind and runs an Importer over the file. The Importer maps the header (with
 * an optional column map) onto the kind's columns and converts each record by its column specs. It
 * queues rows and compares each batch, by key, with what is stored, counting rows added, changed
 * and unchanged and collecting faults. The changes it finds go to temporary spool files. Only when
 * the whole file has read without a fault are they staged in a temporary table and written inside
 * one transaction, which commits unless the run is a dry one. A per-database lock keeps one import
 * at a time, so the comparisons still hold when the writes happen.
 */
#include "bridge/importer.h"

#include "bridge/importkinds.h"
#include "domain/serviceerror.h"
#include "store/bulkcopy.h"
#include "store/rowcursor.h"
#include "store/store.h"
#include "store/textfold.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QThread>
#include <QTime>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace korvan::service::bridge {

using namespace Qt::StringLiterals;

namespace {

// Largest file a File column may load: 32 << 20 bytes, that is 32 MiB.
constexpr qint64 kLargestFile = 32 << 20;
// Rows per multi-row INSERT; only a batch of exactly this many reuses the one prepared statement.
constexpr int kInsertRows = 128;

// A fault of one row (row 0: of the file as a whole).
struct Fault
{
    // Record number as the reader counts it: 0 for the file as a whole, 1 for the header. Faults
    // are sorted on it before they are reported.
    qint64 row;
    // The column as the file or the kind names it, or empty when the fault is not of one column.
    QString column;
    QString reason;
};

// One of our columns as the file gives it: a field of each record, or one value for all.
struct Use
{
    // The kind's column spec; Use entries follow the kind's column order, not the file's.
    const ColumnSpec *spec;
    // Index into each record's fields, or -1 when the value comes from fixed.
    int field = -1;
    // Value from a "name = value" line of the column map, used for every record when field is -1.
    QString fixed;
};

// One converted, accepted record waiting for its batch to be compared with the stored rows.
struct Pending
{
    qint64 row;
    QVariantList values; // per Use, as stored
    // The key values joined by keyOf: matched against the stored rows' keys and, hashed, against
    // the file's earlier keys.
    QString key;
    QString contentType; // of the File column, when there is one
};

// Comma-separated placeholders for an IN list or a VALUES group: sqlList(3) gives "?,?,?", and
// sqlList(0) an empty string.
QString sqlList(int n)
{
    QString s;
    s.reserve(n * 2);
    for (int i = 0; i < n; ++i)
        s += i ? u",?"_s : u"?"_s;
    return s;
}

// The fault of a key that several stored rows share (before a unique index on it was possible).
QString sharedKey(const QString &key, const QStringList &numbers)
{
    // The numbers come in ascending order, because the lookups that gather them sort by the row
    // number.
    return u"\"%1\" serviste birden çok kayıtta (%2): hangisi olduğu belli değil; önce her "
           "kayda kendi anahtarını verin"_s.arg(key, numbers.join(u", "_s));
}

// Whether a stored value and a file value count as equal for a column of this type; a null equals
// only a null.
bool sameValue(const QVariant &stored, const QVariant &fresh, ValueType type)
{
    if (stored.isNull() || fresh.isNull())
        return stored.isNull() == fresh.isNull();
    switch (type) {
    case ValueType::Real: {
        const double a = stored.toDouble(), b = fresh.toDouble();
        // The tolerance is relative above 1 and absolute below it: for b = 100 it is 1e-7, and for
        // b = 0.5 it is 1e-9.
        return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
    }
    case ValueType::Integer:
    case ValueType::Flag:
        return stored.toLongLong() == fresh.toLongLong();
    case ValueType::File:
        // File contents are compared byte for byte.
        return stored.toByteArray() == fresh.toByteArray();
    // Text, dates, times and hashes compare as strings, so convert writes dates and times in one
    // fixed form that a stored value can match.
    default:
        return stored.toString() == fresh.toString();
    }
}

// One run over one file: m_seen, the caches and the spools only grow, so an Importer is used for a
// single run. It holds references to the kind and the options, which must outlive it.
class Importer
{
public:
    Importer(const ImportKind &kind, const ImportOptions &options,
             const std::function<void(const QString &)> &progress)
        : m_kind(kind), m_o(options), m_progress(progress)
    {
    }

    ImportResult run();

private:
    // Every fault is counted, but only the first reportLimit are kept for the report. Any counted
    // fault also stops all writing, because the later steps check faultCount.
    void fault(qint64 row, const QString &column, const QString &reason)
    {
        ++m_result.faultCount;
        if (qsizetype(m_faults.size()) < m_o.reportLimit)
            m_faults.push_back({row, column, reason});
    }
    bool readColumnMap(QHash<QString, QString> *rename, QHash<QString, QString> *fixed);
    bool readHeader(const QStringList &header);
    std::optional<QVariant> convert(const Use &u, const QString &text, qint64 row,
                                    QString *contentType);
    std::optional<QVariant> resolve(Ref ref, const QString &text, qint64 row,
                                    const QString &column);
    void addRecord(const QStringList &fields, qint64 row);
    void flush();
    void lookupWithQuery(const QString &sql, int n, const QVariantList &binds,
                         const std::function<void(QVariantList &&)> &keep);
    void finishLookup(std::vector<Pending> &batch, const QHash<QString, QVariantList> &stored,
                      const QHash<QString, QStringList> &shared, int width);
    void prepareStatements();
    void insertRow(QVariantList &&row);
    void flushInserts();
    void writeChanges();
    QString sqlType(int i) const;
    void stageChanges();
    void applyChanges(qint64 from = -1, qint64 to = -1);
    void applyChangesInSteps();
    void deactivateMissing();
    QString keyOf(const QVariantList &keyValues) const;
    // Whether written column i is compared and updated on a stored row.
    bool updated(int i) const
    {
        // Indexes past m_uses are the derived columns (content_type, search_text), which are
        // always compared. Key columns and newOnly columns are set on new rows only.
        return i >= m_uses.size() ||
               (m_uses[i].spec->need != Need::Key && !m_uses[i].spec->newOnly);
    }
    void showProgress(bool last);

    // References only: importFile keeps the kind and the options alive for the whole run.
    const ImportKind &m_kind;
    const ImportOptions &m_o;
    std::function<void(const QString &)> m_progress;
    ImportResult m_result;
    std::vector<Fault> m_faults;

    // One entry for each kind column the file supplies, by field or by fixed value, in the kind's
    // order; each Pending's values are indexed the same way.
    QList<Use> m_uses;
    QList<int> m_keyUses; // indexes into m_uses
    // Number of header fields; every record must have exactly this many.
    int m_fieldCount = 0;
    // Set when a File column is used and no column writes content_type; content_type is then
    // appended to the written columns.
    bool m_hasFile = false; // the content type follows from the file's name
    // Whether any used column is a File: lookups then go through QSqlQuery, and changed rows go
    // through the main spool.
    bool m_anyFile = false;

    // What is written: the file's columns, then the derived ones.
    QStringList m_writeColumns;
    QList<ValueType> m_writeTypes;
    // What is read to compare: the row number, then the kind's every column, then derived.
    QStringList m_fetchColumns;
    // Type of each fetched column, used to decode RowCursor values and to give new rows empty
    // strings.
    QList<ValueType> m_fetchTypes;
    // Position of each fetched column, so a written column can be found in a stored or merged row.
    QHash<QString, int> m_fetchIndex;
    // Columns of an INSERT: the written columns first, then the extras that writeChanges fills in
    // the same order.
    QStringList m_insertColumns;

    // Records waiting for the next flush; there are never more than m_batch of them.
    std::vector<Pending> m_pending;
    // Holds the hash of every accepted record's key; deactivateMissing also uses it to learn which
    // stored keys the file named.
    QHash<size_t, qint64> m_seen; // key hash -> row
    // For each reference kind, text mapped to its resolved value, or to an invalid QVariant for a
    // text already found unknown, so each distinct text is queried once.
    QHash<int, QHash<QString, QVariant>> m_refCache;
    // Highest number handed out so far under NextMax numbering; run sets it from the stored
    // maximum, and numbers the file gives raise it.
    qint64 m_nextNumber = 0;
    qint64 m_staged = 0; // rows in import_changes
    QSqlDatabase m_db;
    // Lookup prepared once for the full batches of kinds with a File column.
    std::optional<QSqlQuery> m_lookupFull;
    // Prepared UPDATE statements, keyed by the bit mask of the columns they set.
    std::map<quint64, std::unique_ptr<QSqlQuery>> m_updates; // by the columns they set
    // INSERT prepared once for exactly kInsertRows rows.
    std::optional<QSqlQuery> m_insertFull;
    // Rows waiting for the next multi-row INSERT.
    std::vector<QVariantList> m_inserts;
    // The changes found while reading, written after the file is read whole and found sound:
    // the writer's lock is held for the writing only, not for reading and comparing.
    QTemporaryFile m_spool;
    // Holds op 2 followed by the written values for each new row, and op 1 with mask, stored
    // number and values for each changed row of a kind with files.
    QDataStream m_spoolOut;
    // The changed rows (but those with files) apart: they are staged, then set in bulk.
    QTemporaryFile m_changeSpool;
    // For each changed row: the mask, the stored number and the written values, read back by
    // stageChanges.
    QDataStream m_changeOut;
    std::set<quint64> m_changedSets; // the sets of changed columns met
    // 500 for a single key. run sets 50 for composite keys, whose lookup WHERE grows by one
    // parenthesised term per row.
    int m_batch = 500;
    QDir m_filesDir;
    QElapsedTimer m_clock;
    // Elapsed milliseconds at the last progress line, or -1 before the first.
    qint64 m_lastShown = -1;
    // Stays 0 when reading standard input, which leaves the percent out of the progress line.
    qint64 m_fileSize = 0;
    // Points to a reader on run's stack; showProgress does nothing until run sets it.
    const CsvReader *m_reader = nullptr;
};

// With no map file both maps stay empty and the result is true. Lines take the form "theirs ->
// ours" or "ours = value", and blank and # lines are skipped. Any other line is a file-wide fault
// and returns false.
bool Importer::readColumnMap(QHash<QString, QString> *rename, QHash<QString, QString> *fixed)
{
    if (m_o.columnsFile.isEmpty())
        return true;
    QFile f(m_o.columnsFile);
    if (!f.open(QIODevice::ReadOnly)) {
        fault(0, {}, u"sütun eşleme dosyası açılamadı: %1"_s.arg(f.errorString()));
        return false;
    }
    // Written by the operator: UTF-8, or else the data file's own encoding.
    QString text;
    const QByteArray bytes = f.readAll();
    // UTF-8 is tried first. Only a map that does not decode as UTF-8 is read in the data file's
    // encoding.
    if (!decodeText(bytes, Encoding::Utf8, &text) && !decodeText(bytes, m_o.encoding, &text)) {
        fault(0, {}, u"sütun eşleme dosyası okunamadı (kodlama)"_s);
        return false;
    }
    // A byte-order mark left at the start of the text would become part of the first column's
    // name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const int arrow = line.indexOf(u"->"_s);
        const int eq = line.indexOf(u'=');
        // The arrow counts only with text before it and when no '=' comes earlier. In "a=b -> c"
        // the '=' comes first, so the line fixes column a to "b -> c".
        if (arrow > 0 && (eq < 0 || arrow < eq)) {
            const QString theirs = normalColumnName(line.left(arrow).trimmed());
            const QString ours = line.mid(arrow + 2).trimmed();
            // "-" as our name maps to an empty name, which readHeader takes as "ignore this
            // column".
            rename->insert(theirs, ours == u"-"_s ? QString() : normalColumnName(ours));
        } else if (eq > 0) {
            // The fixed value is trimmed but otherwise raw: it goes through convert like any
            // field.
            fixed->insert(normalColumnName(line.left(eq).trimmed()), line.mid(eq + 1).trimmed());
        } else {
            fault(0, {},
                  u"sütun eşleme dosyasının %1. satırı anlaşılamadı (\"onların adı -> bizim "
                  "adımız\" ya da \"bizim adımız = sabit değer\" olmalı)"_s.arg(i + 1));
            return false;
        }
    }
    return true;
}

// Maps header fields to the kind's columns and builds m_uses and m_keyUses. It records faults for
// blank, unknown and repeated names, for bad fixed values and for missing keys. It returns true
// only when no fault has been counted, so run stops before it reads any record.
bool Importer::readHeader(const QStringList &header)
{
    QHash<QString, QString> rename, fixed;
    if (!readColumnMap(&rename, &fixed))
        return false;
    m_fieldCount = int(header.size());
    QHash<QString, int> fields;
    for (int i = 0; i < header.size(); ++i) {
        QString name = normalColumnName(header[i]);
        if (name.isEmpty() && header[i].trimmed().isEmpty()) {
            fault(1, u"%1. sütun"_s.arg(i + 1), u"başlıkta adı boş bir sütun var"_s);
            continue;
        }
        // Renames are looked up by the normalized header name, so the map's left side is
        // normalized the same way.
        if (rename.contains(name)) {
            name = rename.value(name);
            if (name.isEmpty())
                continue; // ignored by the map
        }
        if (!m_kind.column(name)) {
            fault(1, header[i],
                  u"bilinmeyen sütun (%1 için geçerli sütunlar docs/import.md'de)"_s.arg(
                      m_kind.name));
            continue;
        }
        // Checked after renaming, so two file columns mapped to one name also fault.
        if (fields.contains(name)) {
            fault(1, header[i], u"sütun başlıkta iki kez var"_s);
            continue;
        }
        fields.insert(name, i);
    }
    // A fixed value for a column that the header also has is a fault; in the loop below the
    // header's field would be the one used.
    for (auto it = fixed.cbegin(); it != fixed.cend(); ++it) {
        if (!m_kind.column(it.key()))
            fault(1, it.key(), u"sütun eşleme dosyasında bilinmeyen sütun"_s);
        else if (fields.contains(it.key()))
            fault(1, it.key(), u"sütun hem dosyada hem sabit değer olarak verilmiş"_s);
    }
    // The walk follows the kind's columns, so m_uses order does not depend on header order. A
    // column given neither way is left out: it is never written, and stored rows keep it.
    for (const ColumnSpec &c : m_kind.columns) {
        Use u{&c};
        if (fields.contains(c.name))
            u.field = fields.value(c.name);
        else if (fixed.contains(c.name))
            u.fixed = fixed.value(c.name);
        else {
            if (c.need == Need::Key)
                fault(1, c.name, u"anahtar sütun dosyada yok"_s);
            continue;
        }
        // The position in m_uses, which is also the position in each Pending's values.
        if (c.need == Need::Key)
            m_keyUses.append(int(m_uses.size()));
        if (c.type == ValueType::File)
            m_hasFile = true;
        m_uses.append(u);
    }
    // A content type the file gives is taken as it is; else it follows from the file's name.
    for (const Use &u : m_uses)
        if (u.spec->dbColumn == u"content_type"_s)
            m_hasFile = false;
    return m_result.faultCount == 0;
}

std::optional<QVariant> Importer::resolve(Ref ref, const QString &text, qint64 row,
                                          const QString &column)
{
    // On a cache hit with an invalid value the text is already known to be unknown: the code skips
    // the query and falls through to the fault.
    QHash<QString, QVariant> &cache = m_refCache[int(ref)];
    const auto hit = cache.constFind(text);
    if (hit != cache.cend()) {
        if (hit->isValid())
            return *hit;
    } else {
        QString sql, what;
        QVariant bind = text;
        bool number = false;
        QVariant found;
        bool looked = false;
        switch (ref) {
        case Ref::Customer:
            sql = u"SELECT carino FROM customers WHERE carikod = ?"_s;
            what = u"cari kod"_s;
            break;
        case Ref::Rep:
            sql = u"SELECT id FROM reps WHERE id = ?"_s;
            number = true;
            break;
        case Ref::Item: {
            // Codes are unique once their index is in place; until then a code that several
            // items share names none of them.
            QSqlQuery q = exec(u"SELECT stokno FROM stock_items WHERE code = ? ORDER BY stokno"_s,
                               {text}, m_db);
            QStringList numbers;
            while (q.next())
                numbers.append(q.value(0).toString());
            if (numbers.size() > 1) {
                fault(row, column, sharedKey(text, numbers));
                return std::nullopt;
            }
            // For a code, the row's one stored number, or an invalid value when no item has it. A
            // shared code is not cached, so every row naming it queries again and faults.
            found = numbers.isEmpty() ? QVariant() : QVariant(numbers[0].toLongLong());
            looked = true;
            break;
        }
        case Ref::User:
            sql = u"SELECT id FROM users WHERE user_name = ?"_s;
            break;
        case Ref::StockState:
            sql = u"SELECT code FROM stock_states WHERE code = ?"_s;
            number = true;
            break;
        case Ref::OrderStatus:
            sql = u"SELECT code FROM order_statuses WHERE code = ?"_s;
            number = true;
            break;
        case Ref::CargoKind:
            sql = u"SELECT id FROM cargo_kinds WHERE id = ?"_s;
            number = true;
            break;
        case Ref::Invoice:
            // MIN returns a single row even when no invoice has the number; its null becomes a
            // miss below.
            sql = u"SELECT MIN(id) FROM invoices WHERE doc_no = ?"_s;
            break;
        case Ref::None:
            return QVariant(text);
        }
        if (!looked && number) {
            bool ok = false;
            // Text that is not a number is never queried: found stays invalid, and the text is
            // cached as unknown.
            const qint64 n = text.toLongLong(&ok);
            if (ok)
                found = scalar(sql, {n}, {}, m_db);
        } else if (!looked) {
            found = scalar(sql, {bind}, {}, m_db);
        }
        // A null is turned into an invalid value, which is how the cache marks a miss.
        if (found.isNull())
            found = QVariant();
        cache.insert(text, found);
        if (found.isValid())
            return found;
    }
    // Messages for each reference kind; Ref::None has already returned above.
    static const QHash<int, QString> names = {
        {int(Ref::Customer), u"bilinmeyen cari kod"_s},
        {int(Ref::Rep), u"bilinmeyen temsilci numarası"_s},
        {int(Ref::Item), u"bilinmeyen stok kodu"_s},
        {int(Ref::User), u"bilinmeyen kullanıcı"_s},
        {int(Ref::StockState), u"bilinmeyen stok durumu"_s},
        {int(Ref::OrderStatus), u"bilinmeyen sipariş durumu"_s},
        {int(Ref::CargoKind), u"bilinmeyen kargo türü"_s},
        {int(Ref::Invoice), u"bilinmeyen fatura (önce faturaları yükleyin)"_s},
    };
    fault(row, column, u"%1: \"%2\""_s.arg(names.value(int(ref)), text));
    return std::nullopt;
}

// Turns one field's text into the value to store, by the column's type, or returns nullopt after
// recording a fault. contentType is given only for File columns; their content type is filled in
// from the name or the bytes.
std::optional<QVariant> Importer::convert(const Use &u, const QString &raw, qint64 row,
                                          QString *contentType)
{
    const ColumnSpec &c = *u.spec;
    // Text keeps its spaces, and every other type is trimmed first, so " 12 " reads as the integer
    // 12.
    const QString text = c.type == ValueType::Text ? raw : raw.trimmed();
    if (text.isEmpty()) {
        // Keys and required columns fault on an empty value; only Optional columns get defaults.
        if (c.need != Need::Optional) {
            fault(row, c.name, u"boş olamaz"_s);
            return std::nullopt;
        }
        switch (c.type) {
        case ValueType::Integer:
        case ValueType::Flag:
        case ValueType::Real:
            // A newOnly column is never compared on a stored row, so its null reaches new rows
            // only.
            if (c.newOnly)
                return QVariant();
            // Plain numbers default to 0 (0.0 for Real). Numeric references default to null,
            // meaning none.
            if (c.ref == Ref::None)
                return QVariant(c.type == ValueType::Real ? QVariant(0.0) : QVariant(qint64(0)));
            return QVariant();
        case ValueType::PasswordHash:
            // Kept as it is; a new user gets no password.
            return QVariant();
        case ValueType::File:
            // An empty file name faults even when the column is Optional.
            fault(row, c.name, u"boş olamaz"_s);
            return std::nullopt;
        default:
            // An empty customer reference stores 0 instead of null; other empty references store
            // null, and plain text an empty string.
            if (c.ref == Ref::Customer)
                return QVariant(qint64(0));
            if (c.ref != Ref::None)
                return QVariant();
            return QVariant(QString(u""_s));
        }
    }
    // Records the fault and shows at most 60 characters of the offending text.
    auto bad = [&](const QString &reason) -> std::optional<QVariant> {
        fault(row, c.name, u"%1: \"%2\""_s.arg(reason, text.left(60)));
        return std::nullopt;
    };
    switch (c.type) {
    case ValueType::Text:
        if (c.ref != Ref::None)
            return resolve(c.ref, text, row, c.name);
        return QVariant(text);
    case ValueType::Integer: {
        // Up to 18 digits, so toLongLong cannot overflow, since the largest qint64 has 19 digits.
        // "+007" passes as 7, while "1e3" and "1 000" fault.
        static const QRegularExpression digits(u"^[+-]?[0-9]{1,18}$"_s);
        if (!digits.match(text).hasMatch())
            return bad(u"tam sayı değil"_s);
        // A numeric reference is checked for form first, then looked up.
        if (c.ref != Ref::None)
            return resolve(c.ref, text, row, c.name);
        return QVariant(text.toLongLong());
    }
    case ValueType::Real: {
        QString t = text;
        // Decimal-comma form allows optional thousands dots in groups of three: "1.234,56" becomes
        // "1234.56", and "1.234" becomes 1234. "12.34" faults.
        if (m_o.decimalComma) {
            static const QRegularExpression form(
                u"^[+-]?([0-9]{1,3}(\\.[0-9]{3})+|[0-9]+)(,[0-9]+)?$"_s);
            if (!form.match(t).hasMatch())
                return bad(u"sayı değil (ondalık virgüllü biçim beklenir, ör. 1.234,56)"_s);
            t.remove(u'.');
            t.replace(u',', u'.');
        } else {
            // Point form: "3.", ".5" and "-2.25" pass, while "1,5" faults with a hint to use
            // decimal commas.
            static const QRegularExpression form(u"^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"_s);
            if (!form.match(t).hasMatch())
                return bad(t.contains(u',') ? u"sayı değil (ondalık virgül için --decimal-comma)"_s
                                            : u"sayı değil"_s);
        }
        bool ok = false;
        const double v = t.toDouble(&ok);
        // Values beyond ±1e15 are refused, as are values that are not finite.
        if (!ok || !std::isfinite(v) || std::fabs(v) > 1e15)
            return bad(u"sayı değil"_s);
        return QVariant(v);
    }
    case ValueType::Flag: {
        // The text is normalized as column names are before it is matched, so the listed spellings
        // are compared in that normalized form; anything else faults.
        const QString f = normalColumnName(text);
        if (f == u"1"_s || f == u"e"_s || f == u"evet"_s || f == u"true"_s || f == u"x"_s)
            return QVariant(qint64(1));
        if (f == u"0"_s || f == u"h"_s || f == u"hayir"_s || f == u"false"_s)
            return QVariant(qint64(0));
        return bad(u"1/0, E/H ya da evet/hayır olmalı"_s);
    }
    case ValueType::Date:
    case ValueType::Moment: {
        QString datePart = text, timePart;
        // Only a Moment is split, at its first 'T' or space and only when something comes before
        // it. The date is tried as yyyy-MM-dd, then as dd.MM.yyyy, and stored in ISO form.
        const int sep = text.indexOf(QRegularExpression(u"[T ]"_s));
        if (c.type == ValueType::Moment && sep > 0) {
            datePart = text.left(sep);
            timePart = text.mid(sep + 1);
        }
        QDate d = QDate::fromString(datePart, u"yyyy-MM-dd"_s);
        if (!d.isValid())
            d = QDate::fromString(datePart, u"dd.MM.yyyy"_s);
        if (!d.isValid())
            return bad(u"tarih değil (YYYY-AA-GG ya da GG.AA.YYYY)"_s);
        if (c.type == ValueType::Date)
            return QVariant(d.toString(Qt::ISODate));
        // A missing time means midnight. An HH:mm time gains ":00", so equal moments compare equal
        // as text in sameValue.
        QTime t(0, 0);
        if (!timePart.isEmpty()) {
            t = QTime::fromString(timePart, u"HH:mm:ss"_s);
            if (!t.isValid())
                t = QTime::fromString(timePart, u"HH:mm"_s);
            if (!t.isValid())
                return bad(u"saat değil (SS:DD ya da SS:DD:ss)"_s);
        }
        return QVariant(d.toString(Qt::ISODate) + u'T' + t.toString(u"HH:mm:ss"_s));
    }
    case ValueType::Time: {
        // Accepts HH:mm:ss or HH:mm and always stores the seconds.
        QTime t = QTime::fromString(text, u"HH:mm:ss"_s);
        if (!t.isValid())
            t = QTime::fromString(text, u"HH:mm"_s);
        if (!t.isValid())
            return bad(u"saat değil (SS:DD ya da SS:DD:ss)"_s);
        return QVariant(t.toString(u"HH:mm:ss"_s));
    }
    case ValueType::PasswordHash: {
        // Only a stored form of the service's own: Argon2id as libsodium writes it, or the
        // older salted SHA-256 ("salt$digest" in hex), which the service still verifies.
        static const QRegularExpression argon(
            u"^\\$argon2id\\$v=[0-9]+\\$m=[0-9]+,t=[0-9]+,p=[0-9]+\\$[A-Za-z0-9+/]+\\$[A-Za-z0-9+/]+$"_s);
        static const QRegularExpression older(u"^[0-9a-f]{32}\\$[0-9a-f]{64}$"_s);
        if (!argon.match(text).hasMatch() && !older.match(text).hasMatch())
            return bad(u"servisin biçiminde bir şifre özeti değil (düz şifre dosyaya yazılmaz)"_s);
        return QVariant(text);
    }
    case ValueType::File: {
        // Only a bare name is taken. It is looked up in m_filesDir: the given folder, the data
        // file's folder, or the current folder for standard input.
        if (text.contains(u'/') || text.contains(u'\\') || text == u".."_s || text == u"."_s)
            return bad(u"dosya adı klasör içermemeli"_s);
        QFile f(m_filesDir.filePath(text));
        if (!f.open(QIODevice::ReadOnly))
            return bad(u"dosya açılamadı (%1)"_s.arg(m_filesDir.path()));
        // The size is checked before the read, so an oversized file is never read into memory.
        if (f.size() > kLargestFile)
            return bad(u"dosya 32 MiB'tan büyük"_s);
        const QByteArray bytes = f.readAll();
        if (contentType) {
            static const QMimeDatabase mimes;
            // The content type comes from the name's extension when the extension is known, and
            // otherwise from the bytes.
            const QList<QMimeType> byName = mimes.mimeTypesForFileName(text);
            *contentType =
                byName.isEmpty() ? mimes.mimeTypeForData(bytes).name() : byName.first().name();
        }
        return QVariant(bytes);
    }
    }
    return std::nullopt;
}

// Joins the key values' text with U+001F: ("A7", 3) gives "A7", U+001F, "3", and a single key is
// just its text. File values and stored values both pass through here, so a file key matches a
// stored row only when both print the same text.
QString Importer::keyOf(const QVariantList &keyValues) const
{
    QString key;
    for (const QVariant &v : keyValues) {
        if (!key.isEmpty())
            key += QChar(0x1F);
        key += v.toString();
    }
    return key;
}

// Every column is converted even after one fails, so a row reports all of its faults; a row with
// any fault goes no further. An accepted row is checked for a repeated key, then queued, and
// reaching m_batch triggers flush.
void Importer::addRecord(const QStringList &fields, qint64 row)
{
    // Counted even for rejected rows, so rows is every record read after the header.
    ++m_result.rows;
    if (fields.size() != m_fieldCount) {
        fault(row, {},
              u"satırda %1 değer var, başlıkta %2 sütun"_s.arg(fields.size()).arg(m_fieldCount));
        return;
    }
    Pending p{row, {}, {}, {}};
    p.values.reserve(m_uses.size());
    bool ok = true;
    for (const Use &u : m_uses) {
        const QString &text = u.field >= 0 ? fields[u.field] : u.fixed;
        std::optional<QVariant> v =
            convert(u, text, row, u.spec->type == ValueType::File ? &p.contentType : nullptr);
        if (!v) {
            ok = false;
            p.values.append(QVariant());
        } else {
            p.values.append(*v);
        }
    }
    if (!ok)
        return;
    // An empty content type follows from the file's name.
    for (qsizetype i = 0; i < m_uses.size(); ++i)
        if (m_uses[i].spec->dbColumn == u"content_type"_s && p.values[i].toString().isEmpty())
            p.values[i] = p.contentType;
    QVariantList keys;
    for (int k : m_keyUses)
        keys.append(p.values[k]);
    p.key = keyOf(keys);
    // The same seed is used in deactivateMissing, whose lookups into m_seen depend on it.
    const size_t h = qHash(p.key, 0x6b6f7276616eULL);
    const auto seen = m_seen.constFind(h);
    if (seen != m_seen.cend()) {
        // Reported on the first key column, naming the row where the key first appeared.
        fault(row, m_uses[m_keyUses.first()].spec->name,
              u"aynı anahtar dosyada iki kez (ilki satır %1)"_s.arg(*seen));
        return;
    }
    m_seen.insert(h, row);
    m_pending.push_back(std::move(p));
    if (int(m_pending.size()) >= m_batch)
        flush();
}

// Fixes three column lists for the run. The written list holds the file's columns, then
// content_type and search_text when they apply. The fetched list holds the number first, then the
// written columns, then the search text's sources. The inserted list is the third. Bit i of every
// change mask means m_writeColumns[i], so the spools, the staging and the updates all rely on this
// order.
void Importer::prepareStatements()
{
    m_writeColumns.clear();
    m_writeTypes.clear();
    for (const Use &u : m_uses) {
        m_writeColumns.append(u.spec->dbColumn);
        m_writeTypes.append(u.spec->type);
    }
    if (m_hasFile) {
        m_writeColumns.append(u"content_type"_s);
        m_writeTypes.append(ValueType::Text);
    }
    if (m_kind.derived == Derived::SearchText) {
        m_writeColumns.append(u"search_text"_s);
        m_writeTypes.append(ValueType::Text);
    }
    // Read to compare: the row's number, what the file writes, what the derived columns use.
    auto fetch = [&](const QString &column, ValueType type) {
        if (!m_fetchColumns.contains(column)) {
            m_fetchColumns.append(column);
            m_fetchTypes.append(type);
        }
    };
    const ColumnSpec *pkSpec = nullptr;
    for (const ColumnSpec &c : m_kind.columns)
        if (c.dbColumn == m_kind.pkColumn)
            pkSpec = &c;
    // The number is fetched first, so a stored row's element 0 is always its number. Its type is
    // the kind's spec for it when one exists, else Integer.
    fetch(m_kind.pkColumn, pkSpec ? pkSpec->type : ValueType::Integer);
    for (int i = 0; i < m_writeColumns.size(); ++i)
        fetch(m_writeColumns[i], m_writeTypes[i]);
    // The search text is built from the merged row, so its sources are fetched even when the file
    // lacks them.
    if (m_kind.derived == Derived::SearchText)
        for (const QString &column :
             {u"code"_s, u"oem1"_s, u"oem2"_s, u"oem3"_s, u"oem4"_s, u"name"_s})
            fetch(column, ValueType::Text);
    for (const Use &u : m_uses)
        m_anyFile = m_anyFile || u.spec->type == ValueType::File;
    for (int i = 0; i < m_fetchColumns.size(); ++i)
        m_fetchIndex.insert(m_fetchColumns[i], i);

    // A new row: the file's columns, the defaults of columns it lacks, its number.
    m_insertColumns = m_writeColumns;
    // Defaults are written as "column=value"; only the name is taken here, and writeChanges finds
    // the value.
    for (const QString &d : m_kind.insertDefaults) {
        const QString column = d.section(u'=', 0, 0);
        if (!m_insertColumns.contains(column))
            m_insertColumns.append(column);
    }
    // New stock items also get an added date and a barcode number, unless the file gives them.
    if (m_kind.table == u"stock_items"_s) {
        for (const QString &column : {u"added_on"_s, u"barcode_no"_s})
            if (!m_insertColumns.contains(column))
                m_insertColumns.append(column);
    }
    // Under NextMax a new row needs a number even when the file has no number column; writeChanges
    // appends it last.
    if (m_kind.numbering == RowNumbering::NextMax && !m_insertColumns.contains(m_kind.pkColumn))
        m_insertColumns.append(m_kind.pkColumn);
}

void Importer::insertRow(QVariantList &&row)
{
    m_inserts.push_back(std::move(row));
    if (int(m_inserts.size()) >= kInsertRows)
        flushInserts();
}

// Writes the queued rows in one INSERT with a placeholder group per row: 128 rows of 10 columns
// bind 1280 values. A full batch uses m_insertFull, prepared once, and a shorter last batch
// prepares its own statement. Errors throw InternalError, which run turns into a fault, and then
// nothing is loaded.
void Importer::flushInserts()
{
    if (m_inserts.empty())
        return;
    const QString one = u"("_s + sqlList(int(m_insertColumns.size())) + u')';
    auto statement = [&](int rows) {
        QString sql = u"INSERT INTO %1(%2) VALUES "_s.arg(m_kind.table, m_insertColumns.join(u','));
        for (int r = 0; r < rows; ++r)
            sql += (r ? u","_s : QString()) + one;
        return sql;
    };
    const int rows = int(m_inserts.size());
    QSqlQuery oneOff(m_db);
    QSqlQuery *q = &oneOff;
    if (rows == kInsertRows) {
        if (!m_insertFull) {
            m_insertFull.emplace(m_db);
            if (!m_insertFull->prepare(statement(rows)))
                throw InternalError(u"import insert: %1"_s.arg(m_insertFull->lastError().text()));
        }
        q = &*m_insertFull;
    } else if (!oneOff.prepare(statement(rows))) {
        throw InternalError(u"import insert: %1"_s.arg(oneOff.lastError().text()));
    }
    // Values are bound by position, row after row; each row must hold exactly
    // m_insertColumns.size() values.
    int k = 0;
    for (const QVariantList &row : m_inserts)
        for (const QVariant &v : row)
            q->bindValue(k++, v);
    if (!q->exec())
        throw InternalError(u"import insert: %1"_s.arg(q->lastError().text()));
    m_inserts.clear();
}

// Compares the pending batch with the stored rows in one query. A single key gives "code IN
// (?,…)"; several keys give "(a = ? AND b = ?) OR …" once per row, with binds in batch order. Rows
// come sorted by number, so the first stored row of a shared key has the lowest number.
void Importer::flush()
{
    if (m_pending.empty())
        return;
    // Moved out first, so m_pending starts empty for the records read after this flush.
    std::vector<Pending> batch = std::move(m_pending);
    m_pending.clear();

    // What is stored under the batch's keys.
    const int n = int(batch.size());
    const int keyCount = int(m_keyUses.size());
    QString where;
    if (keyCount == 1) {
        where = u"%1 IN (%2)"_s.arg(m_uses[m_keyUses[0]].spec->dbColumn, sqlList(n));
    } else {
        QStringList one;
        for (int k : m_keyUses)
            one.append(m_uses[k].spec->dbColumn + u" = ?"_s);
        const QString term = u"("_s + one.join(u" AND "_s) + u')';
        for (int i = 0; i < n; ++i)
            where += (i ? u" OR "_s : QString()) + term;
    }
    const QString sql = u"SELECT %1 FROM %2 WHERE %3 ORDER BY %4"_s.arg(
        m_fetchColumns.join(u", "_s), m_kind.table, where, m_kind.pkColumn);
    QHash<QString, QVariantList> stored;
    QHash<QString, QStringList> shared; // keys that several stored rows hold: their numbers
    const int width = int(m_fetchColumns.size());
    // The first stored row of each key goes into stored. A further row with the same key adds its
    // number, and the first row's number, to shared, so later code can recognise that key.
    auto keep = [&](QVariantList &&row) {
        QVariantList keys;
        for (int k : m_keyUses)
            keys.append(row[m_fetchIndex.value(m_uses[k].spec->dbColumn)]);
        const QString key = keyOf(keys);
        const auto first = stored.constFind(key);
        if (first == stored.cend()) {
            stored.insert(key, std::move(row));
            return;
        }
        QStringList &numbers = shared[key];
        if (numbers.isEmpty())
            numbers.append(first->at(0).toString());
        numbers.append(row[0].toString());
    };
    QVariantList binds;
    binds.reserve(n * keyCount);
    for (const Pending &p : batch)
        for (int k : m_keyUses)
            binds.append(p.values[k]);
    // Without File columns the rows come through RowCursor. Every full batch has the same SQL
    // text, so its statement is kept; the last, shorter batch uses a one-off statement.
    if (!m_anyFile) {
        // Straight from the database's own API: no cached result, text read as UTF-8.
        RowCursor c(sql, binds,
                    n == m_batch ? RowCursor::Statement::Kept : RowCursor::Statement::OneOff);
        while (c.next()) {
            QVariantList row;
            row.reserve(width);
            for (int i = 0; i < width; ++i) {
                if (c.isNull(i)) {
                    row.append(QVariant());
                    continue;
                }
                // Values are decoded by fetched type, so sameValue sees the qint64, double and
                // QString that convert produces.
                switch (m_fetchTypes[i]) {
                case ValueType::Integer:
                case ValueType::Flag:
                    row.append(c.integer(i));
                    break;
                case ValueType::Real:
                    row.append(c.real(i));
                    break;
                default:
                    row.append(c.text(i));
                }
            }
            keep(std::move(row));
        }
    } else {
        lookupWithQuery(sql, n, binds, keep);
    }
    finishLookup(batch, stored, shared, width);
}

// The same lookup through QSqlQuery, used when the kind has a File column. The statement for full
// batches is prepared once into m_lookupFull and reused, and it is forward-only since each row is
// read once.
void Importer::lookupWithQuery(const QString &sql, int n, const QVariantList &binds,
                               const std::function<void(QVariantList &&)> &keep)
{
    const int width = int(m_fetchColumns.size());
    QSqlQuery oneOff(m_db);
    QSqlQuery *q = &oneOff;
    if (n == m_batch) {
        if (!m_lookupFull) {
            m_lookupFull.emplace(m_db);
            m_lookupFull->setForwardOnly(true);
            if (!m_lookupFull->prepare(sql))
                throw InternalError(u"import lookup: %1"_s.arg(m_lookupFull->lastError().text()));
        }
        q = &*m_lookupFull;
    } else {
        oneOff.setForwardOnly(true);
        if (!oneOff.prepare(sql))
            throw InternalError(u"import lookup: %1"_s.arg(oneOff.lastError().text()));
    }
    for (int b = 0; b < binds.size(); ++b)
        q->bindValue(b, binds[b]);
    if (!q->exec())
        throw InternalError(u"import lookup: %1"_s.arg(q->lastError().text()));
    while (q->next()) {
        QVariantList row;
        row.reserve(width);
        for (int i = 0; i < width; ++i)
            row.append(q->value(i));
        keep(std::move(row));
    }
    // Frees the result set, so the kept statement can run again for the next batch.
    q->finish();
}

// Settles each row of the batch: it faults, is unchanged, is changed, or is new. It builds the
// values to write and spools them. Once any fault is counted nothing more is spooled, because
// nothing will be written, but the counts go on.
void Importer::finishLookup(std::vector<Pending> &batch, const QHash<QString, QVariantList> &stored,
                            const QHash<QString, QStringList> &shared, int width)
{
    const bool writing = m_result.faultCount == 0;
    const int fileColumns = int(m_uses.size());
    for (Pending &p : batch) {
        // When several stored rows hold the key, the row cannot say which one to change, so it
        // faults.
        if (const auto both = shared.constFind(p.key); both != shared.cend()) {
            fault(p.row, m_uses[m_keyUses.first()].spec->name,
                  sharedKey(QString(p.key).replace(QChar(0x1F), u' '), *both));
            continue;
        }
        const auto found = stored.constFind(p.key);
        // The row as it will be: what is stored, overlaid with the file.
        QVariantList merged;
        if (found != stored.cend()) {
            merged = *found;
        } else {
            // Kinds that only change rows fault on a key that is not stored.
            if (m_kind.updateOnly) {
                fault(p.row, m_uses[m_keyUses.first()].spec->name,
                      u"serviste böyle bir kayıt yok (bu tür yalnız var olanı değiştirir)"_s);
                continue;
            }
            bool complete = true;
            // A new row needs every Need::New column of the kind, from the file or the map,
            // although a stored row may be changed without them.
            for (const ColumnSpec &c : m_kind.columns) {
                if (c.need != Need::New)
                    continue;
                bool given = false;
                for (const Use &u : m_uses)
                    given = given || u.spec == &c;
                if (!given) {
                    fault(p.row, c.name, u"yeni kayıt için bu sütun gerekli"_s);
                    complete = false;
                }
            }
            if (!complete)
                continue;
            // A new row starts as nulls, with empty strings in Text and Date columns, so the
            // search text is built from "" and not from null.
            merged.resize(width);
            for (int i = 0; i < width; ++i)
                if (m_fetchTypes[i] == ValueType::Text || m_fetchTypes[i] == ValueType::Date)
                    merged[i] = QString(u""_s);
        }
        for (int i = 0; i < fileColumns; ++i) {
            // An empty hash, null from convert, keeps the stored hash on an update and becomes an
            // empty string on a new row.
            if (m_uses[i].spec->type == ValueType::PasswordHash && p.values[i].isNull())
                p.values[i] = found != stored.cend()
                                  ? (*found)[m_fetchIndex.value(m_writeColumns[i])]
                                  : QVariant(QString(u""_s));
            merged[m_fetchIndex.value(m_writeColumns[i])] = p.values[i];
        }
        QVariantList write = p.values;
        if (m_hasFile)
            write.append(p.contentType);
        if (m_kind.derived == Derived::SearchText) {
            auto v = [&](const char16_t *column) {
                return merged[m_fetchIndex.value(QString::fromUtf16(column))].toString();
            };
            write.append(stockSearchText(
                {v(u"code"), v(u"oem1"), v(u"oem2"), v(u"oem3"), v(u"oem4"), v(u"name")}));
        }
        if (found != stored.cend()) {
            // Only the columns whose values change are written: the indexes and the search's
            // trigram table of the others are left alone.
            quint64 changedColumns = 0;
            // Bit i is set when written column i differs. For example, with writes [code, name,
            // price] and code the key, a changed price alone gives mask 4.
            for (int i = 0; i < m_writeColumns.size(); ++i)
                if (updated(i) && !sameValue((*found)[m_fetchIndex.value(m_writeColumns[i])],
                                             write[i], m_writeTypes[i]))
                    changedColumns |= quint64(1) << i;
            if (changedColumns == 0) {
                ++m_result.unchanged;
                continue;
            }
            ++m_result.changed;
            // Changed rows without files go to the change spool, to be staged and set in bulk.
            // With files they go to the main spool as op 1 and are updated one by one in
            // writeChanges.
            if (writing && !m_anyFile) {
                m_changeOut << changedColumns << (*found)[0] << write;
                m_changedSets.insert(changedColumns);
            } else if (writing) {
                m_spoolOut << quint8(1) << changedColumns << (*found)[0] << write;
            }
            continue;
        }
        // New rows are spooled as op 2; writeChanges adds their numbers and extra columns.
        ++m_result.added;
        if (writing)
            m_spoolOut << quint8(2) << write;
    }
    // Checked once per batch, so a full temporary disk stops the run with a ServiceError.
    if (m_spoolOut.status() != QDataStream::Ok || m_changeOut.status() != QDataStream::Ok)
        throw ServiceError(u"geçici dosya yazılamadı: %1"_s.arg(m_spool.errorString()));
    showProgress(false);
}

// What a written column holds, in PostgreSQL's words (SQLite takes any value anywhere).
QString Importer::sqlType(int i) const
{
    // References resolve to numbers whatever the file's column holds.
    if (i < m_uses.size() && m_uses[i].spec->ref != Ref::None &&
        m_writeColumns[i] != u"computer_id"_s)
        return u"bigint"_s;
    // Dates, times, moments and hashes fall to text, in the form convert gives them.
    switch (m_writeTypes[i]) {
    case ValueType::Integer:
    case ValueType::Flag:
        return u"bigint"_s;
    case ValueType::Real:
        return u"double precision"_s;
    case ValueType::File:
        return u"bytea"_s;
    default:
        return u"text"_s;
    }
}

// The changed rows, copied into a temporary table before the write transaction begins (on
// SQLite the writer's lock is not needed for it; on PostgreSQL through COPY). The transaction
// then sets them with one statement per set of changed columns: on SQLite the dealers' writes
// wait for that alone.
void Importer::stageChanges()
{
    // Nothing is staged when no change without files was found; m_staged then stays 0.
    if (m_changedSets.empty())
        return;
    const bool pg = Store::dialect() == Dialect::Postgres;
    // k holds the stored row's number: text for kinds keyed by a non-integer key, bigint
    // otherwise.
    const QString pkType =
        m_kind.numbering == RowNumbering::Key && m_fetchTypes.value(0) != ValueType::Integer
            ? u"text"_s
            : u"bigint"_s;
    // n counts rows from 1 for the step ranges, mask holds the changed-column bits, k the stored
    // number, and c0… the written columns by index.
    QStringList columns{u"n"_s, u"mask"_s, u"k"_s},
        defs{u"n bigint"_s, u"mask bigint"_s, u"k "_s + pkType};
    for (int i = 0; i < m_writeColumns.size(); ++i) {
        columns.append(u"c%1"_s.arg(i));
        defs.append(u"c%1 %2"_s.arg(i).arg(sqlType(i)));
    }
    if (!pg) {
        // In a file of its own, not in memory: a file of wide changed rows may be large.
        exec(u"PRAGMA temp_store = FILE"_s, {}, m_db);
    }
    // Dropped first, since the temporary table lives as long as the connection.
    exec(u"DROP TABLE IF EXISTS import_changes"_s, {}, m_db);
    exec(u"CREATE TEMPORARY TABLE import_changes (%1)"_s.arg(defs.join(u", "_s)), {}, m_db);
    // Flushed and rewound, so reading starts at the first spooled row.
    if (!m_changeSpool.flush() || !m_changeSpool.seek(0))
        throw ServiceError(u"geçici dosya okunamadı: %1"_s.arg(m_changeSpool.errorString()));
    QDataStream in(&m_changeSpool);
    // The same stream version run set for writing, so the data reads back as it was written.
    in.setVersion(QDataStream::Qt_6_4);
    // Unchanged columns stay null: the mask says which are set.
    const bool tx = !pg; // SQLite writes the temporary table faster in one transaction
    if (tx)
        exec(u"BEGIN"_s, {}, m_db);
    BulkCopy copy(u"import_changes"_s, columns);
    QVariantList row;
    qint64 n = 0;
    while (!in.atEnd()) {
        quint64 changed = 0;
        QVariant pk;
        QVariantList write;
        in >> changed >> pk >> write;
        if (in.status() != QDataStream::Ok)
            throw ServiceError(u"geçici dosya okunamadı"_s);
        row.clear();
        // With mask 4, c2 holds the new price and c0 and c1 stay null.
        row << ++n << qint64(changed) << pk;
        for (int i = 0; i < m_writeColumns.size(); ++i)
            row << ((changed & (quint64(1) << i)) ? write[i] : QVariant());
        copy.add(row);
    }
    copy.finish();
    if (tx)
        exec(u"COMMIT"_s, {}, m_db);
    m_staged = n;
    // The index on n is built only when stepping, since each step selects a range of n.
    if (m_o.stepRows > 0)
        exec(u"CREATE INDEX import_changes_n ON import_changes (n)"_s, {}, m_db);
    if (pg)
        exec(u"ANALYZE import_changes"_s, {}, m_db);
}

// The staged rows set a step at a time, each step committed on its own: on SQLite a dealer's
// write then waits for one step, not for the whole file. A stop half-way leaves the earlier
// steps set, and the same file loaded again sets the rest.
void Importer::applyChangesInSteps()
{
    // With 2500 staged rows and stepRows 1000 the steps set rows 1–1000, 1001–2000 and 2001–2500,
    // and the progress shows 1000, 2000 and 2500.
    for (qint64 from = 0; from < m_staged; from += m_o.stepRows) {
        Transaction step(m_db);
        applyChanges(from, from + m_o.stepRows);
        step.commit();
        if (m_o.progress && m_progress)
            m_progress(u"\r%1 satır yazıldı   "_s.arg(std::min(m_staged, from + m_o.stepRows)));
        // SQLite's waiting writers poll for the lock: leave them a moment to take it.
        QThread::msleep(100);
    }
    if (m_o.progress && m_progress)
        m_progress(u"\n"_s);
    // Cleared, so the applyChanges inside run's transaction sets nothing a second time.
    m_changedSets.clear();
}

// In the transaction: the staged rows set (those numbered from+1..to when given), a
// statement per set of changed columns.
void Importer::applyChanges(qint64 from, qint64 to)
{
    // The range is appended right after "s.k" in the statement, which adds "AND s.n > 0 AND s.n <=
    // 1000" to the key match. from = -1 takes all rows.
    const QString range =
        from >= 0 ? u" AND s.n > %1 AND s.n <= %2"_s.arg(from).arg(to) : QString();
    for (const quint64 changed : m_changedSets) {
        QStringList sets;
        for (int i = 0; i < m_writeColumns.size(); ++i)
            if (changed & (quint64(1) << i))
                sets.append(u"%1 = s.c%2"_s.arg(m_writeColumns[i]).arg(i));
        // s.mask = mask makes each statement take exactly the rows with that set of changed
        // columns, so no column is set from a null cN.
        exec(u"UPDATE %1 SET %2 FROM import_changes AS s WHERE s.mask = %3 AND %1.%4 = s.k%5"_s
                 .arg(m_kind.table, sets.join(u", "_s))
                 .arg(qint64(changed))
                 .arg(m_kind.pkColumn, range),
             {}, m_db);
    }
}

// The second pass, in the one transaction: the changes the first pass found, written.
void Importer::writeChanges()
{
    const int fileColumns = int(m_uses.size());
    if (!m_spool.flush() || !m_spool.seek(0))
        throw ServiceError(u"geçici dosya okunamadı: %1"_s.arg(m_spool.errorString()));
    QDataStream in(&m_spool);
    in.setVersion(QDataStream::Qt_6_4);
    qint64 done = 0;
    while (!in.atEnd()) {
        quint8 op = 0;
        QVariant pk;
        QVariantList write;
        quint64 changedColumns = 0;
        in >> op;
        // Only op 1 records carry a mask and a stored number.
        if (op == 1)
            in >> changedColumns >> pk;
        in >> write;
        if (in.status() != QDataStream::Ok)
            throw ServiceError(u"geçici dosya okunamadı"_s);
        ++done;
        if (m_o.progress && m_progress && done % 20000 == 0)
            m_progress(u"\r%1 satır yazıldı   "_s.arg(done));
        if (op == 1) {
            // One prepared UPDATE for each distinct mask, kept until run clears m_updates before
            // the commit.
            std::unique_ptr<QSqlQuery> &update = m_updates[changedColumns];
            if (!update) {
                QStringList sets;
                for (int i = 0; i < m_writeColumns.size(); ++i)
                    if (changedColumns & (quint64(1) << i))
                        sets.append(m_writeColumns[i] + u" = ?"_s);
                update = std::make_unique<QSqlQuery>(m_db);
                if (!update->prepare(u"UPDATE %1 SET %2 WHERE %3 = ?"_s.arg(
                        m_kind.table, sets.join(u", "_s), m_kind.pkColumn)))
                    throw InternalError(u"import update: %1"_s.arg(update->lastError().text()));
            }
            int k = 0;
            for (int i = 0; i < m_writeColumns.size(); ++i)
                if (changedColumns & (quint64(1) << i))
                    update->bindValue(k++, write[i]);
            // The number is bound last, after the changed values in column order, matching the
            // placeholders of SET and then WHERE.
            update->bindValue(k, pk);
            if (!update->exec())
                throw InternalError(u"import update: %1"_s.arg(update->lastError().text()));
            continue;
        }
        // Under NextMax, an empty number in the file gets the next number, and a given number
        // raises the counter. With the counter at 41, a given 50 makes the next empty number 51.
        for (int i = 0; i < fileColumns; ++i) {
            if (m_writeColumns[i] != m_kind.pkColumn || m_kind.numbering != RowNumbering::NextMax)
                continue;
            if (write[i].isNull())
                write[i] = ++m_nextNumber;
            else
                m_nextNumber = std::max(m_nextNumber, write[i].toLongLong());
        }
        // Extras are filled in m_insertColumns order, each default's value being everything after
        // its first '='. barcode_no is one past the counter as it stands, and a number appended
        // later in the same row matches it: a counter of 41 gives barcode 42, then number 42.
        for (qsizetype i = m_writeColumns.size(); i < m_insertColumns.size(); ++i) {
            const QString &column = m_insertColumns[i];
            if (column == m_kind.pkColumn)
                write.append(++m_nextNumber);
            else if (column == u"added_on"_s)
                write.append(QDate::currentDate().toString(Qt::ISODate));
            else if (column == u"barcode_no"_s)
                write.append(m_nextNumber + 1);
            else
                for (const QString &d : m_kind.insertDefaults)
                    if (d.section(u'=', 0, 0) == column)
                        write.append(d.section(u'=', 1));
        }
        insertRow(std::move(write));
    }
    // Writes the last, partial INSERT.
    flushInserts();
    if (m_o.progress && m_progress && done >= 20000)
        m_progress(u"\r%1 satır yazıldı   \n"_s.arg(done));
}

// For full loads, sets every active stored row whose key the file did not name to inactive, 500
// numbers per UPDATE. It runs only with no fault, so every file row is in m_seen.
void Importer::deactivateMissing()
{
    QStringList keys;
    for (int k : m_keyUses)
        keys.append(m_uses[k].spec->dbColumn);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT %1, %2 FROM %3 WHERE active = 1"_s.arg(m_kind.pkColumn, keys.join(u", "_s),
                                                                m_kind.table)))
        throw InternalError(u"import full: %1"_s.arg(q.lastError().text()));
    QVariantList missing;
    while (q.next()) {
        QVariantList kv;
        for (int i = 0; i < keys.size(); ++i)
            kv.append(q.value(i + 1));
        // Stored keys go through keyOf and the same hash seed as addRecord, so a file key and its
        // stored row meet.
        if (!m_seen.contains(qHash(keyOf(kv), 0x6b6f7276616eULL)))
            missing.append(q.value(0));
    }
    q.finish();
    m_result.deactivated = missing.size();
    for (qsizetype from = 0; from < missing.size(); from += 500) {
        const QVariantList part = missing.mid(from, 500);
        exec(u"UPDATE %1 SET active = 0 WHERE %2 IN (%3)"_s.arg(m_kind.table, m_kind.pkColumn,
                                                                sqlList(int(part.size()))),
             part, m_db);
    }
}

// Rewrites one line with \r at most every 250 ms, except for the last call. 30000 rows in 12000 ms
// show 2500 rows/s, and the percent comes from bytes read, capped at 100.
void Importer::showProgress(bool last)
{
    if (!m_o.progress || !m_progress || !m_reader)
        return;
    const qint64 ms = m_clock.elapsed();
    if (!last && m_lastShown >= 0 && ms - m_lastShown < 250)
        return;
    m_lastShown = ms;
    const double rate = ms > 0 ? double(m_result.rows) * 1000.0 / double(ms) : 0.0;
    QString line = u"\r%1 satır, %2 satır/sn"_s.arg(m_result.rows).arg(qint64(rate));
    if (m_fileSize > 0)
        line += u", %%1"_s.arg(qMin<qint64>(100, m_reader->bytesRead() * 100 / m_fileSize));
    line += u"   "_s;
    if (last)
        line += u'\n';
    m_progress(line);
}

// The order is: check the options, open the input, map the header, open the spools, take the lock,
// and read and compare every record. With no fault it then stages, steps when asked, and writes in
// one transaction. Any fault skips all writing, and a thrown error becomes a fault. ok is true
// only with no fault.
ImportResult Importer::run()
{
    auto finish = [&] {
        // Batched lookups report after later rows have been read, so faults are sorted by row,
        // with file-wide faults (row 0) first.
        std::sort(m_faults.begin(), m_faults.end(),
                  [](const Fault &a, const Fault &b) { return a.row < b.row; });
        for (const Fault &f : m_faults) {
            QString s = f.row > 0 ? u"satır %1"_s.arg(f.row) : u"dosya"_s;
            if (!f.column.isEmpty())
                s += u", sütun %1"_s.arg(f.column);
            m_result.faults.append(s + u": "_s + f.reason);
        }
        m_result.ok = m_result.faultCount == 0;
        return m_result;
    };
    // A full load needs a kind with an active flag, since deactivateMissing sets active = 0.
    if (m_o.full && !m_kind.hasActive()) {
        fault(0, {}, u"--full yalnız aktif/pasif olabilen türlerde kullanılır"_s);
        return finish();
    }
    QFile file;
    // "-" reads standard input. No size is known, and files are found in the current folder unless
    // a files folder is given.
    if (m_o.file == u"-"_s) {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            fault(0, {}, u"standart girdi okunamadı"_s);
            return finish();
        }
        m_filesDir = QDir(m_o.filesDir.isEmpty() ? u"."_s : m_o.filesDir);
    } else {
        file.setFileName(m_o.file);
        if (!file.open(QIODevice::ReadOnly)) {
            fault(0, {}, u"dosya açılamadı: %1"_s.arg(file.errorString()));
            return finish();
        }
        m_fileSize = file.size();
        // For a named file, files are found beside it unless a files folder is given.
        m_filesDir =
            QDir(m_o.filesDir.isEmpty() ? QFileInfo(m_o.file).absolutePath() : m_o.filesDir);
    }
    CsvReader reader(&file, m_o.encoding, m_o.delimiter);
    m_reader = &reader;
    m_clock.start();
    QStringList fields;
    if (!reader.next(&fields)) {
        fault(0, {}, reader.error().isEmpty() ? u"dosya boş: başlık satırı yok"_s : reader.error());
        return finish();
    }
    // A field the reader could not parse in the header rejects the whole file.
    if (reader.badField() >= 0) {
        fault(1, {}, reader.badReason());
        return finish();
    }
    if (!readHeader(fields))
        return finish();
    m_batch = m_keyUses.size() == 1 ? 500 : 50;

    // The spools are opened before any database work, so a failure here touches nothing.
    if (!m_spool.open()) {
        fault(0, {}, u"geçici dosya açılamadı: %1"_s.arg(m_spool.errorString()));
        return finish();
    }
    m_spoolOut.setDevice(&m_spool);
    // The version is pinned, so stageChanges and writeChanges read back exactly what was written.
    m_spoolOut.setVersion(QDataStream::Qt_6_4);
    if (!m_changeSpool.open()) {
        fault(0, {}, u"geçici dosya açılamadı: %1"_s.arg(m_changeSpool.errorString()));
        return finish();
    }
    m_changeOut.setDevice(&m_changeSpool);
    m_changeOut.setVersion(QDataStream::Qt_6_4);

    // One import at a time on a database: what the first pass finds must still hold when the
    // second writes it.
    std::unique_ptr<QLockFile> fileLock;
    try {
        m_db = Store::db();
        if (Store::dialect() == Dialect::Postgres) {
            // A session advisory lock under one fixed number, so two imports on one PostgreSQL
            // database wait for each other.
            exec(u"SELECT pg_advisory_lock(7160816)"_s, {}, m_db);
        } else {
            // On SQLite the lock is a file beside the database, found from the store URL without
            // its "sqlite:" prefix.
            QString path = Store::url();
            if (path.startsWith(u"sqlite:"_s))
                path = path.mid(7);
            fileLock = std::make_unique<QLockFile>(path + u".import-lock"_s);
            // With a stale time of 0, Qt never treats the lock as stale.
            fileLock->setStaleLockTime(0);
            if (!fileLock->lock())
                throw ServiceError(u"başka bir yükleme sürüyor ve kilit alınamadı"_s);
        }
        prepareStatements();
        while (reader.next(&fields)) {
            // A record the reader could not parse is counted and reported under the column that
            // reads that field, or by position when no column does.
            if (reader.badField() >= 0) {
                const int i = reader.badField();
                QString column = u"%1. sütun"_s.arg(i + 1);
                for (const Use &u : m_uses)
                    if (u.field == i)
                        column = u.spec->name;
                ++m_result.rows;
                fault(reader.recordNumber(), column, reader.badReason());
                continue;
            }
            addRecord(fields, reader.recordNumber());
        }
        // A reader error after the last good record is reported against the record that follows
        // it.
        if (!reader.error().isEmpty())
            fault(reader.recordNumber() + 1, {}, reader.error());
        // Compares the last, partial batch.
        flush();
        showProgress(true);
        // The kept lookup is released once all lookups are done.
        m_lookupFull.reset();
        // Staging happens before the write transaction begins.
        if (m_result.faultCount == 0)
            stageChanges();
        // Each step commits on its own, so a dry run skips stepping; its changes are applied below
        // in a transaction that is never committed.
        if (m_result.faultCount == 0 && m_o.stepRows > 0 && !m_o.dryRun)
            applyChangesInSteps();
        // The one write transaction, committed below only with no fault and no dry run.
        Transaction tx(m_db);
        if (m_result.faultCount == 0) {
            // New numbers continue from the stored maximum, or from 0 for an empty table.
            if (m_kind.numbering == RowNumbering::NextMax)
                m_nextNumber = scalar(u"SELECT COALESCE(MAX(%1), 0) FROM %2"_s.arg(m_kind.pkColumn,
                                                                                   m_kind.table),
                                      {}, 0, m_db)
                                   .toLongLong();
            // Many new items: the item indexes (and on SQLite the search's trigram table) are
            // built once after the rows are in, not row by row. SQLite's readers keep their
            // snapshot meanwhile; on PostgreSQL dropping an index locks the table against
            // readers until the commit, so there only a load that more than doubles the
            // catalogue (moving in) takes this way.
            QStringList recreate;
            const bool pg = Store::dialect() == Dialect::Postgres;
            // On PostgreSQL, 60000 new items over 40000 stored take the bulk path, while 60000
            // over 100000 do not. The count runs before the inserts, so it sees stored rows only.
            bool bulk = m_kind.table == u"stock_items"_s && m_result.added >= 50000;
            if (bulk && pg)
                bulk = m_result.added >=
                       scalar(u"SELECT COUNT(*) FROM stock_items"_s, {}, 0, m_db).toLongLong();
            if (bulk) {
                // Definitions are saved before the drop, so the same statements rebuild them.
                // PostgreSQL indexes that back constraints are left alone, and SQLite triggers are
                // dropped too.
                QSqlQuery q = exec(
                    pg ? u"SELECT 'INDEX', indexname, indexdef FROM pg_indexes WHERE tablename = "
                         "'stock_items' AND indexname NOT IN (SELECT conname FROM pg_constraint) "
                         "ORDER BY indexname"_s
                       : u"SELECT type, name, sql FROM sqlite_master WHERE tbl_name = "
                         "'stock_items' AND type IN ('index', 'trigger') AND sql IS NOT NULL "
                         "ORDER BY type, name"_s,
                    {}, m_db);
                QStringList drops;
                while (q.next()) {
                    drops << u"DROP %1 %2"_s.arg(q.value(0).toString().toUpper(),
                                                 q.value(1).toString());
                    recreate << q.value(2).toString();
                }
                q.finish();
                for (const QString &d : drops)
                    exec(d, {}, m_db);
            }
            // After stepping m_changedSets is empty and this sets nothing; otherwise it sets every
            // staged change here.
            applyChanges();
            writeChanges();
            if (bulk) {
                // SET LOCAL raises the maintenance memory for this transaction only, for the index
                // builds.
                if (pg)
                    exec(u"SET LOCAL maintenance_work_mem = '256MB'"_s, {}, m_db);
                for (const QString &sql : recreate)
                    exec(sql, {}, m_db);
                // On SQLite, the 'rebuild' command makes the full-text table rebuild its index
                // from the rows now in place.
                if (pg)
                    exec(u"ANALYZE stock_items"_s, {}, m_db);
                else
                    exec(u"INSERT INTO stock_search(stock_search) VALUES ('rebuild')"_s, {}, m_db);
            }
            // Runs inside the transaction, after the writes, so a failure there also loads
            // nothing.
            if (m_o.full)
                deactivateMissing();
            // Statements prefixed "@postgres " run only on PostgreSQL, with the 10-character
            // prefix removed.
            for (const QString &after : m_kind.after) {
                if (after.startsWith(u"@postgres "_s)) {
                    if (Store::dialect() == Dialect::Postgres)
                        exec(after.mid(10), {}, m_db);
                } else {
                    exec(after, {}, m_db);
                }
            }
        }
        // The prepared statements are released before the transaction ends.
        m_updates.clear();
        m_insertFull.reset();
        if (m_result.faultCount == 0 && !m_o.dryRun)
            tx.commit();
    } catch (const InternalError &e) {
        // A database error or a service error becomes one file-wide fault, and the transaction is
        // never committed.
        fault(0, {}, u"veritabanı hatası, hiçbir şey yüklenmedi: %1"_s.arg(e.detail()));
    } catch (const ServiceError &e) {
        fault(0, {}, u"hiçbir şey yüklenmedi: %1"_s.arg(e.message()));
    }
    return finish();
}

} // namespace

// Looks up the kind by name; an unknown name returns a result with one fault, and no file is read.
// Otherwise one Importer runs per call.
ImportResult importFile(const ImportOptions &options,
                        const std::function<void(const QString &)> &progress)
{
    const ImportKind *kind = findImportKind(options.kind);
    if (!kind) {
        ImportResult r;
        r.faultCount = 1;
        r.faults.append(u"bilinmeyen tür: %1"_s.arg(options.kind));
        return r;
    }
    Importer importer(*kind, options, progress);
    return importer.run();
}

// Lists the kept faults one per line, then how many more were counted beyond reportLimit. A failed
// run ends with the rows read and the fault count; a good run ends with its counts and a dry-run
// note.
QString formatImportResult(const ImportResult &r, const ImportOptions &o)
{
    QString s;
    for (const QString &f : r.faults)
        s += f + u'\n';
    if (r.faultCount > r.faults.size())
        s += u"… ve %1 hata daha\n"_s.arg(r.faultCount - r.faults.size());
    if (!r.ok) {
        s += u"%1: %2 satır okundu, %3 hata; hiçbir şey yüklenmedi\n"_s.arg(o.kind).arg(r.rows).arg(
            r.faultCount);
        return s;
    }
    s += u"%1: %2 satır%3: eklenen %4, değişen %5, değişmeyen %6, pasife alınan %7\n"_s.arg(o.kind)
             .arg(r.rows)
             .arg(o.dryRun ? u" (deneme, hiçbir şey yazılmadı)"_s : QString())
             .arg(r.added)
             .arg(r.changed)
             .arg(r.unchanged)
             .arg(r.deactivated);
    return s;
}

} // namespace korvan::service::bridge
