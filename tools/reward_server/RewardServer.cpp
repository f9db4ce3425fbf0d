#include "RewardServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "RedeemStore.h"
#include "platform/net/Crypto.h"
#include "platform/store/Base64.h"

namespace rewardserver {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr const char* kConfigPath = "/mulitConfigV2_1";
constexpr const char* kSubmitPath = "/submitV2_1";
constexpr const char* kTimePath = "/timestamp";
constexpr const char* kNotJson = "<html><body>Service page</body></html>";
constexpr const char* kNotBase64 = "!! this is not base64 !!";
constexpr int64_t kMaxClockMs = int64_t{2147483647} * 1000;  // answers carry seconds in 32 bits
constexpr const char* kIdempotencyHeader = "Idempotency-Key";
constexpr double kAmountTolerance = 1e-9;  // sums of cents in binary fractions

// A client-made request id: 8 to 128 letters, digits, '-' or '_'.
bool isRequestId(const std::string& id) {
    // A missing header arrives as an empty string and fails here on its length.
    if (id.size() < 8 || id.size() > 128) return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// Accepts a text only when the whole of it is one finite number: "12.50" gives 12.5, while "",
// "12.50 " and "1e999" give nothing.
std::optional<double> decimal(const std::string& text) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// What a real server checks before it pays: the currency is served, the item is one of its
// items with that value (or "AllAmount", the whole balance), the value is above 0 and the
// balance sent covers it. "" when the redeem may be paid, otherwise the refusal message.
std::string checkRedeem(const std::string& profileText, const RedeemRecord& r) {
    // With exceptions off, a malformed profile parses to a discarded value. That is no object, so
    // the redeem is refused with "unknown currency" and nothing is thrown.
    const Json profile = Json::parse(profileText, nullptr, false);
    const Json* currencies = nullptr;
    if (profile.is_object() && profile.contains("data") && profile["data"].is_object() &&
        profile["data"].contains("mulit_currency") && profile["data"]["mulit_currency"].is_array())
        currencies = &profile["data"]["mulit_currency"];
    // The loop does not stop at a match, so the last entry with this currency is the one used.
    const Json* currency = nullptr;
    if (currencies)
        for (const auto& c : *currencies)
            if (c.is_object() && c.contains("currency") && c["currency"] == r.itemCurrency) currency = &c;
    if (!currency) return "unknown currency";
    // The negated form refuses NaN as well as 0 and negative values.
    if (!(r.itemValue > 0)) return "the item's value must be above 0";
    // "AllAmount" skips the item list, but its value must still be above 0 and covered by the
    // balance.
    if (r.itemName != "AllAmount") {
        bool found = false;
        if (currency->contains("item_configs") && (*currency)["item_configs"].is_array())
            for (const auto& item : (*currency)["item_configs"]) {
                if (!item.is_object() || !item.contains("item_name") || item["item_name"] != r.itemName) continue;
                // Item values are decimal texts in the profile; an entry with a bare number never
                // matches.
                if (!item.contains("value") || !item["value"].is_string()) continue;
                auto value = decimal(item["value"].get<std::string>());
                // Exact comparison works here because both sides are read from decimal text: "0.8"
                // and 0.8 round to the same double.
                if (value && *value == r.itemValue) found = true;
            }
        if (!found) return "unknown item";
    }
    // The tolerance lets a balance summed as 0.1 + 0.7, which is 0.7999999999999999, pay for an
    // item of 0.8, while 0.79 is still refused.
    if (r.amount + kAmountTolerance < r.itemValue) return "the balance does not cover the item";
    return "";
}

// Deeper documents are refused before they are parsed: copying or freeing one recurses once per
// level, and a body of a few hundred kilobytes of "[" would overflow the stack.
constexpr int kMaxNesting = 64;

// The values index Impl::dropped, so another endpoint needs a longer array there, besides a name
// below.
enum class Endpoint { Config, Submit, Time };
const char* endpointName(Endpoint e) {
    switch (e) {
        case Endpoint::Config: return "config";
        case Endpoint::Submit: return "submit";
        case Endpoint::Time: return "timestamp";
    }
    return "";
}

enum class FaultKind { Status, Delay, Drop, Empty, NonBase64, WrongKey, NonJson };
// Read in both directions: faultKind() turns an admin's word into a kind, faultName() turns a kind
// into the word for logs, state and stored rows. A kind without an entry could not be requested.
constexpr std::pair<FaultKind, const char*> kFaultNames[] = {
    {FaultKind::Status, "status"},       {FaultKind::Delay, "delay"},       {FaultKind::Drop, "drop"},
    {FaultKind::Empty, "empty"},         {FaultKind::NonBase64, "nonbase64"}, {FaultKind::WrongKey, "wrongkey"},
    {FaultKind::NonJson, "nonjson"},
};
const char* faultName(FaultKind k) {
    for (const auto& [kind, name] : kFaultNames)
        if (kind == k) return name;
    return "";
}
std::optional<FaultKind> faultKind(const std::string& name) {
    for (const auto& [kind, n] : kFaultNames)
        if (name == n) return kind;
    return std::nullopt;
}

// One injected failure, queued by adminFault() and used up by takeFault(). The defaults apply to
// members the admin request leaves out; status matters for Status only and seconds for Delay only.
struct Fault {
    FaultKind kind = FaultKind::Status;
    // Matching requests this fault will still hit.
    int remaining = 1;
    int status = 503;
    double seconds = 2;
    std::string path;  // "" matches the three exchanges
};

Json faultJson(const Fault& f) {
    Json j;
    j["kind"] = faultName(f.kind);
    j["remaining"] = f.remaining;
    if (f.kind == FaultKind::Status) j["status"] = f.status;
    if (f.kind == FaultKind::Delay) j["seconds"] = f.seconds;
    j["path"] = f.path;
    return j;
}

// What an exchange answers before faults are applied to the answer's body.
struct Answer {
    int status = 200;
    std::string text;
    // When true, serve() encrypts and encodes the text. Error texts and the time answer go out as
    // they are.
    bool sealed = true;
};

enum class Kind { Text, Number, Object };

// Member check of a request document. Problems name members, never their values.
std::string checkMembers(const Json& obj, std::initializer_list<std::pair<const char*, Kind>> members, bool& orderOk) {
    // Json keeps members in document order, so the two lists can be compared directly. A missing
    // or mistyped member is a problem; an extra or moved one only clears orderOk.
    std::vector<std::string> expected, actual;
    for (const auto& [name, kind] : members) {
        expected.emplace_back(name);
        const auto it = obj.find(name);
        if (it == obj.end()) return std::string("member \"") + name + "\" is missing";
        const bool ok = kind == Kind::Text     ? it->is_string()
                        : kind == Kind::Number ? it->is_number() && std::isfinite(it->get<double>())
                                               : it->is_object();
        if (!ok) return std::string("member \"") + name + "\" has the wrong type";
    }
    for (const auto& item : obj.items()) actual.push_back(item.key());
    // Combined with the earlier value, so a correct cashInfo cannot hide a wrong order found in
    // the outer document.
    orderOk = orderOk && actual == expected;
    return "";
}

// ok tells whether the file could be opened; an empty file gives an empty text with ok true.
std::string readFile(const fs::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::stringstream s;
    if (ok) s << in.rdbuf();
    return s.str();
}

// Draws 16 characters from the 62 letters and digits, and draws again on a match with
// differentFrom. A "wrongkey" answer is therefore never sealed with the real key.
std::string randomKey(const std::string& differentFrom) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::uniform_int_distribution<int> pick(0, 61);
    std::string k;
    do {
        k.clear();
        for (int i = 0; i < 16; ++i) k.push_back(alphabet[pick(rd)]);
    } while (k == differentFrom);
    return k;
}

// Returns the port in host byte order, or -1 for other address families, which equals no real
// port.
int portOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

// Ends the connection of the request being handled without a byte of answer. The server
// library does not hand out its socket, so it is found by its two ports; /dev/null then takes
// its descriptor number, so the library's own writes and close fail quietly.
bool dropConnection(int localPort, int remotePort) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return false;
    bool dropped = false;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        // Skips "." and "..", whose names are not numbers. Descriptors that are no sockets drop
        // out below, when getsockname() fails.
        if (end == e->d_name || *end != '\0' || fd < 0) continue;
        sockaddr_storage local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
        // The local port alone is not enough: the listening socket and the server's other
        // connections share it. The listener has no peer and drops out at getpeername(), and the
        // remote port tells the connections apart.
        if (portOf(local) != localPort) continue;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
        if (portOf(peer) != remotePort) continue;
        ::shutdown(static_cast<int>(fd), SHUT_RDWR);
        // dup2() swaps the descriptor in one step. Closing it here instead would free its number,
        // another thread could be given it, and the library's later close would hit that thread's
        // file.
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (devnull >= 0) {
            ::dup2(devnull, static_cast<int>(fd));
            ::close(devnull);
        }
        dropped = true;
        break;
    }
    closedir(dir);
    return dropped;
}

