#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/Text.h"

// Where the strips of the withdrawal ticker go, in units along the strip's horizontal axis.
namespace whowithdrew {
inline constexpr float START_X = 324;  // the first strip enters here
inline constexpr float EXIT_X = -324;  // a strip leaves when its left edge reaches this, less its width
inline constexpr float GAP = 200;      // between one strip's end and the next one's start
inline constexpr float SPEED = 200;    // units per second

struct Placed {
    float x = 0;      // the strip's current position
    float width = 0;  // its current width
};
// Where the next strip starts: 324 first, then the gap after the last placed strip.
float nextStartX(const std::optional<Placed>& lastPlaced);
float exitX(float width);
float travelSeconds(float startX, float width);
}  // namespace whowithdrew

// One strip of the ticker: "<address> withdrew $1,000 at <time>" (or coins with the cash
// features off), run once across from a start position. The strip's position is its text's
// left edge.
class UIWhoWithdrew : public engine::Node {
public:
    static constexpr const char* RAW_CONTENT_RDM =
        "<size=38><color=#FF5858>{0}</color></size> withdrew <size=38><color=#93FF42>${1}</color></size> at "
        "<size=38><color=#FFEA72>{2}</color></size>";
    static constexpr const char* RAW_CONTENT_COIN =
        "<size=38><color=#FF5858>{0}</color></size> redeemed <size=38><color=#93FF42>{1} coins</color></size> at "
        "<size=38><color=#FFEA72>{2}</color></size>";

    explicit UIWhoWithdrew(std::string name = "UIWhoWithdrew");

    engine::Ref<engine::Text> textContent;

    // The preferred width of the current text.
    float width() const;
    // Refills the strip, puts it at x and moves it to its exit at 200 units a second; then
    // onComplete. A strip hidden while moving completes at once.
    void showAtLocalPosX(float x, std::function<void()> onComplete);
    static std::string contentFor(bool rdmEnabled, const std::string& address, const std::string& time);

    void onDeactivated() override;

private:
    engine::Tween move_;
};

// The endless ticker: its strips follow each other at the gap, and each strip that leaves on
// the left comes back behind the last one with a new entry. Clips what lies outside it.
class WhoWithdrewTicker : public engine::Node {
public:
    explicit WhoWithdrewTicker(int stripCount = 3, std::string name = "WhoWithdrewTicker");

    std::vector<engine::Ref<UIWhoWithdrew>> strips;

    // Forgets the last placed strip and places every strip again, in order.
    void refresh();
    bool clipsChildren() const override { return true; }

private:
    void place(UIWhoWithdrew& strip);
    engine::Ref<UIWhoWithdrew> lastPlaced_;
};
