#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

// The reward server's wire format: AES-128 in ECB mode with PKCS7 padding. The key is the
// 16 bytes of the configured text key. Absent on a wrong key length or a bad padding.
std::optional<std::string> aes128EcbEncrypt(std::string_view key16, std::string_view plain);
std::optional<std::string> aes128EcbDecrypt(std::string_view key16, std::string_view cipher);

// `bytes` bytes from the system's cryptographic random source, as lower-case hex. Never from
// the game's seeded generator: two runs with one seed must not make the same ids. Absent when
// the source fails.
std::optional<std::string> randomHex(size_t bytes);

}  // namespace platform::crypto
