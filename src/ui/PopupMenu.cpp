/*
 * Builds the pause menu from a main panel and two side panels that slide in from the right, and
 * holds the board paused while the menu is up. Open pauses the current board and remembers it, and
 * deactivation resumes that same board. The switches display the stored settings, which are read
 * again on each activation and on each return to the main panel. Ending a game closes the menu
 * first, then waits for the running turn and for other popups before game over appears; a game
 * without score goes straight to a new one.
 */
#include "ui/PopupMenu.h"

#include "app/SceneHelper.h"
#include "board/GameController.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"
#include "ui/UiLinks.h"

using namespace engine;
using namespace ui;

PopupMenu* PopupMenu::instance = nullptr;

namespace {
constexpr Vec2 MENU_PANEL{900, 1300};
constexpr Vec2 SIDE_PANEL{900, 1120};
constexpr float TOGGLE = 150;

// Icons of the three switches, drawn from shapes in white.
void drawMusicIcon(Node& n) {
    addCircle(n, "Head", Color::white(), 36, {-12, 20});
    addImage(n, "Stem", Color::white(), {9, 62}, {2, -9});
    auto* flag = addImage(n, "Flag", Color::white(), {28, 11}, {14, -36}, 4);
    flag->setRotation(25);
}

void drawSoundIcon(Node& n) {
    addImage(n, "Box", Color::white(), {18, 28}, {-22, 0}, 3);
    addPolygon(n, "Cone", Color::white(), {{-14, -12}, {8, -30}, {8, 30}, {-14, -12}, {8, 30}, {-14, 12}});
    addImage(n, "WaveA", Color::white(), {7, 24}, {20, 0}, 3);
    addImage(n, "WaveB", Color::white(), {7, 42}, {32, 0}, 3);
}

void drawVibrationIcon(Node& n) {
    // A transparent fill leaves just the outline, so the button's colour shows through the phone.
    auto* phone = addImage(n, "Phone", Color::clear(), {36, 58}, {}, 8);
    phone->outline = true;
    phone->outlineColor = Color::white();
    phone->outlineThickness = 7;
    for (float x : {-32.f, 32.f}) addImage(n, x < 0 ? "ShakeL" : "ShakeR", Color::white(), {7, 26}, {x, 0}, 3);
}

// A round switch button: the positive look is green, the negative one grey with a slash.
ItemNode* addRoundToggle(Node& parent, const std::string& button, const std::string& node, const std::string& label,
                         Vec2 pos, void (*icon)(Node&), std::function<void()> onClick) {
    auto* b = addPlainButton(parent, button, {TOGGLE, TOGGLE}, pos, std::move(onClick));
    // Both looks are built once and stay as children; setPositive chooses between them, so a
    // toggle creates no nodes.
    auto* item = b->add<ItemNode>(node);
    auto* on = item->add<Node>("On");
    addCircle(*on, "Lip", lipColor(ButtonStyle::Green), TOGGLE, {0, 8});
    addCircle(*on, "Face", faceColor(ButtonStyle::Green), TOGGLE);
    icon(*on);
    auto* off = item->add<Node>("Off");
    addCircle(*off, "Lip", lipColor(ButtonStyle::Grey), TOGGLE, {0, 8});
    addCircle(*off, "Face", faceColor(ButtonStyle::Grey), TOGGLE);
    // Drawn a second time because each look needs its own copy of the icon.
    icon(*off);
    // Added after the icon so that it lies across it.
    auto* slash = addImage(*off, "Slash", faceColor(ButtonStyle::Red), {130, 14}, {}, 7);
    slash->setRotation(-45);
    item->positive = on->ref();
    item->negative = off->ref();
    // The caption belongs to the panel and not to the button, so it is not among the objects
    // listed for the opening animation.
    addText(parent, button + "Caption", label, 36, {220, 50}, pos + Vec2{0, 112}, palette::TEXT_MUTED, true);
    return item;
}

// A settings row: the label on the left, an on/off pill on the right; the whole row toggles.
ItemNode* addSwitchRow(Node& parent, const std::string& button, const std::string& node, const std::string& label,
                       float y, std::function<void()> onClick) {
    auto* b = addPlainButton(parent, button, {720, 130}, {0, y}, std::move(onClick));
    addImage(*b, "Row", palette::PANEL_INNER, {720, 130}, {}, 34);
    auto* text = addText(*b, "Label", label, 50, {420, 100}, {-130, 0}, palette::TEXT, true);
    text->setAlignment(HAlign::Left);
    // Sits inside the row's button at its right end. The two looks mirror each other: the knob is
    // at 45 with the text at -34 when on, and at -45 with the text at 34 when off.
    auto* item = b->add<ItemNode>(node);
    item->setPosition({230, 0});
    auto* on = item->add<Node>("On");
    addImage(*on, "Track", faceColor(ButtonStyle::Green), {170, 80}, {}, 40);
    addText(*on, "TextOn", "ON", 34, {80, 60}, {-34, 0}, palette::TEXT, true);
    addCircle(*on, "Knob", Color::white(), 64, {45, 0});
    auto* off = item->add<Node>("Off");
    addImage(*off, "Track", palette::SWITCH_OFF, {170, 80}, {}, 40);
    addText(*off, "TextOff", "OFF", 34, {80, 60}, {34, 0}, palette::TEXT_MUTED, true);
    addCircle(*off, "Knob", Color::rgb(0xC9CDEA), 64, {-45, 0});
    item->positive = on->ref();
    item->negative = off->ref();
    return item;
}
}  // namespace

