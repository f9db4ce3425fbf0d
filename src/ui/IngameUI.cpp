/*
 * Builds the in-game HUD in code and keeps it in step with the game. build() runs in the
 * constructor and stores references to the parts that the setters change later. Scores,
 * multiplier, comments and the blast dim are pushed in through those setters, while the
 * reward-gated parts follow RdmStatusChangedEvent and are refreshed on activation. Comments pass
 * through a queue, so that each waits for the completion of the one before. Presses go to
 * CanvasGlobal or to the optional hooks in links().
 */
#include "ui/IngameUI.h"

#include <cmath>

#include "app/Format.h"
#include "app/GameProgress.h"
#include "app/PrefKeys.h"
#include "app/RdmHelper.h"
#include "cashout/PopupCashOut.h"
#include "meta/DiamondHelper.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "ui/BoosterBar.h"
#include "ui/CanvasGlobal.h"
#include "ui/SoundManager.h"
#include "ui/UiKit.h"
#include "ui/UiLinks.h"

using namespace engine;
using namespace ui;

IngameUI* IngameUI::instance = nullptr;

namespace {
// Layout, in units from the screen's centre (the HUD fills the reference screen).
constexpr float TOP_ROW_Y = -860;
// Y grows downwards: the top row at -860 is highest, then the score row at -690 and the cash row
// at -540.
constexpr float SCORE_Y = -690;
constexpr float CASH_ROW_Y = -540;
// Comments show over the booster bar, below the board: boosters wait while a chain runs, and no
// tile is ever there (over the board they hid the tiles dropping into its top row).
constexpr float COMMENT_Y = BoosterBar::BAR_Y;
constexpr float SIDE_X = 440;

Button* addSquareButton(Node& parent, const std::string& name, Vec2 pos, ButtonStyle style, std::function<void()> onClick) {
    constexpr float S = 120;
    auto* b = addPlainButton(parent, name, {S, S}, pos, std::move(onClick));
    // Drawn before the face and 10 units lower, so only its bottom edge shows, as a rim.
    addImage(*b, "Lip", lipColor(style), {S, S}, {0, 10}, 30);
    b->targetGraphic = addImage(*b, "Face", faceColor(style), {S, S}, {}, 30)->ref<Image>();
    addImage(*b, "Shine", Color(1, 1, 1, 0.16f), {S - 36, 30}, {0, -34}, 15);
    return b;
}

// withCount only narrows the caption and moves it left to make room. The badge itself depends on
// the node's class, so pass true exactly for a CommentUICounter.
CommentUI* styleComment(CommentUI* c, const std::string& caption, Color face, Color lip, bool withCount) {
    c->setPosition({0, COMMENT_Y});
    c->setSize({820, 170});
    addImage(*c, "Lip", lip, {760, 150}, {0, 12}, 75);
    addImage(*c, "Face", face, {760, 150}, {}, 75);
    addImage(*c, "Shine", Color(1, 1, 1, 0.16f), {680, 44}, {0, -40}, 22);
    float captionX = withCount ? -90 : 0;
    addShadowedText(*c, "TextCaption", caption, 74, {withCount ? 500.f : 700.f, 140}, {captionX, -2});
    if (auto* counter = dynamic_cast<CommentUICounter*>(c)) {
        addCircle(*c, "BadgeLip", lip, 156, {280, 8});
        addCircle(*c, "Badge", Color::white(), 150, {280, 0});
        counter->textCount = addText(*c, "TextCount", "0", 78, {130, 120}, {280, -2}, lip, true)->ref<Text>();
    }
    return c;
}
}  // namespace

IngameUI::IngameUI() : Node("IngameUI") {
    setSize({REFERENCE_WIDTH, REFERENCE_HEIGHT});
    build();
}

IngameUI::~IngameUI() {
    // A newer HUD may already have registered itself, and its pointer must survive the end of this
    // one.
    if (instance == this) instance = nullptr;
}

