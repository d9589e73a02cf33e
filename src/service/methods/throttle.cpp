#include "methods/throttle.h"

#include "methods/metrics.h"
#include "store/store.h"

#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>

namespace korvan::service {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxEntries = 100000; // failures between prunings at most
// Rows of login_brakes.
constexpr auto kPair = u"pair";       // an account from one address: "<user>|<address>"
constexpr auto kAccount = u"account"; // an account from unfamiliar addresses: "<user>"
constexpr auto kAddress = u"address"; // an address over all accounts
constexpr auto kGlobal = u"global";   // every failure: "*"

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString pairKey(int userId, const QString &address)
{
    return QString::number(userId) + u'|' + address;
}

RateLimiter &globalFailures(const LoginThrottleSettings &s)
{
    static RateLimiter r(u"login-failures"_s, s.globalBurst, s.globalPerMinute);
    return r;
}

} // namespace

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

bool LoginThrottle::familiar(int userId, const QString &address, qint64 now,
                             const LoginThrottleSettings &s)
{
    return scalar(u"SELECT 1 FROM login_familiar WHERE user_id = ? AND address = ? AND "
                  "last_ok_ms >= ?"_s,
                  {userId, address, now - qint64(s.familiarDays) * 86400 * 1000})
        .isValid();
}

int LoginThrottle::waitSeconds(int userId, const QString &address)
{
    const LoginThrottleSettings s = settings();
    const qint64 now = nowMs();
    QString sql = u"SELECT MAX(blocked_until_ms) FROM login_brakes WHERE (kind = ? AND key = ?)"_s;
    QVariantList binds{QString::fromUtf16(kAddress), address};
    if (userId > 0) {
        sql += u" OR (kind = ? AND key = ?)"_s;
        binds << QString::fromUtf16(kPair) << pairKey(userId, address);
        // The account's brakes from elsewhere stop only addresses it has not logged in from.
        if (!familiar(userId, address, now, s)) {
            sql += u" OR (kind = ? AND key = ?) OR (kind = ? AND key = '*')"_s;
            binds << QString::fromUtf16(kAccount) << QString::number(userId)
                  << QString::fromUtf16(kGlobal);
        }
    }
    const qint64 left = scalar(sql, binds, 0).toLongLong() - now;
    if (left > 0)
        metrics::refused(metrics::Refusal::Throttled);
    return left > 0 ? int((left + 999) / 1000) : 0;
}

void LoginThrottle::bump(const QString &kind, const QString &key, int freeFailures, int lockAfter,
                         qint64 now, const LoginThrottleSettings &s)
{
    // One statement counts the failure, so that callers failing at once on several
    // processes are all counted.
    const auto row = firstRow(
        u"INSERT INTO login_brakes(kind, key, failures, last_failure_ms, blocked_until_ms) "
        "VALUES (?, ?, 1, ?, 0) ON CONFLICT (kind, key) DO UPDATE SET failures = CASE WHEN "
        "login_brakes.last_failure_ms < ? THEN 1 ELSE login_brakes.failures + 1 END, "
        "last_failure_ms = excluded.last_failure_ms RETURNING failures"_s,
        {kind, key, now, now - qint64(s.forgetSeconds) * 1000});
    const int failures = row ? row->at(0).toInt() : 1;
    if (failures >= lockAfter) {
        // After the lock the owner starts afresh, with one free attempt less.
        exec(u"UPDATE login_brakes SET blocked_until_ms = ?, failures = ? WHERE kind = ? AND "
             "key = ?"_s,
             {now + qint64(s.lockSeconds) * 1000, std::max(0, freeFailures - 1), kind, key});
    } else if (failures > freeFailures) {
        const int step = std::min(failures - freeFailures - 1, 16);
        const qint64 delay = std::min<qint64>(qint64(1) << step, s.maxDelaySeconds);
        exec(u"UPDATE login_brakes SET blocked_until_ms = ? WHERE kind = ? AND key = ? AND "
             "blocked_until_ms < ?"_s,
             {now + delay * 1000, kind, key, now + delay * 1000});
    }
}

