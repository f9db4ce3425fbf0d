/*
 * Runs the end-of-turn pass over the listed metas, one after another, and forwards their board
 * requests to the GameController. onMergeUpEnded starts a pass and stepPass advances it, at once
 * where metas answer immediately and otherwise from a repeating routine. isFeaturingOne and
 * acting_ say whether the pass is waiting, and passSerial_ ties routines and callbacks to the pass
 * that made them.
 */
#include "board/MetaController.h"

#include <algorithm>

#include "board/Cell.h"
#include "board/CellRdm.h"
#include "board/GameController.h"
#include "platform/engine/World.h"

using namespace engine;

MetaController::MetaController() : Node(CLASS_NAME) {}

void MetaController::onFirstFrame() {
    // A meta that is inactive at this moment is passed over and gets no init() from here later.
    for (auto& r : listGameMeta)
        if (GameMeta* m = r.get(); m && m->activeInHierarchy()) m->init();
}

void MetaController::adoptGameMetas(Node& root) {
    struct Walk {
        static void run(Node& n, MetaController& mc) {
            if (auto* m = dynamic_cast<GameMeta*>(&n)) {
                Ref<GameMeta> r = m->ref<GameMeta>();
                // Metas already in the list keep their place, so calling this again adds no
                // duplicates. Parents are visited before their children.
                if (std::find(mc.listGameMeta.begin(), mc.listGameMeta.end(), r) == mc.listGameMeta.end()) {
                    m->metaController = mc.ref<MetaController>();
                    mc.listGameMeta.push_back(r);
                }
            }
            for (size_t i = 0; i < n.childCount(); ++i)
                if (Node* c = n.child(i)) run(*c, mc);
        }
    };
    Walk::run(root, *this);
}

void MetaController::setIsMetaFeaturing(bool flag) {
    if (GameController* gc = gameController.get()) gc->setIsMetaFeaturing(flag);
}

void MetaController::setIsMetaFeaturingAsync(bool flag) {
    if (GameController* gc = gameController.get()) gc->setIsMetaFeaturingAsync(flag);
}

int MetaController::currentReached() const {
    const GameController* gc = gameController.get();
    return gc ? gc->currentReached() : 0;
}

int MetaController::rdmCellCount() const {
    const GameController* gc = gameController.get();
    return gc ? gc->rdmCellCount : 0;
}

std::vector<Ref<Cell>> MetaController::getRandomCell(int count) {
    GameController* gc = gameController.get();
    return gc ? gc->getRandomCell(count) : std::vector<Ref<Cell>>{};
}

CellRdm* MetaController::replaceToRdmCell(Cell& cell, Vantor::Currency currency) {
    GameController* gc = gameController.get();
    return gc ? gc->replaceToRdmCell(cell, currency) : nullptr;
}

void MetaController::onMergeUpEnded() {
    setIsMetaFeaturing(true);
    passRunning_ = true;
    nextMeta_ = 0;
    acting_.reset();
    isFeaturingOne = false;
    // A new serial cuts off an earlier pass: its routine ends and its late callbacks are ignored.
    const uint64_t pass = ++passSerial_;
    // If every active meta answers at once, or there is none, the pass ends here and no routine is
    // needed.
    if (!stepPass()) return;
    Ref<MetaController> self = ref<MetaController>();
    world()
        .tweens()
        .routine([self, pass](float) {
            MetaController* mc = self.get();
            return mc && mc->passSerial_ == pass && mc->stepPass();
        })
        .setOwner(this);
}

bool MetaController::stepPass() {
    for (;;) {
        // While a living meta acts, return and wait; if it has been destroyed, move on, or the
        // board would stay locked.
        if (isFeaturingOne) {
            // A meta that went away mid-act cannot call back any more.
            if (acting_) return true;
            isFeaturingOne = false;
        }
        GameMeta* meta = nullptr;
        while (!meta && nextMeta_ < listGameMeta.size()) {
            // The index moves on before the meta acts, so each entry gets one chance per pass, and
            // entries appended meanwhile are still reached.
            GameMeta* m = listGameMeta[nextMeta_++].get();
            if (m && m->activeInHierarchy()) meta = m;
        }
        if (!meta) {
            passRunning_ = false;
            acting_.reset();
            setIsMetaFeaturing(false);
            return false;
        }
        // Set before the call below, because a meta may call back inside it; the flag is then
        // already cleared and the loop goes straight to the next meta.
        isFeaturingOne = true;
        acting_ = meta->ref<GameMeta>();
        // Only the first call of the meta's callback counts, and only for this pass.
        auto called = std::make_shared<bool>(false);
        Ref<MetaController> self = ref<MetaController>();
        const uint64_t pass = passSerial_;
        meta->onMergeUpEnded([self, pass, called] {
            if (*called) return;
            *called = true;
            if (MetaController* mc = self.get(); mc && mc->passSerial_ == pass) mc->isFeaturingOne = false;
        });
    }
}
