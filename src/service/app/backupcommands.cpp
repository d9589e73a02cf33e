// backup and restore of a SQLite database (PostgreSQL has pg_dump and pg_restore).

#include "app/commandline.h"
#include "app/commands.h"
#include "store/databasecheck.h"
#include "store/sqlitebackup.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>

namespace korvan::service::cli {

using namespace Qt::StringLiterals;

namespace {

// The SQLite file of the command line's database, after the checks every command makes.
QString sqliteDatabase(const CommandLine &cl, const QString &command, const QString &pgTool)
{
    const QString url = cl.databaseUrl();
    const QString file = sqliteFilePath(url);
    // An empty file path means the URL is not a SQLite one; the message then names the matching
    // PostgreSQL tool, for example pg_dump for backup.
    if (file.isEmpty())
        throw CommandFailure{
            u"%1 works on SQLite files; for PostgreSQL use %2 (see operations.md)"_s.arg(command,
                                                                                         pgTool)};
    // A non-empty text from refuseForeignDatabaseAsRoot is a refusal and ends the command.
    if (const QString e = refuseForeignDatabaseAsRoot(url, command); !e.isEmpty())
        throw CommandFailure{e};
    return file;
}

// The helpers here report failure as a non-empty message rather than as a bool.
void check(const QString &error)
{
    if (!error.isEmpty())
        throw CommandFailure{error};
}

} // namespace

int backupCommand(const CommandLine &cl)
{
    const QString file = sqliteDatabase(cl, u"backup"_s, u"pg_dump"_s);
    // A relative target is resolved against the working directory, both for the copy and for the
    // message.
    const QString target = QFileInfo(cl.arg(0)).absoluteFilePath();
    check(backupSqlite(file, target));
    out() << "backup of " << file << " written to " << target << " (" << QFileInfo(target).size()
          << " bytes)" << Qt::endl;
    return 0;
}

int restoreCommand(const CommandLine &cl)
{
    const QString file = sqliteDatabase(cl, u"restore"_s, u"pg_restore"_s);
    const QString source = QFileInfo(cl.arg(0)).absoluteFilePath();
    // The source is checked before the lock is taken and before anything is touched, so a bad copy
    // leaves the database as it was.
    check(checkSqliteCopy(source));
    QString error;
    // The restore needs the database file locked; if locking fails, the command ends with advice
    // to stop the service.
    if (!lockDatabaseFile(file, true, &error))
        throw CommandFailure{error + u"; stop the service first (systemctl stop "
                                     "'korvan-service@*')"_s};
    // When there is no existing file, there is nothing to keep, and the restore goes ahead
    // directly.
    if (QFileInfo::exists(file)) {
        check(checkFilesWritable(file));
        // What is replaced is kept beside it.
        const QString before = file + u".before-restore-"_s +
                               QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
        check(backupSqlite(file, before));
        out() << "the database as it was is kept in " << before << Qt::endl;
    }
    check(restoreSqlite(source, file));
    out() << file << " restored from " << source << Qt::endl;
    return 0;
}

} // namespace korvan::service::cli
