// libsodium's secret-key box behind the program's table: the module's one exported function.

#include "appcode/modules/crypto.h"

#include <sodium.h>

#include <QtGlobal>

namespace {

bool start()
{
    // sodium_init gives 0 the first time, 1 when already done and -1 on failure, so a repeated
    // start also succeeds.
    return sodium_init() >= 0;
}

void random_bytes(unsigned char *out, std::size_t size)
{
    randombytes_buf(out, size);
}

void make_key(unsigned char *key)
{
    crypto_secretbox_keygen(key);
}

// The box needs room for size plus the MAC: 32 plain bytes make a box of 48. A nonce must not be
// used twice with one key.
void seal(unsigned char *box, const unsigned char *plain, std::size_t size, const unsigned char *nonce,
          const unsigned char *key)
{
    crypto_secretbox_easy(box, plain, size, nonce, key);
}

// box_size counts the MAC too, so a box of 48 bytes yields 32 plain ones. False means the box was
// too short or did not authenticate under this nonce and key.
bool open(unsigned char *plain, const unsigned char *box, std::size_t box_size, const unsigned char *nonce,
          const unsigned char *key)
{
    return crypto_secretbox_open_easy(plain, box, box_size, nonce, key) == 0;
}

const CryptoModuleTable table{{CryptoModuleTable::current_version, sizeof(CryptoModuleTable)},
                              crypto_secretbox_KEYBYTES,
                              crypto_secretbox_NONCEBYTES,
                              crypto_secretbox_MACBYTES,
                              &start,
                              &random_bytes,
                              &make_key,
                              &seal,
                              &open};

}  // namespace

extern "C" Q_DECL_EXPORT const program_modules::TableHead *zeltamar_module_table()
{
    return &table.head;
}
