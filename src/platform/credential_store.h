#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zembra {

// The secure store of secrets (the desktop's keyring). Values never leave it
// except to the caller that reads them; failures throw StateError with a
// fixed message that never holds a value.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // Nothing when no entry exists under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an entry that does not exist succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The desktop keyring through qtkeychain, without its plain-text fallback.
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace zembra
