/*
 * Serves reads and writes from a hash in memory, and throws StateError before touching the hash
 * when the key is listed in failingKeys.
 */
#include "data/ai/in_memory_key_value_store.h"

#include "data/util/errors.h"

namespace zembra {

QCoro::Task<std::optional<QString>> InMemoryKeyValueStore::read(QString key)
{
    if (failingKeys.contains(key))
        throw StateError(QStringLiteral("The secure credential store could not be read."));
    const auto found = entries.constFind(key);
    if (found == entries.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> InMemoryKeyValueStore::write(QString key, std::optional<QString> value)
{
    if (failingKeys.contains(key))
        throw StateError(QStringLiteral("The secure credential store could not be written."));
    // An empty string is a value and is stored; only a missing optional removes the entry.
    if (value)
        entries.insert(key, *value);
    else
        entries.remove(key);
    co_return;
}

} // namespace zembra
