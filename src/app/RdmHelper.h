#pragma once

// The reward gate. isRdmEnabled is true exactly when the reward engine is open and the boot
// object does not disable it; reInit recomputes it and raises RdmStatusChangedEvent when it
// changed.
struct RdmHelper {
    static bool isRdmEnabled;
    static void reInit();
};
