#pragma once
#include <cstdint>
#include <functional>
#include <string>

class RdmTaskHost;

// The reward server's clock for the game's 24-hour and 3-day timers, independent of the
// device's date: server time at start-up plus the run clock.
class ServerTimeHelper {
public:
    static int64_t serverTimeAtAppOpen;  // seconds; 0 = unknown

    // Asks the server unless the time is known (or a request is already out).
    static void getServerTime();
    static bool hasServerTime() { return serverTimeAtAppOpen > 0; }
    // Meaningful only when hasServerTime().
    static int64_t nowTimestamp();
    // Stores nowTimestamp under key in the encrypted store (an Int entry, 64 bits); nothing
    // without server time.
    static void markTimestamp(const std::string& key);
    static int64_t getMarkedTimestamp(const std::string& key);
    static bool hasMarkedTimestamp(const std::string& key);
    // A new run (tests): forgets the time, the listener and drops a pending request.
    static void reset();
    // Runs once the server's time becomes known in a run (after hasServerTime() turns true),
    // so that clocks computed before it can switch over.
    static void setOnServerTimeKnown(std::function<void()> listener);

private:
    static RdmTaskHost& host();
    static void onAnswer(int64_t seconds);
    static bool requesting_;
    static std::function<void()> onKnown_;
};
