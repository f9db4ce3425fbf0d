#pragma once
#include <cstdint>
#include <string>

#include "platform/Backend.h"

namespace app {

struct Options {
    bool headless = false;
    std::string script;        // "" none, "-" standard input
    bool virtualTime = false;  // with a window: fixed 1/60 s frames instead of real time
    uint64_t seed = 0;
    bool seedGiven = false;
    bool exitAfterFirstFrame = false;  // prints "first frame <steady-clock seconds>" and quits (start-up benchmark)
};

// Runs the game until the window closes, the script ends or a quit command arrives.
// Returns the process exit code.
int run(platform::Backend& backend, const Options& opt);

}  // namespace app
