/*
 * Makes, checks and restores SQLite copies through SQLite's backup API when built with
 * KORVAN_SQLITE_DIRECT; without it each of these returns a message saying the build cannot. A
 * backup copies every page into a "<target>.part" file, switches it to DELETE journaling, runs
 * checkSqliteCopy on it and only then renames it to target. A restore checks its source first,
 * then copies pages over the target and sets WAL mode again. lockDatabaseFile stands apart: it
 * takes a flock on the database file and holds it for the process's life.
 */
#include "store/sqlitebackup.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#ifdef KORVAN_SQLITE_DIRECT
#include <sqlite3.h>
#endif

namespace korvan::service {

using namespace Qt::StringLiterals;

#ifdef KORVAN_SQLITE_DIRECT
namespace {

// Owns one sqlite3 handle; sqlite3_close_v2 on a null handle does nothing, so a Db that never
// opened is fine to destroy.
struct Db
{
    sqlite3 *h = nullptr;
    ~Db() { sqlite3_close_v2(h); }
    QString error() const { return QString::fromUtf8(h ? sqlite3_errmsg(h) : "out of memory"); }
};

QString open(Db &db, const QString &path, int flags)
{
    // A failed open can still leave a handle in db.h; the destructor closes it either way.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db.h, flags, nullptr) != SQLITE_OK)
        return u"%1: %2"_s.arg(path, db.error());
    // Another connection's lock is waited for up to 10 s before a call reports SQLITE_BUSY.
    sqlite3_busy_timeout(db.h, 10000);
    return {};
}

// Copies every page of from's main database into to's, in one step: one read snapshot.
QString copyPages(Db &from, Db &to)
{
    sqlite3_backup *b = sqlite3_backup_init(to.h, "main", from.h, "main");
    if (!b)
        return to.error();
    int rc;
    do {
        // A step of -1 copies all remaining pages at once, so the copy reflects one read snapshot.
        // BUSY or LOCKED sleeps 50 ms and tries again; DONE or any other code ends the loop.
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Finishing frees the backup on every path; the error reported is the one from the step, not
    // from finishing.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(rc));
    return {};
}

} // namespace
#endif

bool sqliteBackupAvailable()
{
#ifdef KORVAN_SQLITE_DIRECT
    return true;
#else
    return false;
#endif
}

QString backupSqlite(const QString &source, const QString &target)
{
#ifdef KORVAN_SQLITE_DIRECT
    if (QFileInfo::exists(target))
        return u"%1 exists already; name a new file"_s.arg(target);
    if (!QFileInfo::exists(source))
        return u"%1: no such database"_s.arg(source);
    // A leftover .part from an earlier failed run is removed first, since the copy opens it with
    // CREATE and would write into it.
    const QString part = target + u".part"_s;
    QFile::remove(part);
    QString error;
    {
        // Both handles close at the end of this block, before the check reopens the file and
        // before the rename.
        Db from, to;
        error = open(from, source, SQLITE_OPEN_READONLY);
        if (error.isEmpty())
            error = open(to, part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (error.isEmpty())
            error = copyPages(from, to);
        // The copy stands alone: no journal files beside it.
        if (error.isEmpty() && sqlite3_exec(to.h, "PRAGMA journal_mode=DELETE", nullptr, nullptr,
                                            nullptr) != SQLITE_OK)
            error = to.error();
    }
    if (error.isEmpty())
        error = checkSqliteCopy(part);
    if (error.isEmpty() && !QFile::rename(part, target))
        error = u"cannot rename %1 to %2"_s.arg(part, target);
    // On any failure the partial copy goes, and target is never written.
    if (!error.isEmpty())
        QFile::remove(part);
    return error;
#else
    Q_UNUSED(source);
    Q_UNUSED(target);
    return u"this build does not read SQLite through its own API; copy the file with sqlite3's "
           ".backup command"_s;
#endif
}

QString checkSqliteCopy(const QString &file)
{
#ifdef KORVAN_SQLITE_DIRECT
    Db db;
    if (QString e = open(db, file, SQLITE_OPEN_READONLY); !e.isEmpty())
        return e;
    sqlite3_stmt *st = nullptr;
    QString result;
    // quick_check returns the single row "ok" when it finds nothing wrong; only its first row is
    // read here.
    if (sqlite3_prepare_v2(db.h, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK)
        return u"%1: %2"_s.arg(file, db.error());
    if (sqlite3_step(st) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (result != u"ok"_s)
        return u"%1 is damaged: %2"_s.arg(file, result.isEmpty() ? db.error() : result);
    // Only compiled, never stepped: preparing fails when the migrations table is missing.
    if (sqlite3_prepare_v2(db.h, "SELECT COUNT(*) FROM schema_migrations", -1, &st, nullptr) !=
        SQLITE_OK)
        return u"%1 is not a Korvan database: %2"_s.arg(file, db.error());
    sqlite3_finalize(st);
    return {};
#else
    Q_UNUSED(file);
    return u"this build cannot check SQLite files"_s;
#endif
}

QString restoreSqlite(const QString &source, const QString &target)
{
#ifdef KORVAN_SQLITE_DIRECT
    if (QString e = checkSqliteCopy(source); !e.isEmpty())
        return e;
    Db from, to;
    if (QString e = open(from, source, SQLITE_OPEN_READONLY); !e.isEmpty())
        return e;
    if (QString e = open(to, target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); !e.isEmpty())
        return e;
    if (QString e = copyPages(from, to); !e.isEmpty())
        return u"%1: %2"_s.arg(target, e);
    // The result is not checked; the pages were already copied.
    sqlite3_exec(to.h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    return {};
#else
    Q_UNUSED(source);
    Q_UNUSED(target);
    return u"this build cannot restore SQLite files"_s;
#endif
}

bool lockDatabaseFile(const QString &path, bool exclusive, QString *error)
{
    // flock, not fcntl: SQLite's own locks are fcntl locks, which this one does not touch.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // No file yet means nothing to lock, and this counts as success.
    if (fd < 0)
        return errno == ENOENT; // nothing there yet: nothing to share
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting.
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (error)
            *error = e == EWOULDBLOCK
                         ? u"%1 is in use by another korvan-service process"_s.arg(path)
                         : u"%1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(e)));
        return false;
    }
    // Kept open, and so locked, until the process ends.
    return true;
}

} // namespace korvan::service
