#include "server/dispatcher.h"

#include "methods/auth.h"
#include "methods/input_limits.h"
#include "methods/metrics.h"
#include "methods/throttle.h"
#include "store/store.h"
#include <QRandomGenerator>
#include <QThread>

#include <cmath>

namespace korvan::service {

using namespace Qt::StringLiterals;

Dispatcher::Dispatcher()
{
    registerAllMethods(m_registry);
}

bool Dispatcher::isPublic(const QString &method)
{
    static const QSet<QString> open = {u"DSServerModuleCreate"_s, u"EchoString"_s,
                                       u"ReverseString"_s,        u"BuyukGetir"_s,
                                       u"SifremiUnuttum"_s,       u"MailGonserCari"_s};
    return open.contains(method);
}

bool Dispatcher::isWriter(const wire::Request &request)
{
    // clang-format off
    static const QSet<QString> writers = {
        u"SepetEkle"_s, u"SepetEkle2"_s, u"SepetGuncelle"_s, u"SepetGuncelle2"_s,
        u"SepetSatirSil"_s, u"SepetHepsiniSil"_s, u"SepetSecimGuncelle"_s,
        u"SiparisKaydet"_s, u"MobilSiparisKaydet"_s,
        u"BakiyeDuzenle"_s, u"BakiyeDegistir"_s, u"BakiyeFiyatDegistir"_s,
        u"AramaGonderAl"_s, u"SifremiUnuttum"_s, u"CikisGonder"_s};
    // clang-format on
    const QString name = request.method.mid(wire::commandPrefix().size());
    // A login writes its event; looking a computer up does not.
    if (name == u"BuyukGetir"_s)
        return request.login.has_value();
    return writers.contains(name);
}

namespace {

// Methods whose handlers never touch the database.
bool needsNoDatabase(const QString &name)
{
    return name == u"EchoString"_s || name == u"ReverseString"_s ||
           name == u"DSServerModuleCreate"_s;
}

} // namespace

bool Dispatcher::runsInline(const wire::Request &request, Dialect dialect)
{
    if (request.login || !request.method.startsWith(wire::commandPrefix()))
        return false;
    const QString name = request.method.mid(wire::commandPrefix().size());
    // A session token is looked up in the database.
    if (needsNoDatabase(name) && request.auth.isEmpty())
        return true;
    if (dialect != Dialect::Sqlite)
        return false;
    static const QSet<QString> shortReads = {u"EchoString"_s, u"ReverseString"_s,
                                             u"DSServerModuleCreate"_s, u"KayanYaziGetir"_s,
                                             u"KurlariAl"_s};
    return shortReads.contains(name);
}

namespace {

// Methods that send mail hold no transaction of their own while they talk to
// the mail server; their short writes open their own.
bool managesOwnTransactions(const QString &name)
{
    return name == u"MailGonserCari"_s || name == u"MailGonserCariNormal"_s;
}

// Mail sent without a session: a few per computer and per address.
bool mailLimited(const QString &name)
{
    return name == u"SifremiUnuttum"_s || name == u"MailGonserCari"_s;
}

RateLimiter &mailPerComputer()
{
    static RateLimiter r(u"mail-computer"_s, 3, 3);
    return r;
}

RateLimiter &mailPerAddress()
{
    static RateLimiter r(u"mail-address"_s, 10, 10);
    return r;
}

// Takes a token of both buckets, in a transaction of its own: the mail itself may be written
// in the call's, which runs again on contention without taking another.
bool mailAllowed(const QString &address, const QString &computer)
{
    CallScope scope(CallScope::Mode::Writer);
    const bool allowed = mailPerAddress().allow(address) && mailPerComputer().allow(computer);
    scope.commit();
    return allowed;
}

constexpr int kCallAttempts = 8;

bool isInt32(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && d == std::floor(d) && d >= INT32_MIN && d <= INT32_MAX;
}

// Empty when the value fits the parameter, else the reason.
QString kindMismatch(const wire::ParamDef &p, const QJsonValue &v)
{
    switch (p.kind) {
    case wire::Kind::String:
        return v.isString() ? QString() : u"metin bekleniyor"_s;
    case wire::Kind::Integer:
        return isInt32(v) ? QString() : u"32 bitlik tamsayı bekleniyor"_s;
    case wire::Kind::Int64:
        return wire::int64FromJson(v) ? QString() : u"64 bitlik tamsayı bekleniyor"_s;
    case wire::Kind::Double:
        return v.isDouble() && std::isfinite(v.toDouble()) ? QString() : u"sayı bekleniyor"_s;
    case wire::Kind::Boolean:
        return v.isBool() ? QString() : u"mantıksal değer bekleniyor"_s;
    case wire::Kind::Record: {
        if (v.isNull())
            return {};
        if (!v.isObject())
            return u"%1 kaydı ya da null bekleniyor"_s.arg(p.recordClass);
        const QJsonObject o = v.toObject();
        const QString type = o.value(u"type"_s).toString();
        const QString want = wire::recordTypeName(p.recordClass);
        if (!type.isEmpty() && type != want && type != p.recordClass)
            return u"%1 kaydı bekleniyor, %2 geldi"_s.arg(p.recordClass, type);
        if (o.contains(u"fields"_s) && !o.value(u"fields"_s).isObject())
            return u"kaydın \"fields\" üyesi nesne olmalı"_s;
        return {};
    }
    case wire::Kind::Callback:
    case wire::Kind::Object:
        return {};
    default:
        return u"bu türde giriş kabul edilmez"_s;
    }
}

bool isCustomerParam(const QString &name)
{
    return name == u"carino"_s || name == u"cario"_s || name == u"_carino"_s;
}

bool isGiverParam(const QString &name)
{
    return name == u"verenid"_s || name == u"_verenid"_s;
}

void checkAccess(const CallContext &ctx)
{
    const Caller &c = ctx.caller();
    for (const wire::ParamDef &p : ctx.method().params) {
        if (p.out)
            continue;
        const QJsonValue v = ctx.raw(p.name);
        if (isCustomerParam(p.name)) {
            const int carino = v.isString() ? v.toString().toInt() : v.toInt();
            // The order footer is asked for with carino 0; its handler checks
            // the order's own customer. A report for carino 0 covers all of
            // the caller's customers; its handler keeps to those.
            if (carino == 0 && (ctx.method().name == u"SiparisAytintisiDip"_s ||
                                ctx.method().name == u"RaporGetir"_s))
                continue;
            ctx.requireCustomerOrNote(carino);
        } else if (isGiverParam(p.name)) {
            if (v.toInt() != c.userId)
                throw ServiceError(u"İşlemi yapan kullanıcı oturumdaki kullanıcı değil"_s);
        } else if (p.kind == wire::Kind::Record && p.recordClass == u"TSonucBilgisi"_s &&
                   v.isObject()) {
            const auto rec = ctx.record<wire::TSonucBilgisi>(p.name);
            if (rec.CARINO() != 0)
                ctx.requireCustomerOrNote(rec.CARINO());
            if (rec.Sirano() != 0 && rec.Sirano() != c.userId)
                throw ServiceError(u"Oturum bilgisi bu kullanıcıya ait değil"_s);
        }
    }
}

// Adds the round trips a call makes on its thread to the method's count when it goes.
class RoundTripsOfCall
{
public:
    explicit RoundTripsOfCall(const QString &method)
        : m_method(method), m_before(threadRoundTrips())
    {
    }
    ~RoundTripsOfCall()
    {
        const RoundTrips now = threadRoundTrips();
        metrics::databaseRoundTrips(m_method, now.all - m_before.all,
                                    now.preparations - m_before.preparations);
    }
    RoundTripsOfCall(const RoundTripsOfCall &) = delete;
    RoundTripsOfCall &operator=(const RoundTripsOfCall &) = delete;

private:
    const QString &m_method;
    RoundTrips m_before;
};

} // namespace

DispatchResult Dispatcher::dispatch(const wire::Request &request, const CallOrigin &origin) const
{
    DispatchResult out;
    try {
        if (!request.method.startsWith(wire::commandPrefix()))
            return {
                wire::Response::failure(u"Bilinmeyen yöntem: %1"_s.arg(request.method.left(100))),
                {}};
        const wire::MethodDef *def = wire::findMethod(request.method);
        if (!def)
            return {
                wire::Response::failure(u"Bilinmeyen yöntem: %1"_s.arg(request.method.left(100))),
                {}};
        const QList<wire::ParamDef> inputs = def->inputs();
        if (request.params.size() != inputs.size())
            return {
                wire::Response::failure(u"%1 yöntemi %2 parametre bekler, %3 geldi"_s.arg(def->name)
                                            .arg(inputs.size())
                                            .arg(request.params.size())),
                {}};
        for (int i = 0; i < inputs.size(); ++i) {
            const QString why = kindMismatch(inputs[i], request.params.at(i));
            if (!why.isEmpty())
                return {
                    wire::Response::failure(
                        u"%1 yönteminin %2. parametresi (%3): %4"_s.arg(def->name).arg(i + 1).arg(
                            inputs[i].name, why)),
                    {}};
        }
        if (const QString why = limits::checkTexts(request.params); !why.isEmpty())
            return {wire::Response::failure(why), {}};
        if (request.login &&
            (request.login->user.contains(QChar(0)) || request.login->password.contains(QChar(0))))
            return {wire::Response::failure(u"Metinlerde geçersiz karakter (NUL) var"_s), {}};

        const RoundTripsOfCall roundTrips(def->name);
        const auto sessionEnded = [] {
            return DispatchResult{wire::Response::failure(QString::fromUtf16(wire::kSessionEnded)),
                                  {}};
        };
        // The handler's first statement confirms the session and the customer it serves.
        const bool confirmedByHandler =
            m_registry.confirmsSession(def->name) && Store::dialect() == Dialect::Postgres;
        Caller caller;
        const auto readCallerAfresh = [&] {
            auth::forgetSession(caller.sessionId);
            const auto c = auth::callerFromToken(request.auth, request.computer);
            if (c)
                caller = *c;
            return c.has_value();
        };
        if (!request.auth.isEmpty()) {
            // A handler that confirms the session in its own first statement may start with
            // the caller as lately found; should it find the session changed, or fail in any
            // way, the call runs again with the caller read afresh (below).
            std::optional<Caller> c;
            if (confirmedByHandler)
                c = auth::rememberedCaller(request.auth, request.computer);
            if (!c)
                c = auth::callerFromToken(request.auth, request.computer);
            if (c)
                caller = *c;
            else if (!isPublic(def->name))
                return sessionEnded();
        }
        if (!caller.authenticated && !isPublic(def->name))
            return {wire::Response::failure(u"Bu işlem için giriş yapmanız gerekiyor"_s), {}};

        const Handler *h = m_registry.find(def->name);
        if (!h)
            return {
                wire::Response::failure(u"%1 yöntemi bu sunucuda desteklenmiyor"_s.arg(def->name)),
                {}};

        if (mailLimited(def->name) && !caller.authenticated) {
            const QString computer = request.params.at(0).toString().trimmed().left(200);
            if (!mailAllowed(origin.address, computer)) {
                metrics::refused(metrics::Refusal::Throttled);
                qWarning("mail limit: %s from %s for computer %s", qUtf8Printable(def->name),
                         qUtf8Printable(origin.address), qUtf8Printable(computer));
                return {
                    wire::Response::failure(
                        u"Çok sık istek gönderildi; lütfen birkaç dakika sonra tekrar deneyiniz"_s),
                    {}};
            }
        }

        // The whole call is one transaction. Lock contention, a serialization
        // failure or a deadlock rolls it back and runs it again, as a writer
        // from the second attempt on, so the caller never sees one.
        bool writer = isWriter(request);
        const bool own = managesOwnTransactions(def->name) ||
                         (needsNoDatabase(def->name) && !caller.authenticated);
        for (int attempt = 1;; ++attempt) {
            try {
                CallContext ctx(*def, request.params, caller, request.login);
                ctx.setOrigin(origin.address);
                std::optional<CallScope> scope;
                if (!own)
                    scope.emplace(writer ? CallScope::Mode::Writer : CallScope::Mode::Reader);
                if (confirmedByHandler)
                    ctx.allowCustomerCheckByHandler();
                if (caller.authenticated)
                    checkAccess(ctx);
                (*h)(ctx);
                if (!ctx.sessionConfirmed())
                    throw auth::SessionUnconfirmed{};
                ctx.settleCustomerChecks();
                if (scope)
                    scope->commit();
                if (ctx.hasTextResult())
                    out.response.resultText = ctx.assembleResultText();
                else
                    out.response.result = ctx.assembleResult();
                out.response.auth = ctx.authToken();
                out.authenticated = caller.authenticated || !out.response.auth.isEmpty();
                if (const QByteArray *s = ctx.stream()) {
                    out.stream = *s;
                    out.response.stream = s->size();
                } else if (def->result == wire::Kind::Stream) {
                    out.response.stream = 0;
                }
                break;
            } catch (const auth::SessionUnconfirmed &) {
                if (!caller.fromMemory || !readCallerAfresh())
                    return sessionEnded();
            } catch (const InternalError &e) {
                if (e.isContention() && !Store::threadMayWait())
                    throw WouldWait{};
                if (!e.isContention() && caller.fromMemory) {
                    if (!readCallerAfresh())
                        return sessionEnded();
                    continue;
                }
                if (!e.isContention() || attempt >= kCallAttempts)
                    throw;
                writer = true;
                metrics::databaseRetry();
                // A short, growing, jittered pause lets the other party finish.
                const int ms = int(QRandomGenerator::global()->bounded(2 << std::min(attempt, 6)));
                QThread::msleep(ms);
            } catch (const ServiceError &) {
                // Whatever failed, it is answered for the caller as read now.
                if (!caller.fromMemory)
                    throw;
                if (!readCallerAfresh())
                    return sessionEnded();
            }
        }
    } catch (const WouldWait &) {
        out = {};
        out.wouldWait = true;
    } catch (const InternalError &e) {
        if (e.isContention() && !Store::threadMayWait()) {
            out = {};
            out.wouldWait = true;
            return out;
        }
        qWarning("%s: %s", qUtf8Printable(request.method.left(100)), qUtf8Printable(e.detail()));
        out = {wire::Response::failure(e.message()), {}};
    } catch (const ServiceError &e) {
        out = {wire::Response::failure(e.message()), {}};
    } catch (const std::exception &e) {
        qWarning("%s: %s", qUtf8Printable(request.method.left(100)), e.what());
        out = {wire::Response::failure(InternalError::plainMessage()), {}};
    } catch (...) {
        qWarning("%s: unknown failure", qUtf8Printable(request.method.left(100)));
        out = {wire::Response::failure(InternalError::plainMessage()), {}};
    }
    return out;
}

} // namespace korvan::service
