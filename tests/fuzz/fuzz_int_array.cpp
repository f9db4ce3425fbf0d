// The integer-array codec of the encrypted store: any text decodes or is refused, and what
// decodes encodes back to the same integers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "FuzzHost.h"
#include "app/PlayerPrefsX.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzhost::Host host;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto values = Vantor::PlayerPrefsX::decodeIntArray(text, "fuzz")) {
        auto again = Vantor::PlayerPrefsX::decodeIntArray(Vantor::PlayerPrefsX::encodeIntArray(*values), "fuzz");
        if (!again || *again != *values) __builtin_trap();
    }
    // The same bytes as integers: they survive the store.
    std::vector<int> ints(size / 4);
    if (!ints.empty()) std::memcpy(ints.data(), data, ints.size() * 4);
    Vantor::PlayerPrefsX::SetIntArray("fuzz", ints);
    if (Vantor::PlayerPrefsX::GetIntArray("fuzz") != ints) __builtin_trap();
    return 0;
}
