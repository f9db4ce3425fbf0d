#include "ui/PanelSettings.h"

#include "app/EventManager.h"
#include "app/GameSetting.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "ui/PopupMenu.h"
#include "ui/SoundManager.h"

namespace ui::settings {

bool musicOn() { return GameSetting::music > 0; }
bool soundOn() { return GameSetting::soundFx > 0; }
bool vibrationOn() { return GameSetting::isVibrationEnabled; }

bool toggleMusic() {
    float v = GameSetting::music == 0 ? 1.f : 0.f;
    GameSetting::setMusicVolume(v);
    if (SoundManager* sm = SoundManager::instance) sm->setMusicVolume(v);
    return v > 0;
}

bool toggleSound() {
    float v = GameSetting::soundFx == 0 ? 1.f : 0.f;
    GameSetting::setSoundFxVolume(v);
    if (SoundManager* sm = SoundManager::instance) sm->setSoundVolume(v);
    EventManager::TriggerEvent(UpdateAudioVolumeEvent{});
    return v > 0;
}

bool toggleVibration() {
    bool on = !GameSetting::isVibrationEnabled;
    GameSetting::setVibration(on);
    return on;
}

void openPrivacyPage() {
    auto& s = platform::services();
    if (!s.system || s.settings.privacyUrl.empty()) {
        platform::log::warn("privacy page: no browser or no address");
        return;
    }
    s.system->openUrl(s.settings.privacyUrl);
}

}  // namespace ui::settings

void PanelSettings::updateUI() {
    if (ItemNode* n = nodeMusic.get()) n->setPositive(ui::settings::musicOn());
    if (ItemNode* n = nodeSound.get()) n->setPositive(ui::settings::soundOn());
    if (ItemNode* n = nodeVibration.get()) n->setPositive(ui::settings::vibrationOn());
}

void PanelSettings::onClickButtonMusic() {
    bool on = ui::settings::toggleMusic();
    if (ItemNode* n = nodeMusic.get()) n->setPositive(on);
}

void PanelSettings::onClickButtonSound() {
    bool on = ui::settings::toggleSound();
    if (ItemNode* n = nodeSound.get()) n->setPositive(on);
}

void PanelSettings::onClickButtonVibration() {
    bool on = ui::settings::toggleVibration();
    if (ItemNode* n = nodeVibration.get()) n->setPositive(on);
}

void PanelSettings::onClickButtonPrivacy() { ui::settings::openPrivacyPage(); }

void PanelSettings::onClickButtonBack() {
    if (PopupMenu* m = PopupMenu::instance) m->backToPanelMenu(this);
}
