#include "server/dispatcher.h"

#include "methods/auth.h"
#include "store/store.h"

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

namespace {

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
            ctx.requireCustomer(carino);
        } else if (isGiverParam(p.name)) {
            if (v.toInt() != c.userId)
                throw ServiceError(u"İşlemi yapan kullanıcı oturumdaki kullanıcı değil"_s);
        } else if (p.kind == wire::Kind::Record && p.recordClass == u"TSonucBilgisi"_s &&
                   v.isObject()) {
            const auto rec = ctx.record<wire::TSonucBilgisi>(p.name);
            if (rec.CARINO() != 0)
                ctx.requireCustomer(rec.CARINO());
            if (rec.Sirano() != 0 && rec.Sirano() != c.userId)
                throw ServiceError(u"Oturum bilgisi bu kullanıcıya ait değil"_s);
        }
    }
}

} // namespace

DispatchResult Dispatcher::dispatch(const wire::Request &request) const
{
    DispatchResult out;
    try {
        if (!request.method.startsWith(wire::commandPrefix()))
            return {wire::Response::failure(u"Bilinmeyen yöntem: %1"_s.arg(request.method)), {}};
        const wire::MethodDef *def = wire::findMethod(request.method);
        if (!def)
            return {wire::Response::failure(u"Bilinmeyen yöntem: %1"_s.arg(request.method)), {}};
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
        Caller caller;
        if (!request.auth.isEmpty()) {
            if (auto c = auth::callerFromToken(request.auth))
                caller = *c;
            else if (!isPublic(def->name))
                return {wire::Response::failure(
                            u"Oturum geçersiz ya da süresi dolmuş, lütfen yeniden giriş yapın"_s),
                        {}};
        }
        if (!caller.authenticated && !isPublic(def->name))
            return {wire::Response::failure(u"Bu işlem için giriş yapmanız gerekiyor"_s), {}};

        const Handler *h = m_registry.find(def->name);
        if (!h)
            return {
                wire::Response::failure(u"%1 yöntemi bu sunucuda desteklenmiyor"_s.arg(def->name)),
                {}};

        CallContext ctx(*def, request.params, caller, request.login);
        if (caller.authenticated)
            checkAccess(ctx);
        (*h)(ctx);
        if (ctx.hasTextResult())
            out.response.resultText = ctx.assembleResultText();
        else
            out.response.result = ctx.assembleResult();
        out.response.auth = ctx.authToken();
        if (const QByteArray *s = ctx.stream()) {
            out.stream = *s;
            out.response.stream = s->size();
        } else if (def->result == wire::Kind::Stream) {
            out.response.stream = 0;
        }
    } catch (const ServiceError &e) {
        out = {wire::Response::failure(e.message()), {}};
    } catch (const std::exception &e) {
        out = {wire::Response::failure(u"Sunucu hatası: %1"_s.arg(QString::fromUtf8(e.what()))),
               {}};
    } catch (...) {
        out = {wire::Response::failure(u"Sunucu hatası"_s), {}};
    }
    return out;
}

} // namespace korvan::service
