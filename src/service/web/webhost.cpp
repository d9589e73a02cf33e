#include "webhost.h"

namespace korvan::service {

using namespace Qt::StringLiterals;

struct WebHost::Impl
{
    WebOptions options;
};

WebHost::WebHost(WebOptions options, QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

WebHost::~WebHost() = default;

bool WebHost::start(QString *error)
{
    if (error)
        *error = u"Web sunucusu henüz yok"_s;
    return false;
}

quint16 WebHost::port() const { return d->options.port; }

} // namespace korvan::service
