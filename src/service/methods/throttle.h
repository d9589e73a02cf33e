#pragma once
// Brakes on callers who try too often: failed logins per account and per
// address, and a token bucket for methods that send mail without a session.
// State is kept in memory, per service process, and bounded in size.

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>

namespace korvan::service {

struct LoginThrottleSettings
{
    int freeFailures = 3;     // failed logins allowed without a wait
    int lockAfter = 10;       // failures after which the account is locked
    int lockSeconds = 900;    // length of the lock
    int maxDelaySeconds = 60; // longest wait between two attempts before the lock
    int addressFree = 20;     // the same for one address, over all accounts
    int addressLockAfter = 100;
    int forgetSeconds = 3600; // failures older than this no longer count
};

class LoginThrottle
{
public:
    static LoginThrottle &instance();
    void configure(const LoginThrottleSettings &s);
    LoginThrottleSettings settings() const;

    // Seconds the caller must still wait before a password is checked for this
    // account from this address; 0 when an attempt may go ahead.
    int waitSeconds(int userId, const QString &address);
    void failed(int userId, const QString &address);
    void succeeded(int userId, const QString &address);
    void clear();

private:
    struct Entry
    {
        int failures = 0;
        qint64 lastFailureMs = 0;
        qint64 blockedUntilMs = 0;
    };
    qint64 nowMs() const { return m_clock.elapsed(); }
    void prune();
    int waitFor(const Entry *e, qint64 now) const;
    void bump(Entry &e, int freeFailures, int lockAfter, qint64 now);

    mutable QMutex m_mutex;
    LoginThrottleSettings m_s;
    QElapsedTimer m_clock;
    QHash<int, Entry> m_accounts;
    QHash<QString, Entry> m_addresses;
    LoginThrottle();
};

// Token buckets keyed by text: capacity calls at once, refilled at perMinute.
class RateLimiter
{
public:
    RateLimiter(double capacity, double perMinute);
    bool allow(const QString &key);
    void clear();

private:
    struct Bucket
    {
        double tokens = 0;
        qint64 lastMs = 0;
    };
    QMutex m_mutex;
    QElapsedTimer m_clock;
    QHash<QString, Bucket> m_buckets;
    double m_capacity;
    double m_perMs;
};

} // namespace korvan::service
