/*
 * Gives the reward engine one place for exchanges with its server, whole-file storage and text
 * handling that does not depend on the device's language. A POST runs from address check through
 * encryption to sending, and its answer comes back through trimming, Base64 and decryption; a GET
 * skips the cipher steps. Problems found before sending are handed to the task host as a
 * zero-delay step, so callers see them on the same asynchronous path as network failures. Number
 * formatting works in two stages, first splitting a scientific text into digits and exponent, then
 * laying these out again. Apart from the fallback random source nothing is kept between calls;
 * settings, data folder and ad SDK are read from the platform services each time.
 */
#include "reward_engine/RdmBase.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/engine/Random.h"
#include "platform/engine/World.h"
#include "platform/net/Crypto.h"
#include "platform/store/Base64.h"
#include "reward_engine/RdmSdk.h"
#include "reward_engine/RdmTaskHost.h"

namespace {

constexpr std::string_view PREFIX = "rdm:";

// Returns a view into the caller's text, so that text must outlive the result. A text of blanks
// only becomes empty, which both parsers treat as absent.
std::string_view trimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A leading '+' is allowed by the decimal texts the server writes; from_chars does not take it.
std::string_view dropPlus(std::string_view s) {
    // The sign goes only when no second sign follows. Otherwise "+-5" would turn into "-5" and be
    // accepted; kept whole, it is rejected by from_chars, as is a lone "+".
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

std::string withPrefix(std::string_view s) {
    if (s.substr(0, PREFIX.size()) == PREFIX) return std::string(s);
    std::string line(PREFIX);
    line += s;
    return line;
}

// digits (no leading zero unless the value is 0) and decimal exponent of the first digit,
// formatted the way the general format does: fixed inside (-5, threshold), else scientific.
std::string generalForm(bool negative, std::string digits, int exponent, int threshold) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Zeros at the end were removed first, so digits holds only significant ones and its length
    // decides below whether a decimal point is needed.
    std::string out = negative ? "-" : "";
    if (exponent > -5 && exponent < threshold) {
        if (exponent >= 0) {
            // An exponent of 2 means three digits before the point: "12345" becomes "123.45",
            // while "1" with exponent 3 is filled up with zeros to "1000".
            size_t intLen = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
            } else {
                out += digits.substr(0, intLen);
                out += '.';
                out += digits.substr(intLen);
            }
        } else {
            out += "0.";
            // The exponent counts the places to the first digit, one of which the digit takes
            // itself. Digits "15" with exponent -4 get three zeros and give "0.00015".
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        }
        return out;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    char exp[16];
    // At least two exponent digits are written, so -5 gives "E-05", while a three-digit exponent
    // keeps all its digits.
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp;
    return out;
}

// Splits "d.ddddde[+-]xx" into digits and exponent.
void splitScientific(std::string_view sci, bool& negative, std::string& digits, int& exponent) {
    // The text "-1.50e+02" yields negative, digits "150" and exponent 2. Zeros at the end stay in,
    // since generalForm removes them.
    negative = !sci.empty() && sci[0] == '-';
    if (negative) sci.remove_prefix(1);
    size_t e = sci.find_first_of("eE");
    std::string_view mant = sci.substr(0, e);
    digits.clear();
    for (char c : mant)
        if (c != '.') digits += c;
    exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view ex = sci.substr(e + 1);
        // from_chars refuses a leading plus sign, and both formatters write one for exponents of
        // zero and above; left in place, the exponent would stay 0.
        if (!ex.empty() && ex[0] == '+') ex.remove_prefix(1);
        std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
    }
}

std::string nonFinite(double d) {
    // NaN has to be tested first: it compares false with 0 and would otherwise come out as
    // "Infinity".
    if (std::isnan(d)) return "NaN";
    return d < 0 ? "-Infinity" : "Infinity";
}

}  // namespace

// Without an ad SDK the answer is false, so the switched log stays silent.
bool RdmBase::LogEnabled() {
    auto* sdk = platform::services().adSdk;
    return sdk && sdk->debug();
}

void RdmBase::Log(std::string_view s) {
    if (!LogEnabled()) return;
    platform::log::info(withPrefix(s));
}

// Text and cause become two separate lines, each with its own prefix. SaveFile and LoadFile report
// through here, so while the switch is off their return value is the only sign of a failure.
void RdmBase::LogException(std::string_view s, std::string_view e) {
    if (!LogEnabled()) return;
    platform::log::info(withPrefix(s));
    platform::log::info(withPrefix(e));
}

