/*
 * Checks the in-game HUD at two levels. HudTest builds the UI alone, calls the HUD's own methods,
 * steps the clock and reads labels, alpha and active flags. HudOnBoardTest also builds the game
 * scene, so that the board drives the HUD and tests can measure what lies over the tiles. Both
 * fixtures build first, run a frame, and only then take the static instance pointers that the
 * tests work with.
 */
#include <string>

#include "UiFixture.h"
#include "board/Cell.h"
#include "board/GameController.h"
#include "board/GameScene.h"
#include "ui/IngameUI.h"
#include "ui/PanelHighscore.h"

using namespace engine;

namespace {

class HudTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        buildGameUi(*world->sceneRoot());
        frames(1);
        hud = IngameUI::instance;
        ASSERT_NE(hud, nullptr);
    }
    std::string scoreText() { return hud->textScore->plainText(); }
    // Keeps the digits alone, so "1,234" gives 1234, and returns -1 for a text without any. A
    // minus sign is dropped as well, and a number too large for int makes std::stoi throw.
    static int digits(const std::string& s) {
        std::string d;
        for (char c : s)
            if (c >= '0' && c <= '9') d += c;
        return d.empty() ? -1 : std::stoi(d);
    }
    IngameUI* hud = nullptr;
};

TEST_F(HudTest, ASecondScoreCountsUpFromTheFirstTargetNotFromTheLabel) {
    hud->setTextScore(1000);
    frames(6);
    int mid = digits(scoreText());
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1000);
    // Arrives while the first count is still under way. The new count starts at 1000, the earlier
    // target, so after one frame the label must be at 1000 or more instead of going on from mid.
    hud->setTextScore(2000);
    frames(1);
    EXPECT_GE(digits(scoreText()), 1000);
    seconds(0.45f);
    EXPECT_EQ(scoreText(), "2,000");
    EXPECT_EQ(hud->lastScore, 2000);
}

TEST_F(HudTest, NumbersReadGrouped) {
    hud->setTextScore(1234567);
    seconds(0.5f);
    EXPECT_EQ(scoreText(), "1,234,567");
    hud->setTextBestScore(0);
    EXPECT_EQ(hud->textBestScore->plainText(), "Best: 0");
    hud->setTextBestScore(98765);
    EXPECT_EQ(hud->textBestScore->plainText(), "Best: 98,765");
}

TEST_F(HudTest, TheMultiplierBadgePopsInOnceAndOutAtOne) {
    ScoreMultiplierUI* badge = hud->scoreMultiplierUI.get();
    // The badge starts from a multiplier of 1, so that the step to 2 is the one that pops it in.
    hud->setScoreMultiple(1);
    seconds(0.4f);
    EXPECT_FLOAT_EQ(badge->alpha(), 0.f) << "hidden at 1";
    hud->setScoreMultiple(2);
    seconds(0.4f);
    EXPECT_FLOAT_EQ(badge->alpha(), 1.f);
    EXPECT_FLOAT_EQ(badge->scale().x, 1.f);
    EXPECT_EQ(badge->textMultiplier->plainText(), "x2");
    // From 2 to 3 only the text changes. The scale is read a single frame later, when a restarted
    // pop-in would still be away from 1.
    hud->setScoreMultiple(3);
    frames(1);
    EXPECT_FLOAT_EQ(badge->scale().x, 1.f) << "no second pop";
    EXPECT_EQ(badge->textMultiplier->plainText(), "x3");
    hud->setScoreMultiple(1);
    seconds(0.4f);
    EXPECT_FLOAT_EQ(badge->alpha(), 0.f);
    EXPECT_FLOAT_EQ(badge->scale().x, 0.f);
}