// Whether the arrays and objects of a JSON text nest at most maxDepth deep (brackets inside
// strings do not count). Malformed text may pass: the parser judges it.
bool nestingWithin(std::string_view text, int maxDepth) {
    // Counts open brackets in one pass without recursion, so the check itself needs no deep stack.
    // With maxDepth 1, "[[1]]" is refused at its second bracket.
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and a bracket behind it stays uncounted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            // Stray closing brackets take depth below 0. The parser stops at the first of them, so
            // it never reaches what follows.
            --depth;
        }
    }
    return true;
}

int64_t systemMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void sendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    // Texts that reach here are checked or escaped; a stray invalid byte still never costs the answer.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n", "application/json");
}

// The common error form: ok is false and error holds the reason.
void sendError(httplib::Response& res, int status, const std::string& why) {
    Json j;
    j["ok"] = false;
    j["error"] = why;
    sendJson(res, status, j);
}

}  // namespace

// The server's state and handlers. Handlers run on several worker threads: options, otherKey and
// store are set by create() before serving starts and stay as they are, while the members below
// the mutex change under it. Methods ending in Locked expect the caller to hold the mutex once
// threads run. The mutex is not recursive, so calling nowMs(), takeFault() or record() with it
// held would deadlock.
struct RewardServer::Impl {
    explicit Impl(const ConnectionLimits& limits) : http(limits) {}
    ServerOptions options;
    std::string otherKey;  // seals the "wrongkey" answers
    std::unique_ptr<RedeemStore> store;
    GuardedServer http;
    // -1 until bind(). Atomic because admitted() reads it on worker threads without the mutex.
    std::atomic<int> port{-1};
    std::thread thread;
    // Set when listenGuarded() returns, so that start() stops waiting even if serving never began.
    std::atomic<bool> runEnded{false};

