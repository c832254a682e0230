#pragma once
// The secret-key box of libsodium (XSalsa20-Poly1305), made available by the module
// `zeltamar_crypto.so`: the login token is sealed with it at rest.

#include "appcode/modules/module_loader.h"

#include <cstddef>
#include <cstdint>

struct CryptoModuleTable
{
    static constexpr const char *file_name = "zeltamar_crypto.so";
    static constexpr std::uint32_t current_version = 1;

    program_modules::TableHead head;
    std::size_t key_bytes;    // crypto_secretbox_KEYBYTES
    std::size_t nonce_bytes;  // crypto_secretbox_NONCEBYTES
    std::size_t mac_bytes;    // crypto_secretbox_MACBYTES
    bool (*start)();          // sodium_init(); false when the library cannot start
    void (*random_bytes)(unsigned char *out, std::size_t size);
    void (*make_key)(unsigned char *key);
    void (*seal)(unsigned char *box, const unsigned char *plain, std::size_t size, const unsigned char *nonce,
                 const unsigned char *key);
    // False when the box was not sealed with this key and nonce, or was altered.
    bool (*open)(unsigned char *plain, const unsigned char *box, std::size_t box_size, const unsigned char *nonce,
                 const unsigned char *key);
};