TEST_F(HudTest, CommentsOfOneStepShowOneAfterAnother) {
    CommentUICounter* multi = hud->commentMultiMerge.get();
    CommentUICounter* combo = hud->commentComboChain.get();
    CommentUI* up = hud->commentNumberUp.get();
    // These two calls queue three comments: multi-merge, combo chain and number up. Each starts
    // 1.1 s after the one before it, so the checks at 1.05 s and 1.15 s sit on either side of the
    // second start, and the check at 2.25 s comes just after the third at 2.2 s.
    hud->showMultiMergeAndChainMergeComment(5, 2);
    hud->showNumberAndDifficultyUpComment();
    EXPECT_TRUE(multi->activeSelf());
    EXPECT_EQ(multi->textCount->plainText(), "5");
    EXPECT_FALSE(combo->activeSelf());
    seconds(1.05f);
    EXPECT_FALSE(combo->activeSelf());
    seconds(0.1f);
    EXPECT_TRUE(combo->activeSelf()) << "1.1 s after the first";
    EXPECT_EQ(combo->textCount->plainText(), "2");
    EXPECT_FALSE(up->activeSelf());
    seconds(1.1f);
    EXPECT_TRUE(up->activeSelf());
    // At 3.75 s the last comment has run out too; the queue must be empty by then, or a later
    // comment would wait behind a stale entry.
    seconds(1.5f);
    EXPECT_FALSE(multi->activeSelf());
    EXPECT_FALSE(combo->activeSelf());
    EXPECT_FALSE(up->activeSelf());
    EXPECT_EQ(hud->commentQueue.count(), 0u);
}

TEST_F(HudTest, CommentTimingFollowsTheBoardSpeed) {
    ui::links().durationMultiply = [] { return 0.6f; };
    // Both comments use the same node, so its count text tells which of them is showing. The
    // second is due at 0.66 s, between the checks at 0.6 s and 0.7 s.
    hud->showComboChainComment(2);
    hud->showComboChainComment(3);
    seconds(0.6f);
    EXPECT_EQ(hud->commentComboChain->textCount->plainText(), "2");
    seconds(0.1f);
    EXPECT_EQ(hud->commentComboChain->textCount->plainText(), "3") << "the second starts 1.1 x 0.6 s after the first";
}

TEST_F(HudTest, TheBlastDimFadesInAndOut) {
    Image* dim = hud->blastDim.get();
    hud->showBlastDim();
    EXPECT_TRUE(dim->activeSelf());
    seconds(0.35f);
    EXPECT_NEAR(dim->alpha(), IngameUI::BLAST_DIM_ALPHA, 1e-4f);
    hud->hideBlastDim();
    seconds(0.35f);
    // Fading to zero is not enough; the node has to be switched off at the end.
    EXPECT_FALSE(dim->activeSelf());
}

TEST_F(HudTest, The24HourButtonNeedsTheGateAndItsEvent) {
    // The argument is the gate and this link reports the event; the button needs both. The last
    // call below closes the gate while the event is still visible.
    ui::links().is24hEventVisible = [] { return false; };
    hud->setupButton24hEvent(true);
    EXPECT_FALSE(hud->button24hEvent->activeSelf()) << "the 24-hour redeem is over";
    ui::links().is24hEventVisible = [] { return true; };
    hud->setupButton24hEvent(true);
    EXPECT_TRUE(hud->button24hEvent->activeSelf());
    hud->setupButton24hEvent(false);
    EXPECT_FALSE(hud->button24hEvent->activeSelf());
}

TEST_F(HudTest, TheCashPiecesAndTheDailyRewardShowOnlyWithTheGateOpen) {
    // Collects the three flags in a fixed order, so one comparison covers them all and a failure
    // shows which piece differs.
    auto shown = [this] {
        return std::vector<bool>{hud->cashGroup->activeSelf(), hud->numberRewardDisplay->activeSelf(),
                                 hud->buttonDailyReward->activeSelf()};
    };
    EXPECT_EQ(shown(), std::vector<bool>(3, false));
    hud->setupForRdm(true);
    EXPECT_EQ(shown(), std::vector<bool>(3, true));
    hud->setupForRdm(false);
    EXPECT_EQ(shown(), std::vector<bool>(3, false));
}

