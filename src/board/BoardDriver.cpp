/*
 * Lets scripts play and inspect the board through named driver commands. Each command checks its
 * JSON arguments completely before it acts on the current GameController, so bad arguments leave
 * the board untouched. tap goes through hit testing and the input system like a pointer would,
 * whereas set_board and queue_drops hand their numbers straight to the controller. The snapshot
 * members and the idle condition only read, and the board ones cope with there being no
 * controller.
 */
#include "board/BoardDriver.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/SceneHelper.h"
#include "board/BoosterHelper.h"
#include "board/Cell.h"
#include "board/GameController.h"
#include "platform/engine/Input.h"
#include "platform/engine/World.h"

using app::Driver;
using Json = Driver::Json;

namespace {

// out is written only on success, so the caller's default survives a missing key, a non-integer or
// a value beyond one million either way. That limit also keeps the cast to int lossless.
bool readInt(const Json& cmd, const char* key, int& out) {
    if (!cmd.contains(key) || !cmd[key].is_number_integer()) return false;
    const long long v = cmd[key].get<long long>();
    if (v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

Json tap(const Json& cmd) {
    int row = 0, col = 0;
    if (!readInt(cmd, "row", row) || !readInt(cmd, "col", col)) return Driver::fail("\"row\" and \"col\" must be integers");
    GameController* gc = GameController::instance;
    if (!gc) return Driver::fail("no board");
    if (!board::onBoard(row, col)) return Driver::fail("row and col must be 0 to 4");
    Cell* cell = gc->cellAt(row, col);
    if (!cell || !cell->activeInHierarchy()) return Driver::fail("no tile at that place");
    auto& w = engine::world();
    const engine::Vec2 p = cell->worldPosition();
    engine::Node* hit = nullptr;
    // Asks which node would receive a pointer at the tile's position. If that is not the cell, a
    // real tap would not reach it and the command refuses; hit, the node actually struck, then
    // tells whether something outside the controller lies on top or the board itself is not taking
    // taps.
    engine::Node* handler = engine::hitTest(w.root(), p, &hit);
    if (handler != cell) {
        if (hit && !gc->isAncestorOf(hit)) return Driver::fail("the tile is covered by " + hit->name());
        return Driver::fail("the tile cannot be tapped now");
    }
    // Press and release at one point take the ordinary input route. The ok below means that both
    // events were sent, not that the board accepted the move.
    w.input().pointerDown(w.root(), p);
    w.input().pointerUp(w.root(), p);
    return Driver::ok();
}

// Zero fails, so a script cannot leave a place empty; of the negative numbers, just the two cash
// markers pass.
bool isTileNumber(long long n) { return n >= 1 || n == board::CELL_PP_NUMBER || n == board::CELL_AM_NUMBER; }

Json setBoard(const Json& cmd) {
    GameController* gc = GameController::instance;
    if (!gc) return Driver::fail("no board");
    const Json* rows = cmd.contains("numbers") ? &cmd["numbers"] : nullptr;
    if (!rows || !rows->is_array() || rows->size() != board::BOARD_SIZE_Y)
        return Driver::fail("\"numbers\" must be 5 rows of 5 integers");
    board::Grid g{};
    for (int r = 0; r < board::BOARD_SIZE_Y; ++r) {
        const Json& row = (*rows)[static_cast<size_t>(r)];
        if (!row.is_array() || row.size() != board::BOARD_SIZE_X) return Driver::fail("\"numbers\" must be 5 rows of 5 integers");
        for (int c = 0; c < board::BOARD_SIZE_X; ++c) {
            const Json& v = row[static_cast<size_t>(c)];
            if (!v.is_number_integer()) return Driver::fail("\"numbers\" must be 5 rows of 5 integers");
            const long long n = v.get<long long>();
            // The upper limit is tested on the long long, before the value is narrowed to int.
            if (!isTileNumber(n) || n > board::MAX_CELL_NUMBER) return Driver::fail("tile numbers are 1 or more, or -11 / -12 for cash tiles");
            g[r][c] = static_cast<int>(n);
        }
    }
    if (!gc->setBoard(g)) return Driver::fail("the board does not accept taps now");
    return Driver::ok();
}

Json queueDrops(const Json& cmd) {
    GameController* gc = GameController::instance;
    if (!gc) return Driver::fail("no board");
    if (!cmd.contains("numbers") || !cmd["numbers"].is_array()) return Driver::fail("\"numbers\" must be a list of integers");
    std::vector<int> nums;
    for (const Json& v : cmd["numbers"]) {
        if (!v.is_number_integer()) return Driver::fail("\"numbers\" must be a list of integers");
        const long long n = v.get<long long>();
        // Stricter than set_board: cash markers are refused as well. The numbers are collected
        // first, so one bad entry means that nothing is queued.
        if (n < 1 || n > board::MAX_CELL_NUMBER) return Driver::fail("dropped numbers must be 1 or more");
        nums.push_back(static_cast<int>(n));
    }
    gc->queueDrops(nums);
    return Driver::ok();
}

Json boardMember() {
    GameController* gc = GameController::instance;
    // Becomes JSON null, so a script can tell a missing board from an empty one.
    if (!gc) return nullptr;
    const board::Grid g = gc->numbers();
    Json rows = Json::array();
    for (const auto& row : g) {
        Json r = Json::array();
        for (int n : row) r.push_back(n);
        rows.push_back(std::move(r));
    }
    const board::BoardState& s = gc->state;
    Json b;
    b["numbers"] = std::move(rows);
    b["cellState"] = std::string(enumName(gc->cellState));
    b["score"] = s.score;
    b["bestScore"] = s.bestScore;
    b["scoreMultiplier"] = s.scoreMultiplier;
    b["life"] = s.life;
    b["currentReached"] = s.currentReached;
    b["currentSpawnRange"] = s.currentSpawnRange;
    // Steps of 0.03 in float: rounded so that scripts read 0.97, not 0.9700000286.
    b["durationMultiply"] = std::round(static_cast<double>(s.durationMultiply) * 10000) / 10000;
    b["swapCount"] = s.swapCount;
    b["usingBoosterType"] = std::string(enumName(gc->usingBoosterType));
    b["rdmCellCount"] = gc->rdmCellCount;
    b["isRdmEnabled"] = gc->isRdmEnabled;
    b["resumed"] = gc->resumed;
    return b;
}

}  // namespace

void registerBoardDriver() {
    Driver::addCommand("tap", tap);
    Driver::addCommand("set_board", setBoard);
    Driver::addCommand("queue_drops", queueDrops);
    Driver::addMember("board", boardMember);
    Driver::addMember("boosters", [] {
        Json b;
        for (BoosterType t : {BoosterType::NumberUp, BoosterType::Rearrange, BoosterType::Hammer})
            b[std::string(enumName(t))] = BoosterHelper::getCount(t);
        return b;
    });
    // Not while a scene switch runs: the board about to go may still read Idle.
    Driver::addCondition("idle", [](const std::string&) {
        GameController* gc = GameController::instance;
        return gc && gc->cellState == CellState::Idle && !engine::world().scenes().loading() &&
               !SceneHelper::transitionRunning();
    });
}
