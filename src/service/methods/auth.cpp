#include "methods/auth.h"

#include "store/store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace korvan::service::auth {

using namespace Qt::StringLiterals;

static constexpr qint64 kTokenLifetimeSecs = 7 * 24 * 3600;

static QByteArray sign(const QByteArray &body)
{
    return QMessageAuthenticationCode::hash(body, Store::secret(), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString issueToken(int userId)
{
    const qint64 expiry = QDateTime::currentSecsSinceEpoch() + kTokenLifetimeSecs;
    const QByteArray body = QByteArray::number(userId) + '.' + QByteArray::number(expiry);
    return QString::fromLatin1(body + '.' + sign(body));
}

static std::optional<int> tokenUser(const QByteArray &t)
{
    const int dot = t.lastIndexOf('.');
    if (dot <= 0)
        return std::nullopt;
    const QByteArray body = t.left(dot);
    const QByteArray mac = t.mid(dot + 1);
    const QByteArray expected = sign(body);
    // Constant-time comparison.
    if (mac.size() != expected.size())
        return std::nullopt;
    int diff = 0;
    for (int i = 0; i < mac.size(); ++i)
        diff |= mac[i] ^ expected[i];
    if (diff != 0)
        return std::nullopt;
    const QList<QByteArray> parts = body.split('.');
    if (parts.size() != 2)
        return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int userId = parts[0].toInt(&ok1);
    const qint64 expiry = parts[1].toLongLong(&ok2);
    if (!ok1 || !ok2 || expiry < QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    return userId;
}

bool tokenLooksValid(const QByteArray &token)
{
    return tokenUser(token).has_value();
}

std::optional<Caller> callerFromToken(const QString &token)
{
    const auto user = tokenUser(token.toLatin1());
    if (!user)
        return std::nullopt;
    const int userId = *user;
    // Read on every call: kept prepared.
    const auto row =
        firstRow(u"SELECT user_type, carino, active FROM users WHERE id = ?"_s, {userId});
    if (!row || row->at(2).toInt() != 1)
        return std::nullopt;
    Caller c;
    c.authenticated = true;
    c.userId = userId;
    c.userType = row->at(0).toInt();
    c.ownCustomer = row->at(1).toInt();
    return c;
}

QString hashPassword(const QString &password)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    const QByteArray saltHex = salt.toHex();
    const QByteArray digest = QCryptographicHash::hash(QByteArray(saltHex + password.toUtf8()),
                                                       QCryptographicHash::Sha256)
                                  .toHex();
    return QString::fromLatin1(saltHex + '$' + digest);
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const int sep = stored.indexOf(u'$');
    if (sep <= 0)
        return false;
    const QByteArray saltHex = stored.left(sep).toLatin1();
    const QByteArray digest = QCryptographicHash::hash(QByteArray(saltHex + password.toUtf8()),
                                                       QCryptographicHash::Sha256)
                                  .toHex();
    const QByteArray want = stored.mid(sep + 1).toLatin1();
    if (digest.size() != want.size())
        return false;
    int diff = 0;
    for (int i = 0; i < digest.size(); ++i)
        diff |= digest[i] ^ want[i];
    return diff == 0;
}

} // namespace korvan::service::auth
