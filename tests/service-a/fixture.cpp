#include "fixture.h"

#include "catalogue.h"
#include "testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace korvan::test::a {

using namespace Qt::StringLiterals;

namespace {

// A test that ends through an uncaught exception still stops its services,
// which would otherwise keep the test runner waiting on their output.
QList<Fixture *> &liveFixtures()
{
    static QList<Fixture *> list;
    return list;
}

[[noreturn]] void stopServicesAndAbort()
{
    for (Fixture *f : liveFixtures())
        f->service().kill();
    std::abort();
}

} // namespace

Fixture::~Fixture()
{
    liveFixtures().removeAll(this);
    if (!m_connection.isEmpty()) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QSqlDatabase Fixture::db()
{
    if (m_connection.isEmpty()) {
        m_connection = u"fixture-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QString error;
        if (!openServiceDatabase(m_svc->dbUrl(), m_connection, &error).isOpen())
            throw std::runtime_error(error.toStdString());
    }
    return QSqlDatabase::database(m_connection);
}

void Fixture::sql(const QString &statement, const QVariantList &binds)
{
    runSql(db(), statement, binds);
}

QVariant Fixture::value(const QString &query, const QVariantList &binds)
{
    QSqlQuery q = runSql(db(), query, binds);
    return q.next() ? q.value(0) : QVariant();
}

bool Fixture::start(QString *error, bool seed)
{
    m_svc =
        std::make_unique<ServiceProcess>(ServiceOptions{.items = 300, .seed = seed, .web = false});
    liveFixtures().append(this);
    std::set_terminate(stopServicesAndAbort);
    if (!m_svc->start(error))
        return false;
    return writeData(error);
}

bool Fixture::writeData(QString *error)
{
    try {
        sql(u"INSERT INTO reps(id, name, phone, email) VALUES (?, 'TEST SATICI', '0212 555 00 01', "
            "'satici@korvan.test')"_s,
            {kRep});
        sql(u"INSERT INTO reps(id, name, phone, email) VALUES (?, 'BAŞKA SATICI', '', '')"_s,
            {kOtherRep});
        const QList<QVariantList> customers = {
            {kCustomer, u"T-990001"_s, u"TEST OTO YEDEK PARÇA"_s, kRep, 10.0, 5.0},
            {kOtherCustomer, u"T-990002"_s, u"DİĞER OTO"_s, kOtherRep, 0.0, 0.0},
            {kRepsSecond, u"T-990003"_s, u"İKİNCİ BAYİ"_s, kRep, 20.0, 0.0},
        };
        for (const QVariantList &c : customers)
            sql(u"INSERT INTO customers(carino, carikod, name, rep_id, discount1, discount2) "
                "VALUES (?, ?, ?, ?, ?, ?)"_s,
                c);

        // stokno, code, oem, name, search text, list, vat, campaign, campaign price, new, active
        const QList<QVariantList> items = {
            {kPads, u"TST-BAL-001"_s, u"OEM-77881"_s, u"ÖN FREN BALATASI"_s,
             u"TST-BAL-001 | OEM-77881 | ON FREN BALATASI"_s, 100.0, 20.0, 0, 0.0, 0, 1},
            {kPadsSet, u"TST-BAL-0012"_s, u""_s, u"ARKA FREN BALATA TAKIMI"_s,
             u"TST-BAL-0012 | ARKA FREN BALATA TAKIMI"_s, 50.0, 20.0, 0, 0.0, 0, 1},
            {kSeal, u"TST-SNZ-500"_s, u"OEM-5005"_s, u"ŞANZIMAN YAĞ KEÇESİ"_s,
             u"TST-SNZ-500 | OEM-5005 | SANZIMAN YAG KECESI"_s, 33.33, 20.0, 0, 0.0, 0, 1},
            {kCampaign, u"TST-CMP-900"_s, u""_s, u"KAMPANYALI DEBRİYAJ SETİ"_s,
             u"TST-CMP-900 | KAMPANYALI DEBRIYAJ SETI"_s, 120.0, 20.0, 1, 80.0, 0, 1},
            {kInactive, u"TST-OLD-1"_s, u""_s, u"ESKİ BALATA"_s, u"TST-OLD-1 | ESKI BALATA"_s, 10.0,
             20.0, 0, 0.0, 0, 0},
            {kNew, u"TST-NEW-1"_s, u""_s, u"YENİ SİLECEK SÜPÜRGESİ"_s,
             u"TST-NEW-1 | YENI SILECEK SUPURGESI"_s, 40.0, 10.0, 0, 0.0, 1, 1},
        };
        for (const QVariantList &i : items)
            sql(u"INSERT INTO stock_items(stokno, code, oem_no, name, search_text, list_price, "
                "vat_rate, campaign, campaign_price, is_new, active, brand, state, has_picture, "
                "added_on) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'TESTMARKA', 1, 0, '2026-12-01')"_s,
                i);

        sql(u"INSERT INTO delivery_options(id, name, sort_order) VALUES (?, 'TEST TESLİM', 900)"_s,
            {kDelivery});
        sql(u"INSERT INTO cargo_kinds(id, name, sort_order) VALUES (901, 'TEST KARGO TÜRÜ', 900)"_s);
        sql(u"INSERT INTO cargo_kinds(id, name, sort_order) VALUES (902, 'BAŞKA KARGO TÜRÜ', 901)"_s);
        sql(u"INSERT INTO cargo_companies(id, cargo_kind_id, name, warning, sort_order) "
            "VALUES (901, 901, 'TEST KARGO A.Ş.', 'Cumartesi teslim yok', 900)"_s);
        sql(u"INSERT INTO cargo_companies(id, cargo_kind_id, name, sort_order) "
            "VALUES (902, 902, 'BAŞKA KARGO', 901)"_s);

        struct U
        {
            Account a;
            int type;
            int carino;
            int rep;
        };
        const QList<U> users = {{kDealer, 3, kCustomer, 0},
                                {kOtherDealer, 0, kOtherCustomer, 0},
                                {kRepUser, 2, 0, kRep},
                                {kType4, 4, kCustomer, 0},
                                {kInactiveUser, 3, kCustomer, 0}};
        for (const U &u : users) {
            QString out;
            const QString name = QString::fromUtf16(u.a.user);
            if (m_svc->runTool({u"adduser"_s, name, QString::fromUtf16(u.a.password), u"--type"_s,
                                QString::number(u.type), u"--carino"_s, QString::number(u.carino),
                                u"--rep"_s, QString::number(u.rep)},
                               &out) != 0 ||
                m_svc->runTool({u"bind"_s, QString::fromUtf16(u.a.computer), name}, &out) != 0) {
                *error = u"adduser/bind failed: "_s + out;
                return false;
            }
        }
        sql(u"UPDATE users SET email = 'bayi1@korvan.test', full_name = 'Bayi Bir' "
            "WHERE user_name = 'BAYI1'"_s);
        sql(u"UPDATE users SET active = 0 WHERE user_name = 'PASIF'"_s);
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

TestSession Fixture::login(const Account &a) const
{
    return TestSession::login(m_svc->endpoint(), QString::fromUtf16(a.computer),
                              QString::fromUtf16(a.user), QString::fromUtf16(a.password));
}

QJsonObject Fixture::record(const TestSession &s, int carino)
{
    wire::TSonucBilgisi b;
    b.fromJson(s.session);
    if (carino != 0)
        b.SetCARINO(carino);
    return b.toJson();
}

wire::Table tableOf(const wire::CallOutcome &o)
{
    QString err;
    const auto t = wire::Table::fromJson(o.values.last().toObject(), &err);
    if (!t)
        throw std::runtime_error(err.toStdString());
    return *t;
}

int findRow(const wire::Table &t, const QString &column, const QVariant &value)
{
    const int c = t.columnIndex(column);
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
        return e.message().isEmpty() ? u"?"_s : e.message();
    }
    return {};
}

} // namespace korvan::test::a
