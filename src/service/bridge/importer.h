#pragma once
// Loads one file of one kind into the database in a single transaction: every row is read,
// checked and compared with what is stored; a fault anywhere loads nothing. Rows are looked up
// and written in batches through prepared statements, so a million items load in a minute.

#include "bridge/csvreader.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace korvan::service::bridge {

struct ImportOptions
{
    QString kind;
    QString file; // "-": standard input
    Encoding encoding = Encoding::Utf8;
    char delimiter = 0; // 0: found from the header
    bool decimalComma = false;
    bool dryRun = false;
    bool full = false;     // rows missing from the file become inactive
    QString columnsFile;   // the firm's header names for ours, and fixed values
    QString filesDir;      // where File columns are looked for; default: the file's folder
    bool progress = false; // show rows and rows/s (on a terminal)
    int reportLimit = 100; // faults listed; the rest only counted
    int stepRows = 0;      // changed rows committed this many at a time; 0: all in one
};

struct ImportResult
{
    bool ok = false;
    qint64 rows = 0;
    qint64 added = 0, changed = 0, unchanged = 0, deactivated = 0;
    QStringList faults; // the first reportLimit, "satır N, sütun X: reason"
    qint64 faultCount = 0;
};

// Writes progress lines (with "\r") while loading when options.progress is set.
ImportResult importFile(const ImportOptions &options,
                        const std::function<void(const QString &)> &progress = {});

// The report: the faults, then the counts.
QString formatImportResult(const ImportResult &r, const ImportOptions &o);

} // namespace korvan::service::bridge
