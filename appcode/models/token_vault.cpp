#include "appcode/models/token_vault.h"

#include "appcode/models/models.h"
#include "appcode/models/private_paths.h"
#include "appcode/modules/crypto.h"
#include "appcode/modules/keychain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

namespace {

const QString service = QStringLiteral("Zeltamar");
const QString key_name = QStringLiteral("token_key");
const QString sealed_prefix = QStringLiteral("sb1:");

std::shared_ptr<SecretStore> &secret_store()
{
    static std::shared_ptr<SecretStore> store = std::make_shared<KeychainSecretStore>();
    return store;
}

std::optional<QByteArray> &cached_key()
{
    static std::optional<QByteArray> key;
    return key;
}

// The key is as long as the box's key (crypto_secretbox_KEYBYTES); known here without the library,
// so a key file is judged before the library is loaded.
constexpr int key_bytes = 32;

// libsodium, loaded with the first token sealed or opened.
const CryptoModuleTable &crypto()
{
    QString error;
    const CryptoModuleTable *module = program_modules::load<CryptoModuleTable>(&error);
    if (!module)
        throw StoreError(QStringLiteral("the cryptography library could not be loaded: ") + error);
    if (!module->start() || module->key_bytes != std::size_t(key_bytes))
        throw StoreError(QStringLiteral("the cryptography library could not start"));
    return *module;
}

bool valid_key(const QByteArray &key)
{
    return key.size() == key_bytes;
}

std::optional<QByteArray> read_key_file()
{
    QFile file(token_vault::key_file_path());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = file.readAll();
    if (!valid_key(key))
        return std::nullopt;
    return key;
}

bool write_key_file(const QByteArray &key)
{
    // Created 0600: the key is never readable by others, not even for a moment.
    const int fd = private_paths::create_file(token_vault::key_file_path());
    if (fd < 0)
        return false;
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        QFile::remove(token_vault::key_file_path());
        return false;
    }
    return true;
}

// The key file wins when it exists: a kiosk unit then never waits on a keyring that is not there.
std::optional<QByteArray> find_key()
{
    if (cached_key())
        return cached_key();
    if (auto key = read_key_file())
        return cached_key() = key;
    if (auto key = secret_store()->read(key_name); key && valid_key(*key))
        return cached_key() = key;
    return std::nullopt;
}

QByteArray make_key(const CryptoModuleTable &sodium)
{
    QByteArray key(key_bytes, '\0');
    sodium.make_key(reinterpret_cast<unsigned char *>(key.data()));
    if (secret_store()->write(key_name, key))
        return *(cached_key() = key);
    // Only asked for when no valid key was found: a damaged key file would otherwise block every
    // later login, and what it sealed cannot be opened anyway.
    if (QFileInfo::exists(token_vault::key_file_path()) && !read_key_file())
        QFile::remove(token_vault::key_file_path());
    if (write_key_file(key))
        return *(cached_key() = key);
    throw StoreError(QStringLiteral("no place to keep the token key"));
}

constexpr int keyring_timeout_ms = 3000;  // a keyring that never answers counts as none

}  // namespace

// QtKeychain is loaded with the first use of the keyring; without it the keyring counts as none.
std::optional<QByteArray> KeychainSecretStore::read(const QString &key)
{
    const KeychainModuleTable *module = program_modules::load<KeychainModuleTable>();
    if (!module)
        return std::nullopt;
    return module->read(service, key, keyring_timeout_ms);
}

bool KeychainSecretStore::write(const QString &key, const QByteArray &secret)
{
    const KeychainModuleTable *module = program_modules::load<KeychainModuleTable>();
    return module && module->write(service, key, secret, keyring_timeout_ms);
}

std::optional<QByteArray> MemorySecretStore::read(const QString &key)
{
    if (!available || !secrets.contains(key))
        return std::nullopt;
    return secrets.value(key);
}

bool MemorySecretStore::write(const QString &key, const QByteArray &secret)
{
    if (!available)
        return false;
    secrets.insert(key, secret);
    return true;
}

namespace token_vault {

void set_secret_store(std::shared_ptr<SecretStore> store)
{
    secret_store() = std::move(store);
    reset();
}

void reset()
{
    if (cached_key())
        explicit_bzero(cached_key()->data(), size_t(cached_key()->size()));  // not optimised away
    cached_key().reset();
}

QString key_file_path()
{
    return QDir(store_folder()).absoluteFilePath(QStringLiteral("zeltamar.key"));
}

bool is_sealed(const QString &stored)
{
    return stored.startsWith(sealed_prefix);
}

QString seal(const QUuid &token)
{
    const CryptoModuleTable &sodium = crypto();
    std::optional<QByteArray> key = find_key();
    if (!key)
        key = make_key(sodium);
    const QByteArray plain = token.toRfc4122();
    QByteArray box(int(sodium.nonce_bytes + sodium.mac_bytes) + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    sodium.random_bytes(nonce, sodium.nonce_bytes);
    sodium.seal(nonce + sodium.nonce_bytes, reinterpret_cast<const unsigned char *>(plain.constData()), size_t(plain.size()),
                nonce, reinterpret_cast<const unsigned char *>(key->constData()));
    return sealed_prefix + QString::fromLatin1(box.toBase64());
}

std::optional<QUuid> open(const QString &stored)
{
    if (!is_sealed(stored)) {
        const QUuid plain = store_values::parse_uuid(stored);  // written by an earlier version
        if (plain.isNull())
            return std::nullopt;
        return plain;
    }
    const CryptoModuleTable &sodium = crypto();
    const QByteArray box = QByteArray::fromBase64(stored.mid(sealed_prefix.size()).toLatin1());
    const int overhead = int(sodium.nonce_bytes + sodium.mac_bytes);
    if (box.size() != overhead + 16)
        return std::nullopt;
    const std::optional<QByteArray> key = find_key();
    if (!key)
        return std::nullopt;
    QByteArray plain(16, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    if (!sodium.open(reinterpret_cast<unsigned char *>(plain.data()), nonce + sodium.nonce_bytes,
                     size_t(box.size()) - sodium.nonce_bytes, nonce,
                     reinterpret_cast<const unsigned char *>(key->constData())))
        return std::nullopt;
    return QUuid::fromRfc4122(plain);
}

}  // namespace token_vault