void RdmBase::LogAlways(std::string_view s) { platform::log::warn(withPrefix(s)); }

void RdmBase::HttpPostJson(RdmTaskHost& host, const std::string& url, const std::string& jsonBody,
                           const std::string& aesSecret, SuccessDelegate success, FailDelegate fail,
                           const platform::HttpClient::Headers& headers) {
    // The outer lambda may hold references because it runs only during this call. The step given
    // to the host runs after the call has returned, so it carries its own copies of fail, code and
    // msg.
    auto failLater = [&host, &fail](long long code, const std::string& msg) {
        LogAlways("http request failed");
        LogAlways(msg);
        host.After(0, [fail, code, msg] {
            if (fail) fail(code, msg);
        });
    };
    if (url.empty()) return failLater(0, "no reward server address is configured");
    // The address is checked before this, so no encryption work is done for a request that cannot
    // leave.
    auto body = AesEncryptorBase64(jsonBody, aesSecret);
    if (!body) return failLater(0, "the request could not be encrypted");
    // The completion keeps its own copy of the key, because the caller's string may be gone when
    // the answer arrives.
    bool sent = host.Post(url, *body, "text/plain", headers, POST_TIMEOUT_SECONDS,
                          [key = aesSecret, success, fail](const platform::HttpResponse& r) {
                              if (!r.ok()) {
                                  // The client's own error text is preferred; when it is empty the
                                  // status stands in, for example "HTTP 503".
                                  std::string err = r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error;
                                  LogAlways("http request failed");
                                  LogAlways(err);
                                  if (fail) fail(r.status, err);
                                  return;
                              }
                              // A line break around the answer is not part of the Base64 text. An
                              // answer that cannot be decoded or decrypted still goes to success,
                              // as an empty optional, so the caller must decide what an unreadable
                              // but delivered answer means.
                              auto plain = AesDecryptorBase64(trimBlanks(r.body), key);
                              if (success) success(plain);
                          });
    // A false result from Post is turned into a delayed failure, so the caller hears back in this
    // case too.
    if (!sent) failLater(0, "no http client");
}

void RdmBase::HttpGET(RdmTaskHost& host, const std::string& url, PlainSuccessDelegate success, FailDelegate fail) {
    auto failLater = [&host, &fail](long long code, const std::string& msg) {
        LogAlways("http request failed");
        LogAlways(msg);
        host.After(0, [fail, code, msg] {
            if (fail) fail(code, msg);
        });
    };
    if (url.empty()) return failLater(0, "no reward server address is configured");
    bool sent = host.Get(url, GET_TIMEOUT_SECONDS, [success, fail](const platform::HttpResponse& r) {
        if (!r.ok()) {
            std::string err = r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error;
            LogAlways("http request failed");
            LogAlways(err);
            if (fail) fail(r.status, err);
            return;
        }
        // The body is passed on untouched, without trimming or decryption; reading it is up to the
        // caller.
        if (success) success(r.body);
    });
    if (!sent) failLater(0, "no http client");
}

std::optional<std::string> RdmBase::AesEncryptorBase64(std::string_view text, std::string_view key) {
    auto cipher = platform::crypto::aes128EcbEncrypt(key, text);
    if (!cipher) {
        LogAlways("aes encryptor error");
        // AES-128 needs a key of exactly 16 bytes, so the length tells a configuration mistake
        // from a failure of the cipher. Only the reason is logged, not the key.
        LogAlways(key.size() != 16 ? "the key is not 16 bytes long" : "encryption failed");
        return std::nullopt;
    }
    return platform::base64Encode(*cipher);
}

std::optional<std::string> RdmBase::AesDecryptorBase64(std::string_view text, std::string_view key) {
    // Decoding and decryption fail with different messages, so a log shows whether the answer was
    // not Base64 at all or did not match the key.
    auto bytes = platform::base64DecodeToString(text);
    if (!bytes) {
        LogAlways("aes decryptor error");
        LogAlways("the answer is not Base64");
        return std::nullopt;
    }
    auto plain = platform::crypto::aes128EcbDecrypt(key, *bytes);
    if (!plain) {
        LogAlways("aes decryptor error");
        LogAlways("the answer does not decrypt with the configured key");
        return std::nullopt;
    }
    return plain;
}

