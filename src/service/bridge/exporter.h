#pragma once
// Hands the dealers' orders (and the request forms and card payments) to the firm's
// accounting system, each row exactly once. A batch row records the file's name and claims
// its rows in one transaction; the file is written under a temporary name, synced and
// renamed; only then is the batch marked finished. A crash at any point leaves either
// nothing claimed or an unfinished batch, which the next run writes again under the same
// name with the same rows.

#include <QDate>
#include <QString>

namespace korvan::service::bridge {

struct ExportOptions
{
    QString kind; // orders | requests | payments
    QString out;  // file name; default: <kind in Turkish>-<batch>.<format> here
    QString format = QStringLiteral("csv"); // csv | jsonl
    QDate again; // valid: write the rows from this day on again, marks unchanged
};

struct ExportResult
{
    bool ok = false;
    QString file;    // written, when rows went out
    qint64 rows = 0; // lines written
    QString message; // for the operator, in Turkish
};

ExportResult exportRows(const ExportOptions &options);

} // namespace korvan::service::bridge
