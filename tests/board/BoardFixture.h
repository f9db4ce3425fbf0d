#pragma once
// A game scene in a world of its own, with every board hook recording what it was told and
// when (game time).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/BoardRules.h"
#include "board/Cell.h"
#include "board/GameController.h"
#include "board/GameScene.h"
#include "platform/engine/Input.h"
#include "platform/engine/World.h"

struct BoardEvent {
    double t;
    std::string what;
    int value;
};

inline const char* soundName(BoardSound s) {
    switch (s) {
        case BoardSound::ButtonClick: return "ButtonClick";
        case BoardSound::Merge: return "Merge";
        case BoardSound::TileDrop: return "TileDrop";
        case BoardSound::Feedback: return "Feedback";
        case BoardSound::Hint: return "Hint";
    }
    return "?";
}

inline board::Grid gridOf(std::initializer_list<std::initializer_list<int>> rows) {
    board::Grid g{};
    int r = 0;
    for (auto row : rows) {
        int c = 0;
        for (int n : row) g[r][c++] = n;
        ++r;
    }
    return g;
}

// Row 2 holds 3, 2, 3 in columns 1 to 3; nothing else can merge, whatever drops in (1 to 3).
inline board::Grid threeTwoThreeBoard() {
    return gridOf({{5, 7, 6, 7, 5}, {6, 8, 5, 8, 6}, {5, 3, 2, 3, 5}, {6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}});
}

// Widely spaced numbers: no tap can merge for a long while.
inline board::Grid spacedBoard() {
    board::Grid g{};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) g[r][c] = 100 + 10 * (r * 5 + c);
    return g;
}

class BoardFixture : public ::testing::Test {
protected:
    std::unique_ptr<engine::World> w;
    GameController* gc = nullptr;
    std::vector<BoardEvent> events;
    float dt = 1.f / 60.f;

    void TearDown() override {
        w.reset();
        EXPECT_EQ(GameController::instance, nullptr);
    }

    // A fresh world and game scene; the first frame deals.
    void build(uint64_t seed = 1) {
        w.reset();
        events.clear();
        engine::WorldConfig cfg;
        cfg.seed = seed;
        w = std::make_unique<engine::World>(cfg);
        buildGameScene(*w->sceneRoot());
        gc = GameController::instance;
        ASSERT_NE(gc, nullptr);
        recordHooks();
        step();
    }

    void recordHooks() {
        auto rec = [this](const char* what) { return [this, what](int v) { note(what, v); }; };
        gc->hooks.onScoreChanged = rec("score");
        gc->hooks.onBestScoreChanged = rec("best");
        gc->hooks.onMultiplierChanged = rec("multiplier");
        gc->hooks.onLifeChanged = rec("life");
        gc->hooks.showComment = [this](const board::BoardComment& c) { note("comment", static_cast<int>(c.kind)); };
        gc->hooks.onGameOver = [this] { note("gameOver", 0); };
        gc->hooks.onTurnEnded = [this] { note("turnEnded", 0); };
        gc->hooks.playSound = [this](BoardSound s, int i) { note(soundName(s), i); };
    }

    void note(const char* what, int v) { events.push_back({now(), what, v}); }
    double now() const { return w->time().time; }
    void step() { w->frame(dt); }
    void advance(double seconds) {
        const double end = now() + seconds - 1e-9;
        while (now() < end) step();
    }
    bool untilIdle(double timeout = 60) {
        const double end = now() + timeout;
        while (gc->cellState != CellState::Idle) {
            if (now() > end) return false;
            step();
        }
        return true;
    }
    // Press, release and click at the tile's place through hit testing; false when the tile
    // does not get the press.
    bool tap(int row, int col) {
        Cell* c = gc->cellAt(row, col);
        if (!c) return false;
        const engine::Vec2 p = c->worldPosition();
        if (engine::hitTest(w->root(), p) != c) return false;
        w->input().pointerDown(w->root(), p);
        w->input().pointerUp(w->root(), p);
        return true;
    }
    void setBoard(const board::Grid& g) {
        ASSERT_TRUE(untilIdle());
        ASSERT_TRUE(gc->setBoard(g));
    }

    std::vector<BoardEvent> eventsOf(const std::string& what) const {
        std::vector<BoardEvent> out;
        for (const auto& e : events)
            if (e.what == what) out.push_back(e);
        return out;
    }
    size_t countOf(const std::string& what) const { return eventsOf(what).size(); }

    // Every idle-board invariant at once: 25 distinct active tiles, each knowing its place, and
    // every other tile object idle in the pool.
    void expectSettledBoard() {
        std::vector<Cell*> seen;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) {
                Cell* cell = gc->cellAt(r, c);
                ASSERT_NE(cell, nullptr) << r << "," << c;
                EXPECT_TRUE(cell->activeSelf());
                EXPECT_FALSE(cell->isFadedOut);
                EXPECT_EQ(cell->row, r);
                EXPECT_EQ(cell->col, c);
                EXPECT_EQ(std::count(seen.begin(), seen.end(), cell), 0);
                seen.push_back(cell);
            }
        for (auto& ref : gc->cellPool) {
            Cell* c = ref.get();
            ASSERT_NE(c, nullptr);
            EXPECT_FALSE(c->activeSelf());
            EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0);
            seen.push_back(c);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), gc->cellsCreated());
    }
};