void IngameUI::build() {
    // Full-screen dim under everything else of the HUD, for blasts.
    auto* dim = addImage(*this, "BlastDim", Color::black(), {REFERENCE_WIDTH, REFERENCE_HEIGHT});
    dim->setAlpha(0);
    dim->setActive(false);
    blastDim = dim->ref<Image>();

    // Top row: menu, lives, diamonds.
    auto self = ref<IngameUI>();
    // Makes click handlers out of member functions, bound to this HUD through its reference.
    auto call = engine::memberCalls(self);
    auto* menu = addSquareButton(*this, "ButtonMenu", {-SIDE_X, TOP_ROW_Y}, ButtonStyle::Purple, call(&IngameUI::onClickButtonMenu));
    for (float x : {-15.f, 15.f}) addImage(*menu, x < 0 ? "BarA" : "BarB", Color::white(), {18, 54}, {x, 0}, 6);

    auto* lives = add<Node>("Lives");
    lives->setPosition({-40, TOP_ROW_Y});
    for (int i = 0; i < LIFE_COUNT; ++i) {
        auto* item = lives->add<ItemLifeUI>("ItemLifeUI" + std::to_string(i + 1));
        // The third heart sits at the centre of the row: i = 0 gives -168, i = 2 gives 0 and i = 3
        // gives 84.
        item->setPosition({(i - 2) * 84.f, 0});
        item->setSize({72, 66});
        addHeart(*item, "Empty", 72, palette::HEART_EMPTY);
        auto* full = addHeart(*item, "Normal", 72, palette::HEART);
        auto* shine = addCircle(*full, "Shine", Color(1, 1, 1, 0.35f), 16, {-16, -12});
        shine->setScale({1.f, 0.7f});
        item->normal = full->ref();
        // Added after the full heart, so it lies over it, and starts invisible.
        auto* flash = addHeart(*item, "Flash", 72, Color::rgb(0xFFE3E8));
        flash->setAlpha(0);
        item->flash = flash->ref();
        lifeUIItems.push_back(item->ref<ItemLifeUI>());
    }

    // The diamond counter: the balance, and a press opens the store.
    auto* gems = add<UIDirectorDiamond>();
    gems->setPosition({SIDE_X - 60, TOP_ROW_Y});
    textDiamonds = gems->textValueUI;
    diamondCounter = gems->ref<UIDirectorDiamond>();

    // Second row: daily reward, score panel, multiplier badge.
    auto* calendar = addSquareButton(*this, "ButtonDailyReward", {-SIDE_X, SCORE_Y}, ButtonStyle::Orange,
                                 call(&IngameUI::onClickButtonDailyReward));
    buttonDailyReward = calendar->ref<Button>();
    // A calendar page.
    addImage(*calendar, "Page", Color::white(), {74, 68}, {0, 6}, 10);
    addImage(*calendar, "Header", Color::rgb(0xE0444F), {74, 22}, {0, -20}, 8);
    addImage(*calendar, "RingA", palette::TEXT_DARK, {8, 20}, {-18, -32}, 4);
    addImage(*calendar, "RingB", palette::TEXT_DARK, {8, 20}, {18, -32}, 4);
    addText(*calendar, "TextDate", "7", 40, {60, 44}, {0, 14}, palette::TEXT_DARK, true);

    auto* panel = addPanel(*this, "ScorePanel", {560, 240}, {0, SCORE_Y});
    addText(*panel, "TextScoreCaption", "SCORE", 36, {400, 50}, {0, -80}, palette::TEXT_MUTED, true);
    textScore = addShadowedText(*panel, "TextScore", "0", 108, {520, 120}, {0, -4})->ref<Text>();
    textBestScore = addText(*panel, "TextBestScore", formatBestScore(GameProgress::getBestScore()), 42, {500, 56},
                            {0, 82}, palette::GOLD, true)
                        ->ref<Text>();

    auto* badge = add<ScoreMultiplierUI>();
    // The panel's right edge is at 280 and the badge spans 268 to 408 before its rotation, so it
    // overlaps the panel by 12 units.
    badge->setPosition({338, SCORE_Y - 40});
    badge->setSize({140, 140});
    badge->setRotation(10);
    addCircle(*badge, "Lip", palette::GOLD_DARK, 140, {0, 8});
    addCircle(*badge, "Face", palette::GOLD, 140);
    addCircle(*badge, "Shine", Color(1, 1, 1, 0.3f), 60, {-26, -30});
    badge->textMultiplier = addText(*badge, "TextMultiplier", "x1", 62, {120, 90}, {0, 0}, palette::TEXT_DARK, true)->ref<Text>();
    scoreMultiplierUI = badge->ref<ScoreMultiplierUI>();

    // The cash balances (the cash part puts its counters here), the number-reward display and
    // the 24-hour button: only with the reward gate open.
    auto* cash = add<Node>("CashGroup");
    cash->setPosition({0, CASH_ROW_Y});
    // Starts hidden; onActivated() shows it through refreshCashGroup() if the gate is open.
    cash->setActive(false);
    cashGroup = cash->ref();
    auto* numbers = add<Node>("NumberRewardDisplay");
    numbers->setActive(false);
    numberRewardDisplay = numbers->ref();
    auto* b24 = addButton(*this, "Button24hEvent", "24h", {130, 96}, {SIDE_X, CASH_ROW_Y}, ButtonStyle::Green,
                          call(&IngameUI::onClickButton24hEvent));
    // Not switched by setupForRdm(): it stays hidden until setupButton24hEvent() finds the event
    // visible.
    b24->setActive(false);
    button24hEvent = b24->ref<Button>();

    // Comments.
    auto* multi = add<CommentUICounter>("CommentMultiMerge");
    styleComment(multi, "MEGA MERGE", Color::rgb(0xFF8A3D), Color::rgb(0xCC5E1A), true);
    commentMultiMerge = multi->ref<CommentUICounter>();
    auto* combo = add<CommentUICounter>("CommentComboChain");
    styleComment(combo, "COMBO", Color::rgb(0x8C6CFF), Color::rgb(0x5E45C4), true);
    commentComboChain = combo->ref<CommentUICounter>();
    auto* up = add<CommentUI>("CommentNumberUp");
    styleComment(up, "NEW NUMBER!", Color::rgb(0x3DD68C), Color::rgb(0x1F9E62), false);
    commentNumberUp = up->ref<CommentUI>();
}

