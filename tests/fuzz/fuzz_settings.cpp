// The settings file: any bytes load (or give the defaults), and what loads saves and loads again
// to the same settings.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzHost.h"
#include "platform/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzhost::Host host;
    const std::string path = host.services().dataDir + "/quintile.json";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const platform::Settings s = platform::Settings::load(path);
    if (!s.save(path)) __builtin_trap();
    const platform::Settings again = platform::Settings::load(path);
    if (again.rewardServerUrl != s.rewardServerUrl || again.rewardKey != s.rewardKey ||
        again.cashFeaturesEnabled != s.cashFeaturesEnabled || again.rdmDebug != s.rdmDebug)
        __builtin_trap();
    return 0;
}