    std::mutex mutex;  // guards everything below
    // Signalled by stop() to end the waits in delay().
    std::condition_variable wake;
    bool stopping = false;
    std::string initialProfileName, initialProfileText;
    std::string profileName, profileText;
    enum class ClockMode { Real, Frozen, Offset } clockMode = ClockMode::Real;
    int64_t frozenMs = 0;
    int64_t offsetMs = 0;
    bool accept = true;
    std::string refuseMessage;
    std::deque<Fault> faults;
    // Numbers the recorded requests across all endpoints, which gives the separate lists of
    // adminRequests() one common order.
    int64_t seq = 0;
    // The latest requests, oldest first, within options.keptRequests and keptRequestBytes.
    struct Kept {
        Endpoint endpoint;
        Json entry;
        // The entry's size when it was recorded, kept so that removal subtracts exactly what was
        // added to keptBytes.
        size_t bytes;
    };
    std::deque<Kept> kept;
    size_t keptBytes = 0;
    int64_t dropped[3] = {0, 0, 0};  // by Endpoint

    // Goes back to the profile given at creation, the real clock, accepting and no faults. seq
    // keeps counting, so a number is not used twice, and the rows in the store stay.
    void resetLocked() {
        profileName = initialProfileName;
        profileText = initialProfileText;
        clockMode = ClockMode::Real;
        frozenMs = offsetMs = 0;
        accept = true;
        refuseMessage.clear();
        faults.clear();
        kept.clear();
        keptBytes = 0;
        for (auto& d : dropped) d = 0;
    }

    // A frozen clock stands still until it is set again; an offset clock runs with the system's.
    // With offsetMs 3600000 it is one hour ahead.
    int64_t nowMsLocked() const {
        switch (clockMode) {
            case ClockMode::Frozen: return frozenMs;
            case ClockMode::Offset: return systemMs() + offsetMs;
            case ClockMode::Real: break;
        }
        return systemMs();
    }

    int64_t nowMs() {
        std::lock_guard lock(mutex);
        return nowMsLocked();
    }

