#include "store/databasecheck.h"

#include "domain/serviceerror.h"
#include "store/store.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

bool isPostgres(const QString &url)
{
    return url.startsWith(u"postgres://"_s) || url.startsWith(u"postgresql://"_s);
}

QString sqlitePath(const QString &url)
{
    // The prefix is seven characters; e.g. sqlite:data/k.db becomes data/k.db, made absolute
    // against the working directory.
    return QFileInfo(url.startsWith(u"sqlite:"_s) ? url.mid(7) : url).absoluteFilePath();
}

QString accountName(uid_t uid)
{
    // A uid with no account entry is named by its number.
    if (const passwd *pw = getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

QString thisAccount()
{
    return u"%1 (uid %2)"_s.arg(accountName(geteuid())).arg(geteuid());
}

// The file itself, or the nearest folder above it that exists.
QString nearestExisting(const QString &path)
{
    QString p = path;
    // E.g. /srv/k/db/x.db with only /srv present yields /srv; the loop stops when absolutePath no
    // longer changes, at the root.
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        const QString up = QFileInfo(p).absolutePath();
        if (up == p)
            break;
        p = up;
    }
    return p;
}

QString withoutPassword(const QString &url)
{
    return QUrl(url).toString(QUrl::RemovePassword);
}

} // namespace

QString sqliteFilePath(const QString &url)
{
    return isPostgres(url) ? QString() : sqlitePath(url);
}

QString refuseForeignDatabaseAsRoot(const QString &url, const QString &command)
{
    // Applies only to a SQLite file and an effective uid of 0.
    if (geteuid() != 0 || isPostgres(url))
        return {};
    const QString path = nearestExisting(sqlitePath(url));
    struct stat st
    {
    };
    // Nothing is refused when the path cannot be examined or already belongs to root.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid == 0)
        return {};
    const QString owner = accountName(st.st_uid);
    return QString{
        u"%1 belongs to the account %2, and this runs as root: files root writes beside it "
        "(the journal, a new database) would leave %2 unable to write it. Run the command as "
        "%2:\n  runuser -u %2 -- korvan-service %3 …"_s.arg(path, owner, command)};
}

QString checkFilesWritable(const QString &url)
{
    if (isPostgres(url))
        return {};
    const QString path = sqlitePath(url);
    const QString folder = QFileInfo(path).absolutePath();
    // above differs from folder only when the folder is missing; creating it then needs write
    // access to the nearest existing folder above.
    if (const QString above = nearestExisting(folder);
        above != folder && ::access(QFile::encodeName(above).constData(), W_OK) != 0)
        return QString{
            u"the folder %1 of the database does not exist, and the account %2 cannot create "
            "it in %3. Create it for that account (as root: install -d -o %4 -g %4 -m 0750 %1), "
            "or name the database meant with --data DIR, --db URL or KORVAN_DB."_s.arg(
                folder, thisAccount(), above, accountName(geteuid()))};
    QStringList blocked;
    // The database, SQLite's -wal and -shm files and the folder are checked only if they exist;
    // missing ones would be created in the folder.
    for (const QString &f : QStringList{path, path + u"-wal"_s, path + u"-shm"_s, folder}) {
        if (QFileInfo::exists(f) && ::access(QFile::encodeName(f).constData(), W_OK) != 0)
            blocked << f;
    }
    if (blocked.isEmpty())
        return {};
    return QString{
        u"the database %1 cannot be written by the account %2: %3 not writable for it. Give "
        "the files to that account (as root: chown %4: %5) and run every administrative "
        "command as it (runuser -u %4 -- korvan-service …)."_s.arg(
            path, thisAccount(), blocked.join(u", "_s), accountName(geteuid()),
            QStringList{path, path + u"-wal"_s, path + u"-shm"_s}.join(u' '))};
}

QString checkWritable(const QString &url)
{
    // Each backend gets its own advice; PostgreSQL's URL is shown without its password.
    const auto refuse = [&](const QString &why) {
        if (isPostgres(url))
            return QString{
                u"the database %1 cannot be written by the role %2: %3. Grant the role the "
                "rights on the database (see setup.sql in the PostgreSQL examples) and make sure "
                "the server is not a read-only standby."_s.arg(withoutPassword(url),
                                                               QUrl(url).userName(), why)};
        return QString{
            u"the database %1 cannot be written by the account %2: %3. The file, its -wal and "
            "-shm files and its folder must belong to that account; run every administrative "
            "command as it (runuser -u %4 -- korvan-service …)."_s.arg(
                sqlitePath(url), thisAccount(), why, accountName(geteuid()))};
    };
    try {
        // A real write statement surfaces read-only files, roles without rights or a standby; the
        // transaction is never committed.
        Transaction tx;
        exec(u"DELETE FROM schema_migrations WHERE version < 0"_s);
        // rolled back
    } catch (const InternalError &e) {
        return refuse(e.detail());
    } catch (const ServiceError &e) {
        return refuse(e.message());
    }
    return {};
}

} // namespace korvan::service
