#pragma once
// Brakes on callers who try too often: failed logins per account and per
// address, and token buckets for methods that send mail without a session.
// Both are kept in the database, for every service process on it.

#include <QMutex>
#include <QString>

#include <atomic>

namespace korvan::service {

// Failed logins are counted four ways, so that a stranger's guesses never stop the owner at
// the owner's own address:
// - an account from one address: braked hardest (freeFailures, then waits, a lock after
//   lockAfter);
// - an account from every address it has not logged in from of late (accountFree,
//   accountLockAfter): spread guesses meet this, the owner's familiar addresses never do;
// - an address over all accounts and unknown computer identifiers (addressFree,
//   addressLockAfter): a guesser trying many accounts from one place;
// - all failures together (globalBurst, refilled at globalPerMinute): once spent, addresses
//   unfamiliar to the account wait globalPauseSeconds before each attempt.
struct LoginThrottleSettings
{
    int freeFailures = 3;     // failed logins allowed without a wait
    int lockAfter = 10;       // failures after which the account is locked
    int lockSeconds = 900;    // length of the lock
    int maxDelaySeconds = 60; // longest wait between two attempts before the lock
    int accountFree = 10;
    int accountLockAfter = 30;
    int addressFree = 20; // the same for one address, over all accounts
    int addressLockAfter = 100;
    int forgetSeconds = 3600;  // failures older than this no longer count
    int familiarDays = 30;     // an address stays familiar this long after a good login
    int globalBurst = 300;     // failures from everywhere before the global brake
    int globalPerMinute = 120; // and the pace it allows beyond them
    int globalPauseSeconds = 10;
};

// The brakes are kept in the database (login_brakes, login_familiar), shared by every process
// on it; calls run inside the login's own transaction.
class LoginThrottle
{
public:
    static LoginThrottle &instance();
    void configure(const LoginThrottleSettings &s);
    LoginThrottleSettings settings() const;

    // Seconds the caller must still wait before a password is checked for this
    // account (0: an unknown computer identifier) from this address; 0 when an attempt may go
    // ahead.
    int waitSeconds(int userId, const QString &address);
    void failed(int userId, const QString &address);
    void succeeded(int userId, const QString &address);

private:
    LoginThrottle() = default;
    void bump(const QString &kind, const QString &key, int freeFailures, int lockAfter, qint64 now,
              const LoginThrottleSettings &s);
    void prune(qint64 now, const LoginThrottleSettings &s);
    bool familiar(int userId, const QString &address, qint64 now, const LoginThrottleSettings &s);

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
