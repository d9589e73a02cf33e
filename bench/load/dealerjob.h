#pragma once
// A dealer's daily job against a running service, call by call, each call on
// a new connection as the client makes it: login, a search, three basket
// adds, the basket, the order. Shared by the load bench and the load tests.
// runDealer repeats it at a person's pace, or flat out.

#include "channel.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <atomic>
#include <functional>

namespace korvan::load {

struct World
{
    int delivery = 0, cargoKind = 0, cargoCompany = 0;
    QList<int> items;        // stock numbers for sale
    QStringList searchTexts; // what dealers type
};

struct CallStat
{
    QString method;
    qint64 micros = 0;
    bool ok = false;
    QString error;
};

// Reads the shipping choices and a list of items, logged in as dealer 1.
// Throws std::exception on failure.
World discoverWorld(const wire::Endpoint &endpoint);

// Runs one job for load dealer n (computer "YUK-n", user "yukn"); every call
// is reported. Returns true when the order was acknowledged.
bool runDealerJob(const wire::Endpoint &endpoint, int n, const World &world, QRandomGenerator &rng,
                  const std::function<void(const CallStat &)> &report);

enum class Pace {
    // runDealerJob over and over without a pause: a login and an order each time. What the
    // service takes at most, not what dealers do.
    FlatOut,
    // A person at the desk: logs in once (the session lasts the day), then order after order,
    // each line looked up before it is added (a search, then the add, three times), the basket,
    // the order; before every call a pause of 1 to 5 s, drawn evenly (reading a list, typing a
    // part number, choosing a quantity). Logs in again when the service ends the session.
    Person,
};

// Load dealer n working at the pace until stop is set (a pause ends early then); every call is
// reported. The first login comes after a pause too, so that a crowd does not start at once.
void runDealer(const wire::Endpoint &endpoint, int n, const World &world, Pace pace,
               const std::atomic<bool> &stop, const std::function<void(const CallStat &)> &report);

} // namespace korvan::load
