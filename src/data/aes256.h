#pragma once
// Passphrase-based string cipher in the salted format of OpenSSL's "enc" tool:
// Base64("Salted__" + 8-byte salt + AES-256-CBC ciphertext), key and IV derived from passphrase
// and salt as EVP_BytesToKey does with MD5 and one iteration. Texts made here open with
// `openssl enc -d -aes-256-cbc -md md5 -a -A` and the other way round.
#include <string>
#include <string_view>

#include "data/data_error.h"

namespace deadlanes {

class AES256 {
  public:
    // A fresh salt every call, so the same text never enciphers the same way twice.
    std::string Encrypt(std::string_view text, std::string_view passphrase) const;
    // White space around and inside the Base64 is skipped. Decoded bytes that are empty or do
    // not start with "Salted__" give "". Throws CipherError for text that is not Base64, decodes
    // to fewer than 8 bytes, a salted header shorter than 16 bytes, or ciphertext whose padding
    // does not check out. A leading UTF-8 byte-order mark of the clear text is dropped.
    std::string Decrypt(std::string_view encrypted, std::string_view passphrase) const;
};

}  // namespace deadlanes
