// Tutorial overlays: the director's page flow and end, and the first game's tutorial over a
// real board.
#include "UiFixture.h"
#include "app/PrefKeys.h"
#include "board/BoardDriver.h"
#include "board/Cell.h"
#include "board/GameController.h"
#include "board/GameScene.h"
#include "board/SuitData.h"
#include "platform/engine/widgets/Image.h"
#include "ui/TutorialGameplay.h"
#include "ui/UiDriver.h"
#include "ui/UiKit.h"

using namespace engine;
using Json = app::Driver::Json;

namespace {

// Pages with a dim and a skip button each, advanced by a full-screen receiver above them.
class ProbeTutorial : public TutorialDirector {
public:
    // The buttons get no handler here, yet tests expect a press on ButtonSkip to end the tutorial,
    // so that link is not made by this class.
    explicit ProbeTutorial(int pages) : TutorialDirector("TutorialProbe") {
        for (int i = 0; i < pages; ++i) {
            TutorialItem* p = addPage("Page" + std::to_string(i));
            ui::addImage(*p, "Dim", Color(0, 0, 0, 0.5f), size())->raycastTarget = true;
            ui::addButton(*p, "ButtonSkip", "Skip", {200, 100}, {300, -700}, ui::ButtonStyle::Grey, nullptr);
        }
        // Added after the pages, so it lies above them and takes the press before their dims do.
        // Measured from its centre it spans y -200 to 800, which leaves the skip button at -700
        // free.
        auto* r = add<TouchDownOneTime>("TouchReceiver", Vec2{REFERENCE_WIDTH, 1000});
        r->setPosition({0, 300});
        touchReceiver = r->ref<TouchDownOneTime>();
    }
};

class TutorialDirectorTest : public UiFixture {
protected:
    ProbeTutorial* make(int pages) {
        auto* t = cg->globalCanvas->add<ProbeTutorial>(pages);
        // Tests hold the tutorial through this Ref because it destroys itself at its end; a false
        // `tut` is how they see that it has gone.
        tut = t->ref<ProbeTutorial>();
        t->onTutEndedOrSkipped = [this] { ++ended; };
        t->onCompleteAStep = [this](int i) { steps.push_back(i); };
        return t;
    }
    // Null once the tutorial is gone, so a test may use the result directly only while it still
    // lives. The index is not checked and must be below the page count.
    TutorialItem* page(int i) { return tut ? tut->tutorialItems[static_cast<size_t>(i)].get() : nullptr; }
    Ref<ProbeTutorial> tut;
    int ended = 0;
    std::vector<int> steps;
};

TEST_F(TutorialDirectorTest, PressesAdvanceOnlyAfterTheFirstSecondAndOnePageAtATime) {
    ProbeTutorial* t = make(3);
    EXPECT_TRUE(page(0)->activeSelf());
    EXPECT_FALSE(page(1)->activeSelf());
    seconds(0.5f);
    EXPECT_NEAR(page(0)->alpha(), 1.f, 1e-4f) << "page 0 fades in over 0.3 s";
    // The click succeeds because the receiver takes the press; the director is what ignores it,
    // which is why the index is checked separately.
    ASSERT_TRUE(click("TouchReceiver"));
    EXPECT_EQ(t->currentIndex, 0) << "too early";
    // Brings the tutorial's age to 1.05 s, just past the first second in which presses are
    // ignored.
    seconds(0.55f);
    ASSERT_TRUE(click("TouchReceiver"));
    // No time passes between these two presses, so the second arrives while the first one's page
    // change is running and must not skip page 1.
    ASSERT_TRUE(click("TouchReceiver"));
    EXPECT_EQ(t->currentIndex, 1) << "the second press falls into the page change";
    EXPECT_TRUE(t->isTransitioning);
    EXPECT_FALSE(page(0)->groupBlocksRaycasts()) << "the page left stops blocking at once";
    seconds(0.65f);
    EXPECT_FALSE(t->isTransitioning);
    EXPECT_FALSE(page(0)->activeSelf());
    EXPECT_NEAR(page(1)->alpha(), 1.f, 1e-4f);
    // The step is reported with the index of the page that was left, not of the page reached.
    EXPECT_EQ(steps, std::vector<int>{0});
    EXPECT_EQ(ended, 0);
}

TEST_F(TutorialDirectorTest, AOnePageTutorialEndsOnTheFirstAcceptedPress) {
    make(1);
    seconds(1.05f);
    ASSERT_TRUE(click("TouchReceiver"));
    EXPECT_TRUE(tut->ended());
    // The end takes 0.5 s: at 0.4 s the object is still alive and the callback has not run, at
    // 0.55 s both have changed.
    seconds(0.4f);
    EXPECT_TRUE(tut) << "still there during the 0.5 s end";
    EXPECT_EQ(ended, 0);
    seconds(0.15f);
    EXPECT_FALSE(tut);
    EXPECT_EQ(ended, 1);
    // The press that ends the last page counts as a completed step, unlike a skip.
    EXPECT_EQ(steps, std::vector<int>{0});
}

TEST_F(TutorialDirectorTest, TheEndCallbackRunsOnceHoweverTheEndIsReached) {
    enum Act { Next, Skip, SkipButton };
    // The acts come 0.2 s apart, so even the third one, at 0.4 s, falls inside the 0.5 s end and
    // tries to start it again.
    const std::vector<std::vector<Act>> cases = {
        {Skip, Skip}, {SkipButton, SkipButton}, {Next, Skip}, {Skip, Next}, {Next, SkipButton, Next}};
    for (const auto& acts : cases) {
        SCOPED_TRACE(testing::Message() << "case of " << acts.size() << " acts starting with " << acts[0]);
        ended = 0;
        make(1);
        seconds(1.05f);
        for (Act a : acts) {
            // The tutorial may already be gone when an act is due, so it is looked up anew each
            // time.
            if (ProbeTutorial* t = tut.get()) {
                if (a == Next) t->nextTut();
                else if (a == Skip) t->skipTuts();
                else click("TutorialProbe/ButtonSkip");
            }
            seconds(0.2f);
        }
        seconds(1.f);
        EXPECT_FALSE(tut);
        EXPECT_EQ(ended, 1);
    }
}

TEST_F(TutorialDirectorTest, ASkipDuringAPageChangeLeavesNoPageBehind) {
    ProbeTutorial* t = make(2);
    seconds(1.05f);
    t->nextTut();
    seconds(0.1f);  // page 1 waits for its fade-in
    t->skipTuts();
    // 0.4 s after the skip is late enough for the pending fade-in to have shown page 1, but still
    // within the 0.5 s end, so the page can be inspected. Another 0.2 s later the tutorial is
    // gone.
    seconds(0.4f);
    EXPECT_FALSE(page(1)->activeSelf()) << "the pending fade-in must not bring page 1 back";
    seconds(0.2f);
    EXPECT_FALSE(tut);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(steps, std::vector<int>{0}) << "a skip is not a completed step";
}

// --- the first game's tutorial ------------------------------------------------------------

// One hint only: tapping (2,2) makes a 3 between two 3s.
const board::Grid kOneHint = {{{100, 110, 120, 130, 140},
                               {150, 160, 170, 180, 190},
                               {200, 3, 2, 3, 210},
                               {220, 230, 240, 250, 260},
                               {270, 280, 290, 300, 310}}};
// All the numbers differ by at least 10, and a tap raises a tile by one (2 becomes 3 in the grid
// above), so no single tap can make a tile match a neighbour.
const board::Grid kNoHint = {{{100, 110, 120, 130, 140},
                              {150, 160, 170, 180, 190},
                              {200, 400, 410, 420, 210},
                              {220, 230, 240, 250, 260},
                              {270, 280, 290, 300, 310}}};

class GameplayTutorialTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        registerBoardGameScene();
    }
    // A new game whose board is `numbers` when the tutorial check comes, 1.5 s after the deal.
    void newGame(const board::Grid& numbers) {
        // Each call loads the scene afresh, so one test can play several games in a row; pointers
        // into the earlier board must not be used afterwards.
        ASSERT_TRUE(world->scenes().loadScene(SceneHelper::SN_GAME));
        frames(1);
        // The controller may not exist in the first frames, so null is tested before its state.
        // The limit of 120 frames makes a deal that never settles fail below instead of looping
        // forever.
        for (int i = 0; i < 120 && !(GameController::instance && GameController::instance->cellState == CellState::Idle); ++i)
            frames(1);
        board = GameController::instance;
        ASSERT_NE(board, nullptr);
        ASSERT_EQ(board->cellState, CellState::Idle);
        // The numbers must go in as soon as the board is idle and before the tutorial check, or
        // the check would search the dealt numbers. The 0.6 s after it carry the clock past that
        // check.
        ASSERT_TRUE(board->setBoard(numbers));
        seconds(0.6f);
    }
    // Null when no such overlay is active, which is how tests tell that no tutorial came up or
    // that it has ended.
    TutorialGameplay* tutorial() { return dynamic_cast<TutorialGameplay*>(ui::driver::findTopActive(TutorialGameplay::CLASS_NAME)); }
    // A missing "ok" counts as false, so a refused tap and an answer without a result look the
    // same.
    bool tap(int r, int c) { return run({{"cmd", "tap"}, {"row", r}, {"col", c}}).value("ok", false); }
    GameController* board = nullptr;
};