    // Hands out the oldest fault that fits the path and counts it down. With a status fault for
    // /timestamp (remaining 2) queued before a drop for any path, a submit gets the drop, and the
    // next two time requests get the status.
    std::optional<Fault> takeFault(const std::string& path) {
        std::lock_guard lock(mutex);
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (!it->path.empty() && it->path != path) continue;
            // Copied first, because erase() below invalidates the iterator.
            Fault f = *it;
            if (--it->remaining <= 0) faults.erase(it);
            return f;
        }
        return std::nullopt;
    }

    void record(Endpoint e, Json entry) {
        // Measured before the lock is taken, so dumping a large entry does not hold up other
        // requests.
        const size_t bytes = entry.dump(-1, ' ', false, Json::error_handler_t::replace).size();
        std::lock_guard lock(mutex);
        entry["seq"] = ++seq;
        kept.push_back({e, std::move(entry), bytes});
        keptBytes += bytes;
        // Both limits hold after each call. With keptRequests 3, a fourth entry pushes out the
        // first and adds one to its endpoint's dropped count. An entry larger than
        // keptRequestBytes removes everything, itself included.
        while (!kept.empty() && (kept.size() > options.keptRequests || keptBytes > options.keptRequestBytes)) {
            keptBytes -= kept.front().bytes;
            ++dropped[static_cast<int>(kept.front().endpoint)];
            kept.pop_front();
        }
    }

    // Waits for the injected delay; stop() cuts it short.
    void delay(double seconds) {
        if (options.instantDelays) return;
        std::unique_lock lock(mutex);
        // The wait releases the mutex, so other requests proceed during the delay. The predicate
        // also covers a stop() that came before the wait, and spurious wakeups.
        wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping; });
    }

    // The reverse of open(): AES-128 in ECB mode, then Base64. If the encryption fails, the result
    // is an empty text.
    std::string seal(const std::string& key, const std::string& text) const {
        auto cipher = platform::crypto::aes128EcbEncrypt(key, text);
        return cipher ? platform::base64Encode(*cipher) : std::string();
    }

    // Base64 → AES → JSON object, or a reason.
    std::optional<Json> open(const std::string& body, std::string& problem, std::string& text) const {
        auto cipher = platform::base64DecodeToString(body);
        if (!cipher) {
            problem = "body is not Base64";
            return std::nullopt;
        }
        auto plain = platform::crypto::aes128EcbDecrypt(options.key, *cipher);
        if (!plain) {
            problem = "body does not decrypt with the key";
            return std::nullopt;
        }
        // Must stay ahead of the parse, which would already build the nested document.
        if (!nestingWithin(*plain, kMaxNesting)) {
            problem = "body nests deeper than " + std::to_string(kMaxNesting) + " levels";
            return std::nullopt;
        }
        Json doc = Json::parse(*plain, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            problem = "body is not a JSON object";
            return std::nullopt;
        }
        // Hands back the decrypted text as received, so the stored row keeps the client's spacing
        // and member order. Moved only now, since the parse above reads it.
        text = std::move(*plain);
        return doc;
    }

    // The client learns only that the request was bad; the reason goes into the entry for
    // /admin/requests.
    static Answer badRequest() { return Answer{400, "bad request\n", false}; }

    Answer answerConfig(const httplib::Request& req, Json& entry) {
        std::string problem, text;
        auto doc = open(req.body, problem, text);
        // A wrong member order is recorded but does not refuse the request.
        bool orderOk = true;
        if (doc)
            problem = checkMembers(*doc,
                                   {{"gameId", Kind::Text}, {"system", Kind::Text}, {"packageName", Kind::Text},
                                    {"deviceId", Kind::Text}, {"idfa", Kind::Text}, {"channel", Kind::Text},
                                    {"appVersion", Kind::Text}},
                                   orderOk);
        // problem comes from open() or from checkMembers(), so an empty one also means that doc
        // holds a value.
        entry["valid"] = problem.empty();
        if (!problem.empty()) {
            entry["problem"] = problem;
            return badRequest();
        }
        entry["orderOk"] = orderOk;
        entry["body"] = *doc;
        // One lock covers the name and the text, so the entry names the very profile that is
        // answered even while an admin switches it.
        std::lock_guard lock(mutex);
        entry["profile"] = profileName;
        return Answer{200, profileText, true};
    }

    Answer answerSubmit(const httplib::Request& req, Json& entry, const std::optional<Fault>& fault) {
        std::string problem, text;
        auto doc = open(req.body, problem, text);
        bool orderOk = true;
        if (doc)
            problem = checkMembers(*doc,
                                   {{"gameId", Kind::Text}, {"packageName", Kind::Text}, {"system", Kind::Text},
                                    {"deviceId", Kind::Text}, {"idfa", Kind::Text}, {"cashInfo", Kind::Object},
                                    {"achievement", Kind::Object}},
                                   orderOk);
        // Runs only after the outer check has passed, which proves that doc is set and cashInfo is
        // an object. Without that guard this would read an empty optional.
        if (problem.empty())
            problem = checkMembers((*doc)["cashInfo"],
                                   {{"amount", Kind::Number}, {"paypalAccount", Kind::Text}, {"email", Kind::Text},
                                    {"itemName", Kind::Text}, {"itemValue", Kind::Number}, {"itemCurrency", Kind::Text}},
                                   orderOk);
        if (problem.empty())
            for (const auto& item : (*doc)["achievement"].items())
                if (!item.value().is_string()) problem = "achievement member \"" + item.key() + "\" is not a text";
        entry["valid"] = problem.empty();
        if (!problem.empty()) {
            entry["problem"] = problem;
            return badRequest();
        }
        entry["orderOk"] = orderOk;
        entry["body"] = *doc;

        Json answer;
        const std::string requestId = req.get_header_value(kIdempotencyHeader);
        if (!isRequestId(requestId)) {
            // Without an id a repeat could not be told from a new request: nothing is stored.
            entry["stored"] = false;
            answer["isSuccess"] = false;
            answer["msg"] = "the request has no valid Idempotency-Key";
            // A refused redeem is still a 200 with a sealed body; the client finds the refusal in
            // isSuccess.
            return Answer{200, answer.dump(), true};
        }
        entry["requestId"] = requestId;

        const Json& cash = (*doc)["cashInfo"];
        RedeemRecord r;
        r.requestId = requestId;
        r.itemCurrency = cash["itemCurrency"].get<std::string>();
        r.itemName = cash["itemName"].get<std::string>();
        r.itemValue = cash["itemValue"].get<double>();
        r.amount = cash["amount"].get<double>();
        r.account = cash["paypalAccount"].get<std::string>();
        r.email = cash["email"].get<std::string>();
        r.body = text;
        // Kept with the row, so a test can see which stored requests had their answer delayed or
        // spoiled. A status fault never gets here, as serve() answers it first.
        r.answerFault = fault ? faultName(fault->kind) : "";
        {
            // Clock, profile and policy are read under one lock, so the decision rests on a single
            // state. The lock ends before store->add(), whose disk access would otherwise block
            // the other handlers.
            std::lock_guard lock(mutex);
            // Whole seconds, rounded down: 12999 ms is stored as 12.
            r.receivedAt = nowMsLocked() / 1000;
            const std::string problem = checkRedeem(profileText, r);
            // Both must agree: accept does not override a failed check, and the check's own
            // message wins over the configured refusal text.
            r.accepted = accept && problem.empty();
            if (!problem.empty()) r.message = problem;
            else if (!accept) r.message = refuseMessage;
        }
        bool replayed = false;
        auto stored = store->add(r, &replayed);
        if (!stored) {
            // Nothing was committed, so the client may repeat the request under the same id.
            entry["stored"] = false;
            return Answer{500, "storage failure\n", false};
        }
        // A repeated id answers what its first copy was answered, from the stored row.
        entry["replayed"] = replayed;
        entry["stored"] = !replayed;
        entry["storedId"] = stored->id;
        entry["accepted"] = stored->accepted;

        if (stored->accepted) {
            entry["reviewId"] = stored->reviewId;
            answer["isSuccess"] = true;
            answer["data"]["reviewId"] = stored->reviewId;
            // The time of the stored row, so a repeat gets the same timestamp as the first answer.
            answer["data"]["timestamp"] = stored->receivedAt;
        } else {
            answer["isSuccess"] = false;
            answer["msg"] = stored->message;
        }
        return Answer{200, answer.dump(), true};
    }

    // Milliseconds in plain JSON, unlike the seconds in a submit's answer.
    Answer answerTime() {
        Json answer;
        answer["timestamp"] = nowMs();
        return Answer{200, answer.dump(), false};
    }

    void serve(Endpoint e, const httplib::Request& req, httplib::Response& res) {
        // Taken before the body is looked at, so a malformed request uses up a fault too.
        const std::optional<Fault> fault = takeFault(req.path);
        Json entry;
        entry["fault"] = fault ? Json(faultName(fault->kind)) : Json(nullptr);
        // The header is the peer's text, so it passes through printable() before it is recorded.
        if (e != Endpoint::Time) entry["contentType"] = printable(req.get_header_value("Content-Type"));

        if (fault && fault->kind == FaultKind::Status) {
            // Refused before the request is looked at: nothing is stored.
            entry["status"] = fault->status;
            record(e, std::move(entry));
            res.status = fault->status;
            res.set_content("injected fault\n", "text/plain");
            return;
        }
        // The delay comes before the handling: a delayed submit is checked and stored with the
        // clock, profile and policy in force after the wait.
        if (fault && fault->kind == FaultKind::Delay) delay(fault->seconds);

        Answer a = e == Endpoint::Config ? answerConfig(req, entry)
                   : e == Endpoint::Submit ? answerSubmit(req, entry, fault)
                                           : answerTime();
        entry["status"] = a.status;
        // Recorded before the answer leaves, so a client that has its answer can already find the
        // request in /admin/requests.
        record(e, std::move(entry));
        // A 400 or 500 goes out unspoiled, although its fault has been used up.
        if (a.status != 200) {
            res.status = a.status;
            res.set_content(a.text, "text/plain");
            return;
        }

        // Faults of the answer's body: the request itself has been handled (and stored).
        const FaultKind kind = fault ? fault->kind : FaultKind::Delay;
        const char* type = a.sealed ? "text/plain" : "application/json";
        res.status = 200;
        // Without a fault, kind is Delay, whose case leaves the switch for the normal answer at
        // the end.
        switch (kind) {
            case FaultKind::Drop:
                if (!dropConnection(req.local_port, req.remote_port)) {
                    // Fallback: announce a body and end the connection before it.
                    res.set_content_provider(64, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
                }
                return;
            case FaultKind::Empty: res.set_content("", type); return;
            case FaultKind::NonBase64: res.set_content(kNotBase64, "text/plain"); return;
            // The body is valid Base64 but sealed with a key the client does not have. The time
            // answer, normally plain, is sealed here too.
            case FaultKind::WrongKey: res.set_content(seal(otherKey, a.text), "text/plain"); return;
            // Sealed with the right key, so that decryption succeeds and the client fails only
            // when it parses the JSON.
            case FaultKind::NonJson: res.set_content(a.sealed ? seal(options.key, kNotJson) : kNotJson, type); return;
            case FaultKind::Status:
            case FaultKind::Delay: break;
        }
        res.set_content(a.sealed ? seal(options.key, a.text) : a.text, type);
    }

    // ---- admin ----

    bool admitted(const httplib::Request& req, httplib::Response& res, Json* body) {
        // Gate for the admin handlers. On false the error answer is already in res and the caller
        // just returns. body is null for routes that take none; otherwise it receives the parsed
        // object.
        if (!isLoopbackPeer(req.remote_addr)) {
            sendError(res, 403, "admin endpoints answer loopback peers only");
            return false;
        }
        // A page in a local browser may reach 127.0.0.1 too: accept only our own Host, and
        // JSON bodies, which such a page cannot send without a preflight we never answer.
        const std::string host = req.get_header_value("Host");
        const std::string p = std::to_string(port.load());
        if (host != "127.0.0.1:" + p && host != "localhost:" + p) {
            sendError(res, 403, "unexpected Host header");
            return false;
        }
        if (!body) return true;
        // A prefix test, so "application/json; charset=utf-8" passes as well.
        if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
            sendError(res, 415, "admin requests are application/json");
            return false;
        }
        // The same bound as for decrypted bodies, checked before the parse for the same reason.
        if (!nestingWithin(req.body, kMaxNesting)) {
            sendError(res, 400, "body nests too deep");
            return false;
        }
        *body = Json::parse(req.body, nullptr, false);
        if (body->is_discarded() || !body->is_object()) {
            sendError(res, 400, "body is not a JSON object");
            return false;
        }
        return true;
    }

    // The answer shared by the admin routes that change something and by /admin/state, so a caller
    // sees the result of its change at once.
    Json stateLocked() const {
        Json s;
        s["ok"] = true;
        s["profile"] = profileName;
        s["clockMs"] = nowMsLocked();
        s["clock"] = clockMode == ClockMode::Real ? "real" : clockMode == ClockMode::Frozen ? "frozen" : "offset";
        s["redeemPolicy"]["accept"] = accept;
        s["redeemPolicy"]["message"] = refuseMessage;
        s["faults"] = Json::array();
        for (const auto& f : faults) s["faults"].push_back(faultJson(f));
        return s;
    }

    // Checks the whole request before it queues anything, so a refused one leaves the queue as it
    // was. Kind "status" with count 2 and status 500 makes the next two matching requests fail
    // with 500.
    void adminFault(const httplib::Request& req, httplib::Response& res) {
        Json b;
        if (!admitted(req, res, &b)) return;
        Fault f;
        const auto kind = b.contains("kind") && b["kind"].is_string() ? faultKind(b["kind"].get<std::string>()) : std::nullopt;
        if (!kind) return sendError(res, 400, "kind is one of status, delay, drop, empty, nonbase64, wrongkey, nonjson");
        f.kind = *kind;
        if (b.contains("count")) {
            // The range is checked on the 64-bit value; reading it as an int first could wrap a
            // large count into the allowed range.
            if (!b["count"].is_number_integer() || b["count"].get<int64_t>() < 1 || b["count"].get<int64_t>() > 100000)
                return sendError(res, 400, "count is an integer from 1 to 100000");
            f.remaining = b["count"].get<int>();
        }
        if (b.contains("status")) {
            if (!b["status"].is_number_integer() || b["status"].get<int64_t>() < 400 || b["status"].get<int64_t>() > 599)
                return sendError(res, 400, "status is an integer from 400 to 599");
            f.status = b["status"].get<int>();
        }
        if (b.contains("seconds")) {
            // The upper bound limits how long one fault can occupy a worker thread.
            if (!b["seconds"].is_number() || !(b["seconds"].get<double>() >= 0) || b["seconds"].get<double>() > 600)
                return sendError(res, 400, "seconds is a number from 0 to 600");
            f.seconds = b["seconds"].get<double>();
        }
        if (b.contains("path")) {
            if (!b["path"].is_string()) return sendError(res, 400, "path is a text");
            f.path = b["path"].get<std::string>();
            // A path without a route would never match, and its fault would stay in the queue, so
            // it is refused here.
            if (!f.path.empty() && f.path != kConfigPath && f.path != kSubmitPath && f.path != kTimePath)
                return sendError(res, 400, "path is one of /mulitConfigV2_1, /submitV2_1, /timestamp");
        }
        std::lock_guard lock(mutex);
        faults.push_back(f);
        sendJson(res, 200, stateLocked());
    }

    void adminProfile(const httplib::Request& req, httplib::Response& res) {
        Json b;
        if (!admitted(req, res, &b)) return;
        // When both members are given, name is used and file is ignored.
        const char* member = b.contains("name") ? "name" : b.contains("file") ? "file" : nullptr;
        if (!member || !b[member].is_string()) return sendError(res, 400, "give \"name\" or \"file\" as a text");
        const auto file = profileFileName(b[member].get<std::string>());
        if (!file) return sendError(res, 400, "a profile is a name of letters, digits, '_' and '-' (with or without .json)");
        bool ok = false;
        // Read without the lock, so a slow disk does not stall other requests. The current profile
        // is replaced only after the read has succeeded.
        std::string text = readFile(fs::path(options.profilesDir) / *file, ok);
        if (!ok) return sendError(res, 404, "no such profile");
        std::lock_guard lock(mutex);
        profileName = *file;
        profileText = std::move(text);
        sendJson(res, 200, stateLocked());
    }

    // Sets one of three clocks: frozen at a time, running at an offset, or real. Each branch
    // finishes its checks before it assigns, so a refused request leaves the clock unchanged.
    void adminClock(const httplib::Request& req, httplib::Response& res) {
        Json b;
        if (!admitted(req, res, &b)) return;
        auto inRange = [](int64_t ms) { return ms >= 0 && ms <= kMaxClockMs; };
        std::lock_guard lock(mutex);
        if (b.contains("timestamp") || b.contains("timestampMs")) {
            int64_t ms = 0;
            // timestampMs takes precedence when both are present.
            if (b.contains("timestampMs")) {
                if (!b["timestampMs"].is_number_integer()) return sendError(res, 400, "timestampMs is an integer");
                ms = b["timestampMs"].get<int64_t>();
            } else {
                if (!b["timestamp"].is_number() || !std::isfinite(b["timestamp"].get<double>()))
                    return sendError(res, 400, "timestamp is a number of seconds");
                const double s = b["timestamp"].get<double>();
                // Checked before the multiplication and llround(), whose result is unspecified for
                // values beyond 64 bits. A timestamp of 1.5 becomes 1500 ms.
                if (!(s >= 0 && s <= static_cast<double>(kMaxClockMs / 1000))) return sendError(res, 400, "timestamp out of range");
                ms = static_cast<int64_t>(std::llround(s * 1000));
            }
            if (!inRange(ms)) return sendError(res, 400, "timestamp out of range");
            const bool running = b.contains("running") && b["running"].is_boolean() && b["running"].get<bool>();
            if (running) {
                clockMode = ClockMode::Offset;
                // The distance to the system clock makes the set time run on. With the system at
                // 10000 and ms 4000 the offset is -6000, so one second later the clock shows 5000.
                offsetMs = ms - systemMs();
            } else {
                clockMode = ClockMode::Frozen;
                frozenMs = ms;
            }
        } else if (b.contains("offset")) {
            // The limit of 1e9 seconds keeps the product below within 1e12 ms, far inside 64 bits.
            if (!b["offset"].is_number() || !std::isfinite(b["offset"].get<double>()) || std::abs(b["offset"].get<double>()) > 1e9)
                return sendError(res, 400, "offset is a number of seconds");
            clockMode = ClockMode::Offset;
            offsetMs = static_cast<int64_t>(std::llround(b["offset"].get<double>() * 1000));
        } else if (b.contains("real")) {
            // Only the presence of the member counts, not its value.
            clockMode = ClockMode::Real;
        } else {
            return sendError(res, 400, "give timestamp (s), timestampMs, offset (s) or real");
        }
        sendJson(res, 200, stateLocked());
    }

    // Sets how redeems that pass checkRedeem() are decided. Rows already stored keep their
    // decision, so a repeated id is still answered as before.
    void adminPolicy(const httplib::Request& req, httplib::Response& res) {
        Json b;
        if (!admitted(req, res, &b)) return;
        if (!b.contains("accept") || !b["accept"].is_boolean()) return sendError(res, 400, "accept is true or false");
        if (b.contains("message") && !b["message"].is_string()) return sendError(res, 400, "message is a text");
        std::lock_guard lock(mutex);
        accept = b["accept"].get<bool>();
        // Leaving message out clears an earlier one.
        refuseMessage = b.contains("message") ? b["message"].get<std::string>() : "";
        sendJson(res, 200, stateLocked());
    }

    void adminRequests(const httplib::Request& req, httplib::Response& res) {
        if (!admitted(req, res, nullptr)) return;
        std::lock_guard lock(mutex);
        Json out;
        out["ok"] = true;
        // Created first, so an endpoint without requests shows an empty list and is not absent.
        for (const Endpoint e : {Endpoint::Config, Endpoint::Submit, Endpoint::Time}) out[endpointName(e)] = Json::array();
        for (const Kept& k : kept) out[endpointName(k.endpoint)].push_back(k.entry);
        // Older requests than the kept ones, by list: the lists above are the latest only.
        for (const Endpoint e : {Endpoint::Config, Endpoint::Submit, Endpoint::Time})
            out["dropped"][endpointName(e)] = dropped[static_cast<int>(e)];
        sendJson(res, 200, out);
    }

    void adminRedeems(const httplib::Request& req, httplib::Response& res) {
        if (!admitted(req, res, nullptr)) return;
        Json out;
        out["ok"] = true;
        out["redeems"] = Json::array();
        // The store has its own mutex, so this handler does not hold the one of Impl while it
        // reads the table.
        for (const auto& r : store->all()) {
            Json j;
            j["id"] = r.id;
            // Rows made before the request_id column existed have none and show null.
            j["requestId"] = r.requestId.empty() ? Json(nullptr) : Json(r.requestId);
            j["receivedAt"] = r.receivedAt;
            j["itemCurrency"] = r.itemCurrency;
            j["itemName"] = r.itemName;
            j["itemValue"] = r.itemValue;
            j["amount"] = r.amount;
            j["account"] = r.account;
            j["email"] = r.email;
            j["accepted"] = r.accepted;
            j["reviewId"] = r.reviewId;
            j["message"] = r.message;
            j["answerFault"] = r.answerFault;
            j["body"] = Json::parse(r.body, nullptr, false);
            out["redeems"].push_back(std::move(j));
        }
        sendJson(res, 200, out);
    }

    void adminState(const httplib::Request& req, httplib::Response& res) {
        if (!admitted(req, res, nullptr)) return;
        std::lock_guard lock(mutex);
        sendJson(res, 200, stateLocked());
    }

    // Asks for a JSON object, though it reads no member of it, so that the Content-Type rule of
    // admitted() applies to this route too.
    void adminReset(const httplib::Request& req, httplib::Response& res) {
        Json b;
        if (!admitted(req, res, &b)) return;
        std::lock_guard lock(mutex);
        resetLocked();
        sendJson(res, 200, stateLocked());
    }

    void routes() {
        http.Post(kConfigPath, [this](const auto& req, auto& res) { serve(Endpoint::Config, req, res); });
        http.Post(kSubmitPath, [this](const auto& req, auto& res) { serve(Endpoint::Submit, req, res); });
        http.Get(kTimePath, [this](const auto& req, auto& res) { serve(Endpoint::Time, req, res); });
        http.Post("/admin/fault", [this](const auto& req, auto& res) { adminFault(req, res); });
        http.Post("/admin/profile", [this](const auto& req, auto& res) { adminProfile(req, res); });
        http.Post("/admin/clock", [this](const auto& req, auto& res) { adminClock(req, res); });
        http.Post("/admin/redeem_policy", [this](const auto& req, auto& res) { adminPolicy(req, res); });
        http.Post("/admin/reset", [this](const auto& req, auto& res) { adminReset(req, res); });
        http.Get("/admin/requests", [this](const auto& req, auto& res) { adminRequests(req, res); });
        http.Get("/admin/redeems", [this](const auto& req, auto& res) { adminRedeems(req, res); });
        http.Get("/admin/state", [this](const auto& req, auto& res) { adminState(req, res); });

        // The library checks the body size itself as well; giving it the same limit keeps the two
        // from disagreeing.
        http.set_payload_max_length(options.limits.maxBodyBytes);
        // An exception in a handler becomes a plain 500 without its text.
        http.set_exception_handler([](const auto&, auto& res, std::exception_ptr) { sendError(res, 500, "internal error"); });
        if (options.logRequests) {
            // Method, path (never a query string or a body) and status; the path is the peer's
            // text, so control bytes are escaped and cannot steer a terminal.
            http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
                std::fprintf(stderr, "reward-server: %s %s -> %d\n", printable(req.method).c_str(), printable(req.path).c_str(),
                             res.status);
            });
            http.logRefusal = [](const std::string& line) { std::fprintf(stderr, "reward-server: %s\n", printable(line).c_str()); };
        }
    }
};