PopupMenu::PopupMenu() : Popup(CLASS_NAME) {
    Ref<PopupMenu> self = ref<PopupMenu>();
    // Turns a member function into a button callback bound to this popup's Ref.
    auto call = engine::memberCalls(self);

    // Main panel.
    auto* main = add<PanelMenu>();
    panelMenu = main->ref<PanelMenu>();
    auto* mp = addPanel(*main, "Panel", MENU_PANEL);
    addTitleBar(*mp, "PAUSED", MENU_PANEL.x, MENU_PANEL.y);
    addCloseButton(*mp, "ButtonClose", {MENU_PANEL.x * 0.5f - 50, -MENU_PANEL.y * 0.5f + 50}, call(&PopupMenu::onClickButtonClose));
    nodeMusic = addRoundToggle(*mp, "ButtonMusic", "NodeMusic", "Music", {-250, -400}, drawMusicIcon,
                               call(&PopupMenu::onClickButtonMusic))->ref<ItemNode>();
    nodeSound = addRoundToggle(*mp, "ButtonSound", "NodeSound", "Sound", {0, -400}, drawSoundIcon,
                               call(&PopupMenu::onClickButtonSound))->ref<ItemNode>();
    nodeVibration = addRoundToggle(*mp, "ButtonVibration", "NodeVibration", "Vibrate", {250, -400}, drawVibrationIcon,
                                   call(&PopupMenu::onClickButtonVibration))->ref<ItemNode>();
    Vec2 wide{640, 140};
    Node* resume = addButton(*mp, "ButtonResume", "RESUME", wide, {0, -130}, ButtonStyle::Green, call(&PopupMenu::onClickButtonResume));
    Node* scores = addButton(*mp, "ButtonHighscore", "HIGH SCORES", wide, {0, 40}, ButtonStyle::Blue, call(&PopupMenu::onClickButtonHighscore));
    Node* settings = addButton(*mp, "ButtonSettings", "SETTINGS", wide, {0, 210}, ButtonStyle::Purple, call(&PopupMenu::onClickButtonSettings));
    Node* end = addButton(*mp, "ButtonEndGame", "END GAME", wide, {0, 380}, ButtonStyle::Red, call(&PopupMenu::onClickButtonEndGame));
    Node* privacy = addButton(*mp, "ButtonPrivacy", "Privacy policy", {400, 90}, {0, 540}, ButtonStyle::Grey,
                              call(&PopupMenu::onClickButtonPrivacy));
    // The round buttons are looked up by name because addRoundToggle returns the inner ItemNode,
    // not the button. The results are used without a test, so these names must match the ones
    // passed above.
    for (Node* n : {mp->find("ButtonMusic"), mp->find("ButtonSound"), mp->find("ButtonVibration"), resume, scores, settings, end, privacy})
        main->animatedObjects.push_back(n->ref());

    // High-score panel.
    auto* hs = add<PanelHighscore>();
    panelHighscore = hs->ref<PanelHighscore>();
    auto* hp = addPanel(*hs, "Panel", SIDE_PANEL);
    addTitleBar(*hp, "HIGH SCORES", SIDE_PANEL.x, SIDE_PANEL.y, faceColor(ButtonStyle::Blue), lipColor(ButtonStyle::Blue));
    // Needs one colour per row of the loop below; the last two ranks share a plain one.
    const Color medals[] = {palette::GOLD, Color::rgb(0xC9D3E8), Color::rgb(0xE09A5C), palette::SWITCH_OFF, palette::SWITCH_OFF};
    for (int i = 0; i < 5; ++i) {
        // Puts the five rows 150 apart, from -330 down to 270.
        float y = -330 + i * 150.f;
        auto* row = addImage(*hp, "Row" + std::to_string(i + 1), palette::PANEL_INNER, {720, 124}, {0, y}, 34);
        addCircle(*row, "Medal", medals[i], 88, {-280, 0});
        addText(*row, "TextRank", std::to_string(i + 1), 48, {80, 70}, {-280, -2}, i < 3 ? palette::TEXT_DARK : palette::TEXT, true);
        auto* score = addText(*row, "TextScore" + std::to_string(i + 1), "0", 58, {480, 100}, {60, 0}, palette::TEXT, true);
        score->setAlignment(HAlign::Right);
        // The order matters: entry i of the list is the label of rank i + 1.
        hs->listTextScore.push_back(score->ref<Text>());
    }
    Ref<PanelHighscore> hsRef = hs->ref<PanelHighscore>();
    addButton(*hp, "ButtonBack", "BACK", {400, 120}, {0, 450}, ButtonStyle::Grey, [self, hsRef] {
        if (PopupMenu* m = self.get()) m->backToPanelMenu(hsRef.get());
    });

    // Settings panel.
    auto* st = add<PanelSettings>();
    panelSettings = st->ref<PanelSettings>();
    auto* sp = addPanel(*st, "Panel", SIDE_PANEL);
    addTitleBar(*sp, "SETTINGS", SIDE_PANEL.x, SIDE_PANEL.y, faceColor(ButtonStyle::Purple), lipColor(ButtonStyle::Purple));
    Ref<PanelSettings> stRef = st->ref<PanelSettings>();
    // Does for the settings panel what call does for the popup: it binds one of the panel's own
    // methods and looks the panel up at each tap.
    auto onSettings = [stRef](void (PanelSettings::*f)()) {
        return [stRef, f] {
            if (PanelSettings* p = stRef.get()) (p->*f)();
        };
    };
    // These button and node names repeat those of the main panel, so a search by name has to start
    // from the right panel.
    st->nodeMusic = addSwitchRow(*sp, "ButtonMusic", "NodeMusic", "Music", -300, onSettings(&PanelSettings::onClickButtonMusic))->ref<ItemNode>();
    st->nodeSound = addSwitchRow(*sp, "ButtonSound", "NodeSound", "Sound effects", -140, onSettings(&PanelSettings::onClickButtonSound))->ref<ItemNode>();
    st->nodeVibration = addSwitchRow(*sp, "ButtonVibration", "NodeVibration", "Vibration", 20, onSettings(&PanelSettings::onClickButtonVibration))->ref<ItemNode>();
    addButton(*sp, "ButtonPrivacy", "Privacy policy", {520, 110}, {0, 220}, ButtonStyle::Blue, onSettings(&PanelSettings::onClickButtonPrivacy));
    addButton(*sp, "ButtonBack", "BACK", {400, 120}, {0, 420}, ButtonStyle::Grey, onSettings(&PanelSettings::onClickButtonBack));

    for (Node* side : {static_cast<Node*>(hs), static_cast<Node*>(st)}) {
        // The side panels wait one canvas width to the right, inactive, until showPanel brings
        // them in.
        side->setPosition({canvasWidth(), 0});
        side->setActive(false);
    }
}

