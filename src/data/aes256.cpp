/*
 * Enciphers and deciphers text with a key and IV derived from a passphrase and a salt. Encrypt
 * writes the salt in front of the ciphertext, and Decrypt reads it back from there to derive the
 * same pair. Failures of the crypto layer leave both methods as CipherError.
 */
#include "data/aes256.h"

#include <algorithm>

#include "engine/crypto/crypto.h"

namespace deadlanes {
namespace {

constexpr std::string_view kMagic = "Salted__";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct KeyIv {
    engine::crypto::Aes256Key key;
    engine::crypto::AesIv iv;
};

// EVP_BytesToKey(MD5, count 1): D1 = MD5(P|S), Dn = MD5(Dn-1|P|S); key = D1|D2, IV = D3.
KeyIv DeriveKeyIv(std::string_view passphrase, std::string_view salt) {
    std::string ps;
    ps.append(passphrase).append(salt);
    auto d1 = engine::crypto::Md5(ps);
    // Each MD5 digest has 16 bytes, so three of them give the 48 needed: 32 for the key and 16 for
    // the IV. Each digest after the first also takes in the one before it, so their order matters.
    std::string in(reinterpret_cast<const char*>(d1.data()), d1.size());
    auto d2 = engine::crypto::Md5(in + ps);
    in.assign(reinterpret_cast<const char*>(d2.data()), d2.size());
    auto d3 = engine::crypto::Md5(in + ps);
    KeyIv k;
    std::copy(d1.begin(), d1.end(), k.key.begin());
    std::copy(d2.begin(), d2.end(), k.key.begin() + 16);
    std::copy(d3.begin(), d3.end(), k.iv.begin());
    return k;
}

}  // namespace

std::string AES256::Encrypt(std::string_view text, std::string_view passphrase) const {
    try {
        std::string salt = engine::crypto::RandomBytes(8);
        KeyIv k = DeriveKeyIv(passphrase, salt);
        std::string out(kMagic);
        // The salt travels in the clear because deciphering cannot derive the key without it.
        out += salt;
        out += engine::crypto::Aes256CbcEncrypt(text, k.key, k.iv);
        return engine::crypto::Base64Encode(out);
    } catch (const engine::crypto::CryptoError& e) {
        throw CipherError(std::string("cannot encipher: ") + e.what());
    }
}

std::string AES256::Decrypt(std::string_view encrypted, std::string_view passphrase) const {
    auto bytes = engine::crypto::Base64Decode(encrypted);
    if (!bytes) throw CipherError("the text is not valid Base64");
    if (bytes->empty()) return {};
    if (bytes->size() < kMagic.size()) throw CipherError("the text decodes to fewer than 8 bytes");
    // The order of these checks decides the outcome: 5 bytes throw, 12 bytes with another
    // beginning give "", and 12 bytes that begin with the marker pass here and throw on the next
    // check.
    if (std::string_view(*bytes).substr(0, kMagic.size()) != kMagic) return {};
    if (bytes->size() < 16) throw CipherError("the salted header is shorter than 16 bytes");
    std::string_view all(*bytes);
    std::optional<std::string> clear;
    try {
        // Bytes 0 to 7 are the marker, 8 to 15 the salt, and the ciphertext starts at 16.
        KeyIv k = DeriveKeyIv(passphrase, all.substr(8, 8));
        clear = engine::crypto::Aes256CbcDecrypt(all.substr(16), k.key, k.iv);
    } catch (const engine::crypto::CryptoError& e) {
        throw CipherError(std::string("cannot decipher: ") + e.what());
    }
    if (!clear)
        throw CipherError("the ciphertext does not decipher: wrong passphrase or damaged data");
    if (std::string_view(*clear).substr(0, kBom.size()) == kBom) clear->erase(0, kBom.size());
    return std::move(*clear);
}

}  // namespace deadlanes
