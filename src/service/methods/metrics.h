#pragma once
// The service's counters for the admin port's /metrics: calls by method and
// result with their durations, refusals by reason, database retries, open
// connections. Counting is cheap and safe from any thread; text() writes them
// in the Prometheus text format.

#include <QByteArray>
#include <QString>

namespace korvan::service::metrics {

enum class Refusal {
    Busy,      // every worker busy and the queue full, or no room for one more connection
    TooBig,    // a frame over the limit
    Deadline,  // a frame that did not arrive whole in time
    Throttled, // a login braked or mail sent too often
    BadHeader, // a balancer's connection without a valid PROXY header
};

enum class Result {
    Ok,
    Error,    // an error answer the caller is meant to read
    Internal, // a failure inside the service (details in the log)
    Malformed // a frame that is not a request
};

void callDone(const QString &method, Result result, double seconds);
void refused(Refusal reason);
void databaseRetry();
// The round trips to a PostgreSQL server one call of method made, and the preparations of kept
// statements among them.
void databaseRoundTrips(const QString &method, quint64 all, quint64 preparations);
void setOpenConnections(qint64 n);
qint64 openConnections();

// Every counter in the Prometheus text format (version 0.0.4).
QByteArray text();

} // namespace korvan::service::metrics
