/*
 * Implements the typed proxy. Each declared operation packs its input arguments into a JSON array,
 * sends them by method name through invoke(), and then unpacks output arguments and the return
 * value from the reply. The encode/decode overload sets map C++ types to JSON, and the Out wrapper
 * marks by-reference arguments, so they are skipped on the way out and filled, in order, on the
 * way back. invoke() finds the catalogue definition, sends on the connection's channel with at
 * most one resend for a request that was not written and one for an ended session, stores a
 * returned token, and reads any announced stream. signatures() describes each declared operation
 * in catalogue kinds.
 */
#include "proxy.h"

#include "message.h"
#include "remote/waitcursor.h"

#include <QObject>

#include <type_traits>

namespace korvan::client {

using namespace Qt::StringLiterals;
using wire::Kind;

namespace {

// Holds a reference to the caller's variable; wrapping an argument with out() makes overload
// resolution choose the output paths below.
template <class T> struct Out
{
    T &ref;
};
template <class T> Out<T> out(T &v)
{
    return {v};
}

// Inputs
QJsonValue encode(const QString &v)
{
    return v;
}
QJsonValue encode(qint32 v)
{
    return v;
}
QJsonValue encode(double v)
{
    return v;
}
// Callbacks and object pointers carry no data; they are sent as JSON null.
QJsonValue encode(const TDBXCallback &)
{
    return QJsonValue::Null;
}
QJsonValue encode(const QObject *)
{
    return QJsonValue::Null;
}
// A nullopt record is sent as null; otherwise the record's own JSON object is sent.
template <class R> QJsonValue encode(const std::optional<R> &record)
{
    return record ? QJsonValue(record->toJson()) : QJsonValue(QJsonValue::Null);
}

template <class T> void appendInput(QJsonArray &inputs, const T &v)
{
    inputs.append(encode(v));
}
// Output arguments add nothing, so the input array holds only the real inputs, in declaration
// order.
template <class T> void appendInput(QJsonArray &, const Out<T> &)
{
}

// Outputs and results
void decode(const QJsonValue &v, QString &t)
{
    t = v.toString();
}
void decode(const QJsonValue &v, qint32 &t)
{
    t = v.toInt();
}
void decode(const QJsonValue &v, qint64 &t)
{
    // A value int64FromJson cannot read gives 0.
    t = wire::int64FromJson(v).value_or(0);
}
void decode(const QJsonValue &v, double &t)
{
    t = v.toDouble();
}
void decode(const QJsonValue &v, bool &t)
{
    t = v.toBool();
}
void decode(const QJsonValue &v, QJsonArray &t)
{
    t = v.toArray();
}
void decode(const QJsonValue &v, wire::Table &t)
{
    // A null or absent value gives an empty table; a value that is present but unreadable throws,
    // with the parser's error text.
    if (v.isNull() || v.isUndefined()) {
        t = {};
        return;
    }
    QString error;
    auto table = wire::Table::fromJson(v.toObject(), &error);
    if (!table)
        throw wire::TransportError(u"Tablo okunamadı: %1"_s.arg(error));
    t = std::move(*table);
}
template <class R> void decode(const QJsonValue &v, std::optional<R> &t)
{
    // Reset first, so a null reply leaves nullopt; a non-object or a failed parse throws with the
    // record's type name.
    t.reset();
    if (v.isNull() || v.isUndefined())
        return;
    R record;
    QString error;
    if (!v.isObject() || !record.fromJson(v.toObject(), &error))
        throw wire::TransportError(u"%1 okunamadı: %2"_s.arg(R::staticTypeName(), error));
    t = std::move(record);
}

template <class T> void takeOutput(const QJsonArray &, int &, const T &)
{
}
template <class T> void takeOutput(const QJsonArray &values, int &index, const Out<T> &o)
{
    // The index advances only for output arguments, so the first out() argument reads values[0],
    // the second values[1], and so on.
    decode(values.at(index++), o.ref);
}

// Describing the declared operations in catalogue terms.
template <class R> QString recordClass()
{
    // Keeps everything after the first dot of the type name: "a.B" gives "B".
    return R::staticTypeName().section(u'.', 1);
}

// Parameter names are left empty; only kind, record class and direction are described.
wire::ParamDef param(Kind k, bool out, const QString &cls = {})
{
    return {QString(), k, cls, out};
}

// Specialised on the exact declared parameter type, so const QString & is an input and QString &
// an output; a type without a specialisation fails to compile.
template <class T> struct ParamKind;
template <> struct ParamKind<const QString &>
{
    static wire::ParamDef def() { return param(Kind::String, false); }
};
template <> struct ParamKind<QString &>
{
    static wire::ParamDef def() { return param(Kind::String, true); }
};
template <> struct ParamKind<qint32>
{
    static wire::ParamDef def() { return param(Kind::Integer, false); }
};
template <> struct ParamKind<qint32 &>
{
    static wire::ParamDef def() { return param(Kind::Integer, true); }
};
template <> struct ParamKind<qint64 &>
{
    static wire::ParamDef def() { return param(Kind::Int64, true); }
};
template <> struct ParamKind<double>
{
    static wire::ParamDef def() { return param(Kind::Double, false); }
};
template <> struct ParamKind<double &>
{
    static wire::ParamDef def() { return param(Kind::Double, true); }
};
template <> struct ParamKind<bool &>
{
    static wire::ParamDef def() { return param(Kind::Boolean, true); }
};
template <> struct ParamKind<TDBXCallback>
{
    static wire::ParamDef def() { return param(Kind::Callback, false); }
};
template <> struct ParamKind<const QObject *>
{
    static wire::ParamDef def() { return param(Kind::Object, false); }
};
template <class R> struct ParamKind<std::optional<R>>
{
    static wire::ParamDef def() { return param(Kind::Record, false, recordClass<R>()); }
};

// Maps each C++ return type to its catalogue kind; record results also carry their class.
template <class T> struct ResultKind;
#define KORVAN_RESULT_KIND(T, K)                                                                   \
    template <> struct ResultKind<T>                                                               \
    {                                                                                              \
        static Kind kind() { return K; }                                                           \
        static QString cls() { return {}; }                                                        \
    };
KORVAN_RESULT_KIND(void, Kind::None)
KORVAN_RESULT_KIND(QString, Kind::String)
KORVAN_RESULT_KIND(qint32, Kind::Integer)
KORVAN_RESULT_KIND(qint64, Kind::Int64)
KORVAN_RESULT_KIND(double, Kind::Double)
KORVAN_RESULT_KIND(bool, Kind::Boolean)
KORVAN_RESULT_KIND(wire::Table, Kind::Reader)
KORVAN_RESULT_KIND(QByteArray, Kind::Stream)
KORVAN_RESULT_KIND(QJsonArray, Kind::JsonArray)
#undef KORVAN_RESULT_KIND
template <class R> struct ResultKind<std::optional<R>>
{
    static Kind kind() { return Kind::Record; }
    static QString cls() { return recordClass<R>(); }
};

// R and P are deduced from the member-function pointer, so each description follows the C++
// declaration exactly.
template <class R, class... P>
TServerMethods1Client::Signature describe(const QString &name, R (TServerMethods1Client::*)(P...))
{
    return {name, {ParamKind<P>::def()...}, ResultKind<R>::kind(), ResultKind<R>::cls()};
}

} // namespace

TServerMethods1Client::TServerMethods1Client(Baglanti &connection) : m_connection(connection)
{
}

TServerMethods1Client::Result TServerMethods1Client::invoke(const QString &method,
                                                            const QJsonArray &inputs)
{
    // An unknown name throws before anything is sent.
    const wire::MethodDef *def = wire::findMethod(method);
    if (!def)
        throw wire::RemoteError(u"Bilinmeyen yöntem: %1"_s.arg(method));
    // The guard lasts for the whole call, including the stream read below.
    WaitCursorGuard cursor;
    // Only the login call carries the connection's stored login pair; every other call sends none.
    const bool girisCagrisi = def->name == u"BuyukGetir"_s;
    std::optional<wire::Login> login;
    if (girisCagrisi)
        login = m_connection.login();
    const auto gonder = [&] {
        wire::Channel *sending = &m_connection.channel(); // throws when the connection is closed
        try {
            return wire::invoke(*sending, *def, inputs, m_connection.token(), login,
                                m_connection.computer());
        } catch (const TransportError &e) {
            // A request that was not written whole cannot have been carried out: the connection
            // had gone away (a kept one closed at that very moment). It goes once more, on a new
            // one. A request that was written is never sent again.
            if (e.requestSent())
                throw;
            m_connection.open();
            return wire::invoke(m_connection.channel(), *def, inputs, m_connection.token(), login,
                                m_connection.computer());
        }
    };
    wire::CallOutcome outcome;
    // Captured before sending; this is the token the call went out with, and it is what
    // OturumuYenile receives.
    const QString gonderilen = m_connection.token();
    try {
        outcome = gonder();
    } catch (const RemoteError &e) {
        // The service refused the session before it ran the call: after a new login the call
        // goes once more.
        if (girisCagrisi || e.message() != QString::fromUtf16(wire::kSessionEnded))
            throw;
        // If the renewal fails, the original error is rethrown.
        if (!OturumuYenile(m_connection, gonderilen))
            throw;
        if (!m_connection.isOpen())
            m_connection.open();
        // A second failure, of either kind, propagates.
        outcome = gonder();
    }
    wire::Channel &channel = m_connection.channel();
    // Any non-empty auth value in the reply replaces the stored token; after login the computer
    // name is also set from the first input, trimmed.
    if (!outcome.auth.isEmpty()) {
        m_connection.setToken(outcome.auth);
        if (girisCagrisi) {
            m_connection.setComputer(inputs.at(0).toString().trimmed());
            // The typed password is not kept once it has done its work.
            m_connection.clearLogin();
        }
    }

    Result result{outcome.values, {}, std::move(outcome.firstTable)};
    // A table parsed straight from the text is kept only when it is the sole value; otherwise it
    // is turned back into JSON in values[0] and decoded like any other value.
    if (result.firstTable && result.values.size() != 1) {
        // Only a sole table result is taken from there; anything else reads it from values.
        result.values[0] = result.firstTable->toJson();
        result.firstTable.reset();
    }
    // Example: ResimVer5(stokno, out(boy)) has boy as its first output, an Int64, so announced is
    // read from values[0]; the input stokno is skipped and does not advance the index.
    if (def->result == Kind::Stream) {
        // The first Int64 output announces the size; without one, the frame's count does.
        qint64 announced = outcome.stream;
        int index = 0;
        for (const wire::ParamDef &p : def->params) {
            if (!p.out)
                continue;
            if (p.kind == Kind::Int64) {
                announced = wire::int64FromJson(outcome.values.at(index)).value_or(0);
                break;
            }
            ++index;
        }
        // The bytes are read from the same channel the reply came on, and progress is reported
        // through m_progress.
        result.stream = wire::readAnnouncedStream(channel, announced, m_progress);
    }
    return result;
}

template <class R, class... A> R TServerMethods1Client::call(const QString &method, A &&...args)
{
    QJsonArray inputs;
    (appendInput(inputs, args), ...);
    Result result = invoke(method, inputs);
    // Unused when an operation has no output arguments.
    [[maybe_unused]] int index = 0;
    (takeOutput(result.values, index, args), ...);
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, QByteArray>) {
        // Stream results return the bytes; outputs such as the announced size have already been
        // written back above.
        return result.stream;
    } else {
        if constexpr (std::is_same_v<R, wire::Table>) {
            // Fast path: the already parsed table is moved out instead of being re-parsed from
            // JSON.
            if (result.firstTable && result.values.size() == 1)
                return std::move(*result.firstTable);
        }
        R value{};
        // The return value is always the last element, after the outputs.
        decode(result.values.last(), value);
        return value;
    }
}

// Each body forwards the entry's argument list to call<R>, so out() wrappers and std::move in that
// list reach call() unchanged; the method name string is built from the entry's name.
#define KORVAN_PROXY_DEFINE(Name, R, Params, Args)                                                 \
    R TServerMethods1Client::Name Params                                                           \
    {                                                                                              \
        return [this](auto &&...a) -> R {                                                          \
            return call<R>(u"" #Name ""_s, std::forward<decltype(a)>(a)...);                       \
        } Args;                                                                                    \
    }
KORVAN_PROXY_METHODS(KORVAN_PROXY_DEFINE)
#undef KORVAN_PROXY_DEFINE

QList<TServerMethods1Client::Signature> TServerMethods1Client::signatures()
{
// Each entry becomes a describe() call with a trailing comma, so the expansion forms the braced
// list that is returned.
#define KORVAN_PROXY_SIGNATURE(Name, R, Params, Args)                                              \
    describe(u"" #Name ""_s, &TServerMethods1Client::Name),
    return {KORVAN_PROXY_METHODS(KORVAN_PROXY_SIGNATURE)};
#undef KORVAN_PROXY_SIGNATURE
}

} // namespace korvan::client
