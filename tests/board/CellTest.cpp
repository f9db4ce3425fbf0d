/*
 * Follows single tiles on a real board through entrance, fall, burst, fade and return to the pool,
 * and checks the floating marks and the tiles' look. The fixture deals a board and lets it settle;
 * a test then picks a tile, starts an animation and steps simulated time, checking when things
 * happen and what the pools hold afterwards. Tests that measure short times shrink dt to 1/600 s,
 * and gc->state.durationMultiply scales fades and falls. The deal and the colour list are tested
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "board/BoardFixture.h"
#include "board/CellExplosionFx.h"
#include "board/FloatingScore.h"
#include "board/SuitData.h"
#include "platform/engine/widgets/CanvasGroup.h"
#include "platform/engine/widgets/Text.h"
#include "support/RecordingRenderer.h"

using namespace engine;

namespace {

size_t burstsIn(Node& layer) {
    size_t n = 0;
    layer.forEachChild([&](Node& c) { n += dynamic_cast<CellExplosionFx*>(&c) && !c.isDestroyed() ? 1 : 0; });
    return n;
}

// Counts entries instead of asking whether there is one, so a tile handed back twice shows up as
// 2.
size_t inPool(const GameController& gc, const Cell* c) {
    return static_cast<size_t>(std::count_if(gc.cellPool.begin(), gc.cellPool.end(),
                                             [&](const Ref<Cell>& r) { return r.get() == c; }));
}

}  // namespace

class CellTest : public BoardFixture {
protected:
    void SetUp() override {
        build();
        ASSERT_TRUE(untilIdle());
        advance(0.3);  // every entrance has finished
    }
    // Takes the tile off the board, as a merge or a blast does.
    Cell* takeOff(int row, int col) {
        // The pointer is read first, since the reset empties the slot. The tile itself lives on,
        // and the slot stays empty unless the test fills it.
        Cell* c = gc->cellAt(row, col);
        gc->cellMatrix[row][col].reset();
        return c;
    }
};

TEST_F(CellTest, ATileAskedToDisappearTwiceFadesOnceAndReturnsOnce) {
    Cell* c = takeOff(2, 2);
    const size_t pooled = gc->cellPool.size();
    // Three requests before any frame has run, then a fourth after a full second. The pool growing
    // by one, with one entry for this tile, shows that the extra requests added nothing.
    c->doMovePathThenFadeOut(3, 1);
    c->destroyCell(nullptr);  // a blast reaches it too
    c->doMovePathThenFadeOut(3, 1);
    advance(1.0);
    c->fadeOut();
    advance(0.5);
    EXPECT_EQ(gc->cellPool.size(), pooled + 1);
    EXPECT_EQ(inPool(*gc, c), 1u);
    EXPECT_FALSE(c->activeSelf());
}

TEST_F(CellTest, AtSpeedPointSixTheBurstFollowsTheBlinkSoonerAndTheFadeIsShort) {
    dt = 1.f / 600.f;
    gc->state.durationMultiply = 0.6f;
    Cell* c = takeOff(1, 1);
    const double t0 = now();
    c->doMovePathThenFadeOut(3, 2);  // one step from a group whose longest path is 2
    double burst = -1, gone = -1;
    while (now() - t0 < 1.0 && gone < 0) {
        step();
        if (burst < 0 && burstsIn(*gc->fxLayer) > 0) burst = now() - t0;
        if (gone < 0 && !c->activeSelf()) gone = now() - t0;
    }
    // The 0.048 is the wait for one step: (2 - 1) * 0.08 s * 0.6. The tile is one step out in a
    // group two deep, and 0.08 s is the gap per step at the default speed.
    EXPECT_NEAR(burst, 0.24 + 0.048, 0.005);
    // 0.2 dm after the burst the fade starts and lasts 0.16 dm - 0.01 = 0.086 s.
    EXPECT_NEAR(gone - burst, 0.12 + 0.086, 0.006);
}

TEST_F(CellTest, TheOriginBurstsLastAndFarthestMembersFirst) {
    dt = 1.f / 600.f;
    Cell* origin = takeOff(2, 2);
    Cell* near = takeOff(2, 1);
    Cell* far = takeOff(2, 0);
    const double t0 = now();
    // The first argument holds one digit per step of path: 0 is the origin, 1 is one step, 11 is
    // two. With a longest path of 2, far waits 0 gaps, near 1 and origin 2, each gap 0.08 s.
    origin->doMovePathThenFadeOut(0, 2);
    near->doMovePathThenFadeOut(1, 2);
    far->doMovePathThenFadeOut(11, 2);
    std::vector<std::pair<double, Cell*>> fades;
    while (now() - t0 < 1.2) {
        step();
        // Tiles fading in the same frame would be recorded origin first, the reverse of the order
        // expected, so a tie fails the test.
        for (Cell* c : {origin, near, far})
            if (c->isFadedOut && std::none_of(fades.begin(), fades.end(), [&](auto& f) { return f.second == c; }))
                fades.push_back({now() - t0, c});
    }
    ASSERT_EQ(fades.size(), 3u);
    EXPECT_EQ(fades[0].second, far);
    EXPECT_EQ(fades[1].second, near);
    EXPECT_EQ(fades[2].second, origin);
    EXPECT_NEAR(fades[1].first - fades[0].first, 0.08, 0.004);
    EXPECT_NEAR(fades[2].first - fades[1].first, 0.08, 0.004);
}

TEST_F(CellTest, APooledTileThatFadedOutShowsAgainAtFullAlphaUpright) {
    Cell* c = takeOff(0, 4);
    // The fade cuts this shake short, so the tile has both a tilt and a lost alpha to recover from
    // when it is used again.
    c->shakeOnTip(false);
    advance(0.05);
    c->doMovePathThenFadeOut(0, 1);
    advance(1.0);
    ASSERT_EQ(inPool(*gc, c), 1u);
    Cell* again = gc->getCellFromPool();
    ASSERT_EQ(again, c);
    again->setData(3, gc->getRandomSuit(3), 0, 4);
    again->moveInScaleUp();
    advance(0.4);
    EXPECT_FLOAT_EQ(again->canvasGroup->alpha(), 1.f);
    EXPECT_FLOAT_EQ(again->imgIcon->alpha(), 1.f);
    EXPECT_FLOAT_EQ(again->imgIcon->rotation(), 0.f);
    EXPECT_NEAR(again->scale().x, 1.f, 1e-5);
    EXPECT_FALSE(again->isFadedOut);
    EXPECT_FALSE(again->isShakingOnTip());
    EXPECT_EQ(again->textNumber->plainText(), "3");
    gc->cellMatrix[0][4] = again->ref<Cell>();
}

TEST_F(CellTest, FallsAtSixteenHundredOverDmUnitsPerSecondDecelerating) {
    dt = 1.f / 600.f;
    for (float dm : {1.f, 0.6f}) {
        gc->state.durationMultiply = dm;
        Cell* c = gc->cellAt(3, 3);
        c->setPosition(Cell::matrixPosition(-2, 3));  // five places above row 3
        const float target = Cell::matrixPosition(3, 3).y;
        const float start = c->position().y;
        // Distance over speed, with dm scaling the time. If a cell were 160 units, five would be
        // 800: 0.5 s at dm 1 and 0.3 s at dm 0.6.
        const double duration = 5 * Cell::CELL_SIZE * dm / 1600.0;
        const double t0 = now();
        c->dropToRow(3);
        advance(duration / 2);
        // At constant speed half the time would cover 0.5 of the way, so more than 0.6 shows a
        // fall that starts fast.
        EXPECT_GT(c->position().y - start, (target - start) * 0.6f) << "dm " << dm;  // ease-out
        // Together with the next advance this brackets the landing: not there 0.01 s before the
        // computed end, there 0.01 s after it.
        advance(duration / 2 - 0.01);
        EXPECT_LT(c->position().y, target - 0.01f) << "dm " << dm;
        advance(0.02);
        EXPECT_FLOAT_EQ(c->position().y, target) << "dm " << dm << " after " << now() - t0;
    }
}

TEST_F(CellTest, FloatingMarksShowADollarRiseAndGoBackToTheirPool) {
    const size_t pooled = gc->floatingScorePool.size();
    ASSERT_EQ(pooled, static_cast<size_t>(GameController::FLOATING_SCORE_POOL_SIZE));
    const Vec2 at{540, 1000};
    gc->showFloatingScore(30, at);
    FloatingScore* m = nullptr;
    gc->floatingScoreContainer->forEachChild([&](Node& n) {
        if (n.activeSelf()) m = static_cast<FloatingScore*>(&n);
    });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->textScore->plainText(), "$");
    EXPECT_EQ(gc->floatingScorePool.size(), pooled - 1);
    advance(0.5);
    // y grows downwards, so a rising mark has the smaller value.
    EXPECT_LT(m->worldPosition().y, at.y);
    EXPECT_GT(m->textScore->alpha(), 0.9f);
    advance(0.7);
    EXPECT_FALSE(m->activeSelf());
    EXPECT_NEAR(m->worldPosition().y, at.y - 120, 0.5);
    EXPECT_EQ(gc->floatingScorePool.size(), pooled);
}

// However a showing is cut short (its animation killed from outside, the mark shown again
// while it rises, the board paused on the way), the mark ends hidden and back in its pool.
TEST_F(CellTest, AFloatingMarkEndsInItsPoolWhateverInterruptsIt) {
    enum class Cut { Killed, ShownAgain, Paused };
    for (Cut cut : {Cut::Killed, Cut::ShownAgain, Cut::Paused}) {
        SCOPED_TRACE(static_cast<int>(cut));
        const size_t pooled = gc->floatingScorePool.size();
        gc->showFloatingScore(30, {540, 1000});
        FloatingScore* m = nullptr;
        gc->floatingScoreContainer->forEachChild([&](Node& n) {
            if (n.activeSelf()) m = static_cast<FloatingScore*>(&n);
        });
        ASSERT_NE(m, nullptr);
        advance(0.3);
        // Seconds from the first showing to the hidden mark. The cut comes at 0.3 s, so a mark
        // shown again then ends at 0.3 + 1.1 = 1.4 s.
        double lifetime = 1.1;
        switch (cut) {
            // The mark must still end hidden and pooled, so its return cannot hang on the
            // animation running to its end.
            case Cut::Killed: w->tweens().killTarget(m); break;
            case Cut::ShownAgain:
                m->show(30, {540, 900});
                lifetime += 0.3;  // a new showing from here
                break;
            case Cut::Paused:
                gc->pause(this);
                advance(4);
                EXPECT_TRUE(m->activeSelf()) << "held with the board";
                EXPECT_GT(m->textScore->alpha(), 0.5f);
                gc->resume(this);
                lifetime += 4;
                break;
        }
        // After a kill 1.1 - 0.3 = 0.8 s are left, after a second showing 1.1 s; two more frames
        // absorb rounding.
        advance(lifetime - 0.3 + 2.0 / 60);
        EXPECT_FALSE(m->activeSelf());
        EXPECT_FLOAT_EQ(m->textScore->alpha(), 0.f);
        EXPECT_EQ(gc->floatingScorePool.size(), pooled);
        EXPECT_EQ(std::count(gc->floatingScorePool.begin(), gc->floatingScorePool.end(), m->ref<FloatingScore>()), 1);
    }
}

// Builds its own world because CellTest's SetUp runs past the deal. Row 0 starts at 0.3 s and row
// 4 at 0.9 s, which fits 0.15 s per row: 0.3 + 4 * 0.15.
TEST(CellDeal, RowsEnterOneAfterAnotherFromPointThreeSeconds) {
    World w;
    buildGameScene(*w.sceneRoot());
    GameController* gc = GameController::instance;
    const float dt = 1.f / 600.f;
    w.frame(dt);
    auto runTo = [&](double t) {
        while (w.time().time < t - 1e-9) w.frame(dt);
    };
    runTo(0.295);
    EXPECT_FLOAT_EQ(gc->cellAt(0, 2)->scale().x, 0.f);
    runTo(0.31);
    EXPECT_GT(gc->cellAt(0, 2)->scale().x, 0.f);
    EXPECT_FLOAT_EQ(gc->cellAt(4, 2)->scale().x, 0.f);
    runTo(0.895);
    EXPECT_FLOAT_EQ(gc->cellAt(4, 2)->scale().x, 0.f);
    runTo(0.91);
    EXPECT_GT(gc->cellAt(4, 2)->scale().x, 0.f);
    runTo(1.25);
    for (int c = 0; c < 5; ++c) EXPECT_NEAR(gc->cellAt(4, c)->scale().x, 1.f, 1e-5);
}

// --- the look -------------------------------------------------------------------------------

TEST(TileLook, EveryLookHasItsOwnColourAndAReadableNumber) {
    const auto& looks = defaultSuitList();
    ASSERT_GE(looks.size(), 10u);
    for (size_t i = 0; i < looks.size(); ++i) {
        EXPECT_GE(contrastRatio(looks[i].face, looks[i].text), 4.5) << "look " << i;
        for (size_t j = i + 1; j < looks.size(); ++j) {
            const Color a = looks[i].face, b = looks[j].face;
            // Straight-line distance in RGB: faces that differ by 0.3 in one channel alone pass,
            // by 0.2 fail.
            const float d = std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
            EXPECT_GT(d, 0.25f) << "looks " << i << " and " << j << " are too alike";
        }
    }
    EXPECT_NEAR(contrastRatio(Color::white(), Color::black()), 21.0, 1e-6);
}

TEST_F(CellTest, NumbersCycleThroughTheLooks) {
    const size_t n = gc->listSuitData.size();
    // The look follows from the number, in a cycle of n: with 10 looks, 1 and 11 would share one.
    EXPECT_EQ(gc->getRandomSuit(1), gc->getRandomSuit(static_cast<int>(n) + 1));
    EXPECT_NE(gc->getRandomSuit(1), gc->getRandomSuit(2));
    EXPECT_EQ(gc->getNewSuitBaseOnOldSuit(7), gc->getRandomSuit(7));
}

TEST_F(CellTest, ATileDrawsItsNumberBigAndBoldOnItsLooksColour) {
    Cell* c = gc->cellAt(2, 2);
    for (int number : {7, 42, 128}) {
        c->setData(number, gc->getRandomSuit(number), 2, 2);
        testing_support::RecordingRenderer r;
        w->render(r);
        const testing_support::DrawCall* label = nullptr;
        for (const auto* call : r.of(testing_support::DrawCall::Text))
            if (call->text == std::to_string(number)) label = call;
        ASSERT_NE(label, nullptr) << number;
        EXPECT_TRUE(label->bold);
        EXPECT_GE(label->size, number < 100 ? 90.f : 60.f) << number;
        EXPECT_EQ(label->color, gc->getRandomSuit(number)->text);
        bool face = false;
        for (const auto* call : r.of(testing_support::DrawCall::FillRect))
            face = face || call->color == gc->getRandomSuit(number)->face;
        EXPECT_TRUE(face) << number;
    }
}

TEST_F(CellTest, AFallOffLeavesTheBoardsClipThenReturnsToThePoolInsideIt) {
    Cell* c = takeOff(1, 3);
    const size_t pooled = gc->cellPool.size();
    const Vec2 start = c->position();
    c->shakeOnRainbowDrop();
    // The tile leaves the clipped container, or the board's clip would cut it off as it falls past
    // the edge.
    EXPECT_EQ(c->parent(), gc->unclippedCellContainer);
    EXPECT_EQ(c->position(), start);  // the layers share the board's centre
    advance(1.0);
    c->rainbowDropTo(3, -9);
    advance(0.5);
    EXPECT_GT(c->position().y, start.y);  // falling down and to the right
    EXPECT_GT(c->position().x, start.x);
    EXPECT_NE(c->imgIcon->rotation(), 0.f);
    advance(0.6);
    EXPECT_FALSE(c->activeSelf());
    // Back in the clipped container with tilt and offset undone, so the next use of the pooled
    // tile does not inherit the fall.
    EXPECT_EQ(c->parent(), gc->cellContainer);
    EXPECT_FLOAT_EQ(c->imgIcon->rotation(), 0.f);
    EXPECT_EQ(c->child1->position(), Vec2{});
    EXPECT_EQ(gc->cellPool.size(), pooled + 1);
}
