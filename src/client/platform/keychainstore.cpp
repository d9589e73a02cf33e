#include "platform/keychainstore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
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

} // namespace

KeychainStore::KeychainStore(QString service) : m_service(std::move(service))
{
}

SecretStore::Read KeychainStore::read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    Read r;
    if (run(job)) {
        r.status = status(*job);
        if (r.status == Status::Ok)
            r.secret = job->textData();
        delete job;
    } else {
        job->setAutoDelete(true);
    }
    return r;
}

SecretStore::Status KeychainStore::write(const QString &key, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    if (!run(job)) {
        job->setAutoDelete(true);
        return Status::Unavailable;
    }
    const Status s = status(*job);
    delete job;
    return s;
}

SecretStore::Status KeychainStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    if (!run(job)) {
        job->setAutoDelete(true);
        return Status::Unavailable;
    }
    const Status s = status(*job);
    delete job;
    return s;
}

} // namespace korvan::client::platform
