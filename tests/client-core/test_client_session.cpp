// The proxy against the seeded demo service: the login keeps its token, a
// table method returns rows, and a record argument is the caller's copy.

#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "serviceprocess.h"
#include "session/oturumyenile.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvan::client;
namespace wire = korvan::wire;

class TestClientSession : public QObject
{
    Q_OBJECT

    korvan::test::ServiceProcess m_service;

    // Logs in with the demo pair; the live record and the main connection.
    std::optional<wire::TSonucBilgisi> login(Baglanti &bagc, const QString &password)
    {
        bagc.setLogin(u"bayi1"_s, password);
        if (!BaglantiAc(bagc, 0))
            return std::nullopt;
        auto reply = TServerMethods1Client(bagc).BuyukGetir(u"DEMO-BAYI-01"_s);
        bagc.close();
        return reply;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    void loginKeepsTheTokenForLaterCalls()
    {
        Baglanti bagc(m_service.endpoint());
        const auto reply = login(bagc, u"1234"_s);
        QVERIFY(reply.has_value());
        QVERIFY(reply->Varmi());
        QCOMPARE(reply->AKTIF(), 1);
        QVERIFY(reply->SIFRE().isEmpty());
        QVERIFY(!bagc.token().isEmpty());

        // A worker's clone carries the session: a table comes back with rows.
        Baglanti clone = bagc.clone();
        QVERIFY(BaglantiAc(clone, 0));
        const wire::Table teslim = TServerMethods1Client(clone).TeslimVer();
        QVERIFY(teslim.rowCount() > 0);
        QVERIFY(teslim.columnIndex(u"ADI"_s) >= 0);
    }

    // After logout elsewhere (or a new password, or a long pause) the service refuses the
    // token: the user is asked for the password and the call goes on, the basket untouched.
    void endedSessionAsksForTheLoginAgain()
    {
        Baglanti bagc(m_service.endpoint());
        const auto live = login(bagc, u"1234"_s);
        QVERIFY(live && !bagc.token().isEmpty());
        QVERIFY(BaglantiAc(bagc, 0));
        const int lines = TServerMethods1Client(bagc).SepetVer2(live->CARINO()).rowCount();
        TServerMethods1Client(bagc).CikisGonder(*live);
        const QString ended = bagc.token();

        QStringList asked;
        QString answer;
        setSifreSorusu([&](const QString &user, const QString &) {
            asked << user;
            return answer;
        });
        OturumYenilemeyiKur(u"bayi1"_s);
        // Cancelled: the call fails with the service's text.
        QVERIFY_THROWS_EXCEPTION(RemoteError,
                                 TServerMethods1Client(bagc).SepetVer2(live->CARINO()));
        QCOMPARE(asked, QStringList{u"bayi1"_s});
        // Answered: a new session, and the same basket.
        answer = u"1234"_s;
        QVERIFY(BaglantiAc(bagc, 0));
        QCOMPARE(TServerMethods1Client(bagc).SepetVer2(live->CARINO()).rowCount(), lines);
        QCOMPARE(asked.size(), 2);
        QVERIFY(!bagc.token().isEmpty() && bagc.token() != ended);
        // The typed password is not kept once the login is done.
        QVERIFY(!bagc.login());
        QCOMPARE(TServerMethods1Client(bagc).SepetVer2(live->CARINO()).rowCount(), lines);
        QCOMPARE(asked.size(), 2);
        bagc.close();
        setOturumYenileme(nullptr);
        setSifreSorusu(nullptr);
    }

    void wrongPasswordGetsNoToken()
    {
        Baglanti bagc(m_service.endpoint());
        const auto reply = login(bagc, u"yanlis"_s);
        QVERIFY(reply.has_value());
        QVERIFY(reply->Varmi());
        QVERIFY(reply->SIFRE().isEmpty());
        QVERIFY(bagc.token().isEmpty());
    }

    void recordArgumentIsTheCallersCopy()
    {
        Baglanti bagc(m_service.endpoint());
        auto live = login(bagc, u"1234"_s);
        QVERIFY(live.has_value());
        const wire::TSonucBilgisi before = *live;
        QVERIFY(BaglantiAc(bagc, 0));
        TServerMethods1Client proxy(bagc);

        // The copy names a customer this dealer may not see: the service reads the
        // copy it was given and refuses with its own text.
        wire::TSonucBilgisi copy = *live;
        copy.SetCARINO(live->CARINO() + 100000);
        try {
            proxy.StokAraGetir(u"fren"_s, copy);
            QFAIL("no error");
        } catch (const RemoteError &e) {
            QVERIFY(!e.message().isEmpty());
        }
        const wire::Table found = proxy.StokAraGetir(u"a"_s, *live);
        QVERIFY(found.columns.size() > 0);
        QCOMPARE(*live, before);
    }
};

QTEST_GUILESS_MAIN(TestClientSession)
#include "test_client_session.moc"
