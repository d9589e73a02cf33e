#pragma once
// A seeded service started for one test program, with the test's own rows written straight
// into its database, so the tests can name exact figures whatever else the seed holds. Each
// test folder derives its fixture and writes its world in writeData().

#include "records.h"
#include "serviceprocess.h"
#include "table.h"
#include "testdb.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QVariantList>

#include <memory>

namespace korvan::test {

struct Account
{
    const char16_t *computer;
    const char16_t *user;
    const char16_t *password;
};

class ServiceFixture
{
public:
    virtual ~ServiceFixture();
    // Starts the service and writes the fixture's rows; false with a message on failure.
    bool start(QString *error, bool seed = true);
    // start(), then each session logged in with its account, in order; false with a message on
    // failure (a refused login's included).
    struct Login
    {
        TestSession *session;
        Account account;
    };
    bool startAndLogin(QString *error, std::initializer_list<Login> logins, bool seed = true);
    ServiceProcess &service() { return *m_svc; }

    // SQL on the service's database from the test; throws std::runtime_error.
    void sql(const QString &statement, const QVariantList &binds = {});
    QVariant value(const QString &query, const QVariantList &binds = {});
    QList<QVariantList> rows(const QString &query, const QVariantList &binds = {});
    bool onPostgres() { return isPostgres(db()); }

    TestSession login(const Account &a) const;
    // A caller without a session (for the public methods).
    TestSession anonymous() const;
    // A copy of the session record of s, with another customer when carino is not 0.
    static QJsonObject record(const TestSession &s, int carino = 0);

protected:
    // Writes the test's rows through sql(); throws on failure.
    virtual void writeData() = 0;
    // Adds the user of the account with its type, customer and representative, and binds it to
    // the account's computer; throws on failure.
    void addUser(const Account &a, int type, int carino, int rep);
    QSqlDatabase db();

private:
    std::unique_ptr<ServiceProcess> m_svc;
    QString m_connection;
};

// The table a call returned (its last value).
wire::Table tableOf(const wire::CallOutcome &o);
// The "fields" member of a record a call returned (its last value).
QJsonObject fieldsOf(const wire::CallOutcome &o);
// Row index of the row whose column equals value, -1 when none.
int findRow(const wire::Table &t, const QString &column, const QVariant &value);
// The error text a call fails with; empty when it succeeds.
QString callError(const TestSession &s, const QString &method, const QJsonArray &inputs);

// A call whose result is a stream: the outputs and the raw bytes that followed the response,
// read to their end whatever was announced.
struct StreamCall
{
    QJsonArray values;
    qint64 announced = -1;
    QByteArray bytes;
};
StreamCall callStream(const TestSession &s, const QString &method, const QJsonArray &inputs);

// Day count of an ISO date, as dates travel.
double day(const char *iso);

} // namespace korvan::test
