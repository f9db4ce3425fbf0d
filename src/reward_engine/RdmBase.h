#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/WallClock.h"
#include "platform/net/Http.h"

class RdmTaskHost;
namespace engine {
class Random;
}

// Shared low-level helpers of the reward engine: diagnostic log, the two exchanges with the
// reward server, the stored-file access and culture-independent number and time texts.
class RdmBase {
public:
    // result: the decrypted answer, absent when it does not decrypt.
    using SuccessDelegate = std::function<void(const std::optional<std::string>& result)>;
    using PlainSuccessDelegate = std::function<void(const std::string& result)>;
    using FailDelegate = std::function<void(long long code, const std::string& errorMsg)>;

    static constexpr double POST_TIMEOUT_SECONDS = 15;
    static constexpr double GET_TIMEOUT_SECONDS = 5;

    // The advertising SDK's debug switch. Callers test it before building a costly line.
    static bool LogEnabled();
    // "rdm:" + s while the switch is on (a text that already starts with "rdm:" keeps one prefix).
    static void Log(std::string_view s);
    static void LogException(std::string_view s, std::string_view e);
    // Always written: failures of the exchanges and of the configuration's rules.
    static void LogAlways(std::string_view s);

    // Encrypted exchange: body = Base64(AES-128-ECB-PKCS7(jsonBody)), "text/plain", 15 s, plus
    // any extra headers. The answer is decrypted the same way. Failures (HTTP, network, no
    // client, no key) call fail on a later frame, never inside this call; code is the HTTP
    // status, 0 when no answer arrived.
    static void HttpPostJson(RdmTaskHost& host, const std::string& url, const std::string& jsonBody,
                             const std::string& aesSecret, SuccessDelegate success, FailDelegate fail,
                             const platform::HttpClient::Headers& headers = {});
    // Plain GET, 5 s; the answer text as it came.
    static void HttpGET(RdmTaskHost& host, const std::string& url, PlainSuccessDelegate success, FailDelegate fail);

    static std::optional<std::string> AesEncryptorBase64(std::string_view text, std::string_view key);
    static std::optional<std::string> AesDecryptorBase64(std::string_view text, std::string_view key);

    // Whole files in the application's data folder, readable by the owner only (0600); written
    // through a temporary file and a rename, so a crash leaves either the old or the new copy.
    static bool SaveFile(const std::string& filename, const std::string& data);
    static std::optional<std::string> LoadFile(const std::string& filename);

    static std::string GetSystem() { return "android"; }

    // "." decimal numbers with an optional sign and exponent, surrounding blanks allowed.
    // Absent for anything else, and for values that are not finite.
    static std::optional<double> ParseDouble(std::string_view s);
    // Decimal 32-bit integer with an optional sign, surrounding blanks allowed.
    static std::optional<int> ParseInt32(std::string_view s);
    // General format with 15 significant digits: "0.1", "1E-05", "1.5E+20".
    static std::string DoubleToString(double d);
    // Shortest round-trip form of a single-precision value: "0.1", "1E+07".
    static std::string FloatToString(float f);

    // Whole seconds since 1970; only differences of two readings are used.
    static int64_t ToTimestamp(const engine::LocalDateTime& value) { return value.epochSeconds; }
    static engine::LocalDateTime FromTimestamp(int64_t timestamp) { return engine::localFromEpoch(timestamp, 0); }
    // The device clock (the world's wall clock; the system clock when there is no world).
    static int64_t NowSeconds();
    // The engine's own random source (RdmSdk::random; a fixed-seed fallback without an engine).
    static engine::Random& Rng();

    // Server texts shown to the player: markup tags and control characters removed, at most
    // 200 characters kept.
    static std::string StripMarkup(std::string_view s);
    // Currency names embed in store keys: [A-Za-z0-9_]+, at most 64 characters.
    static bool IsValidCurrencyName(std::string_view s);
    // The configured reward server address joined with a path: "" when none is configured, and
    // when the address is not one the engine talks to (see IsAllowedServerAddress).
    static std::string ServerUrl(std::string_view path);
    // https, or plain http on a loopback host only (127.0.0.0/8, "localhost", [::1]): the
    // exchanges carry accounts and decide payments, so they never cross a network in the clear.
    // An address with user information ("user@host") is refused.
    static bool IsAllowedServerAddress(std::string_view base);
};
