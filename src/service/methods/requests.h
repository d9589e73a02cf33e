#pragma once
// The requests kept in web_requests as an operator sees them: the pending ones
// listed without their password hashes, and a password-change request applied
// to the account it came from (korvan-service requests | apply-request).

#include <QList>
#include <QString>

namespace korvan::service::requests {

struct PendingRequest
{
    qint64 id = 0;
    QString createdAt;
    QString computerId;
    QString account; // user name of the account it came from; empty when none
    int carino = 0;  // 0: none
    QString kind;    // "sifre": password change; "yeni": a new dealer account
    bool fromSession = false;
    QString firmName;
};

// Requests neither applied nor marked done, oldest first. Throws ServiceError.
QList<PendingRequest> pending();
// The list as the operator reads it, one request a line under a heading.
QString formatPending(const QList<PendingRequest> &list);

struct Applied
{
    QString userName;
    QString appliedAt;
};
// Sets the password hash of the request's account from a pending
// password-change request and marks the request applied, in one transaction.
// Throws ServiceError with the reason when the request is unknown, of another
// kind, already applied or done, carries no password, or its account is gone.
Applied applyPasswordRequest(qint64 id);

} // namespace korvan::service::requests