TEST_F(GameplayTutorialTest, ItPointsAtTheHintAndSkippingTapsThatTileExactlyOnce) {
    newGame(kOneHint);
    TutorialGameplay* t = tutorial();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(services.plain.getInt(PrefKeys::TUT_GAMEPLAY), 1);
    EXPECT_GT(services.plain.saves, 0);
    // The copies: the tile to tap and the two it merges with, each where its tile is.
    ASSERT_TRUE(t->cellFocus);
    // Half a unit of tolerance allows for rounding when positions pass through two different
    // parents.
    const Vec2 focus = t->cellFocus->worldPosition(), tile = board->cellAt(2, 2)->worldPosition();
    EXPECT_NEAR(focus.x, tile.x, 0.5f);
    EXPECT_NEAR(focus.y, tile.y, 0.5f);
    EXPECT_EQ(ui::driver::findAll(*t, "TutorialCell").size(), 2u);
    EXPECT_FALSE(tap(2, 2)) << "the overlay covers the board";

    ASSERT_TRUE(click("TutorialGameplay/ButtonSkip"));
    // Three ways to end the tutorial arrive in the same moment; together they may cause only one
    // tap on the board.
    t->skipTuts();
    t->nextTut();
    EXPECT_EQ(board->state.swapCount, 0) << "the tap comes when the overlay has gone";
    seconds(0.6f);
    EXPECT_EQ(tutorial(), nullptr);
    EXPECT_EQ(board->state.swapCount, 1);
    // Time for the merge to play out, and for a second tap to show up in swapCount if one had been
    // queued.
    seconds(3.f);
    EXPECT_EQ(board->state.swapCount, 1);
    EXPECT_GT(board->state.score, 0) << "the real merge happened";
}

