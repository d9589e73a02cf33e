// The commands that move the firm's data in and the dealers' orders out (docs/import.md).

#include "app/commandline.h"
#include "app/commands.h"
#include "bridge/exporter.h"
#include "bridge/importdump.h"
#include "bridge/importer.h"
#include "store/store.h"

#include <QDate>
#include <QTextStream>

#include <unistd.h>

namespace korvan::service::cli {

using namespace Qt::StringLiterals;

int importCommand(const CommandLine &cl)
{
    bridge::ImportOptions o;
    o.kind = cl.arg(0);
    o.file = cl.arg(1);
    o.dryRun = cl.isSet(u"dry-run"_s);
    o.full = cl.isSet(u"full"_s);
    o.stepRows = int(cl.whole(u"step-rows"_s));
    o.decimalComma = cl.isSet(u"decimal-comma"_s);
    o.columnsFile = cl.value(u"columns"_s);
    o.filesDir = cl.value(u"files"_s);
    // The encoding name is compared in lower case and without hyphens, so UTF-8, utf8 and
    // Windows-1254 all match.
    const QString encoding = cl.value(u"encoding"_s).toLower().remove(u'-');
    if (encoding == u"utf8"_s)
        o.encoding = bridge::Encoding::Utf8;
    else if (encoding == u"windows1254"_s || encoding == u"cp1254"_s)
        o.encoding = bridge::Encoding::Windows1254;
    else
        throw CommandFailure{u"--encoding utf-8 ya da windows-1254 olmalı"_s, 2};
    if (cl.isSet(u"delimiter"_s)) {
        QString d = cl.value(u"delimiter"_s);
        // The words \t and tab stand for a tab character, so a tab need not be typed literally.
        if (d == u"\\t"_s || d == u"tab"_s)
            d = u"\t"_s;
        // Only a single ASCII character is accepted, and not the double quote or a line break,
        // which already have a meaning in the text; being ASCII, it fits the char below.
        if (d.size() != 1 || d[0].unicode() >= 0x80 || d[0] == u'"' || d[0] == u'\n' ||
            d[0] == u'\r')
            throw CommandFailure{u"--delimiter tek bir karakter olmalı (ör. ';')"_s, 2};
        o.delimiter = char(d[0].unicode());
    }
    // Progress lines are requested only when stderr is a terminal, so redirected output does not
    // fill up with them.
    o.progress = ::isatty(STDERR_FILENO) == 1;
    const bridge::ImportResult r =
        bridge::importFile(o, [](const QString &line) { err() << line << Qt::flush; });
    // The thread's database connection is closed once the work is done, before the result is
    // printed.
    Store::closeThreadConnection();
    out() << bridge::formatImportResult(r, o) << Qt::flush;
    return r.ok ? 0 : 1;
}

int exportCommand(const CommandLine &cl)
{
    // The import-files kind is handled apart: it writes files into --out, or else into the working
    // directory, and prints their names one per line.
    if (cl.arg(0) == u"import-files"_s) {
        const QStringList files =
            bridge::writeImportFiles(cl.isSet(u"out"_s) ? cl.value(u"out"_s) : u"."_s);
        Store::closeThreadConnection();
        out() << files.join(u'\n') << Qt::endl;
        return 0;
    }
    bridge::ExportOptions o;
    o.kind = cl.arg(0);
    o.out = cl.value(u"out"_s);
    o.format = cl.value(u"format"_s);
    if (cl.isSet(u"again"_s)) {
        // --again takes an ISO date; an invalid one stops the command with code 2.
        o.again = QDate::fromString(cl.value(u"again"_s), Qt::ISODate);
        if (!o.again.isValid())
            throw CommandFailure{u"--again bir tarih olmalı (YYYY-AA-GG)"_s, 2};
    }
    const bridge::ExportResult r = bridge::exportRows(o);
    Store::closeThreadConnection();
    // A failed export ends through CommandFailure with the exporter's own message.
    if (!r.ok)
        throw CommandFailure{r.message};
    out() << r.message << Qt::endl;
    return 0;
}

} // namespace korvan::service::cli
