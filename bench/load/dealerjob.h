#pragma once
// A dealer's daily job against a running service, call by call, each call on
// a new connection as the client makes it: login, a search, three basket
// adds, the basket, the order. Shared by the load bench and the load tests.

#include "channel.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>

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

} // namespace korvan::load
