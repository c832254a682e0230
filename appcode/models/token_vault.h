#pragma once
// The login token is a credential: the database holds it only sealed (libsodium secretbox) with a
// random per-installation key. The key lives in the operating system's secret store when one
// answers, else in an owner-only file beside the database.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual std::optional<QByteArray> read(const QString &key) = 0;
    virtual bool write(const QString &key, const QByteArray &secret) = 0;
};

// The desktop keyring through QtKeychain; answers nothing where no keyring runs (kiosk, CI).
class KeychainSecretStore : public SecretStore
{
public:
    std::optional<QByteArray> read(const QString &key) override;
    bool write(const QString &key, const QByteArray &secret) override;
};

// Keeps secrets in memory only (tests); `available` false acts as a machine without a keyring.
class MemorySecretStore : public SecretStore
{
public:
    explicit MemorySecretStore(bool keyring_available = true) : available(keyring_available) {}
    std::optional<QByteArray> read(const QString &key) override;
    bool write(const QString &key, const QByteArray &secret) override;
    bool available;
    QHash<QString, QByteArray> secrets;
};

namespace token_vault {
// Replaces the secret store (tests) and forgets the cached key.
void set_secret_store(std::shared_ptr<SecretStore> store);
// Forgets the cached key; the next use looks it up again (a new database folder).
void reset();
QString key_file_path();

// Whether a stored token text is in the sealed form.
bool is_sealed(const QString &stored);
// The sealed text for a token; throws StoreError when no key can be kept anywhere.
QString seal(const QUuid &token);
// The token of a stored text, sealed or plain (earlier versions); nullopt when it cannot be read.
std::optional<QUuid> open(const QString &stored);
}  // namespace token_vault
