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

} // namespace korvan::service
