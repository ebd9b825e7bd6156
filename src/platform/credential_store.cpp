/*
 * Runs each keyring request as one qtkeychain job inside a coroutine. A request builds its job
 * under the service name and key, suspends until the job signals that it finished, then turns the
 * job's error code into a result or a StateError. Every request has its own job, so they share
 * only the service name.
 */
#include "platform/credential_store.h"

#include "data/util/errors.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace zembra {
namespace {

struct LaterDeleter
{
    // Deferred because the coroutine may resume from inside the job's own finished signal.
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<typename JobType>
std::unique_ptr<JobType, LaterDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<JobType, LaterDeleter> job(new JobType(service));
    // The error code and text are read after the job finishes, so it must not delete itself; the
    // unique_ptr owns it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Connects before starting: a job may finish inside start().
QCoro::Task<> runJob(QKeychain::Job *job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await runJob(job.get());
    // A missing entry is an ordinary answer, so it is told apart before the general error test.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw StateError(QStringLiteral("The secure credential store could not be read."));
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError)
        throw StateError(QStringLiteral("The secure credential store could not be written."));
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw StateError(QStringLiteral("The secure credential store could not be written."));
}

} // namespace zembra