PopupMenu::~PopupMenu() {
    // Another menu may have become the instance meanwhile; that one must stay registered.
    if (instance == this) instance = nullptr;
}

void PopupMenu::onCreated() {
    instance = this;
    updateUI();
}

void PopupMenu::onActivated() {
    Popup::onActivated();
    // The settings may have changed elsewhere since the last opening.
    updateUI();
}

void PopupMenu::Open() {
    Popup::Open();
    // A board is already held, so a repeated Open does not pause it again.
    if (pausedBoard_) return;
    if (GameController* gc = GameController::instance) {
        // The menu passes itself as the holder of the pause, and resume must be given the same
        // pointer.
        gc->pause(this);
        pausedBoard_ = gc->ref();
    }
}

// The board resumes on deactivation and not when Close is called, so that it does not run on under
// a menu that is still fading.
void PopupMenu::onDeactivated() {
    Popup::onDeactivated();
    resumeBoard();
}

void PopupMenu::resumeBoard() {
    // Resumes the board that was paused, not the current GameController::instance, which can be a
    // different one after a scene change. The cast holds because Open stores nothing but a
    // GameController here. If that board is gone, only the reference is cleared.
    if (auto* gc = static_cast<GameController*>(pausedBoard_.get())) gc->resume(this);
    pausedBoard_.reset();
}

