#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

// The reward server's wire format: AES-128 in ECB mode with PKCS7 padding. The key is the
// 16 bytes of the configured text key. Absent on a wrong key length or a bad padding.
std::optional<std::string> aes128EcbEncrypt(std::string_view key16, std::string_view plain);
std::optional<std::string> aes128EcbDecrypt(std::string_view key16, std::string_view cipher);

}  // namespace platform::crypto