// The caption never covers the tile to tap or the pointer hanging below it, and stays clear
// of the banner strip along the bottom edge (120 units).
TEST_F(GameplayTutorialTest, TheCaptionLeavesTheTileItsPointerAndTheBannerClear) {
    for (int row : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE("hint in row " + std::to_string(row));
        board::Grid g = kNoHint;
        // Puts the one hint at (row, 2). 500 and 510 occur nowhere else in the grid, so the rest
        // of the board still offers nothing.
        g[row] = {{500, 3, 2, 3, 510}};
        // The tutorial runs once per store, so without this reset only the first row would be
        // tested.
        services.plain.setInt(PrefKeys::TUT_GAMEPLAY, 0);
        newGame(g);
        TutorialGameplay* t = tutorial();
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->hintPanel);
        const Vec2 at = t->hintPanel->worldPosition(), size = t->hintPanel->size();
        // Positions are centres and y grows downward, so the top edge is the smaller value.
        const float top = at.y - size.y / 2, bottom = at.y + size.y / 2;
        const float tileY = board->cellAt(row, 2)->worldPosition().y;
        // The tile's face and the pointer: from the tile's top to 220 below its centre.
        const bool overlaps = top < tileY + 220 && bottom > tileY - Cell::TILE_SIZE / 2;
        EXPECT_FALSE(overlaps) << "caption " << top << ".." << bottom << ", tile at " << tileY;
        // The banner takes the lowest 120 units of the reference height, and the caption may touch
        // that edge but not cross it.
        EXPECT_LE(bottom, REFERENCE_HEIGHT - 120);
        ASSERT_TRUE(click("TutorialGameplay/ButtonSkip"));
        // Lets the overlay end and the tap it causes play out before the next round loads a new
        // game.
        seconds(4.f);
    }
}

