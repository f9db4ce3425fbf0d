/*
 * Draws one board tile, plays its animations and passes pointer events to GameController. Effects
 * are spread over nested nodes so that they can overlap: the tile itself moves and scales,
 * canvasGroup fades, child1 hops, and the icon swings, shakes and blinks. Durations are scaled by
 * dm(), and a stored tween is killed before its successor starts. A merged tile blinks, bursts,
 * fades and goes back to the pool through resetVisuals; setData must run before it is used again.
 */
#include "board/Cell.h"

#include <cmath>

#include "board/CellExplosionFx.h"
#include "board/GameController.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/CanvasGroup.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"

using namespace engine;

namespace {

constexpr float kPressedScale = 1.15f;
constexpr float kTipAngle = 5.f;
constexpr int kTipSwings = 6;
constexpr float kTipSwingTime = 0.1f;
// The sideways "no" of a missed tap: out and back, smaller each time.
constexpr float kMissOffsets[] = {-16.f, 16.f, -11.f, 11.f, -5.f, 0.f};
constexpr float kMissStepTime = 0.05f;

Color darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

}  // namespace

void CellFace::draw(Renderer& r, const DrawState& s) {
    const Rect lr = localRect();
    const float a = face.a * s.alpha;
    if (a <= 0) return;
    // Lower edge, face, a faint gloss on the upper part and a light rim.
    r.fillRect(s.world, {lr.x, lr.y + 10, lr.w, lr.h - 6}, darker(face, 0.62f).withAlpha(a), cornerRadius);
    // The face stops 8 units above the bottom while the darker shape behind it reaches 4 units
    // below, which leaves a 12-unit strip visible as the tile's edge.
    r.fillRect(s.world, {lr.x, lr.y, lr.w, lr.h - 8}, face.withAlpha(a), cornerRadius);
    r.fillRect(s.world, {lr.x + 12, lr.y + 8, lr.w - 24, lr.h * 0.3f}, Color{1, 1, 1, 0.1f * a}, cornerRadius - 10);
    r.strokeRect(s.world, {lr.x, lr.y, lr.w, lr.h - 8}, Color{1, 1, 1, 0.28f * a}, 3, cornerRadius);
}

Cell::Cell(std::string name) : Node(std::move(name)) {
    setSize({CELL_SIZE - 4, CELL_SIZE - 4});
    raycastTarget = true;
    canvasGroup = add<CanvasGroup>("Group");
    child1 = canvasGroup->add<Node>("Content");
    // The glow is a sibling of the icon, so it follows child1's hop but stays upright while the
    // icon swings.
    fxTip = child1->add<Image>("FxTip", Color::rgb(0xFFF3B0, 0.f), Vec2{TILE_SIZE + 26, TILE_SIZE + 26});
    fxTip->shape = Image::Shape::RoundedRect;
    fxTip->cornerRadius = 38;
    fxTip->outline = true;
    fxTip->outlineColor = Color::rgb(0xFFF3B0);
    fxTip->outlineThickness = 8;
    fxTip->raycastTarget = false;
    fxTip->setActive(false);
    imgIcon = child1->add<CellFace>("Icon");
    imgIcon->setSize({TILE_SIZE, TILE_SIZE});
    textNumber = imgIcon->add<Text>("Number", "", 104);
    textNumber->setSize({TILE_SIZE - 20, TILE_SIZE - 30});
    textNumber->setPosition({0, -4});
    textNumber->setBold(true);
    textNumber->setRichText(false);
    textNumber->setWordWrap(false);
    textNumber->setBestFit(true, 40);
}

// Smaller values mean faster animation; without a controller tiles run at normal speed.
float Cell::dm() {
    GameController* gc = GameController::instance;
    return gc ? gc->durationMultiply() : 1.f;
}

// Positions are relative to the board's centre with y growing downward: row 2, column 2 is (0, 0)
// and row 0, column 0 is two cells left and up. Row -1 gives a place just above the top row. The
// column half-width also serves the rows, which holds only while the board is square.
Vec2 Cell::matrixPosition(int row, int col) {
    const float half = (board::BOARD_SIZE_X - 1) * 0.5f;
    return {(static_cast<float>(col) - half) * CELL_SIZE, (static_cast<float>(row) - half) * CELL_SIZE};
}

std::string Cell::getDisplayTextForNumber(int n) { return std::to_string(n); }

