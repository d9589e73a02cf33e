#include "app/tlscommand.h"

#include "server/certificate.h"
#include "server/server.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace korvan::service {

using namespace Qt::StringLiterals;

void addTlsOptions(QCommandLineParser &p)
{
    p.addOptions({
        {u"tls-cert"_s,
         u"serve: the order port speaks TLS with this PEM certificate (its chain may follow); "
         "else KORVAN_TLS_CERT"_s,
         u"file"_s},
        {u"tls-key"_s, u"serve: the certificate's PEM key; else KORVAN_TLS_KEY"_s, u"file"_s},
        {u"plain"_s, u"serve: plain TCP, whatever the environment names"_s},
        {u"out"_s, u"cert: folder for korvan.crt and korvan.key"_s, u"dir"_s},
        {u"name"_s, u"cert: host names and addresses the certificate is for (comma-separated)"_s,
         u"names"_s},
    });
}

bool tlsFromOptions(const QCommandLineParser &p, TlsOptions *tls, QString *error)
{
    *tls = {};
    if (p.isSet(u"plain"_s))
        return true;
    tls->certFile =
        p.isSet(u"tls-cert"_s) ? p.value(u"tls-cert"_s) : qEnvironmentVariable("KORVAN_TLS_CERT");
    tls->keyFile =
        p.isSet(u"tls-key"_s) ? p.value(u"tls-key"_s) : qEnvironmentVariable("KORVAN_TLS_KEY");
    if (tls->certFile.isEmpty() != tls->keyFile.isEmpty()) {
        *error = u"TLS için hem --tls-cert hem --tls-key gerekir (ya da düz bağlantı için "
                 "--plain)"_s;
        return false;
    }
    return true;
}

namespace {

bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions mode,
               QString *error)
{
    QFile f(path);
    // Made with the final mode, so the key is never readable by others, not even for a moment.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly, mode)) {
        *error = u"%1 yazılamıyor: %2"_s.arg(path, f.errorString());
        return false;
    }
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        *error = u"%1 yazılamadı: %2"_s.arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace

int certCommand(const QCommandLineParser &p)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString dir = p.value(u"out"_s);
    if (dir.isEmpty()) {
        err << "korvan-service: cert needs --out DIR" << Qt::endl;
        return 2;
    }
    const QString certPath = QDir(dir).filePath(u"korvan.crt"_s);
    const QString keyPath = QDir(dir).filePath(u"korvan.key"_s);
    if (QFile::exists(certPath) || QFile::exists(keyPath)) {
        err << "korvan-service: " << certPath << " or " << keyPath
            << " exists already; remove it first to make a new one" << Qt::endl;
        return 1;
    }
    if (!QDir().mkpath(dir)) {
        err << "korvan-service: cannot create " << dir << Qt::endl;
        return 1;
    }
    tls::CertificateRequest r;
    r.commonName = QHostInfo::localHostName();
    r.names = p.isSet(u"name"_s) ? p.value(u"name"_s).split(u',', Qt::SkipEmptyParts)
                                 : QStringList{r.commonName, u"localhost"_s, u"127.0.0.1"_s};
    for (QString &n : r.names)
        n = n.trimmed();
    if (!r.names.isEmpty())
        r.commonName = r.names.first();
    r.validDays = 3650;
    QString error;
    const auto pem = tls::makeCertificate(r, &error);
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    if (!pem || !writeFile(keyPath, pem->key, owner, &error) ||
        !writeFile(certPath, pem->certificate, owner | QFile::ReadGroup | QFile::ReadOther,
                   &error)) {
        err << "korvan-service: " << error << Qt::endl;
        return 1;
    }
    out << "certificate " << certPath << " (" << r.names.join(u", "_s) << "), key " << keyPath
        << Qt::endl
        << "fingerprint " << tls::fingerprint(pem->certificate) << Qt::endl;
    return 0;
}

namespace {

int g_hangupPipe[2] = {-1, -1};

void onHangup(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_hangupPipe[1], &c, 1);
}

} // namespace

void reloadTlsOnHangup(Server &server)
{
    if (!server.usesTls() || g_hangupPipe[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_hangupPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_hangupPipe[0], QSocketNotifier::Read, &server);
    QObject::connect(notifier, &QSocketNotifier::activated, &server, [&server] {
        char c;
        [[maybe_unused]] const auto n = ::read(g_hangupPipe[0], &c, 1);
        QString error;
        if (server.reloadTls(&error))
            qInfo("TLS certificate reloaded");
        else
            qWarning("TLS certificate not reloaded, the old one stays: %s", qUtf8Printable(error));
    });
    struct sigaction sa = {};
    sa.sa_handler = onHangup;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &sa, nullptr);
}

} // namespace korvan::service
