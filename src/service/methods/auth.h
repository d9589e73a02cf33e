#pragma once
// Session tokens (signed, so any service process sharing the database can
// check them) and password hashing.

#include "domain/caller.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvan::service::auth {

QString issueToken(int userId);
// The caller named by a valid, unexpired token; nullopt otherwise.
std::optional<Caller> callerFromToken(const QString &token);
// Whether a token is well signed and unexpired, without asking the database.
bool tokenLooksValid(const QByteArray &token);

// "salt$hex(sha256(salt + password))" with a random salt.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

} // namespace korvan::service::auth
