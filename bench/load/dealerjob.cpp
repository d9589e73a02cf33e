/*
 * Drives simulated dealers against a running order service, making every wire call on a fresh
 * connection. discoverWorld logs in as dealer 1 and collects what every order needs: a delivery
 * choice, a cargo kind with a company, and up to 200 stock numbers. The dealer threads then share
 * that World read-only. Each dealer logs in to get a Session whose token, computer name and record
 * go with every later call, and placeOrder then searches, adds three lines, reads the basket and
 * places the order. timed wraps each call: it measures it, turns an exception into a failed
 * CallStat and hands the result to the caller's report callback.
 */
#include "dealerjob.h"

#include "catalogue.h"
#include "records.h"
#include "table.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>

#include <stdexcept>

namespace korvan::load {

using namespace Qt::StringLiterals;

namespace {

// The token is the login reply's auth field, and the record is parsed from the reply's last value.
// Both are passed on every later call.
struct Session
{
    wire::Endpoint endpoint;
    QString token;
    QString computer;
    wire::TSonucBilgisi record;
};

// One call on a fresh connection; the outcome or a RemoteError/TransportError.
wire::CallOutcome call(const wire::Endpoint &e, const QString &method, const QJsonArray &inputs,
                       const QString &token = {},
                       const std::optional<wire::Login> &login = std::nullopt,
                       const QString &computer = {})
{
    // An unknown method name throws before any connection is opened.
    const wire::MethodDef *def = wire::findMethod(method);
    if (!def)
        throw std::runtime_error("unknown method");
    wire::Channel ch(e);
    ch.open();
    return wire::invoke(ch, *def, inputs, token, login, computer);
}

wire::Table tableOf(const wire::CallOutcome &o)
{
    QString err;
    // The table is read from the call's last returned value; a parse failure becomes an exception
    // carrying fromJson's error text.
    auto t = wire::Table::fromJson(o.values.last().toObject(), &err);
    if (!t)
        throw std::runtime_error(err.toStdString());
    return *t;
}

Session login(const wire::Endpoint &e, int n)
{
    // Dealer n logs in as user "YUK<n>" with password "1234" from computer "YUK-<n>": n = 3 gives
    // YUK3 on YUK-3.
    const QString computer = u"YUK-%1"_s.arg(n);
    const auto r =
        call(e, u"BuyukGetir"_s, {computer}, {}, wire::Login{u"YUK%1"_s.arg(n), u"1234"_s});
    Session s{e, r.auth, computer, {}};
    s.record.fromJson(r.values.last().toObject());
    // An empty token throws even when the call itself returned, so no Session without a token
    // reaches placeOrder.
    if (s.token.isEmpty())
        throw std::runtime_error("login refused");
    return s;
}

} // namespace

World discoverWorld(const wire::Endpoint &e)
{
    const Session s = login(e, 1);
    World w;
    // The delivery choice is the SIRANO of the first TeslimVer row.
    w.delivery = tableOf(call(e, u"TeslimVer"_s, {}, s.token, std::nullopt, s.computer))
                     .value(0, u"SIRANO"_s)
                     .toInt();
    const wire::Table kinds =
        tableOf(call(e, u"KargoVer"_s, {}, s.token, std::nullopt, s.computer));
    // Cargo kinds are tried in order until one has at least one firm; that kind and its first
    // firm's SIRANO are taken, and the loop ends.
    for (int r = 0; r < kinds.rowCount() && !w.cargoCompany; ++r) {
        const int kind = kinds.value(r, u"SIRANO"_s).toInt();
        const wire::Table firms =
            tableOf(call(e, u"KargolarVer"_s, {kind}, s.token, std::nullopt, s.computer));
        if (firms.rowCount() > 0) {
            w.cargoKind = kind;
            w.cargoCompany = firms.value(0, u"SIRANO"_s).toInt();
        }
    }
    w.searchTexts = {u"FREN"_s, u"BALATA"_s, u"FİLTRE"_s, u"AMORTİSÖR"_s, u"YAĞ"_s};
    for (const QString &text : std::as_const(w.searchTexts)) {
        const wire::Table t = tableOf(call(e, u"StokAraGetir"_s, {text, s.record.toJson()}, s.token,
                                           std::nullopt, s.computer));
        // Stock numbers gather across the search texts in order, and the cap of 200 applies to all
        // texts together.
        for (int r = 0; r < t.rowCount() && w.items.size() < 200; ++r)
            w.items.append(t.value(r, u"STOK_STOKNO"_s).toInt());
    }
    if (w.items.isEmpty() || !w.cargoCompany)
        throw std::runtime_error("the seeded data has no items or no cargo company");
    return w;
}

namespace {

// Runs f as one reported call of the method; whether it went through.
bool timed(const QString &method, const std::function<void()> &f,
           const std::function<void(const CallStat &)> &report)
{
    // The time includes failed calls. The return value tells the caller whether f finished without
    // throwing.
    QElapsedTimer clock;
    CallStat st{method, 0, false, {}};
    clock.start();
    try {
        f();
        st.ok = true;
    } catch (const std::exception &ex) {
        st.error = QString::fromUtf8(ex.what());
    }
    st.micros = clock.nsecsElapsed() / 1000;
    report(st);
    return st.ok;
}

// One order of a logged-in dealer: `searches` searches (one before each add when there are
// three), three adds, the basket, the order. pause() comes before each call and returns false
// when the dealer is to stop.
bool placeOrder(const Session &s, const World &w, QRandomGenerator &rng, int searches,
                const std::function<bool()> &pause,
                const std::function<void(const CallStat &)> &report)
{
    const wire::Endpoint &e = s.endpoint;
    const int carino = s.record.CARINO();
    // The text is drawn before the pause. A failed search is reported but does not stop the order;
    // only a pause that returns false does.
    auto search = [&] {
        const QString text = w.searchTexts.at(rng.bounded(int(w.searchTexts.size())));
        if (!pause())
            return false;
        timed(
            u"StokAraGetir"_s,
            [&] {
                tableOf(call(e, u"StokAraGetir"_s, {text, s.record.toJson()}, s.token, std::nullopt,
                             s.computer));
            },
            report);
        return true;
    };
    // searches == 1 gives one search before the first add, 3 gives one before each add, and any
    // other value gives none.
    if (searches == 1 && !search())
        return false;
    int added = 0;
    for (int i = 0; i < 3; ++i) {
        if (searches == 3 && !search())
            return false;
        // Each add takes a uniformly drawn item and a quantity of 1 to 5 (bounded(5) yields 0 to
        // 4).
        const int stokno = w.items.at(rng.bounded(int(w.items.size())));
        if (!pause())
            return false;
        // Counts the adds that went through; timed's bool adds as 0 or 1.
        added += timed(
            u"SepetEkle2"_s,
            [&] {
                call(e, u"SepetEkle2"_s,
                     {s.record.toJson(), carino, stokno, u""_s, u""_s, double(1 + rng.bounded(5)),
                      20.0, 1.0, 0.0, s.record.Sirano(), 0, 0.0, 0.0, 0.0},
                     s.token, std::nullopt, s.computer);
            },
            report);
    }
    if (!pause())
        return false;
    timed(
        u"SepetVer2"_s,
        [&] { tableOf(call(e, u"SepetVer2"_s, {carino}, s.token, std::nullopt, s.computer)); },
        report);
    // No order is sent when all three adds failed; the basket is still read first.
    if (added == 0 || !pause())
        return false;
    bool ordered = false;
    timed(
        u"SiparisKaydet"_s,
        [&] {
            // ordered is the answer's last value as a bool, and a call that throws leaves it
            // false.
            ordered = call(e, u"SiparisKaydet"_s,
                           {s.record.toJson(), carino, w.delivery, w.cargoKind, u"yük denemesi"_s,
                            s.record.Sirano(), w.cargoCompany},
                           s.token, std::nullopt, s.computer)
                          .values.last()
                          .toBool();
        },
        report);
    return ordered;
}

} // namespace

// A failed login returns false without ordering. Otherwise one order with a single search and a
// pause that never stops.
bool runDealerJob(const wire::Endpoint &e, int n, const World &w, QRandomGenerator &rng,
                  const std::function<void(const CallStat &)> &report)
{
    Session s;
    if (!timed(
            u"BuyukGetir"_s, [&] { s = login(e, n); }, report))
        return false;
    return placeOrder(
        s, w, rng, 1, [] { return true; }, report);
}

void runDealer(const wire::Endpoint &e, int n, const World &w, Pace pace,
               const std::atomic<bool> &stop, const std::function<void(const CallStat &)> &report)
{
    // Seeding with the dealer number makes each dealer draw the same items, quantities and pauses
    // on every run.
    QRandomGenerator rng{quint32(n)};
    if (pace == Pace::FlatOut) {
        // stop is checked only between jobs, so a flat-out dealer finishes its current login and
        // order first.
        while (!stop)
            runDealerJob(e, n, w, rng, report);
        return;
    }
    auto pause = [&] {
        QElapsedTimer t;
        t.start();
        // A pause lasts 1,000 to 5,000 ms (bounded(4001) yields 0 to 4000). It sleeps in steps of
        // at most 100 ms, so a set stop ends it within about 100 ms and makes it return false.
        const qint64 ms = 1000 + rng.bounded(4001);
        while (!stop && t.elapsed() < ms)
            QThread::msleep(quint64(std::min<qint64>(100, ms - t.elapsed())));
        return !stop;
    };
    Session s;
    bool loggedIn = false;
    // The first round pauses before the login. After a login the loop continues, so the first
    // order also waits for its own pause.
    while (pause()) {
        if (!loggedIn) {
            loggedIn = timed(
                u"BuyukGetir"_s, [&] { s = login(e, n); }, report);
            continue;
        }
        // A refused session shows as a failed call; the next round logs in again.
        bool sessionLost = false;
        placeOrder(s, w, rng, 3, pause, [&](const CallStat &st) {
            // Only a failure whose error text equals kSessionEnded marks the session lost. Other
            // failures keep the login for the next order.
            sessionLost =
                sessionLost || (!st.ok && st.error == QString::fromUtf16(wire::kSessionEnded));
            report(st);
        });
        loggedIn = !sessionLost;
    }
}

} // namespace korvan::load