void LoginThrottle::failed(int userId, const QString &address)
{
    const LoginThrottleSettings s = settings();
    const qint64 now = nowMs();
    prune(now, s);
    if (userId > 0) {
        bump(QString::fromUtf16(kPair), pairKey(userId, address), s.freeFailures, s.lockAfter, now,
             s);
        if (!familiar(userId, address, now, s))
            bump(QString::fromUtf16(kAccount), QString::number(userId), s.accountFree,
                 s.accountLockAfter, now, s);
    }
    bump(QString::fromUtf16(kAddress), address, s.addressFree, s.addressLockAfter, now, s);
    if (!globalFailures(s).allow(u"*"_s)) {
        const qint64 until = now + qint64(s.globalPauseSeconds) * 1000;
        exec(u"INSERT INTO login_brakes(kind, key, failures, last_failure_ms, blocked_until_ms) "
             "VALUES (?, '*', 0, ?, ?) ON CONFLICT (kind, key) DO UPDATE SET "
             "last_failure_ms = excluded.last_failure_ms, blocked_until_ms = "
             "excluded.blocked_until_ms"_s,
             {QString::fromUtf16(kGlobal), now, until});
    }
}

void LoginThrottle::succeeded(int userId, const QString &address)
{
    const qint64 now = nowMs();
    exec(u"DELETE FROM login_brakes WHERE kind = ? AND key = ?"_s,
         {QString::fromUtf16(kPair), pairKey(userId, address)});
    exec(u"INSERT INTO login_familiar(user_id, address, last_ok_ms) VALUES (?, ?, ?) "
         "ON CONFLICT (user_id, address) DO UPDATE SET last_ok_ms = excluded.last_ok_ms"_s,
         {userId, address, now});
    // A good login from an address forgives it one failure, not all of them:
    // an attacker's own account must not wash the address clean.
    exec(u"UPDATE login_brakes SET failures = failures - 1 WHERE kind = ? AND key = ? AND "
         "failures > 0"_s,
         {QString::fromUtf16(kAddress), address});
}

// Rows that no longer brake anyone go now and then; many rows (a guesser from many addresses)
// make it sooner.
void LoginThrottle::prune(qint64 now, const LoginThrottleSettings &s)
{
    qint64 last = m_lastPruneMs.load();
    if (now - last < 60000 && ++m_failuresSincePrune < kMaxEntries / 10)
        return;
    if (!m_lastPruneMs.compare_exchange_strong(last, now))
        return; // another worker prunes
    m_failuresSincePrune = 0;
    exec(u"DELETE FROM login_brakes WHERE blocked_until_ms <= ? AND last_failure_ms < ?"_s,
         {now, now - qint64(s.forgetSeconds) * 1000});
    exec(u"DELETE FROM login_familiar WHERE last_ok_ms < ?"_s,
         {now - qint64(s.familiarDays) * 86400 * 1000});
}

RateLimiter::RateLimiter(QString name, double capacity, double perMinute)
    : m_name(std::move(name)), m_capacity(capacity), m_perMs(perMinute / 60000.0)
{
}

bool RateLimiter::allow(const QString &key)
{
    const qint64 now = nowMs();
    // The bucket's tokens refilled since its last call, before the cap.
    const QString refill =
        u"(rate_buckets.tokens + (excluded.last_ms - rate_buckets.last_ms) * %1)"_s.arg(m_perMs, 0,
                                                                                        'g', 17);
    const QString cap = QString::number(m_capacity, 'g', 17);
    // One statement takes the token, so that calls at once on several processes all count.
    const auto row = firstRow(
        u"INSERT INTO rate_buckets(name, key, tokens, last_ms, granted) VALUES (?, ?, ?, ?, 1) "
        "ON CONFLICT (name, key) DO UPDATE SET "
        "granted = CASE WHEN %1 >= 1 THEN 1 ELSE 0 END, "
        "tokens = CASE WHEN %1 >= %2 THEN %2 ELSE %1 END - CASE WHEN %1 >= 1 THEN 1 ELSE 0 END, "
        "last_ms = excluded.last_ms RETURNING granted"_s.arg(refill, cap),
        {m_name, key, m_capacity - 1, now});
    prune(now);
    return row && row->at(0).toInt() == 1;
}

// Full buckets tell nothing: they go now and then.
void RateLimiter::prune(qint64 now)
{
    qint64 last = m_lastPruneMs.load();
    if (now - last < 60000 || !m_lastPruneMs.compare_exchange_strong(last, now))
        return;
    exec(u"DELETE FROM rate_buckets WHERE name = ? AND tokens + (? - last_ms) * %1 >= ?"_s.arg(
             m_perMs, 0, 'g', 17),
         {m_name, now, m_capacity});
}

} // namespace korvan::service
