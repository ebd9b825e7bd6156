/*
 * Forwards reads and writes to a credential store that is either shared or borrowed from the
 * caller.
 */
#include "platform/credential_store_key_value_store.h"

namespace zembra {

CredentialStoreKeyValueStore::CredentialStoreKeyValueStore(std::shared_ptr<CredentialStore> store)
    : m_store(std::move(store))
{
}

// The aliasing constructor with an empty owner holds the pointer without counting it, so this
// class never deletes the store.
CredentialStoreKeyValueStore::CredentialStoreKeyValueStore(CredentialStore &store)
    : m_store(std::shared_ptr<CredentialStore>(), &store)
{
}

QCoro::Task<std::optional<QString>> CredentialStoreKeyValueStore::read(QString key)
{
    // The local copy keeps a shared store alive while the coroutine is suspended.
    const std::shared_ptr<CredentialStore> store = m_store;
    co_return co_await store->read(std::move(key));
}

QCoro::Task<> CredentialStoreKeyValueStore::write(QString key, std::optional<QString> value)
{
    const std::shared_ptr<CredentialStore> store = m_store;
    if (value)
        co_await store->write(std::move(key), std::move(*value));
    else
        co_await store->remove(std::move(key));
}

} // namespace zembra
