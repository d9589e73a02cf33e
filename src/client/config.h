#pragma once
// Where the client finds the firm and the maker: built-in defaults, overridden
// by korvan-b2b.conf (INI) in the program's folder and then in the user's
// configuration folder. The service port and the program version are fixed.

#include "tlstrust.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace korvan::client {

struct Config
{
    static constexpr quint16 kServicePort = 9090;
    static constexpr int kProgramVersion = 6;
    static QString fileName() { return QStringLiteral("korvan-b2b.conf"); }

    // [firm]
    QString webHost;         // host[:port] of the firm's web pages (photos, payment, request form)
    QString webSite;         // the web-site address shown in the menu (the www form of webHost)
    QString lanAddress;      // the service address inside the firm's own network
    QString serviceHost;     // where the order service listens (port kServicePort)
    bool serviceTls = false; // "serviceTls" or "tls"
    QString caFile;          // the authorities the service's certificate is checked against
    QString pin;             // or the certificate's own fingerprint, "sha256:…"
    std::optional<bool> webTls; // "webTls": https to the web hosts; unset: as serviceTls
    // [maker]
    QString ipEchoHost;   // host[:port] answering GET /ip.php with the caller's public address
    QString downloadHost; // host[:port] serving /exe/KorvanSetup.exe
    // [identity]
    QStringList aliasSerials; // drive serials replaced by aliasId
    QString aliasId;

    // Built-in values: everything on this machine, as the demo service runs it.
    static Config defaults();
    // Applies the keys present in an INI file over this configuration.
    void readFile(const QString &path);
    // defaults(), then korvan-b2b.conf from the system's configuration folders (/etc/xdg), the
    // program's folder and the user's configuration folder, each over the one before.
    static Config load();
    // The files load() reads, in order (they need not exist).
    static QStringList searchPaths();

    // Whether the client speaks https to the web hosts.
    bool webUsesTls() const { return webTls.value_or(serviceTls); }
    // An address on a web host: hostPort as configured ("host[:port]", or one naming its own
    // scheme, "http://host"), then pathAndQuery ("/ip.php"); without a scheme of its own it is
    // https when webUsesTls(), else http.
    QString webUrl(const QString &hostPort, const QString &pathAndQuery) const;
    // How a web host's certificate is trusted: the firm's own hosts (webHost, webSite,
    // serviceHost, lanAddress) as the order port's, with caFile or pin; any other host (the
    // maker's) by the system's authorities.
    wire::TlsTrust webTrust(const QString &host) const;

    // The web-site address to open: webSite as configured, with the scheme of webUrl() in front
    // only when it names none of its own ("www.firma.com.tr" -> "http://www.firma.com.tr/").
    QUrl webSiteUrl() const;

    // The configuration the program runs with (load() on first use).
    static Config current();
    static void setCurrent(const Config &config);
};

} // namespace korvan::client
