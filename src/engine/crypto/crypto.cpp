/*
 * Wraps libcrypto for digests, random bytes, AES-256-CBC and Base64, keeping no state between
 * calls. The digest and cipher functions each create their own context and hold it in a
 * unique_ptr, so a throw or an early return still frees it. A failed set-up throws CryptoError,
 * while ciphertext or Base64 text that cannot be decoded comes back as nullopt. Lengths that
 * OpenSSL takes as int go through CheckedLength first.
 */
#include "engine/crypto/crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace engine::crypto {
namespace {

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The margin of 64 keeps len + tail within int: padding makes the ciphertext at most 16 bytes
// longer than the input.
int CheckedLength(std::size_t n) {
    if (n > static_cast<std::size_t>(INT_MAX - 64))
        throw CryptoError("input too large for the cipher");
    return static_cast<int>(n);
}

// Gives 0 to 63 for the alphabet, for example 'b' is 27 and '0' is 52, and -1 for the rest, "="
// included; Base64Decode therefore tests for "=" before it calls this.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// A fixed set, so the result does not change with the C locale as std::isspace can.
bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

Md5Digest Md5(std::string_view bytes) {
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    Md5Digest out{};
    unsigned int len = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 || len != out.size())
        throw CryptoError("MD5 digest failed");
    return out;
}

std::string RandomBytes(std::size_t count) {
    std::string out(count, '\0');
    // A count of 0 skips the generator and returns an empty string.
    if (count > 0 &&
        RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), CheckedLength(count)) != 1)
        throw CryptoError("the cryptographic random source failed");
    return out;
}

std::string Aes256CbcEncrypt(std::string_view plain, const Aes256Key& key, const AesIv& iv) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1)
        throw CryptoError("AES-256-CBC set-up failed");
    // PKCS#7 adds 1 to 16 bytes, a full block when the input is already a multiple of 16, so 16
    // spare bytes cover the worst case.
    std::string out(plain.size() + 16, '\0');
    int len = 0, tail = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    // Update writes the whole blocks and Final the padded last one right behind them. For 20 bytes
    // of input len is 16 and tail is 16, so the 36-byte buffer is cut to 32.
    if (EVP_EncryptUpdate(ctx.get(), dst, &len, Bytes(plain), CheckedLength(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), dst + len, &tail) != 1)
        throw CryptoError("AES-256-CBC encryption failed");
    out.resize(static_cast<std::size_t>(len + tail));
    return out;
}

std::optional<std::string> Aes256CbcDecrypt(std::string_view cipher, const Aes256Key& key,
                                            const AesIv& iv) {
    // Padding makes even an empty plaintext one block long, so empty ciphertext cannot be valid.
    if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1)
        throw CryptoError("AES-256-CBC set-up failed");
    std::string out(cipher.size() + 16, '\0');
    int len = 0, tail = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    // With padding on, the last block is held back for Final, which strips the padding: 32 bytes
    // that hold a 20-byte text give 16 here and 4 there.
    if (EVP_DecryptUpdate(ctx.get(), dst, &len, Bytes(cipher), CheckedLength(cipher.size())) != 1)
        return std::nullopt;
    if (EVP_DecryptFinal_ex(ctx.get(), dst + len, &tail) != 1) return std::nullopt;  // bad padding
    out.resize(static_cast<std::size_t>(len + tail));
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    if (bytes.empty()) return {};
    // EVP_EncodeBlock writes a terminating NUL after the text.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    // The returned count leaves out the NUL: 5 bytes need a buffer of 9, n is 8, and the resize
    // drops the extra byte.
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(bytes),
                            CheckedLength(bytes.size()));
    if (n < 0) throw CryptoError("Base64 encoding failed");
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    // Validate here rather than trusting EVP_DecodeBlock, which accepts stray padding and
    // reports the padded length.
    std::string clean;
    clean.reserve(text.size());
    for (unsigned char c : text) {
        if (IsSpace(c)) continue;
        if (c != '=' && Base64Value(c) < 0) return std::nullopt;
        clean.push_back(static_cast<char>(c));
    }
    if (clean.size() % 4 != 0) return std::nullopt;
    // Empty or all-whitespace text is valid and decodes to an empty string, not to nullopt.
    if (clean.empty()) return std::string();
    std::size_t pad = 0;
    while (pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
    if (pad > 2) return std::nullopt;
    // find gives the first "=". In "YQ==" that is 2, equal to 4 - 2, and passes; in "Y=Q=" it is
    // 1, below 4 - 1, and fails. Without any "=" it gives npos, which passes.
    if (clean.find('=') < clean.size() - pad) return std::nullopt;  // "=" only at the very end

    const std::size_t whole = clean.size() / 4 * 3;
    std::string out(whole + 1, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(clean),
                            CheckedLength(clean.size()));
    // EVP_DecodeBlock counts padding as zero bytes: "YQ==" gives n = 3 = whole, and taking off pad
    // = 2 leaves the one real byte.
    if (n < 0 || static_cast<std::size_t>(n) != whole) return std::nullopt;
    out.resize(whole - pad);
    return out;
}

}  // namespace engine::crypto