void Cell::setTextCardNumber() {
    const std::string label = getDisplayTextForNumber(number);
    // Fewer digits read bigger; best fit still guards very long numbers.
    textNumber->setFontSize(label.size() <= 1 ? 112.f : label.size() == 2 ? 96.f : 76.f);
    textNumber->setText(label);
}

// Changes the appearance only: number and suitData stay, so a later burst still uses the suit's
// colour.
void Cell::applyLook(Color face, Color text, const std::string& label) {
    imgIcon->face = face;
    textNumber->setColor(text);
    textNumber->setFontSize(label.size() <= 1 ? 112.f : label.size() == 2 ? 96.f : 76.f);
    textNumber->setText(label);
}

// Does not move the tile. With a null suit the face keeps its previous colours and a later burst
// is white.
void Cell::setData(int n, const SuitData* suit, int r, int c) {
    number = n;
    suitData = suit;
    row = r;
    col = c;
    if (suit) {
        imgIcon->face = suit->face;
        textNumber->setColor(suit->text);
    }
    setTextCardNumber();
    imgIcon->setRotation(0);
    // Re-arms the disappearance; a reused tile with the flag still set would ignore both
    // doMovePathThenFadeOut and fadeOut.
    isFadedOut = false;
}

void Cell::popIn(float delay) {
    auto& tw = world().tweens();
    const float d = dm();
    scaleTween_.kill();
    fadeTween_.kill();
    setPosition(matrixPosition(row, col));
    setScale(0.f);
    canvasGroup->setAlpha(0);
    scaleTween_ = tw.scaleTo(*this, 1.f, 0.3f * d).setEase(Ease::OutBack).setDelay(delay);
    fadeTween_ = tw.fadeTo(*canvasGroup, 1.f, 0.15f * d).setDelay(delay);
}

void Cell::moveInScaleUp() { popIn(0); }

void Cell::moveInScaleUpSequentially() { popIn(dm() * static_cast<float>(row) * 0.15f + 0.3f); }

// The row changes at once while the tile is still travelling. Time follows distance, so long falls
// take longer: 800 units take 0.5 s at dm 1 and 0.3 s at dm 0.6. The column must already be right,
// since only y is animated.
void Cell::dropToRow(int r) {
    row = r;
    canvasGroup->setAlpha(1);
    moveTween_.kill();
    const float y = matrixPosition(r, col).y;
    const float distance = std::fabs(y - position().y);
    const float speed = board::DROPDOWN_SPEED / dm();
    moveTween_ = world().tweens().moveYTo(*this, y, distance / speed).setEase(Ease::OutQuad);
}

void Cell::moveToMatrixPosition(int r, int c) {
    row = r;
    col = c;
    moveTween_.kill();
    moveTween_ = world().tweens().moveTo(*this, matrixPosition(r, c), 0.5f * dm());
}

void Cell::scaleUp() {
    scaleTween_.kill();
    moveTween_.kill();
    scaleTween_ = world().tweens().scaleTo(*this, kPressedScale, 0.4f * dm());
}

void Cell::scaleDown() {
    scaleTween_.kill();
    moveTween_.kill();
    scaleTween_ = world().tweens().scaleTo(*this, 1.f, 0.2f * dm());
}

void Cell::blinkIcon() {
    blinkTween_.kill();
    // The callback checks this reference on each step, so a step after the icon is gone does
    // nothing. Alpha swings between 1 and 0.2: t = 0.1 gives cos(pi) = -1 and so 0.2, and t = 0.2
    // is back at 1.
    Ref<CellFace> icon = imgIcon->ref<CellFace>();
    // Ten flashes: the alpha dips five times and ends where it started.
    blinkTween_ = world()
                      .tweens()
                      .value(0.f, 1.f, board::CELL_BLINK_DURATION * dm(),
                             [icon](float t) {
                                 if (CellFace* f = icon.get())
                                     f->setAlpha(0.6f + 0.4f * std::cos(t * 10.f * 3.14159265f));
                             })
                      .setEase(Ease::Linear)
                      .setTarget(imgIcon)
                      .setOwner(this);
}

// The tile stays in place; the path only sets how long it waits before bursting. maxLength must be
// that of the tile's own group, or the farthest-first order breaks. A repeated call restarts the
// wait, so there is still one burst.
void Cell::doMovePathThenFadeOut(long long movePath, int maxLength) {
    if (isFadedOut) return;
    blinkIcon();
    disappear_.kill();
    disappear_ = world()
                     .tweens()
                     .delayedCall(board::MergeTiming::burstDelay(movePath, maxLength, dm()),
                                  [this] { spawnExplosionFxThenFadeOut(); })
                     .setOwner(this);
}

