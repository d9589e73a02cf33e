#pragma once
// Deterministic demo data: the same options always give the same database.

#include <QDate>
#include <QList>
#include <QString>

namespace korvan::service {

struct SeedOptions
{
    int items = 2000; // stock items
    quint32 seed = 20261211;
    QString webBaseUrl; // the firm's web host, for picture references
    QDate today;        // the day the data is built around; invalid = the current date
};

// Fills an empty, migrated database (the calling thread's Store connection)
// in one transaction. Returns false with a message, changing nothing, when the
// database already holds data or a step fails. Pictures and PDF files are
// drawn, so a QGuiApplication must exist.
bool seedDatabase(const SeedOptions &options, QString *error);

// Demo accounts named in the README.
struct DemoAccount
{
    QString computerId;
    QString user;
    QString password;
    int userType;
    QString role; // what the account shows, e.g. "inactive user"
};
QList<DemoAccount> demoAccounts();

} // namespace korvan::service
