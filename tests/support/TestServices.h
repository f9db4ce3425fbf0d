/*
 * Wires a platform::Services to memory stores and a headless backend held in the same object, and
 * installs it globally for as long as that object lives.
 */
#pragma once
// In-process game services for tests: memory stores and the headless device.
#include "platform/PrefStore.h"
#include "platform/Services.h"
#include "platform/headless/HeadlessBackend.h"

namespace testsupport {

struct TestServices {
    platform::MemoryPrefStore plain, encrypted;
    platform::headless::HeadlessBackend backend;
    platform::Services services;
    TestServices() {
        services.plain = &plain;
        services.encrypted = &encrypted;
        services.audio = backend.audio();
        services.system = backend.system();
        services.haptics = backend.haptics();
        platform::setServices(&services);
    }
    // Clears the global pointer before the members it leads to are destroyed.
    ~TestServices() { platform::setServices(nullptr); }
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;
};

}  // namespace testsupport
