/*
 * Adds count load-test dealers in one transaction, each with its own customer row copying bayi1's
 * rep and discount columns, a type 3 user with the shared hash of "1234", and a computer row. The
 * bayi1 lookup has to succeed first, so the base seed must already be loaded. An existing yukN
 * user is skipped, so a repeated call only adds the missing names. Store errors arrive as
 * InternalError or ServiceError, and their text goes to *error with a false result.
 */
#include "seed/loaddealers.h"

#include "domain/serviceerror.h"
#include "methods/auth.h"
#include "store/store.h"

namespace korvan::service {

using namespace Qt::StringLiterals;

bool addLoadDealers(int count, QString *error)
{
    try {
        // An invalid QVariant means bayi1 has no row. Its carino names the customer row whose rep,
        // discount and email columns the INSERT ... SELECT below copies.
        const QVariant model = scalar(u"SELECT carino FROM users WHERE user_name = 'bayi1'"_s);
        if (!model.isValid()) {
            if (error)
                *error = u"the demo dealer bayi1 is missing: seed first"_s;
            return false;
        }
        const QString hash = auth::hashPassword(u"1234"_s);
        Transaction tx;
        // New numbers start after the highest existing carino. With a maximum of 1012, yuk1 gets
        // 1013 and yuk2 gets 1014. A skipped name leaves its number unused.
        const int base = scalar(u"SELECT COALESCE(MAX(carino), 0) FROM customers"_s).toInt();
        for (int i = 1; i <= count; ++i) {
            const QString user = u"yuk%1"_s.arg(i);
            if (scalar(u"SELECT COUNT(*) FROM users WHERE user_name = ?"_s, {user}).toInt() > 0)
                continue;
            // The carikod pads i to four digits, so yuk7 gets YUK.0007.
            const int carino = base + i;
            exec(u"INSERT INTO customers(carino, carikod, name, rep_id, discount1, discount2, "
                 "discount3, discount4, email) SELECT ?, ?, ?, rep_id, discount1, discount2, "
                 "discount3, discount4, email FROM customers WHERE carino = ?"_s,
                 {carino, u"YUK.%1"_s.arg(i, 4, 10, QChar(u'0')), u"Yük Deneme Bayi %1"_s.arg(i),
                  model});
            exec(u"INSERT INTO users(user_name, password_hash, user_type, active, "
                 "required_version, carino) VALUES (?, ?, 3, 1, 6, ?)"_s,
                 {user, hash, carino});
            exec(u"INSERT INTO computers(computer_id, user_id) "
                 "SELECT ?, id FROM users WHERE user_name = ?"_s,
                 {u"YUK-%1"_s.arg(i), user});
        }
        tx.commit();
        return true;
    } catch (const InternalError &e) {
        if (error)
            *error = e.detail();
    } catch (const ServiceError &e) {
        if (error)
            *error = e.message();
    }
    return false;
}

} // namespace korvan::service