void Cell::spawnBurst(Color color) {
    GameController* gc = GameController::instance;
    Node* layer = gc && gc->fxLayer ? gc->fxLayer : parent();
    if (!layer) return;
    // The burst belongs to the layer, not the tile, so it can play on after the tile is
    // deactivated. The different parent is why it is placed by world position.
    auto* fx = layer->add<CellExplosionFx>(color, dm());
    fx->setWorldPosition(worldPosition());
}

void Cell::spawnExplosionFxThenFadeOut() {
    spawnBurst(suitData ? suitData->burst : Color::white());
    fadeOutAfter(0.2f * dm());
}

void Cell::fadeOutAfter(float delay) {
    fadeDelay_.kill();
    fadeDelay_ = world().tweens().delayedCall(delay, [this] { fadeOut(); }).setOwner(this);
}

void Cell::fadeOut() {
    if (isFadedOut) return;
    // Set when the fade starts, not when it ends, so overlapping requests lead to one fade and one
    // return to the pool.
    isFadedOut = true;
    turnOffShakingOnTip();
    fadeTween_.kill();
    fadeTween_ = world()
                     .tweens()
                     .fadeTo(*canvasGroup, 0.f, std::max(0.f, board::CELL_DESTROY_DURATION * dm() - 0.01f))
                     .setOwner(this)
                     .onComplete([this] { returnToPool(); });
}

// Removes the tile without blink or burst. The callback is scheduled even if the tile was already
// fading.
void Cell::destroyCell(std::function<void()> onComplete) {
    turnOffShakingOnTip();
    fadeOut();
    if (onComplete)
        world().tweens().delayedCall(board::CELL_DESTROY_DURATION * dm(), std::move(onComplete)).setOwner(this);
}

// Resets before handing over, so the pool receives an inactive tile with its animations stopped.
void Cell::returnToPool() {
    resetVisuals();
    if (GameController* gc = GameController::instance) gc->returnCellToPool(*this);
}

void Cell::resetVisuals() {
    auto& tw = world().tweens();
    // Tweens on a node are killed before its values are restored, as a running one would overwrite
    // them on its next step.
    tw.killTarget(imgIcon);
    imgIcon->setAlpha(1);
    imgIcon->setRotation(0);
    imgIcon->setPosition({0, 0});
    tw.killTarget(child1);
    child1->setPosition({0, 0});
    setActive(false);
    tw.killTarget(canvasGroup);
    canvasGroup->setAlpha(1);
    // A reused tile must not finish an old disappearance or motion.
    disappear_.kill();
    fadeDelay_.kill();
    scaleTween_.kill();
    moveTween_.kill();
    blinkTween_.kill();
    fadeTween_.kill();
    missShake_.kill();
    tw.killTarget(this);
    setScale(1.f);
    if (shakingOnTip_) turnOffShakingOnTip();
    // Brings back a tile that shakeOnRainbowDrop moved to the unclipped layer.
    setClipped(true);
}

void Cell::shakeOnTip(bool playSound) {
    GameController* gc = GameController::instance;
    if (playSound && gc && gc->hooks.playSound) gc->hooks.playSound(BoardSound::Hint, 0);
    auto& tw = world().tweens();
    const float d = dm();
    shakingOnTip_ = true;
    Tween seq = tw.sequence();
    // One tilt to -5 degrees, six alternating swings starting at +5, then back to 0: eight steps,
    // 0.8 s at dm 1, well inside the 3 s until the repeat.
    seq.append(tw.rotateTo(*imgIcon, -kTipAngle, kTipSwingTime * d).setEase(Ease::Linear));
    for (int i = 0; i < kTipSwings; ++i)
        seq.append(tw.rotateTo(*imgIcon, i % 2 == 0 ? kTipAngle : -kTipAngle, kTipSwingTime * d).setEase(Ease::Linear));
    seq.append(tw.rotateTo(*imgIcon, 0.f, kTipSwingTime * d).setEase(Ease::Linear));
    seq.setId(shakingTweenId).setOwner(this);
    // Each run schedules the next one. The shared id lets turnOffShakingOnTip stop both the swing
    // and the pending repeat, and returning early here ends the chain.
    tw.delayedCall(board::TIP_REPEAT * d, [this] {
          // Under a popup or a tutorial the hint rests; the board looks again later.
          if (GameController* g = GameController::instance; g && g->isHintHeld()) {
              g->restTipCell();
              return;
          }
          shakeOnTip(true);
      })
        .setId(shakingTweenId)
        .setOwner(this);
    fxTip->setActive(true);
    fxTip->setAlpha(1);
    // One glow pulse at a time: the repeat would otherwise stack another endless fade each time.
    tw.killTarget(fxTip);
    tw.fadeTo(*fxTip, 0.35f, 0.3f * d).setLoops(-1, LoopType::Yoyo).setEase(Ease::InOutSine);
}

