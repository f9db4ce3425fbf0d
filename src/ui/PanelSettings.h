#pragma once
#include <string>

#include "app/ItemNode.h"
#include "platform/engine/Node.h"

// The switches, shared by the pause menu and the settings panel. Each stores the new value,
// applies it to the sound manager when there is one and returns the switch's new state.
namespace ui::settings {
bool toggleMusic();       // music volume 1 when it was 0, otherwise 0
bool toggleSound();       // the same for effects; raises UpdateAudioVolumeEvent so every channel follows
bool toggleVibration();
bool musicOn();
bool soundOn();
bool vibrationOn();
void openPrivacyPage();
}  // namespace ui::settings

// The settings panel of the pause menu.
class PanelSettings : public engine::Node {
public:
    explicit PanelSettings(std::string name = "PanelSettings") : Node(std::move(name)) {}
    engine::Ref<ItemNode> nodeMusic, nodeSound, nodeVibration;

    // Refreshed whenever the panel shows, so it matches what the main panel changed.
    void onActivated() override { updateUI(); }
    void updateUI();
    void onClickButtonMusic();
    void onClickButtonSound();
    void onClickButtonVibration();
    void onClickButtonPrivacy();
    void onClickButtonBack();
};