TEST_F(HudTest, ButtonsOpenTheirPopups) {
    hud->setupForRdm(true);  // the daily reward is a cash feature
    ASSERT_TRUE(click("ButtonDailyReward"));
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupDailyReward"});
    seconds(0.6f);
    ASSERT_TRUE(click("PopupDailyReward/ButtonClose"));
    // The closed popup needs time to go away before the next click on the HUD, since an open one
    // can cover the buttons beneath it.
    seconds(1.f);
    ASSERT_TRUE(click("UIDirectorDiamond"));
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupDiamondStore"});
    seconds(0.6f);
    ASSERT_TRUE(click("PopupDiamondStore/ButtonClose"));
    seconds(1.f);
    EXPECT_TRUE(Popup::activePopups().empty());
    ASSERT_TRUE(click("ButtonMenu"));
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupMenu"});
    seconds(1.5f);
    EXPECT_FALSE(click("ButtonMenu")) << "the menu's background covers the HUD";
}

TEST_F(HudTest, AHighScorePanelWithMoreLabelsThanScoresFillsWithZeros) {
    // The panel is put together by hand, outside the scene, so that it can have five labels
    // against three scores.
    PanelHighscore panel;
    for (int i = 0; i < 5; ++i) panel.listTextScore.push_back(panel.add<Text>("T" + std::to_string(i))->ref<Text>());
    GameProgress::listHighscore = {9000, 1234, 10};
    panel.updateUI();
    std::vector<std::string> shown;
    for (auto& t : panel.listTextScore) shown.push_back(t->plainText());
    EXPECT_EQ(shown, (std::vector<std::string>{"9,000", "1,234", "10", "0", "0"}));
}

// --- the HUD over a real board ------------------------------------------------------------

// The box a node covers on screen.
Rect worldRect(const Node& n) {
    const Rect l = n.localRect();
    const Vec2 a = n.localToWorld({l.x, l.y}), b = n.localToWorld({l.x + l.w, l.y + l.h});
    // Taking the minimum and the absolute difference keeps the box valid whichever corner comes
    // out first, as with a mirrored axis. Two opposite corners describe the box exactly only while
    // the node is not rotated.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// The comparisons are strict, so boxes that merely share an edge do not overlap: for spans 0 to 10
// and 10 to 20, 10 < 10 is false.
bool overlaps(const Rect& a, const Rect& b) { return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h; }

class HudOnBoardTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        buildGameScene(*world->sceneRoot());
        buildGameUi(*world->sceneRoot());
        frames(1);
        board = GameController::instance;
        hud = IngameUI::instance;
        ASSERT_NE(board, nullptr);
        ASSERT_NE(hud, nullptr);
        seconds(1.2f);  // the deal and the tap lock
    }
    GameController* board = nullptr;
    IngameUI* hud = nullptr;
};

TEST_F(HudOnBoardTest, NothingOfTheHudCoversATile) {
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            Cell* cell = board->cellAt(r, c);
            ASSERT_NE(cell, nullptr);
            // The node hit at the tile's position must be the cell itself or something inside it;
            // any other node there would take the tap away from the tile.
            Node* h = hitTest(world->root(), cell->worldPosition());
            EXPECT_TRUE(h == cell || (h && cell->isAncestorOf(h))) << "row " << r << " col " << c << " reaches "
                                                                  << (h ? h->name() : std::string("nothing"));
        }
    cg->showPopupMenu();
    frames(1);
    Cell* cell = board->cellAt(2, 2);
    EXPECT_EQ(hitTest(world->root(), cell->worldPosition()), nullptr) << "an open popup keeps taps off the board";
}

