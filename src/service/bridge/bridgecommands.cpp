#include "bridge/bridgecommands.h"

#include "bridge/exporter.h"
#include "bridge/importdump.h"
#include "bridge/importer.h"
#include "domain/serviceerror.h"
#include "store/databasecheck.h"
#include "store/store.h"

#include <QCommandLineParser>
#include <QDir>
#include <QSet>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace korvan::service::bridge {

using namespace Qt::StringLiterals;

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int fail(const QString &message, int code = 1)
{
    err() << "korvan-service: " << message << Qt::endl;
    return code;
}

void addCommonOptions(QCommandLineParser &p)
{
    p.addHelpOption();
    p.addOptions({
        {u"db"_s, u"Database: a SQLite file, sqlite:PATH or postgresql://user:pass@host:port/db"_s,
         u"url"_s},
        {u"data"_s, u"Data folder for the default SQLite file"_s, u"dir"_s, u"data"_s},
    });
}

bool openStore(const QCommandLineParser &p, QString *error)
{
    QString url;
    if (p.isSet(u"db"_s))
        url = p.value(u"db"_s);
    else if (!qEnvironmentVariable("KORVAN_DB").isEmpty())
        url = qEnvironmentVariable("KORVAN_DB");
    else
        url = QDir(p.value(u"data"_s)).filePath(u"korvan.db"_s);
    // As in every command that works on the database: not as root on another account's file,
    // and only on a database this account can write.
    const QString command = p.positionalArguments().value(0);
    *error = refuseForeignDatabaseAsRoot(url, command);
    if (error->isEmpty())
        *error = checkFilesWritable(url);
    if (!error->isEmpty() || !Store::configure(url, error) || !Store::migrate(error))
        return false;
    *error = checkWritable(url);
    return error->isEmpty();
}

} // namespace

int runBridgeCommand(const QStringList &arguments)
{
    // The command is the first argument that names one; an option's value never does.
    static const QSet<QString> others = {
        u"serve"_s,    u"migrate"_s,       u"seed"_s, u"bind"_s,   u"adduser"_s, u"loaddealers"_s,
        u"requests"_s, u"apply-request"_s, u"cert"_s, u"backup"_s, u"restore"_s};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == u"import"_s)
            return runImport(arguments);
        if (a == u"export"_s)
            return runExport(arguments);
        if (others.contains(a))
            return -1;
    }
    return -1;
}