RewardServer::RewardServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Joins the serving thread while impl_ still exists, since that thread works on it.
RewardServer::~RewardServer() { stop(); }

// Builds a server that is ready to bind, or returns null with the reason in *error. Options are
// checked before the database is opened, so a bad key or an unreadable profile creates no database
// file.
std::unique_ptr<RewardServer> RewardServer::create(ServerOptions options, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<RewardServer> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!isValidKey(options.key)) return fail("the key must be 16 letters or digits");
    if (options.configFile.empty()) return fail("no configuration profile given");
    bool ok = false;
    std::string text = readFile(options.configFile, ok);
    if (!ok) return fail("cannot read the configuration profile");
    // Profiles default to the directory of the configuration file. A bare name such as "a.json"
    // has an empty parent path, which the next line turns into ".".
    if (options.profilesDir.empty()) options.profilesDir = fs::path(options.configFile).parent_path().string();
    if (options.profilesDir.empty()) options.profilesDir = ".";
    if (options.dbPath.empty()) return fail("no database file given");

    auto impl = std::make_unique<Impl>(options.limits);
    std::string why;
    impl->store = RedeemStore::open(options.dbPath, &why);
    if (!impl->store) return fail(why);
    impl->otherKey = randomKey(options.key);
    impl->initialProfileName = fs::path(options.configFile).filename().string();
    impl->initialProfileText = std::move(text);
    // The options move only after the lines above have read them, and before routes(), which takes
    // the limits and the logging choice from impl.
    impl->options = std::move(options);
    // Copies the initial profile into the current one. No lock is needed, as no other thread knows
    // this object yet.
    impl->resetLocked();
    impl->routes();
    return std::unique_ptr<RewardServer>(new RewardServer(std::move(impl)));
}

