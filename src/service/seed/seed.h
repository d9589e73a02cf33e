#pragma once
// Deterministic demo data: the same options always give the same database.

#include <QList>
#include <QString>

namespace korvan::service {

struct SeedOptions
{
    int items = 2000;      // stock items
    quint32 seed = 20261211;
    QString webBaseUrl;    // the firm's web host, for picture references
};

// Fills an empty, migrated database (the calling thread's Store connection).
// Returns false with a message when the database already holds data or a step fails.
bool seedDatabase(const SeedOptions &options, QString *error);

// Demo accounts named in the README.
struct DemoAccount
{
    QString computerId;
    QString user;
    QString password;
    int userType;
};
QList<DemoAccount> demoAccounts();

} // namespace korvan::service
