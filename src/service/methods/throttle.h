#pragma once
// Brakes on callers who try too often: failed logins per account and per
// address, and token buckets for methods that send mail without a session.
// Both are kept in the database, for every service process on it.

#include <QMutex>
#include <QString>

#include <atomic>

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

// The brakes are kept in the database (login_brakes), shared by every process on it; calls
// run inside the login's own transaction.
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

private:
    LoginThrottle() = default;
    void bump(const QString &kind, const QString &key, int freeFailures, int lockAfter, qint64 now,
              const LoginThrottleSettings &s);
    void prune(qint64 now, const LoginThrottleSettings &s);

    mutable QMutex m_mutex;
    LoginThrottleSettings m_s;
    std::atomic<qint64> m_lastPruneMs{0};
    std::atomic<int> m_failuresSincePrune{0};
};

// Token buckets keyed by text, kept in the database (rate_buckets) for every process on it:
// capacity calls at once, refilled at perMinute. allow() takes a token in a statement of its
// own, to be run inside a transaction.
class RateLimiter
{
public:
    RateLimiter(QString name, double capacity, double perMinute);
    bool allow(const QString &key);

private:
    void prune(qint64 now);

    QString m_name;
    double m_capacity;
    double m_perMs;
    std::atomic<qint64> m_lastPruneMs{0};
};

} // namespace korvan::service
