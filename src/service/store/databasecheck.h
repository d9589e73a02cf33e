#pragma once
// Checks made before a command works on the database, so that a database the
// service cannot write is found at start with what to do about it, not at the
// first dealer's login.

#include <QString>

namespace korvan::service {

// The SQLite file a database URL names, as an absolute path; empty for PostgreSQL.
QString sqliteFilePath(const QString &url);

// Each returns what is wrong, with what to do about it; empty when all is well.

// As root, refuses a SQLite database whose file or folder belongs to
// another account: files root creates beside it (the journal, a new database) would leave
// the service unable to write. Chowning them back would need root to guess which files
// the account should own, so the command is refused with the runuser line that works.
QString refuseForeignDatabaseAsRoot(const QString &url, const QString &command);

// Before the database is opened: a SQLite file, its -wal and -shm files and its folder
// must be writable by this process's account.
QString checkFilesWritable(const QString &url);

// After the migrations: a write in a transaction that is rolled back (SQLite and
// PostgreSQL alike: a read-only file, a role without rights, a read-only standby).
QString checkWritable(const QString &url);

} // namespace korvan::service