// Skip rides on the caption card, wherever the card goes, and never on the HUD's top row (the
// menu, the lives, the diamond counter).
TEST_F(GameplayTutorialTest, SkipSitsOnTheCaptionClearOfTheHudsTopRow) {
    // Converts two opposite corners to world space. Taking the minimum and the absolute difference
    // keeps width and height positive even if an axis is flipped on the way.
    auto box = [](const Node& n) {
        const Rect l = n.localRect();
        const Vec2 a = n.localToWorld({l.x, l.y}), b = n.localToWorld({l.x + l.w, l.y + l.h});
        return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    };
    // The comparisons are strict, so boxes that only share an edge do not count as overlapping.
    auto overlaps = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    // The top and bottom rows push the caption card to its two extremes, where the skip button on
    // it could come closest to other controls.
    for (int row : {0, 4}) {
        SCOPED_TRACE("hint in row " + std::to_string(row));
        board::Grid g = kNoHint;
        g[row] = {{500, 3, 2, 3, 510}};
        services.plain.setInt(PrefKeys::TUT_GAMEPLAY, 0);
        newGame(g);
        TutorialGameplay* t = tutorial();
        ASSERT_NE(t, nullptr);
        Node* skip = t->find("ButtonSkip");
        ASSERT_NE(skip, nullptr);
        const Rect s = box(*skip), card = box(*t->hintPanel);
        EXPECT_TRUE(s.x >= card.x && s.y >= card.y && s.x + s.w <= card.x + card.w && s.y + s.h <= card.y + card.h)
            << "on the card";
        for (const char* hud : {"IngameUI/ButtonMenu", "IngameUI/Lives", "IngameUI/UIDirectorDiamond"}) {
            Node* n = world->root().find(hud);
            // A HUD element that is not found must fail here, or a renamed one would pass the
            // overlap check unnoticed.
            ASSERT_NE(n, nullptr) << hud;
            EXPECT_FALSE(overlaps(s, box(*n))) << hud;
        }
        ASSERT_TRUE(click("TutorialGameplay/ButtonSkip"));
        seconds(4.f);
    }
}

// No hint under the tutorial: the hinted tile's glow would show around the copy of it.
TEST_F(GameplayTutorialTest, NoHintWigglesUnderTheTutorial) {
    newGame(kOneHint);
    ASSERT_NE(tutorial(), nullptr);
    // Leaves the player idle for 9 s, time in which a hint could start. The tutorial must still be
    // there afterwards, so it does not end on its own.
    seconds(9.f);
    ASSERT_NE(tutorial(), nullptr);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            EXPECT_FALSE(board->cellAt(r, c)->isShakingOnTip()) << r << "," << c;
            // The glow is checked apart from the shaking, since either one alone would show around
            // the copied tile.
            EXPECT_FALSE(board->cellAt(r, c)->fxTip->activeSelf()) << r << "," << c;
        }
}

