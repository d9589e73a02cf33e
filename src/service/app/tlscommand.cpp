#include "app/tlscommand.h"

#include "app/commandline.h"
#include "server/certificate.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QTextStream>

namespace korvan::service::cli {

using namespace Qt::StringLiterals;

TlsOptions tlsOptions(const CommandLine &cl)
{
    TlsOptions tls;
    if (cl.isSet(u"plain"_s))
        return tls;
    tls.certFile =
        cl.isSet(u"tls-cert"_s) ? cl.value(u"tls-cert"_s) : qEnvironmentVariable("KORVAN_TLS_CERT");
    tls.keyFile =
        cl.isSet(u"tls-key"_s) ? cl.value(u"tls-key"_s) : qEnvironmentVariable("KORVAN_TLS_KEY");
    if (tls.certFile.isEmpty() != tls.keyFile.isEmpty())
        throw CommandFailure{
            u"TLS needs both --tls-cert and --tls-key (or --plain for plain TCP)"_s, 2};
    return tls;
}

namespace {

void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions mode)
{
    QFile f(path);
    // Made with its final mode, so the key is never readable by others, not even for a moment.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, mode))
        throw CommandFailure{u"cannot write %1: %2"_s.arg(path, f.errorString())};
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw CommandFailure{u"cannot write %1: %2"_s.arg(path, f.errorString())};
}

} // namespace

int certCommand(const CommandLine &cl)
{
    const QString dir = cl.value(u"out"_s);
    if (dir.isEmpty())
        throw CommandFailure{u"cert needs --out DIR"_s, 2};
    const QString certPath = QDir(dir).filePath(u"korvan.crt"_s);
    const QString keyPath = QDir(dir).filePath(u"korvan.key"_s);
    if (QFile::exists(certPath) || QFile::exists(keyPath))
        throw CommandFailure{
            u"%1 or %2 exists already; remove it first to make a new one"_s.arg(certPath, keyPath)};
    if (!QDir().mkpath(dir))
        throw CommandFailure{u"cannot create %1"_s.arg(dir)};
    tls::CertificateRequest r;
    r.names = cl.isSet(u"name"_s)
                  ? cl.value(u"name"_s).split(u',', Qt::SkipEmptyParts)
                  : QStringList{QHostInfo::localHostName(), u"localhost"_s, u"127.0.0.1"_s};
    for (QString &n : r.names)
        n = n.trimmed();
    r.names.removeAll(QString());
    r.names.removeDuplicates();
    r.commonName = r.names.value(0, QHostInfo::localHostName());
    r.validDays = 3650;
    QString error;
    const auto pem = tls::makeCertificate(r, &error);
    if (!pem)
        throw CommandFailure{error};
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    writeFile(keyPath, pem->key, owner);
    writeFile(certPath, pem->certificate, owner | QFile::ReadGroup | QFile::ReadOther);
    out() << "certificate " << certPath << " (" << r.names.join(u", "_s) << "), key " << keyPath
          << Qt::endl
          << "fingerprint " << tls::fingerprint(pem->certificate) << Qt::endl;
    return 0;
}

} // namespace korvan::service::cli
