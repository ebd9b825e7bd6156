/*
 * Reads and writes the AI settings as five separate text entries of a secure store. Loading starts
 * the five reads, awaits them together and turns the values into settings, with defaults for what
 * is missing or unusable. Saving validates first, then writes the values. Both go through
 * awaitAll, which lets the remaining operations finish before it reports a failure.
 */
#include "data/ai/ai_settings_store.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace zembra {

namespace {

// Awaits every task, also after one has failed, so that none is left running
// behind the caller's back; then rethrows the first failure.
template<typename T>
QCoro::Task<std::vector<T>> awaitAll(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<T> results;
    std::exception_ptr failure;
    for (auto &task : tasks) {
        try {
            T value = co_await task;
            results.push_back(std::move(value));
        } catch (...) {
            // Later failures are dropped; the one kept is the first in list order, not in time.
            if (!failure)
                failure = std::current_exception();
            // A placeholder keeps later results at the index of their task; it never reaches the
            // caller, because the failure is rethrown below.
            results.emplace_back();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return results;
}

QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> tasks)
{
    std::exception_ptr failure;
    for (auto &task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QString trimmedOr(const std::optional<QString> &stored, const QString &fallback)
{
    const QString value = stored ? ecma::trim(*stored) : QString();
    return value.isEmpty() ? fallback : value;
}

// A decimal integer; one beyond the range of int saturates, so that it still
// fails validation instead of reading as the default.
int timeoutFrom(const std::optional<QString> &stored)
{
    if (!stored)
        return AiSettings::defaultTimeoutSeconds;
    bool ok = false;
    // " 90 " gives 90 and "1.5" gives the default of 60, while "3000000000" is clamped to
    // 2147483647 and then fails the upper limit of 300 in validation.
    const qlonglong value = ecma::trim(*stored).toLongLong(&ok, 10);
    if (!ok)
        return AiSettings::defaultTimeoutSeconds;
    return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

AiSettingsStore::AiSettingsStore(std::shared_ptr<SecureKeyValueStore> store)
    : m_store(std::move(store))
{
}

QCoro::Task<AiSettings> AiSettingsStore::load() const
{
    // The store stays alive for the whole load even if this object does not.
    const std::shared_ptr<SecureKeyValueStore> store = m_store;
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    // The order of the keys fixes the meaning of values[0] to values[4] below, so a new key
    // belongs at the end or the indexes must change with it.
    for (const char16_t *key : {endpointKey, modelKey, apiKeyKey, timeoutKey, reasoningEffortKey})
        reads.push_back(store->read(QString::fromUtf16(key)));
    const std::vector<std::optional<QString>> values = co_await awaitAll(std::move(reads));

    AiSettings settings;
    settings.endpoint = trimmedOr(values[0], AiSettings::defaultEndpoint());
    settings.model = trimmedOr(values[1], AiSettings::defaultModel());
    settings.apiKey = values[2].value_or(QString());
    settings.timeoutSeconds = timeoutFrom(values[3]);
    settings.reasoningEffort = aiReasoningEffortFromStorage(values[4]);
    co_return settings;
}

QCoro::Task<> AiSettingsStore::save(AiSettings settings) const
{
    // This comes before the first write is created, because a QCoro task starts running as soon as
    // its function is called.
    if (const auto problem = settings.validate())
        throw ArgumentError(*problem);
    const std::shared_ptr<SecureKeyValueStore> store = m_store;
    std::vector<QCoro::Task<>> writes;
    writes.push_back(store->write(QString::fromUtf16(endpointKey), ecma::trim(settings.endpoint)));
    writes.push_back(store->write(QString::fromUtf16(modelKey), ecma::trim(settings.model)));
    writes.push_back(store->write(QString::fromUtf16(apiKeyKey), ecma::trim(settings.apiKey)));
    writes.push_back(store->write(QString::fromUtf16(timeoutKey), QString::number(settings.timeoutSeconds)));
    // modelDefault has no storage value and passes nullopt; load turns a missing value back into
    // modelDefault.
    writes.push_back(store->write(QString::fromUtf16(reasoningEffortKey), storageValue(settings.reasoningEffort)));
    co_await awaitAll(std::move(writes));
}

} // namespace zembra

