// The secret store through QtKeychain, built as the plugin korvan-b2b-keychain.so
// (platform/keychainstore.h loads it on the first call).

#include "platform/keychainstore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace korvan::client::platform {

namespace {
constexpr int kAnswerMs = 5000;

// Runs the job to its end; false when it took too long (the job is then left to finish alone).
bool run(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(kAnswerMs, &loop, &QEventLoop::quit);
    job->start();
    if (!done)
        loop.exec();
    return done;
}

SecretStore::Status status(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Status::NotFound;
    default:
        return SecretStore::Status::Unavailable;
    }
}

// A job that did not end in time deletes itself when it does; an ended one goes now.
SecretStore::Status runForStatus(QKeychain::Job *job)
{
    if (!run(job)) {
        job->setAutoDelete(true);
        return SecretStore::Status::Unavailable;
    }
    const SecretStore::Status s = status(*job);
    delete job;
    return s;
}

} // namespace

class QtKeychainPlugin : public QObject, public KeychainPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KORVAN_KEYCHAIN_IID)
    Q_INTERFACES(korvan::client::platform::KeychainPlugin)

public:
    SecretStore::Read read(const QString &service, const QString &key) override
    {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        SecretStore::Read r;
        if (run(job)) {
            r.status = status(*job);
            if (r.status == SecretStore::Status::Ok)
                r.secret = job->textData();
            delete job;
        } else {
            job->setAutoDelete(true);
        }
        return r;
    }

    SecretStore::Status write(const QString &service, const QString &key,
                              const QString &secret) override
    {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(secret);
        return runForStatus(job);
    }

    SecretStore::Status remove(const QString &service, const QString &key) override
    {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        return runForStatus(job);
    }
};

} // namespace korvan::client::platform

#include "keychainplugin.moc"
