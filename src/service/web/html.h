#pragma once
// Small helpers for the pages of the web host: escaping and the common frame.

#include <QByteArray>
#include <QString>

namespace korvan::service::web {

// Text for HTML element content and double- or single-quoted attributes.
QString esc(const QString &text);

// A whole UTF-8 page with the firm's header and style around bodyHtml.
QByteArray page(const QString &title, const QString &bodyHtml);

// A value of the settings table, or fallback when it is missing or empty.
QString setting(const QString &name, const QString &fallback);

} // namespace korvan::service::web
