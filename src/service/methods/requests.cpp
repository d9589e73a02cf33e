/*
 * Lists the web requests an operator still has to handle and applies password-change requests to
 * their accounts. pending() reads every row that is neither marked done nor applied, and
 * formatPending() turns that list into a column-aligned text table for a terminal.
 * applyPasswordRequest() checks one request and, inside a single transaction, marks it applied and
 * copies its hash onto the user. It calls auth::forgetUser for that user only after the commit.
 */
#include "methods/requests.h"

#include "domain/serviceerror.h"
#include "methods/auth.h"
#include "store/store.h"

#include <QDateTime>

#include <algorithm>

namespace korvan::service::requests {

using namespace Qt::StringLiterals;

QList<PendingRequest> pending()
{
    // The LEFT JOIN keeps requests whose user_id matches no user; COALESCE turns the missing name
    // into an empty string and the missing carino into 0, which formatPending shows as "-".
    QSqlQuery q = exec(u"SELECT w.id, w.created_at, w.computer_id, COALESCE(u.user_name, ''), "
                       "COALESCE(w.carino, 0), w.kind, w.from_session, w.firm_name "
                       "FROM web_requests w LEFT JOIN users u ON u.id = w.user_id "
                       "WHERE w.status = 0 AND w.applied_at = '' ORDER BY w.id"_s);
    QList<PendingRequest> out;
    while (q.next()) {
        PendingRequest r;
        r.id = q.value(0).toLongLong();
        r.createdAt = q.value(1).toString();
        r.computerId = q.value(2).toString();
        r.account = q.value(3).toString();
        r.carino = q.value(4).toInt();
        r.kind = q.value(5).toString();
        r.fromSession = q.value(6).toInt() != 0;
        r.firmName = q.value(7).toString();
        out.append(r);
    }
    return out;
}

QString formatPending(const QList<PendingRequest> &list)
{
    // An empty list gives a single message line rather than a heading with no rows under it.
    if (list.isEmpty())
        return u"no pending requests\n"_s;
    const QStringList heading = {u"id"_s,       u"date"_s, u"computer"_s, u"user"_s,
                                 u"customer"_s, u"kind"_s, u"from"_s,     u"firm"_s};
    QList<QStringList> rows{heading};
    for (const PendingRequest &r : list) {
        // Values go to a terminal: no control characters from a stranger's form.
        auto shown = [](QString v) {
            for (QChar &ch : v)
                if (ch.category() == QChar::Other_Control)
                    ch = u' ';
            return v.isEmpty() ? u"-"_s : v;
        };
        rows.append({QString::number(r.id), shown(r.createdAt), shown(r.computerId.left(40)),
                     shown(r.account), r.carino > 0 ? QString::number(r.carino) : u"-"_s,
                     shown(r.kind), r.fromSession ? u"session"_s : u"computer"_s,
                     shown(r.firmName.left(60))});
    }
    // Each column is as wide as its longest cell, heading included: heading "id" (2) and id 1234
    // (4) give 4, padded to 6 with the two-space gap; the last column is left unpadded so lines
    // carry no trailing blanks.
    QList<qsizetype> widths(heading.size(), 0);
    for (const QStringList &row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    QString out;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        out += line + u'\n';
    }
    return out;
}

Applied applyPasswordRequest(qint64 id)
{
    // Nothing is committed until tx.commit() at the end, so any throw below leaves both updates
    // uncommitted.
    Transaction tx;
    QSqlQuery q = exec(u"SELECT kind, status, applied_at, password_hash, user_id FROM web_requests "
                       "WHERE id = ?"_s,
                       {id});
    if (!q.next())
        throw ServiceError(u"no request with id %1"_s.arg(id));
    const QString kind = q.value(0).toString();
    const int status = q.value(1).toInt();
    const QString appliedAt = q.value(2).toString();
    const QString hash = q.value(3).toString();
    const QVariant userId = q.value(4);
    // The select's result is released before the further statements below run.
    q.finish();
    // The checks run in this order, so a request of another kind is reported as such even if it
    // was also applied or carries no hash.
    if (kind != u"sifre"_s)
        throw ServiceError(
            u"request %1 is not a password change (kind %2); a new account is made with "
            "adduser and bind"_s.arg(id)
                .arg(kind));
    if (!appliedAt.isEmpty())
        throw ServiceError(u"request %1 was already applied at %2"_s.arg(id).arg(appliedAt));
    if (status != 0)
        throw ServiceError(u"request %1 is already marked done"_s.arg(id));
    if (hash.isEmpty())
        throw ServiceError(u"request %1 carries no password"_s.arg(id));
    if (userId.isNull())
        throw ServiceError(
            u"request %1 names no user account: its computer was bound to none"_s.arg(id));
    const QVariant userName =
        scalar(u"SELECT user_name FROM users WHERE id = ?"_s, {userId.toLongLong()});
    if (!userName.isValid())
        throw ServiceError(u"the user account of request %1 no longer exists"_s.arg(id));

    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // Only a request still pending is taken, so two operators cannot both apply it.
    QSqlQuery mark = exec(u"UPDATE web_requests SET status = 1, applied_at = ? "
                          "WHERE id = ? AND status = 0 AND applied_at = ''"_s,
                          {now, id});
    // Zero rows means another operator's update took the request between the select above and this
    // update.
    if (mark.numRowsAffected() != 1)
        throw ServiceError(u"request %1 was applied meanwhile"_s.arg(id));
    QSqlQuery set =
        exec(u"UPDATE users SET password_hash = ? WHERE id = ?"_s, {hash, userId.toLongLong()});
    if (set.numRowsAffected() != 1)
        throw ServiceError(u"the user account of request %1 no longer exists"_s.arg(id));
    tx.commit();
    // Reached only after a successful commit, so a failed apply never calls forgetUser.
    auth::forgetUser(int(userId.toLongLong()));
    return {userName.toString(), now};
}

} // namespace korvan::service::requests
