#pragma once
// Sessions and their tokens, and password hashes.
//
// A token names a session row and is signed, so that any service process sharing the database
// can check it; the row says whether the session still holds: it ends at logout, when the
// user's password changes, and after kSessionIdleSecs without a call. It is bound to the
// computer identifier it was issued to.

#include "domain/caller.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

namespace korvan::service::auth {

// A working day without a call ends a session; no session outlives kSessionMaxSecs.
inline constexpr qint64 kSessionIdleSecs = 12 * 3600;
inline constexpr qint64 kSessionMaxSecs = 30 * 24 * 3600;

// Opens a session for the user on the computer and returns its token (in a writing call). It
// holds while the user's password hash is passwordHash.
QString issueToken(int userId, const QString &computerId, const QString &passwordHash);
// The caller named by a token whose session still holds, called from the computer it was
// issued to (computerId); nullopt otherwise, an empty computerId included. Keeps the session
// alive.
std::optional<Caller> callerFromToken(const QString &token, const QString &computerId);
// Whether a token is well signed and not past its longest life, without asking the database.
bool tokenLooksValid(const QByteArray &token);
// Ends one session (logout).
void endSession(qint64 sessionId);

// The caller of a token that callerFromToken or a handler's session check found valid within
// the last kRememberMs, for a handler that checks the session in its first statement anyway:
// it saves the call a round trip. fromMemory is set; nullopt when there is none.
inline constexpr qint64 kRememberMs = 5000;
std::optional<Caller> rememberedCaller(const QString &token, const QString &computerId);
// Forgets what is remembered of a session, or of every session of a user (a new password).
void forgetSession(qint64 sessionId);
void forgetUser(int userId);

// Thrown by a handler whose caller came from memory when the session no longer holds as it
// was remembered: the dispatcher reads the caller afresh and runs the call again.
struct SessionUnconfirmed
{
};

// The session check a handler adds to a statement of one row: joinsSql goes at the end of its
// FROM clause (LEFT JOINs, with binds), columnsSql among its columns (none with binds).
struct SessionCheck
{
    QString columnsSql;
    QString joinsSql;
    QVariantList binds;
};
SessionCheck sessionCheck(const Caller &caller);
// Reads the check's columns, from column from of a row; throws SessionUnconfirmed unless the
// session holds and still names the caller as remembered.
void confirmSession(const Caller &caller, const QVariantList &row, qsizetype from);

// Argon2id (libsodium's crypto_pwhash_str), with the parameters below.
QString hashPassword(const QString &password);
// Checks a password against a stored hash of either form: Argon2id, or the older
// "salt$hex(sha256(salt + password))".
bool verifyPassword(const QString &password, const QString &stored);
// Whether a stored hash is of the older form or of weaker parameters than today's.
bool needsRehash(const QString &stored);

// Argon2id's cost: passes over the memory and the memory itself.
inline constexpr unsigned long long kHashOpsLimit = 2;
inline constexpr size_t kHashMemLimit = size_t(32) * 1024 * 1024;
// Checks running at once: each holds kHashMemLimit of memory.
inline constexpr int kConcurrentHashes = 4;

} // namespace korvan::service::auth
