#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Standard Base64 (RFC 4648 section 4): alphabet A-Z a-z 0-9 + /, padded with '='.
std::string base64Encode(std::span<const uint8_t> bytes);
std::string base64Encode(std::string_view bytes);

// Strict decoding: the length must be a multiple of 4, only alphabet characters are allowed
// (no whitespace, no line breaks), '=' only as one or two final padding characters, and the
// unused bits before the padding must be zero. Anything else answers nullopt. "" decodes to
// an empty byte list.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);
// Same rules, answering the bytes as a string (for text payloads).
std::optional<std::string> base64DecodeToString(std::string_view text);

}  // namespace platform
