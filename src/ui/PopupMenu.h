#pragma once
#include "app/ItemNode.h"
#include "ui/PanelHighscore.h"
#include "ui/PanelMenu.h"
#include "ui/PanelSettings.h"
#include "ui/Popup.h"

// The pause menu: its main panel (switches, resume, high scores, settings, end game, privacy),
// the high-score panel and the settings panel, which slide in from the right. Cached between
// openings; the switches are refreshed from the settings every time it opens. While it is
// shown the game under it is paused (GameController::pause).
class PopupMenu : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupMenu";
    static constexpr float FADE = 0.3f, SLIDE = 0.35f;

    PopupMenu();
    ~PopupMenu() override;
    static PopupMenu* instance;  // the last created

    engine::Ref<PanelMenu> panelMenu;
    engine::Ref<PanelHighscore> panelHighscore;
    engine::Ref<PanelSettings> panelSettings;
    engine::Ref<ItemNode> nodeMusic, nodeSound, nodeVibration;

    void onCreated() override;
    void onActivated() override;
    void onDeactivated() override;
    void Open() override;
    void animateOpenScripting() override;
    void animateCloseScripting() override;

    void updateUI();
    void onClickButtonResume() { Close(); }
    void onClickButtonClose() { Close(); }
    void onClickButtonEndGame();
    void onClickButtonHighscore();
    void onClickButtonSettings();
    void showPanel(engine::Node* panel);
    void backToPanelMenu(engine::Node* fromPanel);
    void onClickButtonMusic();
    void onClickButtonSound();
    void onClickButtonVibration();
    void onClickButtonPrivacy() { ui::settings::openPrivacyPage(); }

    // Game over once the board has settled and nothing else is shown (the score is then
    // final); a game that ends with no score starts again instead.
    static void endGameWhenSettled();

private:
    void slide(engine::Node& panel, float x, bool hideOnArrival);
    void resumeBoard();
    engine::Ref<engine::Node> pausedBoard_;
};
