// The board's cash events through the collect flow, the coin fly-out and the flying gift, in
// the game scene as the game builds it.
#include "CashFixture.h"
#include "board/AttackProjectile.h"
#include "board/Cell.h"
#include "board/CellRdm.h"
#include "board/FlyingGift.h"
#include "cashout/RdmCoinFlyOutMeta.h"
#include "cashout/TutorialFreePP.h"
#include "ui/CanvasLocal.h"

using namespace cashtest;
using Vantor::Currency;

namespace {

// Plays the game scene through driver commands and checks which cash events a turn raises, when
// they pay and what the player sees. A test opens the reward engine with rules that name an event,
// a way of paying and an amount, then lays a board whose merges are known, taps, steps simulated
// time and reads balances, popup or tile counts. The board has to be idle before it is laid or
// tapped again, and an open card has to be collected first. Balances add up within a test, so
// later checks are totals.
class BoardCashTest : public CashFixture {
protected:
    void setBoard(std::initializer_list<std::initializer_list<int>> rows) {
        ASSERT_TRUE(untilIdle());
        std::vector<std::vector<int>> v;
        for (auto r : rows) v.emplace_back(r);
        ASSERT_TRUE(run({{"cmd", "set_board"}, {"numbers", v}}).value("ok", false));
        seconds(0.5f);
    }
    // Passes on the driver's own answer, so a tap the board refuses fails at once instead of
    // showing up later as a missing award.
    bool tapAt(int row, int col) { return run({{"cmd", "tap"}, {"row", row}, {"col", col}}).value("ok", false); }
    int plainFlag(const char* key) { return services.plain.getInt(key, 0); }
    void collectWhatShows() {
        // Waits up to 120 frames (2 s) for the card to be fully opened, not just present, before
        // its button is pressed.
        for (int i = 0; i < 120 && !(cardPopup() && cardPopup()->isOpened()); ++i) frames(1);
        ASSERT_TRUE(cardShown());
        ASSERT_TRUE(click("PopupCardReward/ButtonCollect"));
        seconds(1.f);
    }
    template <class T>
    static int countUnder(engine::Node& n) {
        // A destroyed node can still hang in the tree for a while, so it is left out of the count.
        int c = dynamic_cast<T*>(&n) && !n.isDestroyed() ? 1 : 0;
        // A child slot may be empty, hence the null check before going down into it.
        for (size_t i = 0; i < n.childCount(); ++i)
            if (engine::Node* k = n.child(i)) c += countUnder<T>(*k);
        return c;
    }
    int gifts() { return countUnder<FlyingGift>(*cg); }
    static std::vector<std::vector<int>> spaced() {
        std::vector<std::vector<int>> g(5, std::vector<int>(5));
        // Values run from 100 at the top left to 340 at the bottom right in steps of 10. No two
        // are equal or one apart, so a tap can be tested without setting off a merge.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) g[r][c] = 100 + 10 * (r * 5 + c);
        return g;
    }
    void setGrid(const std::vector<std::vector<int>>& g) {
        ASSERT_TRUE(untilIdle());
        ASSERT_TRUE(run({{"cmd", "set_board"}, {"numbers", g}}).value("ok", false));
        seconds(0.5f);
    }
};

TEST_F(BoardCashTest, TheFreeCardsComeOnTheFirstTwoTapsOfAnInstallationOnly) {
    openEngine({{"FreePP", "direct", 0.5}, {"FreeAM", "direct", 0.4}});
    setGrid(spaced());
    ASSERT_TRUE(tapAt(0, 0));
    EXPECT_EQ(plainFlag(PrefKeys::FREE_CARD_PP), 1) << "stored at the tap";
    // 0.9 s and then 0.2 s more bracket the delay: nothing at 0.9 s, paid at 1.1 s.
    seconds(0.9f);
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(pp(), 0);
    seconds(0.2f);
    EXPECT_DOUBLE_EQ(pp(), 0.5) << "raised 1 s after the tap";
    collectWhatShows();
    ASSERT_TRUE(untilIdle());
    ASSERT_TRUE(tapAt(0, 1));
    seconds(1.1f);
    EXPECT_DOUBLE_EQ(am(), 0.4);
    EXPECT_EQ(plainFlag(PrefKeys::FREE_CARD_AM), 1);
    collectWhatShows();
    // The next game: no free card on its first taps.
    world->loadSceneNow(SceneHelper::SN_GAME);
    // The reload replaced the controller, so the fixture's pointer must be fetched again before
    // the board is used.
    board = GameController::instance;
    seconds(1.2f);
    setGrid(spaced());
    ASSERT_TRUE(tapAt(0, 0));
    ASSERT_TRUE(untilIdle());
    ASSERT_TRUE(tapAt(0, 1));
    seconds(1.5f);
    EXPECT_FALSE(cardShown());
    // Both balances stand where the first game left them, so the cards were neither shown nor paid
    // silently.
    EXPECT_DOUBLE_EQ(pp(), 0.5);
    EXPECT_DOUBLE_EQ(am(), 0.4);
}

TEST_F(BoardCashTest, WithTheGateClosedTheFirstTapsRaiseNothingAndTheFlagsStayZero) {
    setGrid(spaced());
    ASSERT_TRUE(tapAt(0, 0));
    ASSERT_TRUE(untilIdle());
    ASSERT_TRUE(tapAt(0, 1));
    seconds(1.5f);
    // A flag used up while the gate is closed would cost the player the free card later, so both
    // must stay 0.
    EXPECT_EQ(plainFlag(PrefKeys::FREE_CARD_PP), 0);
    EXPECT_EQ(plainFlag(PrefKeys::FREE_CARD_AM), 0);
    EXPECT_FALSE(UIDirectorCashPP::instance()) << "no counters";
}

TEST_F(BoardCashTest, TheFreePayPalCardLeadsToItsTutorialOnceTheBalanceIsThere) {
    // 0 marks the tutorial as not yet seen, which makes it due after this card.
    services.plain.setInt(PrefKeys::TUT_FREE_PP, 0);
    openEngine({{"FreePP", "direct", 0.5}});
    setGrid(spaced());
    ASSERT_TRUE(tapAt(0, 0));
    seconds(1.1f);
    collectWhatShows();
    // The flag is stored when the tutorial starts, not when it is finished.
    EXPECT_EQ(plainFlag(PrefKeys::TUT_FREE_PP), 1);
    TutorialFreePP* tut = CanvasLocal::instance->findComponent<TutorialFreePP>();
    ASSERT_NE(tut, nullptr) << "0.5 s after the popup closed, on the scene layer";
    // The tutorial takes touches only after a delay; a press sent before its receiver exists would
    // not end it.
    seconds(1.1f);
    ASSERT_NE(tut->touchReceiver.get(), nullptr);
    engine::world().input().pointerDown(engine::world().root(), {540, 1400});
    engine::world().input().pointerUp(engine::world().root(), {540, 1400});
    seconds(1.f);
    EXPECT_EQ(CanvasLocal::instance->findComponent<TutorialFreePP>(), nullptr) << "ended and gone";
}

TEST_F(BoardCashTest, TwoGroupsWithOneOfFourRaiseTheComboThenMergePPAtOneTurnEnd) {
    openEngine({{"ComboPP", "direct", 0.3}, {"ComboAM", "direct", 0.3}, {"MergePP", "direct", 0.2}});
    // The bottom row starts 1, 2, 2, 3 and a 3 stands above each 2. Once the 2s are merged away
    // the 3s come together, which gives the second and larger group.
    setBoard({{8, 5, 5, 9, 8}, {9, 7, 8, 5, 9}, {8, 9, 7, 8, 7}, {7, 3, 3, 6, 8}, {1, 2, 2, 3, 9}});
    // A fixed refill keeps random drops from adding merges of their own.
    run({{"cmd", "queue_drops"}, {"numbers", {1, 2, 1, 2, 1, 2, 1, 2}}});
    ASSERT_TRUE(tapAt(4, 0));
    for (int i = 0; i < 60 * 120 && !cardShown(); ++i) frames(1);
    ASSERT_TRUE(cardShown());
    // The combo came first and took the popup; the merge card was credited behind it.
    EXPECT_DOUBLE_EQ(cardPopup()->amount, 0.3);
    // The combo may pay into either balance, so only the sum is fixed: 0.3 + 0.2 = 0.5. The merge
    // card pays into pp, which is why that side holds at least 0.2 in both outcomes.
    EXPECT_NEAR(pp() + am(), 0.5, 1e-9);
    EXPECT_GE(pp(), 0.2);
    collectWhatShows();
    ASSERT_TRUE(untilIdle());
}

TEST_F(BoardCashTest, TwoCashTilesTakenByOneHammerRaiseOneLevelEvent) {
    openEngine({{"LevelPP", "direct", 0.1}, {"LevelAM", "direct", 0.2}});
    // The two cash tiles lie in opposite corners, so it is the hammer that takes both, not a
    // merge.
    auto g = spaced();
    g[0][0] = -11;
    g[4][4] = -12;
    setGrid(g);
    std::vector<int> drops;
    // One drop for each of the 25 cells, from 500 to 740 in steps of 10.
    for (int i = 0; i < 25; ++i) drops.push_back(500 + 10 * i);  // nothing merges after the refill
    run({{"cmd", "queue_drops"}, {"numbers", drops}});
    board->useBooster(BoosterType::Hammer);
    board->onClickIconBoosterConfirm(BoosterType::Hammer);
    for (int i = 0; i < 900 && !cardShown(); ++i) frames(1);
    ASSERT_TRUE(cardShown());
    seconds(0.5f);
    // The level event pays 0.1 or 0.2 depending on the currency. A second event would lift the sum
    // above the amount on the card.
    EXPECT_NEAR(pp() + am(), cardPopup()->amount, 1e-9) << "one event, one award";
    collectWhatShows();
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(board->rdmCellCount, 0);
}

TEST_F(BoardCashTest, ATappedCashTilePaysItsLevelEventAfterATenthOfASecond) {
    // The nopop rule pays without a card, so the test can wait for the idle board with nothing to
    // collect.
    openEngine({{"LevelAM", "nopop", 0.2}});
    auto g = spaced();
    g[2][2] = -12;
    setGrid(g);
    ASSERT_TRUE(tapAt(2, 2));
    ASSERT_TRUE(untilIdle());
    seconds(0.5f);
    EXPECT_DOUBLE_EQ(am(), 0.2);
    // Taking a cash tile costs no life and does not count as a swap.
    EXPECT_EQ(board->getLife(), 5);
    EXPECT_EQ(board->state.swapCount, 0);
}

TEST_F(BoardCashTest, TheCoinFlyOutTurnsTwoTilesIntoCashTilesBeforeTheTurnEnds) {
    // The three refusals change one condition each: the gate, the reached number (9 is too low, 10
    // is enough) and cash tiles already on the board.
    EXPECT_FALSE(RdmCoinFlyOutMeta::shouldFlyOut(false, 12, 0));
    EXPECT_FALSE(RdmCoinFlyOutMeta::shouldFlyOut(true, 9, 0));
    EXPECT_FALSE(RdmCoinFlyOutMeta::shouldFlyOut(true, 12, 1));
    EXPECT_TRUE(RdmCoinFlyOutMeta::shouldFlyOut(true, 10, 0));

    openEngine({{"FreePP", "nopop", 0.5}, {"FreeAM", "nopop", 0.5}});
    setBoard({{5, 7, 6, 7, 5}, {6, 8, 5, 8, 6}, {5, 3, 2, 3, 5}, {6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}});
    // Set by hand, because the board's highest tile is 8 and the fly-out needs 10.
    board->state.currentReached = 10;
    ASSERT_TRUE(tapAt(2, 2));
    seconds(3.f);
    // Three seconds on, the turn is still held open. If it ended earlier, the player could tap
    // while tiles are being changed.
    EXPECT_TRUE(board->isMetaFeaturing) << "the shots are still out";
    EXPECT_EQ(board->cellState, CellState::Move);
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(board->rdmCellCount, 2);
    // Counted by kind, since a total of two would also fit two tiles of the same currency.
    int ppTiles = 0, amTiles = 0;
    for (const auto& row : board->numbers())
        for (int n : row) {
            ppTiles += n == -11;
            amTiles += n == -12;
        }
    EXPECT_EQ(ppTiles, 1);
    EXPECT_EQ(amTiles, 1);
    // With cash tiles on the board, the next turn ends without a shot.
    setBoard({{5, 7, 6, 7, 5}, {6, 8, 5, 8, 6}, {5, 3, 2, 3, 5}, {6, 5, 6, 5, -11}, {5, 6, 5, 6, 5}});
    ASSERT_TRUE(tapAt(2, 2));
    ASSERT_TRUE(untilIdle());
    // The one cash tile is the -11 laid above; a new shot would have raised the count.
    EXPECT_EQ(board->rdmCellCount, 1);
}

TEST_F(BoardCashTest, AFlyingGiftComesEveryThirtySecondsOnlyWithTheGateOpenAndAVideoReady) {
    seconds(31.f);
    EXPECT_EQ(gifts(), 0) << "gate closed";
    openEngine({{"FlyAM", "nopop", 1}});
    scriptAds("unavailable");
    seconds(30.f);
    EXPECT_EQ(gifts(), 0) << "no video ready";
    scriptAds("complete");
    // The moment within the 30 s cycle is not known here, so the wait spans two full periods.
    for (int i = 0; i < 60 * 61 && gifts() == 0; ++i) frames(1);
    ASSERT_EQ(gifts(), 1);
    // 19 s and then 1.5 s more bracket the gift's stay: still there at 19 s, gone at 20.5 s.
    seconds(19.f);
    EXPECT_EQ(gifts(), 1);
    seconds(1.5f);
    EXPECT_EQ(gifts(), 0) << "gone 20 s after it came";
}

TEST_F(BoardCashTest, ATappedGiftGoesAtOncePlaysOneVideoAndPaysFlyAM) {
    openEngine({{"FlyAM", "nopop", 1}});
    for (int i = 0; i < 60 * 31 && gifts() == 0; ++i) frames(1);
    ASSERT_EQ(gifts(), 1);
    seconds(3.f);  // on screen now
    FlyingGift* gift = cg->findComponent<FlyingGift>();
    ASSERT_NE(gift, nullptr);
    // Taken before the tap, so only the videos this gift starts are counted.
    const int videos = ads.rewardedShows;
    ASSERT_TRUE(click("FlyingGift"));
    // Called directly in the same frame, before the tapped gift has left the tree, which is the
    // moment a double tap could start a second video.
    gift->onClick();
    frames(1);
    EXPECT_EQ(gifts(), 0);
    EXPECT_EQ(ads.rewardedShows, videos + 1) << "a second tap does nothing";
    seconds(1.f);
    EXPECT_DOUBLE_EQ(am(), 1.0);
    // The video is also reported to the reward engine, and only once.
    EXPECT_EQ(RdmApi::GetShowAdNumber(), 1);
}

}  // namespace
