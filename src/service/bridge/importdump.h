#pragma once
// Writes the database's data as import files, one per kind, in the order they load: a firm's
// data moves from one database to another (SQLite to PostgreSQL) through them, and the
// sample files are made from the demo data this way.

#include <QString>
#include <QStringList>

namespace korvan::service::bridge {

// The kinds in the order a new database takes them (each after what it refers to).
QStringList importOrder();

// Writes <dir>/<kind>.csv for every kind of importOrder() that has rows, and the files the
// picture and document rows name. Throws ServiceError.
QStringList writeImportFiles(const QString &dir);

} // namespace korvan::service::bridge