void IngameUI::onCreated() { instance = this; }

// The HUD does not listen while inactive, so it may have missed a gate change. It therefore reads
// the current state here as well as subscribing.
void IngameUI::onActivated() {
    EventRegister::StartEventListener<RdmStatusChangedEvent>(this);
    refreshCashGroup();
    refreshDiamonds();
}

void IngameUI::onDeactivated() { EventRegister::StopEventListener<RdmStatusChangedEvent>(this); }

void IngameUI::onFirstFrame() {
    if (!startsMusic) return;
    if (SoundManager* sm = SoundManager::instance) sm->startGameMusic();
}

void IngameUI::OnEvent(RdmStatusChangedEvent) { refreshCashGroup(); }

// Groups thousands: 1234567 becomes "1,234,567" and 0 stays "0".
std::string IngameUI::formatScore(int score) { return app::formatString("{0:#,##0}", score); }
std::string IngameUI::formatBestScore(int bestScore) { return app::formatString("Best: {0:#,##0}", bestScore); }

void IngameUI::setTextScore(int score) {
    scoreTween_.kill();
    const int from = lastScore;
    // Moves to the new score at once, not when the count ends. If 150 is replaced by 180 while the
    // label is still counting up from 100, the next count runs from 150 to 180.
    lastScore = score;
    Text* t = textScore.get();
    if (!t) return;
    Ref<Text> label = textScore;
    const float duration = 0.4f * currentDurationMultiply();
    scoreTween_ = world().tweens().value(static_cast<float>(from), static_cast<float>(score), duration, [label](float v) {
        // Drops the fraction, so a value of 104.7 shows as 104 and a rising count does not show a
        // number early.
        if (Text* l = label.get()) l->setText(formatScore(static_cast<int>(std::trunc(v))));
    });
    // A float cannot hold every large score: the last frame shows the exact one.
    scoreTween_.setEase(Ease::Linear).setOwner(t).onComplete([label, score] {
        if (Text* l = label.get()) l->setText(formatScore(score));
    });
}

void IngameUI::setTextBestScore(int bestScore) {
    if (Text* t = textBestScore.get()) t->setText(formatBestScore(bestScore));
}

// Going from 1 to 3 fades the badge in, 3 to 5 only changes its number, and 5 to 1 fades it out.
void IngameUI::setScoreMultiple(int multiple) {
    ScoreMultiplierUI* badge = scoreMultiplierUI.get();
    if (badge) {
        badge->setMultiple(multiple);
        if (lastMultiple == 1 && multiple > 1) badge->fadeIn();
        else if (multiple == 1) badge->fadeOut();
    }
    // Kept up to date even without a badge, since the next call compares against it.
    lastMultiple = multiple;
}

// Adds a comment to the queue; a negative count means there is no number to show.
void IngameUI::queueComment(CommentUI* comment, int count) {
    if (!comment) return;
    Ref<CommentUI> c = comment->ref<CommentUI>();
    commentQueue.enqueue([c, count](std::function<void()> done) {
        CommentUI* ui = c.get();
        if (!ui) {
            // The queue waits for done, so a comment that no longer exists must still report
            // completion or the ones behind it would not start.
            done();
            return;
        }
        if (SoundManager* sm = SoundManager::instance) sm->playCommentAppear();
        // done is passed on to CommentUI::show(), which calls it shortly before the fade ends, so
        // the next comment overlaps the last of this one.
        if (auto* counter = dynamic_cast<CommentUICounter*>(ui); counter && count >= 0) counter->show(count, std::move(done));
        else ui->show(std::move(done));
    });
}

