// The operator's commands on the database: schema, demo data, accounts, requests.

#include "app/commandline.h"
#include "app/commands.h"
#include "methods/auth.h"
#include "methods/requests.h"
#include "seed/loaddealers.h"
#include "seed/seed.h"
#include "seed/seeddesk.h"
#include "seed/seedhistory.h"
#include "store/store.h"

#include <QDate>
#include <QTextStream>

#include <limits>

namespace korvan::service::cli {

using namespace Qt::StringLiterals;

namespace {

// Turns a failed step into a CommandFailure that carries its message; error is read only when ok
// is false.
void check(bool ok, const QString &error)
{
    if (!ok)
        throw CommandFailure{error};
}

} // namespace

int migrateCommand(const CommandLine &)
{
    // Prints each waiting migration, or a single up-to-date line when none wait; the exit code is
    // 0 either way.
    const QStringList waiting = Store::waitingMigrations();
    if (waiting.isEmpty())
        out() << "schema up to date" << Qt::endl;
    for (const QString &w : waiting)
        out() << "waiting: " << w << Qt::endl;
    return 0;
}

int seedCommand(const CommandLine &cl)
{
    SeedOptions o;
    o.items = int(cl.whole(u"items"_s));
    o.seed = quint32(cl.whole(u"seed"_s));
    o.webBaseUrl = cl.isSet(u"web-url"_s) ? cl.value(u"web-url"_s)
                                          : u"http://127.0.0.1:%1"_s.arg(cl.whole(u"web-port"_s));
    if (cl.isSet(u"today"_s)) {
        o.today = QDate::fromString(cl.value(u"today"_s), Qt::ISODate);
        // A --today that is not an ISO date stops the command with code 2, before any seeding.
        if (!o.today.isValid())
            throw CommandFailure{u"--today must be a date as YYYY-MM-DD"_s, 2};
    }
    QString error;
    const bool longHistory = cl.isSet(u"long-history"_s);
    // With --long-history the base data is seeded only into an empty database, so the history can
    // also be added to an existing one; without it the base seed always runs.
    if (!longHistory || databaseIsEmpty())
        check(seedDatabase(o, &error), error);
    if (longHistory)
        check(seedLongHistory({cl.value(u"long-history"_s), 5000, 20000, o.seed, o.today}, &error),
              error);
    // Desk customers are added only when their count is positive.
    if (const int desk = int(cl.whole(u"desk-customers"_s)); desk > 0)
        check(seedDeskCustomers(desk, &error), error);
    out() << "seeded " << o.items << " items" << Qt::endl;
    return 0;
}

int bindCommand(const CommandLine &cl)
{
    const QString computer = cl.arg(0);
    const QString user = cl.arg(1);
    // An invalid QVariant from the lookup means that no user row matched.
    const QVariant uid = scalar(u"SELECT id FROM users WHERE user_name = ?"_s, {user});
    if (!uid.isValid())
        throw CommandFailure{u"no such user: %1"_s.arg(user)};
    // The delete and the insert share one transaction, so a computer id that is already bound
    // moves to the new user instead of gaining a second row.
    Transaction tx;
    exec(u"DELETE FROM computers WHERE computer_id = ?"_s, {computer});
    exec(u"INSERT INTO computers(computer_id, user_id) VALUES (?, ?)"_s, {computer, uid});
    tx.commit();
    out() << "bound " << computer << " to " << user << Qt::endl;
    return 0;
}

int loaddealersCommand(const CommandLine &cl)
{
    // The dealer count must lie in 1..1000000; the dealers are then named yuk1 up to yukN.
    const int n = int(cl.wholeArg(0, u"the number of dealers"_s, 1, 1000000));
    QString error;
    check(addLoadDealers(n, &error), error);
    out() << "load dealers yuk1..yuk" << n << " ready" << Qt::endl;
    return 0;
}

int adduserCommand(const CommandLine &cl)
{
    const qint64 rep = cl.whole(u"rep"_s);
    Transaction tx;
    // New users are created active with required_version 6; a rep of 0 or less is stored as NULL.
    exec(u"INSERT INTO users(user_name, password_hash, user_type, active, required_version, "
         u"carino, rep_id) VALUES (?, ?, ?, 1, 6, ?, ?)"_s,
         {cl.arg(0), auth::hashPassword(cl.arg(1)), int(cl.whole(u"type"_s)),
          int(cl.whole(u"carino"_s)), rep > 0 ? QVariant(int(rep)) : QVariant()});
    tx.commit();
    out() << "added " << cl.arg(0) << Qt::endl;
    return 0;
}

int requestsCommand(const CommandLine &)
{
    out() << requests::formatPending(requests::pending()) << Qt::flush;
    return 0;
}

int applyRequestCommand(const CommandLine &cl)
{
    // Request numbers start at 1; the upper bound is only the type's limit.
    const qint64 id =
        cl.wholeArg(0, u"the request number"_s, 1, std::numeric_limits<qint64>::max());
    const requests::Applied a = requests::applyPasswordRequest(id);
    out() << "request " << id << " applied: new password of " << a.userName << " set at "
          << a.appliedAt << Qt::endl;
    return 0;
}

} // namespace korvan::service::cli
