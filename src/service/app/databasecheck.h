#pragma once
// Checks made before a command works on the database, so that a database the
// service cannot write is found at start with what to do about it, not at the
// first dealer's login.

#include <QString>

namespace korvan::service::cli {

// As root, refuses (CommandFailure) a SQLite database whose file or folder belongs to
// another account: files root creates beside it (the journal, a new database) would leave
// the service unable to write. Chowning them back would need root to guess which files
// the account should own, so the command is refused with the runuser line that works.
void refuseForeignDatabaseAsRoot(const QString &url, const QString &command);

// Before the database is opened: a SQLite file, its -wal and -shm files and its folder
// must be writable by this process's account.
void checkFilesWritable(const QString &url);

// After the migrations: a write in a transaction that is rolled back (SQLite and
// PostgreSQL alike: a read-only file, a role without rights, a read-only standby).
void checkWritable(const QString &url);

} // namespace korvan::service::cli