void PopupMenu::updateUI() {
    if (ItemNode* n = nodeMusic.get()) n->setPositive(settings::musicOn());
    if (ItemNode* n = nodeSound.get()) n->setPositive(settings::soundOn());
    if (ItemNode* n = nodeVibration.get()) n->setPositive(settings::vibrationOn());
}

void PopupMenu::animateOpenScripting() {
    auto& tw = world().tweens();
    beginOpenAnimation();
    setAlpha(0);
    // The menu may have been closed with a side panel showing or a slide half done. Stopping the
    // slides and resetting the positions makes each opening start from the main panel; a slide
    // left running would move or hide panels during the opening.
    for (Node* side : {static_cast<Node*>(panelHighscore.get()), static_cast<Node*>(panelSettings.get())}) {
        if (!side) continue;
        tw.killTarget(side);
        side->setPosition({canvasWidth(), 0});
        side->setActive(false);
    }
    if (PanelMenu* main = panelMenu.get()) {
        tw.killTarget(main);
        main->setPosition({0, 0});
        main->setActive(true);
        main->setupUI();
    }
    Ref<PopupMenu> self = ref<PopupMenu>();
    tw.sequence()
        .append(tw.fadeTo(*this, 1.f, FADE))
        .appendCallback([self] {
            PopupMenu* m = self.get();
            if (!m) return;
            PanelMenu* main = m->panelMenu.get();
            // Without a main panel there is nothing more to animate, but the opening must still be
            // ended here, as the callback below would otherwise do.
            if (!main) {
                m->endOpenAnimation();
                return;
            }
            main->animateOpen(m->openTag(), [self] {
                if (PopupMenu* mm = self.get()) mm->endOpenAnimation();
            });
        })
        .setTarget(openTag())
        .setOwner(this);
}

void PopupMenu::animateCloseScripting() {
    world().tweens().fadeTo(*this, 0.f, FADE).setTarget(closeTag());
    // Given the same duration as the fade, so that the closing steps match its end.
    runFinishingSteps(FADE);
}

void PopupMenu::onClickButtonEndGame() {
    if (isClosing()) return;
    GameController* gc = GameController::instance;
    // Without a board no turn can be running, and the score alone decides.
    const bool turnUnderWay = gc && gc->cellState != CellState::Idle;
    // With no points and an idle board there is nothing to pay or store, so game over is skipped.
    // A score of 0 during a turn does not count as that, since the turn may still bring points.
    if (!turnUnderWay && currentScore() == 0) {
        GameController::endCurrentGame();  // the new scene deals instead of playing this game on
        SceneHelper::performSceneTransition(SceneHelper::SN_GAME, 0.5f, 0.5f, 0.3f);
        Close();
        return;
    }
    // A turn under way scores on: game over waits for it, so that it pays and stores the final
    // score.
    Close([] {
        // Looked up when this callback runs and not at the tap, because the board can change while
        // the menu closes. The callback captures nothing, so it does not depend on the menu
        // either.
        GameController* board = GameController::instance;
        if (!board) {
            endGameWhenSettled();
            return;
        }
        board->endAfterTurn([] { endGameWhenSettled(); });
    });
}

