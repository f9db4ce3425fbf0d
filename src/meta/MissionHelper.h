#pragma once

// Three-day missions. init() rebuilds the mission lists for the current reward gate; the
// missions themselves join with the missions work.
class MissionHelper {
public:
    static void init();
    static int initCount;  // how many times the lists were rebuilt
};