bool RdmBase::SaveFile(const std::string& filename, const std::string& data) {
    const std::string& dir = platform::services().dataDir;
    if (dir.empty()) {
        LogException("save file to " + filename + " catch exception", "no data folder");
        return false;
    }
    // The temporary file lies beside its target, which keeps both on one file system, as rename
    // requires.
    std::string path = dir + "/" + filename, tmp = path + ".tmp";
    try {
        {
            // The inner block closes the stream before the rename below, so the file is complete
            // when it takes the final name.
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            if (!f) throw std::runtime_error("cannot open " + tmp);
            // Owner only before a byte is written, whatever the umask or an older copy allowed.
            namespace fs = std::filesystem;
            fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
            f.write(data.data(), static_cast<std::streamsize>(data.size()));
            // Flushing brings buffered bytes out now, so that an error such as a full disk shows
            // in the stream's state while the old copy is still in place.
            f.flush();
            if (!f) throw std::runtime_error("cannot write " + tmp);
        }
        std::filesystem::rename(tmp, path);
        return true;
    } catch (const std::exception& e) {
        LogException("save file to " + filename + " catch exception", e.what());
        // The error_code form keeps the clean-up from throwing out of the handler, and a temporary
        // file that was never created does no harm.
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return false;
    }
}

std::optional<std::string> RdmBase::LoadFile(const std::string& filename) {
    const std::string& dir = platform::services().dataDir;
    if (dir.empty()) return std::nullopt;
    std::string path = dir + "/" + filename;
    try {
        std::error_code ec;
        // With an error_code the test does not throw: a path that cannot be examined counts as
        // missing and gives nothing, without a log line.
        if (!std::filesystem::exists(path, ec)) return std::nullopt;
        std::ifstream f(path, std::ios::binary);
        if (!f) throw std::runtime_error("cannot open " + path);
        std::ostringstream ss;
        // Copying an empty file sets the fail bit on ss, not the bad bit on f, so an empty file
        // comes back as an empty string and differs from a missing one.
        ss << f.rdbuf();
        if (f.bad()) throw std::runtime_error("cannot read " + path);
        return ss.str();
    } catch (const std::exception& e) {
        LogException("read file with " + filename + " catch exception", e.what());
        return std::nullopt;
    }
}

std::optional<double> RdmBase::ParseDouble(std::string_view s) {
    s = dropPlus(trimBlanks(s));
    if (s.empty()) return std::nullopt;
    // from_chars also reads "inf" and "nan"; amounts must be finite numbers.
    char c0 = s[0] == '-' && s.size() > 1 ? s[1] : s[0];
    // The first character after an optional minus must be a digit or a point, so "-inf" stops here
    // at its "i".
    if (!(c0 == '.' || (c0 >= '0' && c0 <= '9'))) return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The number must fill the whole text: "12abc" is refused because parsing stops at the "a",
    // and "1e999" because it is out of range.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> RdmBase::ParseInt32(std::string_view s) {
    s = dropPlus(trimBlanks(s));
    if (s.empty()) return std::nullopt;
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    // "2147483648" is reported as out of range and "12.0" leaves ".0" unread; both give nothing
    // rather than a clipped or shortened value.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string RdmBase::DoubleToString(double d) {
    if (!std::isfinite(d)) return nonFinite(d);
    // Negative zero also compares equal to 0, so it is written without a sign.
    if (d == 0) return "0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", d);  // 15 significant digits, correctly rounded
    bool negative;
    std::string digits;
    int exponent;
    splitScientific(buf, negative, digits, exponent);
    // 0.1 + 0.2 rounds to 15 digits as 3 followed by zeros, exponent -1, and comes out as "0.3".
    // From exponent 15 on the form is scientific: 1e15 gives "1E+15".
    return generalForm(negative, digits, exponent, 15);
}

std::string RdmBase::FloatToString(float f) {
    if (!std::isfinite(f)) return nonFinite(f);
    if (f == 0) return "0";
    char buf[40];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);  // shortest round-trip
    if (ec != std::errc()) return "0";
    bool negative;
    std::string digits;
    int exponent;
    // to_chars writes no closing zero byte, so the length has to come from the end pointer p.
    splitScientific(std::string_view(buf, static_cast<size_t>(p - buf)), negative, digits, exponent);
    // With threshold 7, 1234567 has exponent 6 and stays fixed, while ten million has exponent 7
    // and becomes "1E+07".
    return generalForm(negative, digits, exponent, 7);
}

