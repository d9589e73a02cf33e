/*
 * ServiceFixture starts a ServiceProcess, has the derived class write its rows in writeData(), and
 * logs sessions in; the SQL helpers share one named database connection that db() opens on first
 * use. Started fixtures sit in a static list that a terminate handler walks to kill their services
 * before aborting. The free helpers unpack call outcomes: the last value as a table or record
 * fields, an error's text, and a stream read until its chunks run out.
 */
#include "servicefixture.h"

#include "catalogue.h"
#include "channel.h"
#include "message.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace korvan::test {

using namespace Qt::StringLiterals;

namespace {

// A test that ends through an uncaught exception still stops its services, which would
// otherwise keep the test runner waiting on their output.
QList<ServiceFixture *> &liveFixtures()
{
    // Fixtures that have started a service; the destructor removes each again.
    static QList<ServiceFixture *> list;
    return list;
}

// Installed as the terminate handler, so an uncaught exception kills every listed fixture's
// service before the abort.
[[noreturn]] void stopServicesAndAbort()
{
    for (ServiceFixture *f : liveFixtures())
        f->service().kill();
    std::abort();
}

} // namespace

ServiceFixture::~ServiceFixture()
{
    liveFixtures().removeAll(this);
    // Only a fixture whose db() was called has a connection to close and remove.
    if (!m_connection.isEmpty()) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool ServiceFixture::start(QString *error, bool seed)
{
    m_svc =
        std::make_unique<ServiceProcess>(ServiceOptions{.items = 300, .seed = seed, .web = false});
    // A second start() on the same fixture does not list it twice.
    if (!liveFixtures().contains(this))
        liveFixtures().append(this);
    std::set_terminate(stopServicesAndAbort);
    if (!m_svc->start(error))
        return false;
    // writeData() reports failure by throwing; the exception's text becomes the error and start()
    // returns false.
    try {
        writeData();
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

bool ServiceFixture::startAndLogin(QString *error, std::initializer_list<Login> logins, bool seed)
{
    if (!start(error, seed))
        return false;
    try {
        // Logins run in the given order, and the first that throws stops the rest, leaving the
        // later sessions untouched.
        for (const Login &l : logins)
            *l.session = login(l.account);
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

QSqlDatabase ServiceFixture::db()
{
    if (m_connection.isEmpty()) {
        // A fresh UUID gives each fixture its own name in Qt's process-wide list of connections.
        m_connection = u"fixture-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QString error;
        if (!openServiceDatabase(m_svc->dbUrl(), m_connection, &error).isOpen())
            throw std::runtime_error(error.toStdString());
    }
    return QSqlDatabase::database(m_connection);
}

void ServiceFixture::sql(const QString &statement, const QVariantList &binds)
{
    runSql(db(), statement, binds);
}

void ServiceFixture::addUser(const Account &a, int type, int carino, int rep)
{
    QString out;
    const QString name = QString::fromUtf16(a.user);
    // Because of ||, bind runs only when adduser returned 0; the thrown message carries whatever
    // out then holds.
    if (service().runTool({u"adduser"_s, name, QString::fromUtf16(a.password), u"--type"_s,
                           QString::number(type), u"--carino"_s, QString::number(carino),
                           u"--rep"_s, QString::number(rep)},
                          &out) != 0 ||
        service().runTool({u"bind"_s, QString::fromUtf16(a.computer), name}, &out) != 0) {
        throw std::runtime_error(QString(u"adduser/bind failed: "_s + out).toStdString());
    }
}

QVariant ServiceFixture::value(const QString &query, const QVariantList &binds)
{
    QSqlQuery q = runSql(db(), query, binds);
    // The first column of the first row, or an invalid QVariant when the query returns no row.
    return q.next() ? q.value(0) : QVariant();
}

QList<QVariantList> ServiceFixture::rows(const QString &query, const QVariantList &binds)
{
    QSqlQuery q = runSql(db(), query, binds);
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i)
            r.append(q.value(i));
        out.append(r);
    }
    return out;
}

TestSession ServiceFixture::login(const Account &a) const
{
    return TestSession::login(m_svc->endpoint(), QString::fromUtf16(a.computer),
                              QString::fromUtf16(a.user), QString::fromUtf16(a.password));
}

TestSession ServiceFixture::anonymous() const
{
    TestSession s;
    s.endpoint = m_svc->endpoint();
    return s;
}

QJsonObject ServiceFixture::record(const TestSession &s, int carino)
{
    wire::TSonucBilgisi b;
    b.fromJson(s.session);
    // A carino of 0 keeps the session's own customer.
    if (carino != 0)
        b.SetCARINO(carino);
    return b.toJson();
}

wire::Table tableOf(const wire::CallOutcome &o)
{
    QString err;
    // A table that fails to parse becomes a runtime_error with the parser's message.
    const auto t = wire::Table::fromJson(o.values.last().toObject(), &err);
    if (!t)
        throw std::runtime_error(err.toStdString());
    return *t;
}

QJsonObject fieldsOf(const wire::CallOutcome &o)
{
    return o.values.last().toObject().value(u"fields"_s).toObject();
}

int findRow(const wire::Table &t, const QString &column, const QVariant &value)
{
    const int c = t.columnIndex(column);
    // An unknown column gives -1, as does a table with no matching row; otherwise the first match
    // wins.
    if (c < 0)
        return -1;
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.rows[r].at(c) == value)
            return r;
    return -1;
}

QString callError(const TestSession &s, const QString &method, const QJsonArray &inputs)
{
    try {
        s.call(method, inputs);
    } catch (const wire::RemoteError &e) {
        // An error with empty text still returns "?", so a failed call never looks like success,
        // which is the empty string.
        return e.message().isEmpty() ? u"?"_s : e.message();
    }
    return {};
}

StreamCall callStream(const TestSession &s, const QString &method, const QJsonArray &inputs)
{
    const wire::MethodDef *def = wire::findMethod(method);
    if (!def)
        throw std::runtime_error("unknown method");
    wire::Channel ch(s.endpoint);
    ch.open();
    const wire::CallOutcome o = wire::invoke(ch, *def, inputs, s.token, std::nullopt, s.computer);
    StreamCall r;
    r.values = o.values;
    r.announced = o.stream;
    // Chunks are read until an empty one rather than up to the announced size, so a cut-off stream
    // shows as fewer bytes than announced.
    if (o.stream > 0) {
        for (;;) {
            const QByteArray chunk = ch.readStreamChunk(4096);
            if (chunk.isEmpty())
                break;
            r.bytes += chunk;
        }
    }
    return r;
}

double day(const char *iso)
{
    return wire::toDayCount(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

} // namespace korvan::test
