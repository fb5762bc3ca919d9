#pragma once
// Thin wrappers on OpenSSL's EVP interface: AES-256-CBC, MD5, cryptographic random bytes and
// standard Base64. Byte strings travel as std::string; no OpenSSL type leaks out of here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::crypto {

// The library refused an operation that cannot fail on good input (out of memory, no entropy).
class CryptoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using Md5Digest = std::array<std::uint8_t, 16>;
using Aes256Key = std::array<std::uint8_t, 32>;
using AesIv = std::array<std::uint8_t, 16>;

Md5Digest Md5(std::string_view bytes);

// `count` bytes from the cryptographically strong generator. Throws CryptoError when it has none.
std::string RandomBytes(std::size_t count);

// AES-256-CBC with PKCS#7 padding. Encrypting never fails on valid arguments (throws CryptoError
// otherwise); decrypting gives nullopt when the ciphertext is not a whole number of blocks or its
// padding is wrong (wrong key or damaged data).
std::string Aes256CbcEncrypt(std::string_view plain, const Aes256Key& key, const AesIv& iv);
std::optional<std::string> Aes256CbcDecrypt(std::string_view cipher, const Aes256Key& key,
                                            const AesIv& iv);

// Standard alphabet with "=" padding, on one line.
std::string Base64Encode(std::string_view bytes);
// Spaces, tabs and line breaks anywhere are skipped; anything else outside the alphabet, a
// length that is not a multiple of four after that, or misplaced padding gives nullopt.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace engine::crypto