int RewardServer::bind() {
    // A repeated call answers the port already bound, so start() may follow an explicit bind(). A
    // failed attempt leaves a negative value and can be tried again.
    if (impl_->port >= 0) return impl_->port;
    impl_->port = impl_->http.bindGuarded("127.0.0.1", impl_->options.port);
    return impl_->port;
}

void RewardServer::run() {
    // A peer that hangs up mid-answer must not end the process: the serving threads inherit
    // this thread's mask, so their writes fail with EPIPE instead of raising SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    {
        std::lock_guard lock(impl_->mutex);
        // A stop() that came first wins: the server then does not begin to serve.
        if (impl_->stopping) return;
    }
    impl_->http.listenGuarded();
    impl_->runEnded = true;
}

// Returns once the server is running, so the caller may connect right after it; false when the
// bind or the serving failed.
bool RewardServer::start() {
    if (bind() < 0) return false;
    impl_->thread = std::thread([this] { run(); });
    while (!impl_->http.running() && !impl_->runEnded) std::this_thread::yield();
    return impl_->http.running();
}

void RewardServer::stop() {
    {
        // Set under the mutex so that delay() cannot miss it between testing its predicate and
        // going to sleep.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    // Delays are woken before this, so workers held in one can finish while the server shuts down.
    impl_->http.stopGuarded();
    // Not joinable when run() was called directly or an earlier stop() has joined already, so
    // stopping twice does no harm.
    if (impl_->thread.joinable()) impl_->thread.join();
}

// Negative as long as nothing is bound.
int RewardServer::port() const { return impl_->port; }

// Runs one raw request through the same routes without a socket. peerAddr is what admitted() tests
// for loopback, so tests can pose as a remote peer.
std::string RewardServer::answerRaw(std::string_view request, const std::string& peerAddr) {
    return impl_->http.answerBuffered(request, peerAddr);
}

}  // namespace rewardserver