void Cell::turnOffShakingOnTip() {
    auto& tw = world().tweens();
    tw.kill(shakingTweenId);
    tw.killTarget(fxTip);
    // Killing the swing can leave the icon tilted, so it is straightened by hand.
    imgIcon->setRotation(0);
    fxTip->setActive(false);
    shakingOnTip_ = false;
}

void Cell::setClipped(bool clipped) {
    GameController* gc = GameController::instance;
    if (!gc) return;
    Node* layer = clipped ? gc->cellContainer : gc->unclippedCellContainer;
    // Both layers sit at the board's centre, so the local position carries over unchanged.
    if (layer && parent() != layer) setParent(layer);
}

// Only the icon moves, so the tile keeps its board position. Stopping the old shake first makes a
// quick second miss start from the centre.
void Cell::shakeOnMiss() {
    stopMissShake();
    auto& tw = world().tweens();
    const float d = dm();
    Tween seq = tw.sequence();
    for (float x : kMissOffsets) seq.append(tw.moveXTo(*imgIcon, x, kMissStepTime * d).setEase(Ease::InOutSine));
    missShake_ = seq.setTarget(imgIcon).setOwner(this);
}

void Cell::stopMissShake() {
    missShake_.kill();
    imgIcon->setPosition({0, 0});
}

void Cell::shakeOnRainbowDrop() {
    stopMissShake();
    // The board's clipping would otherwise cut the tile off as it falls out.
    setClipped(false);
    turnOffShakingOnTip();
    world().tweens().shakePosition(*imgIcon, dm(), 10.f, 30);
}

// rangeY is positive upward, so a negative value sends the tile down the screen. The tile returns
// to the pool on landing, without a fade.
void Cell::rainbowDropTo(float rangeX, float rangeY) {
    auto& w = world();
    auto& tw = w.tweens();
    const float d = dm();
    // With rangeX 2 and dm 0.6 this is 100 degrees per second, or 60 degrees over the 0.6 s fall;
    // the turn is always 30 x rangeX by landing.
    const float spin = rangeX * 30.f / d;
    // Turns at a constant s degrees per second while it falls.
    tw.rotateTo(*imgIcon, imgIcon->rotation() + spin, 1.f).setEase(Ease::Linear);
    const float lift = w.effectsRandom().range(200.f, 500.f);
    // Up and back take half the fall each, so the hop ends as the tile lands; running it on child1
    // adds an arc without disturbing the tile's own move.
    tw.moveYTo(*child1, -lift, 0.5f * d).setEase(Ease::OutQuad).setLoops(2, LoopType::Yoyo);
    moveTween_.kill();
    const Vec2 target = position() + Vec2{rangeX * WORLD_UNIT, -rangeY * WORLD_UNIT};
    moveTween_ = tw.moveTo(*this, target, d).setEase(Ease::InQuad).onComplete([this] { returnToPool(); });
}

void Cell::onPointerDown(const PointerEvent&) {
    GameController* gc = GameController::instance;
    if (!gc) return;
    // A booster picks its tile on press rather than on click, and the tile is then not enlarged.
    if (gc->isUsingBooster()) {
        if (gc->hooks.onClickCellWhileUsingBooster) gc->hooks.onClickCellWhileUsingBooster(*this);
        return;
    }
    if (gc->cellState == CellState::Idle) scaleUp();
}

void Cell::onPointerUp(const PointerEvent&) {
    GameController* gc = GameController::instance;
    if (gc && gc->cellState == CellState::Idle) scaleDown();
}

// Unlike press and release, a click is passed on whatever the cell state, booster use included.
void Cell::onPointerClick(const PointerEvent&) {
    if (GameController* gc = GameController::instance) gc->clickCell(*this);
}
