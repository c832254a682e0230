#pragma once
// The desktop keyring through QtKeychain, made available by the module `zeltamar_keychain.so`: it
// keeps the key of the login token where one runs.

#include "appcode/modules/module_loader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

struct KeychainModuleTable
{
    static constexpr const char *file_name = "zeltamar_keychain.so";
    static constexpr std::uint32_t current_version = 1;

    program_modules::TableHead head;
    // Both wait for the keyring, at most `timeout_ms`; a keyring that does not answer counts as none.
    std::optional<QByteArray> (*read)(const QString &service, const QString &key, int timeout_ms);
    bool (*write)(const QString &service, const QString &key, const QByteArray &secret, int timeout_ms);
};
