#pragma once
// What a method handler sees of one call: its inputs by parameter name, the
// caller's identity, and the outputs it fills.

#include "domain/caller.h"
#include "domain/serviceerror.h"

#include "catalogue.h"
#include "message.h"
#include "records.h"
#include "table.h"

#include <QJsonArray>
#include <QSet>

#include <optional>
#include <stdexcept>

namespace korvan::service {

class CallContext
{
public:
    CallContext(const wire::MethodDef &def, const QJsonArray &inputs, Caller caller,
                std::optional<wire::Login> login);

    const wire::MethodDef &method() const { return m_def; }
    const Caller &caller() const { return m_caller; }
    const std::optional<wire::Login> &login() const { return m_login; }
    // The caller's network address.
    const QString &origin() const { return m_origin; }
    void setOrigin(const QString &address) { m_origin = address; }

    // Inputs by parameter name (the dispatcher has checked kinds already).
    QString text(const QString &name) const;
    qint32 integer(const QString &name) const;
    double number(const QString &name) const;
    bool isNull(const QString &name) const;
    QJsonValue raw(const QString &name) const;
    // A record input; a JSON null gives the Create defaults.
    template <class R> R record(const QString &name) const
    {
        R r;
        const QJsonValue v = raw(name);
        if (v.isObject())
            r.fromJson(v.toObject());
        return r;
    }

    // Outputs by parameter name, and the return value.
    void setOut(const QString &name, const QJsonValue &value);
    void setResult(const QJsonValue &value);
    void setResult(const wire::Table &table);
    // A table result already written as JSON text (wire::TableTextWriter).
    void setTableText(QByteArray json);
    void setResult(const wire::Record &record) { setResult(record.toJson()); }
    // A stream result; every Int64 output named size or boy gets its length.
    void setStream(const QByteArray &bytes);
    // Token handed to the caller with the response (login only).
    void setAuthToken(const QString &token) { m_authToken = token; }

    // Whether the caller's session is known to hold for this call: read for it, or, for a
    // caller from memory (Caller::fromMemory), confirmed by the handler's own statement.
    bool sessionConfirmed() const { return !m_caller.fromMemory || m_sessionConfirmed; }
    void markSessionConfirmed() const { m_sessionConfirmed = true; }

    // Throws ServiceError unless the caller may read or change this customer's data.
    void requireCustomer(int carino) const;
    // As requireCustomer, but where it would take a statement of its own, and the handler may
    // look it up in its own first statement (allowCustomerCheckByHandler), it is only noted:
    // the handler confirms it (customerCheckPending, confirmCustomer) or the dispatcher makes
    // it after the handler (settleCustomerChecks), before any answer leaves.
    void requireCustomerOrNote(int carino) const;
    void allowCustomerCheckByHandler() { m_customerCheckByHandler = true; }
    bool customerCheckPending(int carino) const { return m_pendingCustomers.contains(carino); }
    // The handler's finding for a noted customer: throws as requireCustomer when not allowed.
    void confirmCustomer(int carino, bool allowed) const;
    void settleCustomerChecks() const;
    // Customers the caller may work for (a dealer its own, a representative its customers).
    QSet<int> allowedCustomers() const;

    // Filled by the handler, read by the dispatcher: the outputs and the return value in
    // parameter order. A table result is written as text (assembleResultText), the rest as JSON.
    bool hasTextResult() const { return m_resultText.has_value(); }
    QJsonArray assembleResult() const;
    QByteArray assembleResultText() const;
    const QByteArray *stream() const { return m_stream ? &*m_stream : nullptr; }
    const QString &authToken() const { return m_authToken; }

private:
    QJsonArray outputs() const; // the output parameters in order
    // Whether the caller may serve the customer: nullopt when only the database can tell.
    std::optional<bool> mayServeKnown(int carino) const;
    bool mayServe(int carino) const;
    // A representative's customer, asked of the database (and remembered when his).
    bool lookUpCustomer(int carino) const;
    [[noreturn]] static void refuseCustomer(int carino);

    const wire::MethodDef &m_def;
    QJsonArray m_inputs;
    QHash<QString, int> m_inputIndex;
    Caller m_caller;
    std::optional<wire::Login> m_login;
    QHash<QString, QJsonValue> m_outs;
    std::optional<QJsonValue> m_result;
    std::optional<QByteArray> m_resultText; // a table result as compact JSON
    std::optional<QByteArray> m_stream;
    QString m_authToken;
    QString m_origin;
    mutable std::optional<QSet<int>> m_allowed;
    mutable QSet<int> m_servable; // customers found allowed one by one
    mutable QSet<int> m_pendingCustomers;
    bool m_customerCheckByHandler = false;
    mutable bool m_sessionConfirmed = false;
};

} // namespace korvan::service