// The dim darkens every tile alike: under it no tile stands out from the board's frame, the
// light yellow and lime ones included.
TEST_F(GameplayTutorialTest, TheDimDarkensEveryTileAlike) {
    newGame(kOneHint);
    TutorialGameplay* t = tutorial();
    ASSERT_NE(t, nullptr);
    auto* dim = dynamic_cast<Image*>(t->find("Dim"));
    auto* frame = dynamic_cast<Image*>(board->find("BoardFrame"));
    ASSERT_TRUE(dim && frame);
    const float a = dim->color.a;
    auto under = [&](Color c) {
        // Ordinary alpha blending of the dim over a colour: each channel keeps 1 - a of itself and
        // takes a of the dim. With a black dim at a = 0.5, a channel of 0.8 would become 0.4.
        return Color{c.r * (1 - a) + dim->color.r * a, c.g * (1 - a) + dim->color.g * a, c.b * (1 - a) + dim->color.b * a};
    };
    const Color ground = under(frame->color);
    // A contrast ratio of 1 means equal luminance, so the limit of 1.3 lets a dimmed tile face
    // differ only slightly from the dimmed frame. New suit colours have to keep within it.
    for (const SuitData& s : defaultSuitList())
        EXPECT_LE(contrastRatio(under(s.face), ground), 1.3) << "face " << s.face.r << "," << s.face.g << "," << s.face.b;
}

TEST_F(GameplayTutorialTest, PressingTheTileCopyEndsItAfterTheFirstSecond) {
    newGame(kOneHint);
    ASSERT_NE(tutorial(), nullptr);
    // The tutorial appeared during newGame's last 0.6 s, so it is less than a second old and this
    // press is taken by the copy but has no effect.
    ASSERT_TRUE(click("TutorialCellFocus"));
    seconds(1.f);
    ASSERT_NE(tutorial(), nullptr) << "a press in the first second is ignored";
    EXPECT_EQ(board->state.swapCount, 0);
    // Sent through the driver directly, so that a refusal prints its whole answer.
    auto answer = run({{"cmd", "click"}, {"name", "TutorialCellFocus"}});
    ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
    seconds(0.6f);
    EXPECT_EQ(tutorial(), nullptr);
    EXPECT_EQ(board->state.swapCount, 1);
}

TEST_F(GameplayTutorialTest, ItAppearsOncePerInstallation) {
    newGame(kOneHint);
    ASSERT_NE(tutorial(), nullptr);
    ASSERT_TRUE(click("TutorialGameplay/ButtonSkip"));
    seconds(0.6f);
    newGame(kOneHint);
    EXPECT_EQ(tutorial(), nullptr) << "a second game shows none";
    // The tap is accepted, so no overlay covers the board in the second game.
    EXPECT_TRUE(tap(2, 2));

    services.plain.deleteKey(PrefKeys::TUT_GAMEPLAY);
    newGame(kOneHint);
    EXPECT_NE(tutorial(), nullptr) << "a fresh store shows it again";
}

TEST_F(GameplayTutorialTest, WithNoHintThereIsNoTutorialNowOrLater) {
    EXPECT_TRUE(TutorialGameplay::findListTipCellForTutorial(kNoHint).empty());
    newGame(kNoHint);
    EXPECT_EQ(tutorial(), nullptr);
    // The key is written even though nothing was shown, so a board without a hint uses up the
    // single chance; the later board with a hint gets no tutorial.
    EXPECT_EQ(services.plain.getInt(PrefKeys::TUT_GAMEPLAY), 1) << "attempted once";
    newGame(kOneHint);
    EXPECT_EQ(tutorial(), nullptr);
}

TEST_F(GameplayTutorialTest, TheHintIsTheFirstCandidateFromTheBottomRight) {
    // Two hints: (0,0) and (4,4); the search visits row 4 first, then columns from the right.
    board::Grid g = kNoHint;
    // Tapping the 5 at (0,0) makes a 6 beside the 6s at (0,1) and (1,0); likewise the 7 at (4,4)
    // becomes an 8 between two 8s.
    g[0][0] = 5;
    g[0][1] = 6;
    g[1][0] = 6;
    g[4][4] = 7;
    g[4][3] = 8;
    g[3][4] = 8;
    auto places = TutorialGameplay::findListTipCellForTutorial(g);
    // The list holds one hint only: the tile to tap comes first, and the two tiles it merges with
    // make up the three.
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], (board::Place{4, 4}));
}

}  // namespace
