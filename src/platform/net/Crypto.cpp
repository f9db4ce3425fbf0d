/*
 * Encrypts and decrypts whole strings in memory with OpenSSL, and makes random hex ids. Both
 * cipher directions share run(), which checks sizes, then goes through init, update and final in
 * that order. A failed step gives an empty optional, never partial output.
 */
#include "platform/net/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>

namespace platform::crypto {
namespace {

constexpr size_t kBlock = 16;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// One EVP pass; PKCS7 padding is OpenSSL's default, so Final adds it on encryption and
// checks every padding byte on decryption.
std::optional<std::string> run(bool encrypt, std::string_view key16, std::string_view in) {
    if (key16.size() != kBlock) return std::nullopt;
    // Padded ciphertext is never empty and fills whole blocks: 16 plain bytes encrypt to 32, and
    // an empty text to 16.
    if (!encrypt && (in.empty() || in.size() % kBlock != 0)) return std::nullopt;
    // EVP counts in int; the spare block keeps written + tail within range too.
    if (in.size() > static_cast<size_t>(std::numeric_limits<int>::max()) - kBlock) return std::nullopt;

    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    const auto* key = reinterpret_cast<const unsigned char*>(key16.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;

    // Padding adds 1 to 16 bytes, so one extra block is room enough: 5 bytes in reserve 21, and
    // the resize keeps 16.
    std::string out(in.size() + kBlock, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1)
        return std::nullopt;
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1) return std::nullopt;
    out.resize(static_cast<size_t>(written + tail));
    return out;
}

}  // namespace

std::optional<std::string> aes128EcbEncrypt(std::string_view key16, std::string_view plain) {
    return run(true, key16, plain);
}

std::optional<std::string> aes128EcbDecrypt(std::string_view key16, std::string_view cipher) {
    return run(false, key16, cipher);
}

std::optional<std::string> randomHex(size_t bytes) {
    if (bytes == 0 || bytes > 1024) return std::nullopt;
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) return std::nullopt;
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes * 2);
    // Unsigned, so bytes from 0x80 up do not become negative indexes: 0xAF gives 10 and 15, "af".
    for (unsigned char c : raw) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

}  // namespace platform::crypto
