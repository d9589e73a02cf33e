#pragma once
// The kinds of data a firm loads from its own systems, as data: for each kind its table, the
// columns of its file in the firm's words, which of them make the key, what each holds and
// what it refers to. The importer works from this table alone; docs/import.md describes it.

#include <QList>
#include <QString>
#include <QStringList>

namespace korvan::service::bridge {

enum class ValueType {
    Text,
    Integer,
    Real,
    Flag,         // 1/0, E/H, evet/hayır, true/false
    Date,         // YYYY-MM-DD or DD.MM.YYYY, stored as YYYY-MM-DD
    Time,         // HH:MM or HH:MM:SS, stored as HH:MM:SS
    Moment,       // a date with an optional time, stored as YYYY-MM-DDTHH:MM:SS
    PasswordHash, // a hash in the service's own format, never a password
    File,         // a file name in the files folder; its bytes are stored
};

// What a column's value names in another table; the stored value is that row's number.
enum class Ref {
    None,
    Customer,    // account code (carikod) -> customers.carino
    Rep,         // representative number, must exist
    Item,        // item code -> stock_items.stokno
    User,        // user name -> users.id
    StockState,  // stock state code, must exist
    OrderStatus, // order status code, must exist
    CargoKind,   // cargo kind number, must exist
    Invoice,     // invoice document number -> invoices.id
};

enum class Need {
    Optional, // missing column: the current value stays (the table's default for a new row)
    New,      // needed to add a row: the column must be in the file when a row is new
    Key,      // part of the key: always in the file, never empty
};

struct ColumnSpec
{
    QString name;     // in the file
    QString dbColumn; // in the table
    ValueType type = ValueType::Text;
    Need need = Need::Optional;
    Ref ref = Ref::None;
    QString note;         // for the documentation
    bool newOnly = false; // read only when the row is added; an existing row keeps its value
};

enum class RowNumbering {
    Auto,    // the database numbers new rows
    NextMax, // the importer numbers new rows after the highest number
    Key,     // the key column is the row's number
};

enum class Derived {
    None,
    SearchText, // stock_items.search_text from code, OEM numbers and name
};

struct ImportKind
{
    QString name; // on the command line
    QString table;
    QString title;    // for the documentation
    QString pkColumn; // the table's own row number
    RowNumbering numbering = RowNumbering::Auto;
    QList<ColumnSpec> columns;
    bool updateOnly = false; // rows are the service's own; a file only changes them
    Derived derived = Derived::None;
    QStringList insertDefaults; // "column=value" set on a new row when the file lacks them
    QStringList after;          // statements run after the rows are written
    bool hasActive() const;     // a snapshot (--full) marks missing rows inactive
    const ColumnSpec *column(const QString &name) const;
    QList<const ColumnSpec *> keyColumns() const;
};

const QList<ImportKind> &importKinds();
const ImportKind *findImportKind(const QString &name);

// A header as written by whoever made the file, as the name of one of our columns:
// "Stok Kodu", "STOK_KODU" and "stok-kodu" all become "stok_kodu".
QString normalColumnName(const QString &header);

} // namespace korvan::service::bridge
