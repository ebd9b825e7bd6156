#pragma once

#include "data/ai/secure_key_value_store.h"

#include <QHash>
#include <QSet>

namespace zembra {

// Keeps entries in memory. A key named in failingKeys fails every read and
// write of that key, as an unavailable credential store does.
class InMemoryKeyValueStore : public SecureKeyValueStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, std::optional<QString> value) override;

    void failOn(const QString &key) { failingKeys.insert(key); }

    QHash<QString, QString> entries;
    QSet<QString> failingKeys;
};

} // namespace zembra
