#pragma once
// The firm's small web host (product photos, payment page, request form, home
// page) and the maker's host (IP echo, setup download), on their own port.

#include <QObject>
#include <QString>

#include <memory>

namespace korvan::service {

struct WebOptions
{
    QString bindAddress = QStringLiteral("127.0.0.1");
    quint16 port = 8080;
};

class WebHost : public QObject
{
    Q_OBJECT
public:
    explicit WebHost(WebOptions options, QObject *parent = nullptr);
    ~WebHost() override;
    bool start(QString *error);
    quint16 port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace korvan::service