// Static and owned by the canvas, because the wait goes on after the menu has closed.
void PopupMenu::endGameWhenSettled() {
    CanvasGlobal* cg = CanvasGlobal::instance;
    if (!cg) return;
    // A turn's end may have opened a popup of its own (a rating, a reward): game over follows it.
    world()
        .tweens()
        .routine([](float) {
            // Returning true keeps the routine waiting and false ends it. The canvas is fetched
            // again afterwards, since it may have gone during the wait.
            if (Popup::anyActive()) return true;
            CanvasGlobal* canvas = CanvasGlobal::instance;
            if (!canvas) return false;
            // Tested again only now, because the turn may have changed the score since the tap. If
            // it is still 0, the game is dropped and a new one starts, as in onClickButtonEndGame.
            if (currentScore() != 0) {
                canvas->showPopupGameOver();
                return false;
            }
            GameController::endCurrentGame();
            SceneHelper::performSceneTransition(SceneHelper::SN_GAME, 0.5f, 0.5f, 0.3f);
            return false;
        })
        .setOwner(cg);
}

void PopupMenu::onClickButtonHighscore() {
    // A menu on its way out must not start sliding its panels; onClickButtonSettings follows the
    // same rule.
    if (!isClosing()) showPanel(panelHighscore.get());
}

void PopupMenu::onClickButtonSettings() {
    if (!isClosing()) showPanel(panelSettings.get());
}

void PopupMenu::slide(Node& panel, float x, bool hideOnArrival) {
    auto& tw = world().tweens();
    // Ends an earlier slide of this panel together with its hide on arrival. Otherwise a panel
    // called back halfway would be hidden when the old slide finished.
    tw.killTarget(&panel);
    Ref<Node> p = panel.ref();
    // OutBack runs slightly past the goal and settles back.
    Tween t = tw.moveXTo(panel, x, SLIDE).setEase(Ease::OutBack);
    if (hideOnArrival)
        t.onComplete([p] {
            if (Node* n = p.get()) n->setActive(false);
        });
}

void PopupMenu::showPanel(Node* panel) {
    if (!panel) return;
    // Made active before it slides, since it was parked inactive. On a canvas 1080 wide, the main
    // panel goes from 0 to -1080 and is then hidden, while this one comes from 1080 to 0.
    panel->setActive(true);
    if (PanelMenu* main = panelMenu.get()) slide(*main, -canvasWidth(), true);
    slide(*panel, 0, false);
}

// Reverses showPanel: the main panel returns from the left and the side panel leaves to the right,
// where it is hidden on arrival. A null fromPanel just brings the main panel back.
void PopupMenu::backToPanelMenu(Node* fromPanel) {
    updateUI();  // the settings panel may have flipped a switch
    if (PanelMenu* main = panelMenu.get()) {
        main->setActive(true);
        slide(*main, 0, false);
    }
    if (fromPanel) slide(*fromPanel, canvasWidth(), true);
}

void PopupMenu::onClickButtonMusic() {
    bool on = settings::toggleMusic();
    // Shows the state that the toggle returned instead of flipping the current look, so the button
    // cannot drift from the stored setting. The sound and vibration handlers do the same.
    if (ItemNode* n = nodeMusic.get()) n->setPositive(on);
}

void PopupMenu::onClickButtonSound() {
    bool on = settings::toggleSound();
    if (ItemNode* n = nodeSound.get()) n->setPositive(on);
}

void PopupMenu::onClickButtonVibration() {
    bool on = settings::toggleVibration();
    if (ItemNode* n = nodeVibration.get()) n->setPositive(on);
}