void IngameUI::showMultiMergeComment(int multiMerge) { queueComment(commentMultiMerge.get(), multiMerge); }
void IngameUI::showComboChainComment(int chainMerge) { queueComment(commentComboChain.get(), chainMerge); }
void IngameUI::showMultiMergeAndChainMergeComment(int multiMerge, int comboChain) {
    // Queued first, so the merge comment plays before the combo comment.
    showMultiMergeComment(multiMerge);
    showComboChainComment(comboChain);
}
void IngameUI::showNumberUpComment() { queueComment(commentNumberUp.get(), -1); }

void IngameUI::showBlastDim() {
    Image* dim = blastDim.get();
    if (!dim) return;
    // A hide still in progress would switch the dim off when it finished, so it is stopped before
    // the dim is shown again.
    dimTween_.kill();
    dim->setActive(true);
    dimTween_ = world().tweens().fadeTo(*dim, BLAST_DIM_ALPHA, 0.3f * currentDurationMultiply());
}

void IngameUI::hideBlastDim() {
    Image* dim = blastDim.get();
    if (!dim) return;
    // The fade out starts from whatever opacity an unfinished fade in had reached. Only its
    // completion deactivates the image, so the dim does not vanish abruptly.
    dimTween_.kill();
    Ref<Image> d = blastDim;
    dimTween_ = world().tweens().fadeTo(*dim, 0.f, 0.3f * currentDurationMultiply()).onComplete([d] {
        if (Image* i = d.get()) i->setActive(false);
    });
}

void IngameUI::showBoosterConfirmUI(BoosterType type) {
    // Only the first live panel of this type is shown; entries whose panel is gone are skipped,
    // and without a match nothing happens.
    for (auto& r : listBoosterConfirmUI)
        if (BoosterConfirmUI* b = r.get(); b && b->boosterType == type) {
            b->show();
            return;
        }
}

void IngameUI::hideBoosterConfirmUI(BoosterType type) {
    for (auto& r : listBoosterConfirmUI)
        if (BoosterConfirmUI* b = r.get(); b && b->boosterType == type) {
            b->hide();
            return;
        }
}

void IngameUI::setupButton24hEvent(bool isEnabled) {
    // Needs both the caller's flag and the hook's consent. While no hook is set the button stays
    // hidden.
    bool visible = isEnabled && links().is24hEventVisible && links().is24hEventVisible();
    if (Button* b = button24hEvent.get()) b->setActive(visible);
}

void IngameUI::onClickButtonMenu() {
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showPopupMenu();
}

void IngameUI::onClickButtonDailyReward() {
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showPopupDailyReward();
}

void IngameUI::onClickDiamondCounter() {
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showPopupDiamondStore();
}

void IngameUI::onClickButtonCashOutPP() {
    CanvasGlobal* cg = CanvasGlobal::instance;
    if (!cg) return;
    if (Popup* p = cg->showPopupCashOutPP())
        p->setOnClosedListener([] {
            if (links().checkToIntroduce24hAM) links().checkToIntroduce24hAM();
        });
}

void IngameUI::onClickButtonCashOutAM() {
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showPopupCashOutAM();
}

void IngameUI::onClickButton24hEvent() {
    // An installed hook replaces the default action entirely; otherwise the button opens the
    // PayPal cash-out popup, including its follow-up on closing.
    if (links().onClick24hEvent) {
        links().onClick24hEvent();
        return;
    }
    onClickButtonCashOutPP();
}

void IngameUI::refreshDiamonds(bool punch) {
    UIDirectorDiamond* c = diamondCounter.get();
    if (!c) return;
    c->refresh();
    // Flying gems land 0.06 s apart while a punch lasts 0.25 s, so a landing during a punch only
    // updates the number and does not stack a second one.
    if (punch && !world().tweens().isTweeningTarget(c)) world().tweens().punchScale(*c, {0.15f, 0.15f}, 0.25f, 6);
}

void IngameUI::refreshCashGroup() { setupForRdm(RdmHelper::isRdmEnabled); }

void IngameUI::setupForRdm(bool isRdmEnabled) {
    // The cast gives the list one element type. The daily reward button is built active, so this
    // call is what hides it when the gate is closed.
    for (Node* n : {cashGroup.get(), numberRewardDisplay.get(), static_cast<Node*>(buttonDailyReward.get())})
        if (n) n->setActive(isRdmEnabled);
}
