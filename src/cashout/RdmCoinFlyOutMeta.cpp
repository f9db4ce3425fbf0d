/*
 * Delays the end of a turn until the cash coins have landed. onMergeUpEnded either passes the turn
 * on at once or keeps its callback and schedules spawnRdmCoin, which fires a shot per chosen tile.
 * The shots share a counter, and the last one to end releases the kept callback.
 */
#include "cashout/RdmCoinFlyOutMeta.h"

#include <memory>

#include "board/AttackProjectile.h"
#include "board/Cell.h"
#include "board/GameController.h"
#include "board/MetaController.h"
#include "platform/engine/World.h"
#include "ui/SoundManager.h"

using namespace engine;
using Vantor::Currency;

RdmCoinFlyOutMeta::RdmCoinFlyOutMeta() : GameMeta(CLASS_NAME) {}

void RdmCoinFlyOutMeta::onMergeUpEnded(std::function<void()> callback) {
    MetaController* mc = metaController.get();
    const GameController* gc = mc ? mc->gameController.get() : nullptr;
    // Without a controller there is nothing to convert, so the turn must go on here or it would
    // hang.
    if (!mc || !gc || !shouldFlyOut(gc->isRdmEnabled, mc->currentReached(), mc->rdmCellCount())) {
        if (callback) callback();
        return;
    }
    spawnRdmCoinCallback = std::move(callback);
    Ref<RdmCoinFlyOutMeta> self = ref<RdmCoinFlyOutMeta>();
    // Unscaled, so a slowed or stopped game clock does not hold the turn back.
    world().tweens().delayedCall(SPAWN_DELAY, [self] {
        if (RdmCoinFlyOutMeta* m = self.get()) m->spawnRdmCoin();
    }).setUnscaled().setOwner(this);
}

void RdmCoinFlyOutMeta::spawnRdmCoin() {
    auto finish = [this] {
        if (auto f = std::move(spawnRdmCoinCallback)) {
            // Cleared before the call: a moved-from function has no defined content, and the
            // callback may lead to a new turn that stores its own.
            spawnRdmCoinCallback = nullptr;
            f();
        }
    };
    MetaController* mc = metaController.get();
    Node* layer = projectileLayer ? projectileLayer.get() : parent();
    const auto cells = mc ? mc->getRandomCell(2) : std::vector<Ref<Cell>>{};
    if (!layer || cells.empty()) {
        finish();
        return;
    }
    // Set to the full number before the first launch, so a shot that ends early cannot finish the
    // turn alone. Two shots count 2, 1, 0; a single tile counts 1, 0.
    auto left = std::make_shared<int>(static_cast<int>(cells.size()));
    Ref<RdmCoinFlyOutMeta> self = ref<RdmCoinFlyOutMeta>();
    for (size_t i = 0; i < cells.size(); ++i) {
        // The first tile gets the PayPal coin, so with just one tile found there is no Amazon
        // shot.
        const bool pp = i == 0;
        Node* from = pp ? pointPP.get() : pointAM.get();
        auto* shot = layer->add<AttackProjectile>();
        shot->setWorldPosition(from ? from->worldPosition() : layer->worldPosition());
        shot->setColor(pp ? ObjectColor::Blue : ObjectColor::Orange);
        Ref<Cell> target = cells[i];
        // The aim is fixed at launch; a tile already gone leaves the shot aimed at its own start.
        const Vec2 at = target ? target->worldPosition() : shot->worldPosition();
        shot->flyingAttack(
            at,
            [self, target, pp] {
                RdmCoinFlyOutMeta* m = self.get();
                MetaController* c = m ? m->metaController.get() : nullptr;
                // The tile is looked up again on impact. If it has vanished, nothing is converted,
                // yet the end of the shot still counts below.
                if (Cell* cell = target.get(); c && cell) c->replaceToRdmCell(*cell, pp ? Currency::PayPal : Currency::Amazon);
            },
            [self, left] {
                if (--*left > 0) return;
                if (RdmCoinFlyOutMeta* m = self.get(); m && m->spawnRdmCoinCallback) {
                    auto f = std::move(m->spawnRdmCoinCallback);
                    m->spawnRdmCoinCallback = nullptr;
                    f();
                }
            });
    }
    if (SoundManager* sm = SoundManager::instance) sm->playProjectileFly();
}
