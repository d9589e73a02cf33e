#pragma once
// Requests and responses of the protocol, and the value conventions shared by
// both sides (dates as day counts, Int64 beyond 2^53 as strings).

#include "frame.h"
#include "table.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace korvan::wire {

struct Login
{
    QString user;
    QString password;
};

struct Request
{
    QString method; // "TServerMethods1.Name"
    QJsonArray params;
    QString auth;
    // The computer identifier the token was issued to: a session answers no other.
    QString computer;
    std::optional<Login> login;
    // The compression the caller can read; "compress": ["zlib"] on the wire.
    Compression accept = Compression::None;

    QByteArray toJson() const;
    static std::optional<Request> fromJson(const QByteArray &json, QString *error);
};

struct Response
{
    QJsonArray result;
    // When not empty: the result array already written as compact JSON text (large tables),
    // sent in place of result.
    QByteArray resultText;
    QString error;      // non-empty: the call failed with this text
    QString auth;       // token handed out by a successful login
    qint64 stream = -1; // raw bytes following the frame; -1 = none
    // A table that opened the result array, read straight from the text when asked for
    // (result[0] is then null in its place).
    std::optional<Table> firstTable;

    bool ok() const { return error.isEmpty(); }
    QByteArray toJson() const;
    // directTable: a table opening the result is read into firstTable (see there).
    static std::optional<Response> fromJson(const QByteArray &json, QString *error,
                                            bool directTable = false);
    static Response failure(const QString &message)
    {
        Response r;
        r.error = message;
        return r;
    }
};

// A date travels as a day count with day 0 = 1899-12-30; a time of day as the
// fraction of the day.
double toDayCount(const QDate &d);
double toDayCount(const QDateTime &dt);
QDate dateFromDayCount(double days);
QDateTime dateTimeFromDayCount(double days);

QJsonValue int64ToJson(qint64 v);
std::optional<qint64> int64FromJson(const QJsonValue &v);

// An error reported by the service for a call.
class RemoteError : public std::runtime_error
{
public:
    explicit RemoteError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The service's answer to a token whose session has ended (logout, a new password, a working
// day without a call) or that was issued to another computer.
inline constexpr auto kSessionEnded =
    u"Oturum geçersiz ya da süresi dolmuş, lütfen yeniden giriş yapın";

// The connection could not be made, broke, or timed out.
class TransportError : public std::runtime_error
{
public:
    // requestSent: the request had been written whole, so the service may have carried it out.
    explicit TransportError(const QString &message, bool requestSent = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_requestSent(requestSent)
    {
    }
    const QString &message() const { return m_message; }
    bool requestSent() const { return m_requestSent; }

private:
    QString m_message;
    bool m_requestSent = false;
};

// The service's certificate could not be verified: trying again will not help, and the
// connection is never made without it.
class UntrustedPeerError : public TransportError
{
public:
    using TransportError::TransportError;
};

} // namespace korvan::wire
