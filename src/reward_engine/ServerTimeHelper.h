#pragma once

// The reward server's clock. Fetched at boot; the exchange itself joins with the reward-engine work.
class ServerTimeHelper {
public:
    static void getServerTime();
};
