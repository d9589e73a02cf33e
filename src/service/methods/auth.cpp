/*
 * Issues signed session tokens backed by rows of the sessions table and checks each token against
 * its row and user on every call. Passwords are hashed with Argon2id, and an older salted SHA-256
 * form is still accepted. issueToken stores a row and signs "user.session.end". callerFromToken
 * verifies the signature and end, reads the row joined with its user, moves last_used_ms on when
 * it is older than kTouchEveryMs, and records the caller in g_remembered, which g_rememberedMutex
 * guards. rememberedCaller hands that record out for kRememberMs. A handler using it must add
 * sessionCheck's columns to its statement and pass the row to confirmSession, which throws
 * SessionUnconfirmed on any mismatch.
 */
#include "methods/auth.h"

#include "domain/serviceerror.h"
#include "store/store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>
#include <QSemaphore>

#include <sodium.h>

#include <atomic>

namespace korvan::service::auth {

using service::InternalError;
using service::ServiceError;

using namespace Qt::StringLiterals;

namespace {

// A session's use is written down at most this often, not on every call.
constexpr qint64 kTouchEveryMs = 5 * 60 * 1000;

qint64 nowMs()
{
    // Milliseconds since the epoch, the unit of last_used_ms, ended_ms and confirmedMs; only the
    // token's end field is in seconds.
    return QDateTime::currentMSecsSinceEpoch();
}

QByteArray sign(const QByteArray &body)
{
    // HMAC-SHA256 under Store::secret(), in base64url without padding. That alphabet has no '.',
    // so the last dot of a token always separates the body from its signature.
    return QMessageAuthenticationCode::hash(body, Store::secret(), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct TokenBody
{
    int userId = 0;
    qint64 sessionId = 0;
};

// "<user>.<session>.<latest end, seconds>.<signature>"
std::optional<TokenBody> readToken(const QByteArray &t)
{
    const qsizetype dot = t.lastIndexOf('.');
    // A token with no dot, or one starting with its only dot, has no body to check.
    if (dot <= 0)
        return std::nullopt;
    const QByteArray body = t.left(dot);
    const QByteArray mac = t.mid(dot + 1);
    const QByteArray expected = sign(body);
    // Lengths are compared first because sodium_memcmp compares a fixed number of bytes, in time
    // that does not depend on where they differ.
    if (mac.size() != expected.size() ||
        sodium_memcmp(mac.constData(), expected.constData(), size_t(mac.size())) != 0)
        return std::nullopt;
    // The body is split only after its signature matched, and it must have exactly three fields.
    const QList<QByteArray> parts = body.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    TokenBody b;
    b.userId = parts[0].toInt(&ok1);
    b.sessionId = parts[1].toLongLong(&ok2);
    const qint64 end = parts[2].toLongLong(&ok3);
    // The end is compared in seconds and a token is still good in its last second: with an end of
    // 1000 it passes at 1000 and fails at 1001.
    if (!ok1 || !ok2 || !ok3 || end < QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    return b;
}

bool sodiumReady()
{
    // The static is initialised once, on the first call from any thread, so sodium_init runs once
    // and later calls reuse its result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The memory of kConcurrentHashes checks at most: a crowd of logins waits for its turn.
QSemaphore &hashTurns()
{
    // With kConcurrentHashes at 4, a fifth hash or check blocks in acquire until one of the four
    // releases its turn.
    static QSemaphore s(kConcurrentHashes);
    return s;
}

bool verifyOldForm(const QString &password, const QString &stored)
{
    const qsizetype sep = stored.indexOf(u'$');
    // The stored form is "salt$digest"; no '$', or a '$' at the start, fails.
    if (sep <= 0)
        return false;
    const QByteArray saltHex = stored.left(sep).toLatin1();
    // The salt is hashed as its hex text, not decoded, followed by the password's UTF-8 bytes, and
    // the digest is hex-encoded to compare with the stored text.
    const QByteArray digest = QCryptographicHash::hash(QByteArray(saltHex + password.toUtf8()),
                                                       QCryptographicHash::Sha256)
                                  .toHex();
    const QByteArray want = stored.mid(sep + 1).toLatin1();
    return digest.size() == want.size() &&
           sodium_memcmp(digest.constData(), want.constData(), size_t(digest.size())) == 0;
}

// Which password a session was opened with, without keeping the hash twice.
QString passwordTag(const QString &hash)
{
    // The first 32 hex digits of SHA-256 over the hash. A new password gives a new hash and so a
    // new tag, and readSession then refuses every session opened under the old one.
    return QString::fromLatin1(
        QCryptographicHash::hash(hash.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

bool isArgon2id(const QString &stored)
{
    return stored.startsWith(u"$argon2id$"_s);
}

// What a session's row says, read with its user's: the columns of sessionColumns() in order.
QString sessionColumns(const QString &s, const QString &u)
{
    // %1 is the session table's alias and %2 the user table's. readSession reads by position: 0
    // user_type, 1 carino, 2 active, 3 computer_id, 4 last_used_ms, 5 ended_ms, 6 password_tag, 7
    // password_hash.
    return u"%2.user_type, %2.carino, %2.active, %1.computer_id, %1.last_used_ms, %1.ended_ms, "
           "%1.password_tag, %2.password_hash"_s.arg(s, u);
}
constexpr qsizetype kSessionColumnCount = 8;

struct SessionRow
{
    Caller caller; // authenticated when the session holds for the computer
    qint64 lastUsed = 0;
};

// Whether the session of token t holds for a call from computerId, by its row's columns
// (sessionColumns) from column from on.
SessionRow readSession(const QVariantList &row, qsizetype from, const TokenBody &t,
                       const QString &computerId, qint64 now)
{
    SessionRow r;
    // A short row leaves the caller unauthenticated, as does every early return below.
    if (row.size() < from + kSessionColumnCount)
        return r;
    const auto at = [&](int i) { return row.at(from + i); };
    // Refuses an inactive user, an ended session, and a session whose tag no longer matches the
    // user's hash. The NULLs of an unmatched LEFT JOIN read as 0 and fail the active test.
    if (at(2).toInt() != 1 || at(5).toLongLong() != 0 ||
        at(6).toString() != passwordTag(at(7).toString()))
        return r;
    r.lastUsed = at(4).toLongLong();
    // With kSessionIdleSecs at 43,200, a session last used more than 43,200,000 ms ago no longer
    // holds.
    if (now - r.lastUsed > kSessionIdleSecs * 1000)
        return r;
    const QString boundTo = at(3).toString();
    // A token answers only on the computer it was issued to, and a call that names none is
    // from nowhere.
    if (computerId.isEmpty() || computerId != boundTo)
        return r;
    Caller &c = r.caller;
    c.authenticated = true;
    c.userId = t.userId;
    c.userType = at(0).toInt();
    c.ownCustomer = at(1).toInt();
    c.sessionId = t.sessionId;
    c.computerId = boundTo;
    return r;
}

// The callers of sessions found valid lately, by session.
struct Remembered
{
    QString token;
    Caller caller;
    qint64 confirmedMs = 0;
};
QMutex g_rememberedMutex;
QHash<qint64, Remembered> g_remembered;
constexpr qsizetype kMaxRemembered = 10000;

void remember(const QString &token, const Caller &c, qint64 now)
{
    QMutexLocker l(&g_rememberedMutex);
    // When the map is full and this session is new, entries older than kRememberMs are dropped
    // first; if it is still full, this caller is simply not remembered.
    if (g_remembered.size() >= kMaxRemembered && !g_remembered.contains(c.sessionId)) {
        g_remembered.removeIf([now](auto it) { return now - it->confirmedMs > kRememberMs; });
        if (g_remembered.size() >= kMaxRemembered)
            return;
    }
    Caller kept = c;
    // Entries are kept with fromMemory false; rememberedCaller sets it on the copy it hands out.
    kept.fromMemory = false;
    // insert replaces any entry of the same session, renewing its token and time.
    g_remembered.insert(c.sessionId, {token, kept, now});
}

} // namespace

// Sessions that can no longer be used go now and then, with a login.
static void pruneSessions(qint64 now)
{
    // The time of the last prune, shared by all threads. compare_exchange_strong lets only one of
    // several logins arriving together run the hourly delete.
    static std::atomic<qint64> last{0};
    qint64 was = last.load();
    if (now - was < 3600 * 1000 || !last.compare_exchange_strong(was, now))
        return;
    // Removes sessions idle past kSessionIdleSecs, and sessions ended more than an hour ago; open
    // sessions have ended_ms 0 and match only the first test.
    exec(u"DELETE FROM sessions WHERE last_used_ms < ? OR (ended_ms > 0 AND ended_ms < ?)"_s,
         {now - kSessionIdleSecs * 1000, now - 3600 * 1000});
}

QString issueToken(int userId, const QString &computerId, const QString &passwordHash)
{
    const qint64 now = nowMs();
    pruneSessions(now);
    // created_ms and last_used_ms both start at now, so the new session counts as just used.
    const auto row = firstRow(u"INSERT INTO sessions(user_id, computer_id, password_tag, "
                              "created_ms, last_used_ms) VALUES (?, ?, ?, ?, ?) RETURNING id"_s,
                              {userId, computerId.left(200), passwordTag(passwordHash), now, now});
    if (!row)
        throw InternalError(u"session not stored"_s);
    // The end is in seconds: now at 1,700,000,000,000 ms gives 1,700,000,000 + 2,592,000 =
    // 1,702,592,000.
    const qint64 end = now / 1000 + kSessionMaxSecs;
    const QByteArray body = QByteArray::number(userId) + '.' +
                            QByteArray::number(row->at(0).toLongLong()) + '.' +
                            QByteArray::number(end);
    return QString::fromLatin1(body + '.' + sign(body));
}

bool tokenLooksValid(const QByteArray &token)
{
    return readToken(token).has_value();
}

std::optional<Caller> callerFromToken(const QString &token, const QString &computerId)
{
    const auto t = readToken(token.toLatin1());
    if (!t)
        return std::nullopt;
    // Read on every call: kept prepared.
    static const QString sql = u"SELECT "_s + sessionColumns(u"s"_s, u"u"_s) +
                               u" FROM sessions s JOIN users u ON u.id = s.user_id "
                               "WHERE s.id = ? AND s.user_id = ?"_s;
    const auto row = firstRow(sql, {t->sessionId, t->userId});
    const qint64 now = nowMs();
    if (!row)
        return std::nullopt;
    const SessionRow session = readSession(*row, 0, *t, computerId, now);
    if (!session.caller.authenticated) {
        // A session that fails its check is also dropped from memory, so rememberedCaller stops
        // returning it.
        forgetSession(t->sessionId);
        return std::nullopt;
    }
    const qint64 lastUsed = session.lastUsed;
    if (now - lastUsed > kTouchEveryMs) {
        // The session's clock moves on; should the database be busy it moves at a later call.
        try {
            CallScope scope(CallScope::Mode::Writer);
            // The guard last_used_ms < now keeps a later touch by another call from being moved
            // back. Errors are swallowed, so the call still succeeds.
            exec(u"UPDATE sessions SET last_used_ms = ? WHERE id = ? AND last_used_ms < ?"_s,
                 {now, t->sessionId, now});
            scope.commit();
        } catch (const ServiceError &) {
        }
    }
    remember(token, session.caller, now);
    return session.caller;
}

void endSession(qint64 sessionId)
{
    forgetSession(sessionId);
    // The in-memory entry goes first. ended_ms = 0 keeps the first end time when a session is
    // ended twice.
    exec(u"UPDATE sessions SET ended_ms = ? WHERE id = ? AND ended_ms = 0"_s, {nowMs(), sessionId});
}

std::optional<Caller> rememberedCaller(const QString &token, const QString &computerId)
{
    const auto t = readToken(token.toLatin1());
    // These are the same tests as callerFromToken's before the database: a good signature and end,
    // and a computer named.
    if (!t || computerId.isEmpty())
        return std::nullopt;
    const qint64 now = nowMs();
    QMutexLocker l(&g_rememberedMutex);
    const auto it = g_remembered.constFind(t->sessionId);
    // Only a fresh entry with this exact token, user and computer is returned; one confirmed at
    // 10,000 ms and asked for at 15,001 ms is refused (5,001 > 5,000).
    if (it == g_remembered.constEnd() || now - it->confirmedMs > kRememberMs ||
        it->token != token || it->caller.userId != t->userId || it->caller.computerId != computerId)
        return std::nullopt;
    Caller c = it->caller;
    c.fromMemory = true;
    return c;
}

void forgetSession(qint64 sessionId)
{
    QMutexLocker l(&g_rememberedMutex);
    g_remembered.remove(sessionId);
}

void forgetUser(int userId)
{
    QMutexLocker l(&g_rememberedMutex);
    g_remembered.removeIf([userId](auto it) { return it->caller.userId == userId; });
}

SessionCheck sessionCheck(const Caller &caller)
{
    return {sessionColumns(u"ks"_s, u"ku"_s),
            u" LEFT JOIN sessions ks ON ks.id = ? AND ks.user_id = ? "
            "LEFT JOIN users ku ON ku.id = ks.user_id"_s,
            {caller.sessionId, caller.userId}};
}

void confirmSession(const Caller &caller, const QVariantList &row, qsizetype from)
{
    const qint64 now = nowMs();
    const SessionRow session =
        readSession(row, from, {caller.userId, caller.sessionId}, caller.computerId, now);
    const Caller &c = session.caller;
    // The session's clock is moved on by the full check, as is a caller whose account changed.
    if (!c.authenticated || c.userType != caller.userType || c.ownCustomer != caller.ownCustomer ||
        now - session.lastUsed > kTouchEveryMs) {
        forgetSession(caller.sessionId);
        throw SessionUnconfirmed{};
    }
    QMutexLocker l(&g_rememberedMutex);
    // Only refreshes an existing entry's time; a confirmed session is never added here.
    if (const auto it = g_remembered.find(caller.sessionId); it != g_remembered.end())
        it->confirmedMs = now;
}

QString hashPassword(const QString &password)
{
    if (!sodiumReady())
        throw InternalError(u"libsodium could not start"_s);
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    hashTurns().acquire();
    // The releaser gives the turn back on every way out, a throw included.
    const QSemaphoreReleaser turn(hashTurns());
    if (crypto_pwhash_str_alg(out, utf8.constData(), size_t(utf8.size()), kHashOpsLimit,
                              kHashMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw InternalError(u"password hash failed (out of memory)"_s);
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &password, const QString &stored)
{
    if (!isArgon2id(stored))
        return verifyOldForm(password, stored);
    if (!sodiumReady())
        return false;
    const QByteArray utf8 = password.toUtf8();
    const QByteArray hash = stored.toLatin1();
    hashTurns().acquire();
    const QSemaphoreReleaser turn(hashTurns());
    // The passes, memory and salt are read from the stored string itself.
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

bool needsRehash(const QString &stored)
{
    // The older form always needs rehashing, and so does every hash while libsodium cannot start.
    if (!isArgon2id(stored) || !sodiumReady())
        return true;
    const QByteArray hash = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(hash.constData(), kHashOpsLimit, kHashMemLimit) != 0;
}

} // namespace korvan::service::auth
