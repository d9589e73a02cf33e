/*
 * Keeps the service's counters in memory and writes them out as Prometheus text. Per-method
 * figures (results, a duration histogram, database round trips and preparations) live in one hash
 * guarded by a mutex, and an entry is created the first time a method is counted. Refusals,
 * retries and the open-connection gauge are plain atomics that need no lock. text() copies the
 * hash under the lock, then renders everything without holding it, so counting can go on while the
 * page is written.
 */
#include "methods/metrics.h"

#include <QHash>
#include <QMutex>

#include <array>
#include <atomic>

namespace korvan::service::metrics {

using namespace Qt::StringLiterals;

namespace {

// Upper bounds of the duration buckets, in seconds.
constexpr std::array<double, 12> kBuckets{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                          0.1,   0.25,   0.5,   1.0,  2.5,   10.0};
// Indexed by size_t(Result), so the order of these names must match the enum (Ok, Error, Internal,
// Malformed); kRefusalNames likewise follows Refusal.
constexpr std::array<const char *, 4> kResultNames{"ok", "error", "internal", "malformed"};
constexpr std::array<const char *, 5> kRefusalNames{"busy", "too_big", "deadline", "throttled",
                                                    "bad_header"};

// Everything kept for one method name, created zeroed by the first call that counts it.
struct MethodCounts
{
    std::array<quint64, kResultNames.size()> calls{};
    std::array<quint64, kBuckets.size()> buckets{}; // not cumulative; summed when written
    // Every call is counted here, including those slower than the last bucket, which land in no
    // bucket; text() writes this as the +Inf bucket.
    quint64 count = 0;
    // Total of all call durations in seconds, written as the histogram's _sum.
    double sum = 0;
    quint64 roundTrips = 0;
    quint64 preparations = 0;
};

// Guards g_methods only; the atomics below are changed without it.
QMutex g_mutex;
QHash<QString, MethodCounts> g_methods;
std::array<std::atomic<quint64>, kRefusalNames.size()> g_refusals{};
std::atomic<quint64> g_retries{0};
std::atomic<qint64> g_open{0};

// Ten significant digits in the shortest form, so a bound of 0.0025 is written as "0.0025" and not
// in a fixed-width form.
QByteArray number(double v)
{
    return QByteArray::number(v, 'g', 10);
}

} // namespace

// Adds one call to its result count and to the first bucket whose bound is at least the duration;
// 0.003 s lands in the 0.005 bucket, while 12 s lands in none and shows only in count and sum.
void callDone(const QString &method, Result result, double seconds)
{
    QMutexLocker l(&g_mutex);
    MethodCounts &m = g_methods[method];
    ++m.calls[size_t(result)];
    ++m.count;
    m.sum += seconds;
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) {
            ++m.buckets[i];
            break;
        }
    }
}

// A call with no round trips returns before taking the lock, so on its own it never adds a method
// entry.
void databaseRoundTrips(const QString &method, quint64 all, quint64 preparations)
{
    if (all == 0)
        return;
    QMutexLocker l(&g_mutex);
    MethodCounts &m = g_methods[method];
    m.roundTrips += all;
    m.preparations += preparations;
}

void refused(Refusal reason)
{
    // The reason's value indexes the atomic array directly, so no lock is taken.
    ++g_refusals[size_t(reason)];
}

void databaseRetry()
{
    ++g_retries;
}

void setOpenConnections(qint64 n)
{
    g_open = n;
}

qint64 openConnections()
{
    return g_open;
}

QByteArray text()
{
    // The hash is copied under the lock and the text is built from the copy, so the mutex is held
    // only for the copy.
    QHash<QString, MethodCounts> methods;
    {
        QMutexLocker l(&g_mutex);
        methods = g_methods;
    }
    QList<QString> names = methods.keys();
    // Sorted so every scrape lists the methods in the same order.
    std::sort(names.begin(), names.end());

    QByteArray t;
    t += "# HELP korvan_calls_total Calls answered, by method and result.\n"
         "# TYPE korvan_calls_total counter\n";
    for (const QString &name : names) {
        const MethodCounts &m = methods[name];
        for (size_t r = 0; r < kResultNames.size(); ++r) {
            // Results a method never had are left out rather than written as zero.
            if (m.calls[r] == 0)
                continue;
            t += "korvan_calls_total{method=\"" + name.toUtf8() + "\",result=\"" + kResultNames[r] +
                 "\"} " + QByteArray::number(m.calls[r]) + '\n';
        }
    }
    t += "# HELP korvan_call_duration_seconds Time from a whole request to its answer, by "
         "method.\n"
         "# TYPE korvan_call_duration_seconds histogram\n";
    for (const QString &name : names) {
        const MethodCounts &m = methods[name];
        const QByteArray label = "method=\"" + name.toUtf8() + '"';
        quint64 cumulative = 0;
        // Stored buckets are per range; running totals make them cumulative as the format needs,
        // e.g. stored 1, 0, 2 are written as 1, 1, 3.
        for (size_t i = 0; i < kBuckets.size(); ++i) {
            cumulative += m.buckets[i];
            t += "korvan_call_duration_seconds_bucket{" + label + ",le=\"" + number(kBuckets[i]) +
                 "\"} " + QByteArray::number(cumulative) + '\n';
        }
        t += "korvan_call_duration_seconds_bucket{" + label + ",le=\"+Inf\"} " +
             QByteArray::number(m.count) + '\n';
        t += "korvan_call_duration_seconds_sum{" + label + "} " + number(m.sum) + '\n';
        t += "korvan_call_duration_seconds_count{" + label + "} " + QByteArray::number(m.count) +
             '\n';
    }
    t += "# HELP korvan_database_round_trips_total Round trips to the PostgreSQL server, by "
         "method.\n"
         "# TYPE korvan_database_round_trips_total counter\n";
    // Methods that never reached the database get no round-trip or preparation line.
    for (const QString &name : names)
        if (methods[name].roundTrips > 0)
            t += "korvan_database_round_trips_total{method=\"" + name.toUtf8() + "\"} " +
                 QByteArray::number(methods[name].roundTrips) + '\n';
    t += "# HELP korvan_database_preparations_total Of those, the preparations of statements a "
         "connection keeps prepared (once per connection and statement).\n"
         "# TYPE korvan_database_preparations_total counter\n";
    for (const QString &name : names)
        if (methods[name].roundTrips > 0)
            t += "korvan_database_preparations_total{method=\"" + name.toUtf8() + "\"} " +
                 QByteArray::number(methods[name].preparations) + '\n';
    t += "# HELP korvan_refusals_total Requests and connections refused, by reason.\n"
         "# TYPE korvan_refusals_total counter\n";
    // Every reason is written, even at zero, because the names come from the fixed array and not
    // from the hash.
    for (size_t r = 0; r < kRefusalNames.size(); ++r)
        t += QByteArray("korvan_refusals_total{reason=\"") + kRefusalNames[r] + "\"} " +
             QByteArray::number(g_refusals[r].load()) + '\n';
    t += "# HELP korvan_database_retries_total Calls run again after lock contention, a "
         "serialization failure or a deadlock.\n"
         "# TYPE korvan_database_retries_total counter\n"
         "korvan_database_retries_total " +
         QByteArray::number(g_retries.load()) + '\n';
    t += "# HELP korvan_open_connections Connections open on the order port.\n"
         "# TYPE korvan_open_connections gauge\n"
         "korvan_open_connections " +
         QByteArray::number(g_open.load()) + '\n';
    return t;
}

} // namespace korvan::service::metrics