int64_t RdmBase::NowSeconds() {
    // A running world's clock takes precedence, so the engine's times follow the same clock as the
    // rest of the game.
    if (auto* w = engine::World::currentOrNull()) return w->wallClock().epochSeconds();
    return static_cast<int64_t>(std::time(nullptr));
}

engine::Random& RdmBase::Rng() {
    // The reference belongs to the current engine object, so fetch it for each use rather than
    // keep it beyond that object's life. The fallback is built once, on first use, and then
    // continues its sequence.
    if (RdmSdk::instance) return RdmSdk::instance->random;
    static engine::Random fallback(RdmSdk::RandomSeed(1));
    return fallback;
}

std::string RdmBase::StripMarkup(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '<') {
            // Everything up to the next '>' is taken as one tag. "<b>Hi</b>" leaves "Hi", while in
            // "3 < 5" no '>' follows and only the sign itself is lost.
            size_t close = s.find('>', i + 1);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
            continue;  // an unmatched '<' is dropped on its own
        }
        if (c == '>') continue;
        unsigned char u = static_cast<unsigned char>(c);
        // Control characters become blanks instead of vanishing, so words on two lines do not run
        // together. Bytes of 0x80 and above pass unchanged, which keeps UTF-8 intact.
        if (u < 0x20 || u == 0x7f) c = ' ';
        out += c;
    }
    constexpr size_t MAX = 200;
    // The limit counts bytes. If a two-byte character occupies bytes 199 and 200, byte 200 is a
    // continuation byte, so the cut moves back to 199 and drops the character whole.
    if (out.size() > MAX) {
        size_t cut = MAX;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
        out.resize(cut);
    }
    // Trimming comes last, so it also removes blanks made from control characters or left at the
    // end by the cut.
    return std::string(trimBlanks(out));
}

bool RdmBase::IsValidCurrencyName(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string RdmBase::ServerUrl(std::string_view path) {
    // Works on a copy, from which all closing slashes are removed, so a path that begins with a
    // slash does not produce a double one.
    std::string base = platform::services().settings.rewardServerUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty()) return {};
    if (!IsAllowedServerAddress(base)) {
        LogAlways("the reward server address must use https (plain http only on a loopback address); nothing is sent");
        return {};
    }
    return base + std::string(path);
}

bool RdmBase::IsAllowedServerAddress(std::string_view base) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    size_t sep = base.find("://");
    if (sep == std::string_view::npos) return false;
    const std::string scheme = lower(base.substr(0, sep));
    std::string_view authority = base.substr(sep + 3);
    // The authority ends at the first slash, question mark or hash; without one, find_first_of
    // gives npos and the whole rest is taken.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    // For https the host and port are not looked at further; the checks below concern plain http
    // alone.
    if (scheme == "https") return true;
    if (scheme != "http") return false;

    std::string_view host = authority, port;
    // A bracketed IPv6 host contains colons itself, so its port is looked for only after the
    // closing bracket. The brackets stay part of the host for the comparison below.
    if (host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
    } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        port = host.substr(colon);
        host = host.substr(0, colon);
    }
    if (!port.empty()) {
        // A port part needs its colon and at least one digit, so a bare colon or stray text after
        // a bracket is refused.
        if (port.size() < 2 || port[0] != ':') return false;
        for (char c : port.substr(1))
            if (c < '0' || c > '9') return false;
    }
    const std::string h = lower(host);
    if (h == "localhost" || h == "[::1]") return true;
    // 127.0.0.0/8 as a dotted quad of decimal octets.
    int octets = 0, value = -1;
    bool first127 = false;
    // The loop runs one step past the end so that the last octet is closed by the same branch as
    // the others. A value of -1 means no digit has been read, which refuses empty octets as in
    // "127..1".
    for (size_t i = 0; i <= h.size(); ++i) {
        if (i == h.size() || h[i] == '.') {
            if (value < 0 || value > 255) return false;
            if (octets == 0) first127 = value == 127;
            ++octets;
            value = -1;
        } else if (h[i] >= '0' && h[i] <= '9') {
            value = (value < 0 ? 0 : value * 10) + (h[i] - '0');
            // Checking after each digit keeps value small, so a long row of digits cannot overflow
            // it.
            if (value > 255) return false;
        } else {
            return false;
        }
    }
    return octets == 4 && first127;
}
