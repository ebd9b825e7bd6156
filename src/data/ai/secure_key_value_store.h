#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zembra {

// A store of secret strings by key: the system's credential store in the
// program, an in-memory one in tests. Failures throw; their messages never
// hold a stored value.
class SecureKeyValueStore
{
public:
    virtual ~SecureKeyValueStore() = default;

    // The stored value, or none when the key has no entry.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores the value; none deletes the key (deleting a missing key succeeds).
    virtual QCoro::Task<> write(QString key, std::optional<QString> value) = 0;
};

} // namespace zembra
