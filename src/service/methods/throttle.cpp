#include "methods/throttle.h"

#include <QMutexLocker>

#include <algorithm>

namespace korvan::service {

namespace {
constexpr int kMaxEntries = 100000;
}

LoginThrottle::LoginThrottle()
{
    m_clock.start();
}

LoginThrottle &LoginThrottle::instance()
{
    static LoginThrottle t;
    return t;
}

void LoginThrottle::configure(const LoginThrottleSettings &s)
{
    QMutexLocker l(&m_mutex);
    m_s = s;
}

LoginThrottleSettings LoginThrottle::settings() const
{
    QMutexLocker l(&m_mutex);
    return m_s;
}

int LoginThrottle::waitFor(const Entry *e, qint64 now) const
{
    if (!e || e->blockedUntilMs <= now)
        return 0;
    return int((e->blockedUntilMs - now + 999) / 1000);
}

int LoginThrottle::waitSeconds(int userId, const QString &address)
{
    QMutexLocker l(&m_mutex);
    const qint64 now = nowMs();
    auto a = m_accounts.constFind(userId);
    auto b = m_addresses.constFind(address);
    return std::max(waitFor(a == m_accounts.constEnd() ? nullptr : &*a, now),
                    waitFor(b == m_addresses.constEnd() ? nullptr : &*b, now));
}

void LoginThrottle::bump(Entry &e, int freeFailures, int lockAfter, qint64 now)
{
    if (e.failures > 0 && now - e.lastFailureMs > qint64(m_s.forgetSeconds) * 1000)
        e.failures = 0;
    ++e.failures;
    e.lastFailureMs = now;
    if (e.failures >= lockAfter) {
        e.blockedUntilMs = now + qint64(m_s.lockSeconds) * 1000;
        // After the lock the owner starts afresh, with one free attempt less.
        e.failures = std::max(0, freeFailures - 1);
    } else if (e.failures > freeFailures) {
        const int step = std::min(e.failures - freeFailures - 1, 16);
        const qint64 delay = std::min<qint64>(qint64(1) << step, m_s.maxDelaySeconds);
        e.blockedUntilMs = now + delay * 1000;
    }
}

void LoginThrottle::failed(int userId, const QString &address)
{
    QMutexLocker l(&m_mutex);
    prune();
    const qint64 now = nowMs();
    bump(m_accounts[userId], m_s.freeFailures, m_s.lockAfter, now);
    bump(m_addresses[address], m_s.addressFree, m_s.addressLockAfter, now);
}

void LoginThrottle::succeeded(int userId, const QString &address)
{
    QMutexLocker l(&m_mutex);
    m_accounts.remove(userId);
    // A good login from an address forgives it one failure, not all of them:
    // an attacker's own account must not wash the address clean.
    auto b = m_addresses.find(address);
    if (b != m_addresses.end() && b->failures > 0)
        --b->failures;
}

void LoginThrottle::clear()
{
    QMutexLocker l(&m_mutex);
    m_accounts.clear();
    m_addresses.clear();
}

void LoginThrottle::prune()
{
    if (m_accounts.size() + m_addresses.size() < kMaxEntries)
        return;
    const qint64 now = nowMs();
    const qint64 forget = qint64(m_s.forgetSeconds) * 1000;
    auto stale = [&](const Entry &e) {
        return e.blockedUntilMs <= now && now - e.lastFailureMs > forget / 4;
    };
    m_accounts.removeIf([&](auto it) { return stale(it.value()); });
    m_addresses.removeIf([&](auto it) { return stale(it.value()); });
}

RateLimiter::RateLimiter(double capacity, double perMinute)
    : m_capacity(capacity), m_perMs(perMinute / 60000.0)
{
    m_clock.start();
}

bool RateLimiter::allow(const QString &key)
{
    QMutexLocker l(&m_mutex);
    const qint64 now = m_clock.elapsed();
    if (m_buckets.size() >= kMaxEntries) {
        // Full buckets carry no information: forget them.
        m_buckets.removeIf(
            [&](auto it) { return it->tokens + double(now - it->lastMs) * m_perMs >= m_capacity; });
        if (m_buckets.size() >= kMaxEntries)
            return false;
    }
    auto it = m_buckets.find(key);
    if (it == m_buckets.end())
        it = m_buckets.insert(key, Bucket{m_capacity, now});
    it->tokens = std::min(m_capacity, it->tokens + double(now - it->lastMs) * m_perMs);
    it->lastMs = now;
    if (it->tokens < 1)
        return false;
    it->tokens -= 1;
    return true;
}

void RateLimiter::clear()
{
    QMutexLocker l(&m_mutex);
    m_buckets.clear();
}

} // namespace korvan::service
