#pragma once
#include "platform/Services.h"
#include "platform/engine/Node.h"

// The boot object. The first one created becomes the single instance and survives every
// scene switch; a later one destroys itself before doing anything.
class InitScript : public engine::Node {
public:
    InitScript() : Node("InitScript") {}
    ~InitScript() override;

    static InitScript* instance;
    static bool analyticsAvailable;
    bool disableRdm = false;

    void onCreated() override;
    void onFirstFrame() override;
    void onApplicationQuit() override;

    // Stores the seconds played today at quit (or_online_time / or_last_online_date).
    static void recordOnlineTime(int today, long long secondsSinceMidnight, double runSeconds);

private:
    void startRdmInCallback(const platform::Attribution& attribution);
    bool duplicate_ = false;
};