int runImport(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(u"Loads a CSV file of the firm's data (docs/import.md)"_s);
    addCommonOptions(p);
    p.addOptions({
        {u"dry-run"_s, u"Check the file, change nothing"_s},
        {u"full"_s, u"The file is the whole list: rows missing from it become inactive"_s},
        {u"encoding"_s, u"utf-8 (default) or windows-1254"_s, u"name"_s, u"utf-8"_s},
        {u"delimiter"_s, u"Field delimiter (default: found from the header)"_s, u"char"_s},
        {u"decimal-comma"_s, u"Numbers are written as 1.234,56"_s},
        {u"columns"_s, u"Column map: \"their name -> our name\", \"our name = fixed value\""_s,
         u"file"_s},
        {u"files"_s, u"Folder of the files named by picture and document rows"_s, u"dir"_s},
    });
    p.addPositionalArgument(u"import"_s, u"import"_s);
    p.addPositionalArgument(u"kind"_s,
                            u"items, customers, representatives, ... (docs/import.md)"_s);
    p.addPositionalArgument(u"file"_s, u"CSV file, - for standard input"_s);
    if (!p.parse(arguments))
        return fail(p.errorText(), 2);
    if (p.isSet(u"help"_s)) {
        out() << p.helpText() << Qt::flush;
        return 0;
    }
    const QStringList args = p.positionalArguments();
    if (args.size() != 3)
        return fail(u"kullanım: korvan-service import TÜR DOSYA [seçenekler] (--help)"_s, 2);

    ImportOptions o;
    o.kind = args[1];
    o.file = args[2];
    o.dryRun = p.isSet(u"dry-run"_s);
    o.full = p.isSet(u"full"_s);
    o.decimalComma = p.isSet(u"decimal-comma"_s);
    o.columnsFile = p.value(u"columns"_s);
    o.filesDir = p.value(u"files"_s);
    const QString encoding = p.value(u"encoding"_s).toLower().remove(u'-');
    if (encoding == u"utf8"_s)
        o.encoding = Encoding::Utf8;
    else if (encoding == u"windows1254"_s || encoding == u"cp1254"_s)
        o.encoding = Encoding::Windows1254;
    else
        return fail(u"--encoding utf-8 ya da windows-1254 olmalı"_s, 2);
    if (p.isSet(u"delimiter"_s)) {
        QString d = p.value(u"delimiter"_s);
        if (d == u"\\t"_s || d == u"tab"_s)
            d = u"\t"_s;
        if (d.size() != 1 || d[0].unicode() >= 0x80 || d[0] == u'"' || d[0] == u'\n' ||
            d[0] == u'\r')
            return fail(u"--delimiter tek bir karakter olmalı (ör. ';')"_s, 2);
        o.delimiter = char(d[0].unicode());
    }
    o.progress = ::isatty(STDERR_FILENO) == 1;

    QString error;
    if (!openStore(p, &error))
        return fail(error);
    const ImportResult r = importFile(o, [](const QString &line) { err() << line << Qt::flush; });
    Store::closeThreadConnection();
    out() << formatImportResult(r, o) << Qt::flush;
    return r.ok ? 0 : 1;
}

int runExport(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(u"Writes what has not gone out yet for the accounting system"_s);
    addCommonOptions(p);
    p.addOptions({
        {u"out"_s, u"File to write (default: siparisler-N.csv and the like, here)"_s, u"file"_s},
        {u"format"_s, u"csv (default) or jsonl"_s, u"format"_s, u"csv"_s},
        {u"again"_s, u"Write the rows from this day (YYYY-MM-DD) on again"_s, u"date"_s},
    });
    p.addPositionalArgument(u"export"_s, u"export"_s);
    p.addPositionalArgument(
        u"kind"_s,
        u"orders, requests, payments; import-files (--out DIR: the data as import files)"_s);
    if (!p.parse(arguments))
        return fail(p.errorText(), 2);
    if (p.isSet(u"help"_s)) {
        out() << p.helpText() << Qt::flush;
        return 0;
    }
    const QStringList args = p.positionalArguments();
    if (args.size() != 2)
        return fail(u"kullanım: korvan-service export orders|requests|payments [seçenekler]"_s, 2);
    if (args[1] == u"import-files"_s) {
        QString error;
        if (!openStore(p, &error))
            return fail(error);
        try {
            const QStringList files =
                writeImportFiles(p.isSet(u"out"_s) ? p.value(u"out"_s) : u"."_s);
            Store::closeThreadConnection();
            out() << files.join(u'\n') << Qt::endl;
        } catch (const ServiceError &e) {
            return fail(e.message());
        }
        return 0;
    }
    ExportOptions o;
    o.kind = args[1];
    o.out = p.value(u"out"_s);
    o.format = p.value(u"format"_s);
    if (p.isSet(u"again"_s)) {
        o.again = QDate::fromString(p.value(u"again"_s), Qt::ISODate);
        if (!o.again.isValid())
            return fail(u"--again bir tarih olmalı (YYYY-AA-GG)"_s, 2);
    }
    QString error;
    if (!openStore(p, &error))
        return fail(error);
    const ExportResult r = exportRows(o);
    Store::closeThreadConnection();
    if (!r.ok)
        return fail(r.message);
    out() << r.message << Qt::endl;
    return 0;
}

} // namespace korvan::service::bridge
