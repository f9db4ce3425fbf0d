#pragma once
#include <functional>
#include <string>

#include "board/SuitData.h"
#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"

namespace engine {
class CanvasGroup;
class Image;
class Text;
}  // namespace engine

// The drawn tile: a rounded face with a darker lower edge and a light rim, so that it stands
// out from the board whatever its colour. Its children (the number) turn and blink with it.
class CellFace : public engine::Node {
public:
    explicit CellFace(std::string name = "Icon") : Node(std::move(name)) {}
    engine::Color face = engine::Color::white();
    float cornerRadius = 30;
    void draw(engine::Renderer& r, const engine::DrawState& s) override;
};

// One tile of the board; pooled by GameController. A tile is a pointer target: its own press,
// release and click drive the tap. Positions are local to the tile container (GameController
// places it), every duration is scaled by the board's durationMultiply (dm).
class Cell : public engine::Node {
public:
    static constexpr float CELL_SIZE = 195;  // distance between neighbouring places
    static constexpr float TILE_SIZE = 180;  // the drawn face
    static constexpr int SHAKING_TWEEN_ID = -9933;

    explicit Cell(std::string name = "Cell");

    int number = 0;
    int row = 0, col = 0;
    const SuitData* suitData = nullptr;  // absent for a cash tile
    bool isFadedOut = false;             // disappearing: further requests are ignored
    int shakingTweenId = SHAKING_TWEEN_ID;

    // Presentation; children of the tile, alive as long as it is.
    engine::CanvasGroup* canvasGroup = nullptr;  // alpha of the whole tile
    engine::Node* child1 = nullptr;              // lifts the contents during a fall-off
    CellFace* imgIcon = nullptr;                 // what wiggles, blinks and spins
    engine::Text* textNumber = nullptr;
    engine::Image* fxTip = nullptr;              // the hint's glow

    virtual bool isRdm() const { return false; }
    virtual void setData(int number, const SuitData* suit, int row, int col);
    // Burst then fade; a cash tile has its own burst.
    virtual void spawnExplosionFxThenFadeOut();

    // The place's position in the tile container (centre origin, y down).
    static engine::Vec2 matrixPosition(int row, int col);
    static std::string getDisplayTextForNumber(int n);
    void setTextCardNumber();

    // Pop-in at its place: scale 0 -> 1 over 0.3 dm (overshooting), alpha 0 -> 1 over 0.15 dm.
    void moveInScaleUp();
    // The deal's entrance: the same, delayed by 0.3 + 0.15 x row x dm.
    void moveInScaleUpSequentially();
    // Sets row and falls to it at 1600 / dm units per second, decelerating.
    void dropToRow(int row);
    // Sets row and col and moves there over 0.5 dm.
    void moveToMatrixPosition(int row, int col);
    void scaleUp();    // pressed: 1.15 over 0.4 dm
    void scaleDown();  // released: 1 over 0.2 dm
    // The icon flashes ten times over 0.4 dm.
    void blinkIcon();
    // A merge member: blink, wait for its place in the group (farthest first, the origin last),
    // burst and fade. Ignored once the tile is disappearing.
    void doMovePathThenFadeOut(long long movePath, int maxLength);
    // Fades over 0.16 dm - 0.01 s and goes back to the pool; only the first request counts.
    void fadeOut();
    // Stops the hint, fades out, and calls onComplete 0.16 dm later.
    void destroyCell(std::function<void()> onComplete);
    // Resets every visual and hands the tile back to the board.
    void returnToPool();
    // The reset alone: hidden, alpha 1, scale 1, upright, no animation left running.
    void resetVisuals();

    // Hints: wiggles now and every 3 dm until turned off.
    void shakeOnTip(bool playSound);
    void turnOffShakingOnTip();
    bool isShakingOnTip() const { return shakingOnTip_; }

    // A tap that made no group: the icon shakes sideways for a moment (a look only; the turn
    // goes on meanwhile).
    void shakeOnMiss();
    bool isShakingOnMiss() const { return missShake_.active(); }

    // Before a whole-board drop: the tile leaves the board's clip and its icon shakes for dm.
    void shakeOnRainbowDrop();
    // Drawn inside the board's clip (the normal case) or above it.
    void setClipped(bool clipped);
    // Falls off the board by (rangeX, rangeY) world units (x right, y up; one world unit is
    // WORLD_UNIT reference units), spinning, then goes back to the pool.
    static constexpr float WORLD_UNIT = 120;
    void rainbowDropTo(float rangeX, float rangeY);

    bool acceptsPointer() const override { return true; }
    void onPointerDown(const engine::PointerEvent& e) override;
    void onPointerUp(const engine::PointerEvent& e) override;
    void onPointerClick(const engine::PointerEvent& e) override;

protected:
    // Resets the look of a reused tile (shared with cash tiles).
    void applyLook(engine::Color face, engine::Color text, const std::string& label);
    void spawnBurst(engine::Color color);
    void fadeOutAfter(float delay);
    static float dm();

private:
    void popIn(float delay);
    void stopMissShake();
    engine::Tween scaleTween_, moveTween_, fadeTween_, blinkTween_, disappear_, fadeDelay_, missShake_;
    bool shakingOnTip_ = false;
};
