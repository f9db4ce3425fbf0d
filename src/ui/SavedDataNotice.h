#pragma once
#include "platform/engine/Node.h"

// Tells the player, once per run and with a one-button dialog, that the saved data could not be
// read at start and the game began afresh (the damaged files were kept aside, see the log).
class SavedDataNotice : public engine::Node {
public:
    static constexpr const char* TITLE = "Saved data";
    static constexpr const char* MESSAGE =
        "Your saved data could not be read, so the game has made a fresh start. The old files were kept aside.";
    SavedDataNotice() : Node("SavedDataNotice") {}
    void onFirstFrame() override;
};
