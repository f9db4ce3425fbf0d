#pragma once

// The one ad manager of the process. Only its start-up entry exists so far; the ad formats
// and their flows join with the ads work.
class AdManager {
public:
    static AdManager& instance();
    void startupInit();
    bool started() const { return started_; }

private:
    bool started_ = false;
};
