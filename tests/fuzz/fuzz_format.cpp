// The number formatter: a value of each kind under any format string, alone and as the
// argument of a composite format.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/Format.h"
#include "platform/engine/WallClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    uint64_t bits;
    std::memcpy(&bits, data + 1, sizeof bits);
    const std::string_view format(reinterpret_cast<const char*>(data) + 9, size - 9);
    double d;
    float f;
    std::memcpy(&d, &bits, sizeof d);
    uint32_t low = static_cast<uint32_t>(bits);
    std::memcpy(&f, &low, sizeof f);
    const engine::LocalDateTime date = engine::localFromEpoch(static_cast<int64_t>(bits % 8000000000ull) - 2000000000, 0);
    app::FormatArg args[] = {static_cast<int64_t>(bits), bits, d, f, static_cast<int>(low), static_cast<short>(low),
                             (bits & 1) != 0, static_cast<char>(low), std::string_view("text"), date};
    const app::FormatArg& one = args[data[0] % std::size(args)];
    app::formatValue(one, format);
    app::formatComposite(format, args);
    return 0;
}
