#pragma once
// The one failure a handler, the store or the web host reports to its caller
// in words: the text travels in the error response as it is.

#include <QString>

#include <stdexcept>

namespace korvan::service {

// A failure reported to the caller as an error response with this text.
class ServiceError : public std::runtime_error
{
public:
    explicit ServiceError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A failure inside the service (database, unexpected state): the caller gets a
// plain message, the details go to the service log only.
class InternalError : public ServiceError
{
public:
    explicit InternalError(const QString &detail, bool contention = false)
        : ServiceError(plainMessage()), m_detail(detail), m_contention(contention)
    {
    }
    const QString &detail() const { return m_detail; }
    // Lock contention, a serialization failure or a deadlock: the whole call
    // may be run again.
    bool isContention() const { return m_contention; }
    static QString plainMessage()
    {
        return QStringLiteral("Sunucuda beklenmeyen bir hata oluştu; lütfen biraz sonra tekrar "
                              "deneyiniz");
    }

private:
    QString m_detail;
    bool m_contention = false;
};

} // namespace korvan::service
