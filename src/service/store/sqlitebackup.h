#pragma once
// Copies of a SQLite database through SQLite's online backup API: a consistent
// snapshot of a database in use (the copy reads one snapshot while writers go
// on), and the way back into place with nothing else using the file.

#include <QString>

namespace korvan::service {

// Whether this build can make SQLite copies (it reads SQLite through its own API).
bool sqliteBackupAvailable();

// Writes a consistent copy of the SQLite database at source to target (a new file, written
// beside it under a temporary name and renamed when whole). Empty on success, else why not.
QString backupSqlite(const QString &source, const QString &target);

// Checks that file is a whole SQLite database of this service (its integrity and its
// migrations table). Empty when it is.
QString checkSqliteCopy(const QString &file);

// Replaces the database at target with the copy in source, page by page through SQLite, so
// that its journal files stay consistent. Empty on success.
QString restoreSqlite(const QString &source, const QString &target);

// Holds a lock on the database file for the life of the process: shared by every command
// that works on it, exclusive for restore. False (with the reason) when the wanted lock is
// not free.
bool lockDatabaseFile(const QString &path, bool exclusive, QString *error);

} // namespace korvan::service
