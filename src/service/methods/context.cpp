/*
 * Holds one service call: its method definition, its inputs in order, the caller and the login,
 * and it collects the outputs and the result. Inputs are found by name through an index over the
 * non-out parameters, while outputs are checked against the out parameters and filled with
 * per-kind defaults when assembled. The result is kept either as a JSON value or, for DataPacket
 * and Reader methods, as ready JSON text. It also decides which customers the caller may serve,
 * from a cached set, per-customer lookups, or pending checks that confirmCustomer or
 * settleCustomerChecks resolve.
 */
#include "methods/context.h"

#include "store/store.h"

#include <QJsonDocument>

#include <utility>

namespace korvan::service {

using namespace Qt::StringLiterals;

CallContext::CallContext(const wire::MethodDef &def, const QJsonArray &inputs, Caller caller,
                         std::optional<wire::Login> login)
    : m_def(def), m_inputs(inputs), m_caller(caller), m_login(std::move(login))
{
    int i = 0;
    for (const wire::ParamDef &p : def.params)
        if (!p.out)
            m_inputIndex.insert(p.name, i++);
}

QJsonValue CallContext::raw(const QString &name) const
{
    const int i = m_inputIndex.value(name, -1);
    if (i < 0)
        throw ServiceError(u"%1 yönteminde %2 adlı giriş yok"_s.arg(m_def.name, name));
    return m_inputs.at(i);
}

QString CallContext::text(const QString &name) const
{
    return raw(name).toString();
}
qint32 CallContext::integer(const QString &name) const
{
    // Goes through double and truncates: 3.9 becomes 3.
    return qint32(raw(name).toDouble());
}
double CallContext::number(const QString &name) const
{
    return raw(name).toDouble();
}
bool CallContext::isNull(const QString &name) const
{
    return raw(name).isNull();
}

void CallContext::setOut(const QString &name, const QJsonValue &value)
{
    for (const wire::ParamDef &p : m_def.params) {
        if (p.out && p.name == name) {
            m_outs.insert(name, value);
            return;
        }
    }
    throw ServiceError(u"%1 yönteminde %2 adlı çıkış yok"_s.arg(m_def.name, name));
}

void CallContext::setResult(const QJsonValue &value)
{
    m_result = value;
    // Clears any earlier text result so that only this value is sent.
    m_resultText.reset();
}

void CallContext::setResult(const wire::Table &table)
{
    // Methods that do not return tables get the table as JSON, and table methods keep it as text.
    if (m_def.result != wire::Kind::DataPacket && m_def.result != wire::Kind::Reader) {
        setResult(table.toJson());
        return;
    }
    setTableText(table.toJsonText());
}

void CallContext::setTableText(QByteArray json)
{
    if (m_def.result != wire::Kind::DataPacket && m_def.result != wire::Kind::Reader) {
        setResult(QJsonDocument::fromJson(json).object());
        return;
    }
    m_result.reset();
    m_resultText = std::move(json);
}

void CallContext::setStream(const QByteArray &bytes)
{
    m_stream = bytes;
    for (const wire::ParamDef &p : m_def.params)
        if (p.out && p.kind == wire::Kind::Int64 && (p.name == u"size"_s || p.name == u"boy"_s))
            m_outs.insert(p.name, wire::int64ToJson(bytes.size()));
    if (m_def.result == wire::Kind::Stream)
        m_result = QJsonValue::Null;
}

static QJsonValue defaultFor(wire::Kind k)
{
    switch (k) {
    case wire::Kind::String:
        return u""_s;
    case wire::Kind::Integer:
    case wire::Kind::Int64:
    case wire::Kind::Double:
        return 0;
    case wire::Kind::Boolean:
        return false;
    case wire::Kind::JsonArray:
        return QJsonArray();
    default:
        return QJsonValue::Null;
    }
}

QJsonArray CallContext::outputs() const
{
    QJsonArray out;
    for (const wire::ParamDef &p : m_def.params)
        if (p.out)
            out.append(m_outs.value(p.name, defaultFor(p.kind)));
    return out;
}

QJsonArray CallContext::assembleResult() const
{
    QJsonArray out = outputs();
    if (m_def.hasResult())
        out.append(m_result.value_or(defaultFor(m_def.result)));
    return out;
}

QByteArray CallContext::assembleResultText() const
{
    const QJsonArray outs = outputs();
    // Drops the closing bracket and appends the result: outputs [1,"a"] give [1,"a",R]; no outputs
    // give [R].
    QByteArray text = QJsonDocument(outs).toJson(QJsonDocument::Compact); // "[...]"
    text.chop(1);
    if (!outs.isEmpty())
        text.append(',');
    text.append(m_resultText.value_or(QByteArrayLiteral("null")));
    text.append(']');
    return text;
}

QSet<int> CallContext::allowedCustomers() const
{
    // After the first call, the set is cached and also answers mayServeKnown.
    if (m_allowed)
        return *m_allowed;
    QSet<int> s;
    if (m_caller.authenticated) {
        if (m_caller.ownCustomer > 0)
            s.insert(m_caller.ownCustomer);
        // Only user types 1 and 2 add the customers of their representative.
        if (m_caller.userType == 1 || m_caller.userType == 2) {
            QSqlQuery q =
                exec(u"SELECT c.carino FROM customers c JOIN users u ON u.rep_id = c.rep_id "
                     "WHERE u.id = ? AND u.rep_id IS NOT NULL"_s,
                     {m_caller.userId});
            while (q.next())
                s.insert(q.value(0).toInt());
        }
    }
    m_allowed = s;
    return s;
}

void CallContext::refuseCustomer(int carino)
{
    throw ServiceError(u"Bu cari hesabın bilgilerine erişim yetkiniz yok (cari %1)"_s.arg(carino));
}

void CallContext::requireCustomer(int carino) const
{
    if (!mayServe(carino))
        refuseCustomer(carino);
}

void CallContext::requireCustomerOrNote(int carino) const
{
    // A known answer decides at once. An unknown one is deferred when the handler will check it,
    // and otherwise looked up now.
    if (const std::optional<bool> known = mayServeKnown(carino)) {
        if (!*known)
            refuseCustomer(carino);
    } else if (m_customerCheckByHandler) {
        m_pendingCustomers.insert(carino);
    } else if (!lookUpCustomer(carino)) {
        refuseCustomer(carino);
    }
}

void CallContext::confirmCustomer(int carino, bool allowed) const
{
    // A carino that was never pending is ignored.
    if (!m_pendingCustomers.remove(carino))
        return;
    if (!allowed)
        refuseCustomer(carino);
    m_servable.insert(carino);
}

void CallContext::settleCustomerChecks() const
{
    // The pending set is emptied first, and the first refusal then throws.
    const QSet<int> pending = std::exchange(m_pendingCustomers, {});
    for (int carino : pending)
        requireCustomer(carino);
}

std::optional<bool> CallContext::mayServeKnown(int carino) const
{
    if (m_allowed)
        return m_allowed->contains(carino);
    if (!m_caller.authenticated)
        return false;
    // carino > 0 keeps 0 from ever matching an ownCustomer of 0.
    if (carino > 0 && carino == m_caller.ownCustomer)
        return true;
    if (m_caller.userType != 1 && m_caller.userType != 2)
        return false;
    if (m_servable.contains(carino))
        return true;
    // nullopt means only a database lookup can tell.
    return std::nullopt;
}

bool CallContext::mayServe(int carino) const
{
    if (const std::optional<bool> known = mayServeKnown(carino))
        return *known;
    return lookUpCustomer(carino);
}

bool CallContext::lookUpCustomer(int carino) const
{
    // One customer asked about: a representative of 20,000 customers is not read whole.
    const bool ok = scalar(u"SELECT count(*) FROM customers c JOIN users u ON u.rep_id = c.rep_id "
                           "WHERE u.id = ? AND u.rep_id IS NOT NULL AND c.carino = ?"_s,
                           {m_caller.userId, carino}, 0)
                        .toInt() > 0;
    // Only a yes is cached, so a refused carino is looked up again each time.
    if (ok)
        m_servable.insert(carino);
    return ok;
}

} // namespace korvan::service
