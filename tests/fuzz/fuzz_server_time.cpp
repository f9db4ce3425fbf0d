// The server-time answer, through the request, the game clock and its stored marks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/ServerTimeHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzhost::Host host;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The parser alone first; the same text then goes the whole way, as the answer to a held
    // request.
    RdmApi::ParseServerTime(text);
    ServerTimeHelper::reset();
    host.frames(3);
    ServerTimeHelper::getServerTime();
    host.http.answer("/timestamp", {200, text, ""});
    host.frames(1);
    if (ServerTimeHelper::hasServerTime()) {
        ServerTimeHelper::markTimestamp("fuzz_mark");
        // No frame runs between setting the mark and reading it, so the virtual clock stands still
        // and the two must be equal.
        if (ServerTimeHelper::getMarkedTimestamp("fuzz_mark") != ServerTimeHelper::nowTimestamp()) __builtin_trap();
    }
    return 0;
}
