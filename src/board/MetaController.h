#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Currency.h"
#include "board/GameMeta.h"
#include "platform/engine/Node.h"

class Cell;
class CellRdm;
class GameController;

// The metas of one game screen, in the order they act. When a turn has ended the board hands
// over (onMergeUpEnded): each active meta in turn gets its chance to act and the next waits
// for its callback; the board finishes the turn once the pass is over. The metas see the
// board only through the narrow window below.
class MetaController : public engine::Node {
public:
    static constexpr const char* CLASS_NAME = "MetaController";

    MetaController();

    std::vector<engine::Ref<GameMeta>> listGameMeta;
    engine::Ref<GameController> gameController;
    bool isFeaturingOne = false;  // a meta is acting and has not called back yet

    // Makes a meta of class T under parent (the meta's icon lives on that layer) and appends
    // it to the list.
    template <class T, class... A>
    T* addGameMeta(engine::Node& parent, A&&... args) {
        T* meta = parent.add<T>(std::forward<A>(args)...);
        meta->metaController = ref<MetaController>();
        listGameMeta.push_back(meta->template ref<GameMeta>());
        return meta;
    }

    // Appends every meta under root that is not listed yet, in drawing order (metas that other
    // parts placed on their own layers).
    void adoptGameMetas(engine::Node& root);

    // The end-of-turn pass. isMetaFeaturing is set before this returns; with no meta acting
    // it is cleared again at once.
    void onMergeUpEnded();
    bool passRunning() const { return passRunning_; }
    void setIsMetaFeaturing(bool flag);
    void setIsMetaFeaturingAsync(bool flag);

    // The board's window, answered from gameController (0 / nothing without a board).
    int currentReached() const;
    int rdmCellCount() const;
    std::vector<engine::Ref<Cell>> getRandomCell(int count);
    CellRdm* replaceToRdmCell(Cell& cell, Vantor::Currency currency);

    void onFirstFrame() override;  // init() on every active meta

private:
    // Runs the pass as far as it can go now; false once it is over.
    bool stepPass();

    bool passRunning_ = false;
    uint64_t passSerial_ = 0;
    size_t nextMeta_ = 0;
    engine::Ref<GameMeta> acting_;
};