// Praise comments show where they never hide a tile: nowhere over the board, however far
// they pop out.
TEST_F(HudOnBoardTest, CommentsNeverCoverTheBoard) {
    const Rect tiles = worldRect(*board->boardMask);
    // The casts give the list a single element type, since two of the comments are
    // CommentUICounter and the third is a plain CommentUI.
    for (CommentUI* c : {static_cast<CommentUI*>(hud->commentMultiMerge.get()), static_cast<CommentUI*>(hud->commentComboChain.get()),
                         hud->commentNumberUp.get()}) {
        SCOPED_TRACE(c->name());
        c->show(nullptr);
        int shown = 0;
        // Checks frame by frame, because a comment may reach further in the middle of its pop than
        // at rest. Frames in which it is inactive or fully transparent do not count.
        for (int i = 0; i < 90; ++i) {
            frames(1);
            if (!c->activeInHierarchy() || c->worldAlpha() <= 0) continue;
            ++shown;
            // Its artwork reaches a little past the node's box (the lip below it).
            const Rect r = worldRect(*c);
            // Adds 10 on every side, so a box of 100 x 40 is tested as 120 x 60.
            const Rect art{r.x - 10, r.y - 10, r.w + 20, r.h + 20};
            EXPECT_FALSE(overlaps(art, tiles)) << "frame " << i << ": comment at " << art.y << ".." << art.y + art.h
                                               << ", tiles " << tiles.y << ".." << tiles.y + tiles.h;
        }
        // Without this the loop would also pass for a comment that never appeared.
        EXPECT_GT(shown, 30);
        seconds(1.f);
    }
}

// A lost life is seen: its heart flashes and jumps while it goes dark in the usual 0.3 s; the
// other hearts stay as they are.
TEST_F(HudOnBoardTest, ALostLifeFlashesItsHeartAndGoesDarkOnTime) {
    seconds(0.4f);
    board->setLife(4);
    // With 4 lives left, indices 0 to 3 stay lit and the heart at index 4 is the one that goes
    // out.
    ItemLifeUI* lost = hud->lifeUIItems[4].get();
    Node* flash = lost->find("Flash");
    ASSERT_NE(flash, nullptr);
    float brightest = 0, biggest = 0;
    // Flash and jump rise and fall within the animation, so their peaks are collected over the 18
    // frames that make up the 0.3 s.
    for (int i = 0; i < 18; ++i) {
        frames(1);
        brightest = std::max(brightest, flash->alpha());
        biggest = std::max(biggest, lost->scale().x);
    }
    EXPECT_GT(brightest, 0.5f);
    EXPECT_GT(biggest, 1.1f);
    EXPECT_FLOAT_EQ(lost->normal->alpha(), 0.f) << "dark after 0.3 s, as every lost life";
    seconds(0.4f);
    // After the effect the heart is back at rest: no flash left and its normal size, with only the
    // lit artwork gone.
    EXPECT_FLOAT_EQ(flash->alpha(), 0.f);
    EXPECT_NEAR(lost->scale().x, 1.f, 1e-3f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(hud->lifeUIItems[static_cast<size_t>(i)]->normal->alpha(), 1.f) << i;
        EXPECT_FLOAT_EQ(hud->lifeUIItems[static_cast<size_t>(i)]->find("Flash")->alpha(), 0.f) << i;
    }
}

TEST_F(HudOnBoardTest, TheBoardDrivesScoreLivesAndGameOver) {
    // Calls the hooks directly instead of playing moves, so the test covers the wiring from board
    // to HUD without depending on the deal.
    board->hooks.onScoreChanged(90);
    seconds(0.5f);
    EXPECT_EQ(hud->textScore->plainText(), "90");
    board->setLife(3);
    seconds(0.35f);
    for (int i = 0; i < IngameUI::LIFE_COUNT; ++i)
        EXPECT_FLOAT_EQ(hud->lifeUIItems[static_cast<size_t>(i)]->normal->alpha(), i < 3 ? 1.f : 0.f) << "heart " << i;
    board->hooks.showComment({board::BoardComment::Kind::ComboChain, 0, 0, 2});
    EXPECT_TRUE(hud->commentComboChain->activeSelf());
    board->hooks.onGameOver();
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupGameOver"});
}

}  // namespace
