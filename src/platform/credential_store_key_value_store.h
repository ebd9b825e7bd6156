#pragma once

#include "data/ai/secure_key_value_store.h"
#include "platform/credential_store.h"

#include <memory>

namespace zembra {

// The AI settings' key/value store over the system's credential store (the
// desktop keyring, never a plain-text fallback). Writing none deletes the
// entry.
class CredentialStoreKeyValueStore : public SecureKeyValueStore
{
public:
    explicit CredentialStoreKeyValueStore(std::shared_ptr<CredentialStore> store);
    // Over a store the caller keeps alive (the platform plug-in's).
    explicit CredentialStoreKeyValueStore(CredentialStore &store);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, std::optional<QString> value) override;

private:
    std::shared_ptr<CredentialStore> m_store;
};

} // namespace zembra
