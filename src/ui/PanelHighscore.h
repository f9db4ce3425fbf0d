#pragma once
#include <string>
#include <vector>

#include "platform/engine/Node.h"
#include "platform/engine/widgets/Text.h"

// The high-score list inside the pause menu: label i shows stored score i, or "0".
class PanelHighscore : public engine::Node {
public:
    explicit PanelHighscore(std::string name = "PanelHighscore") : Node(std::move(name)) {}
    std::vector<engine::Ref<engine::Text>> listTextScore;
    void updateUI();
    void onActivated() override { updateUI(); }
};
