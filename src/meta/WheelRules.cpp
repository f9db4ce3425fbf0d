/*
 * Turns random numbers into a wheel round without holding any state of its own. fillSlots lays out
 * the values, planSpin sets the turn, and snapAt maps the angle where it stopped to a slot index.
 * prizeOf reads a slot's value, whose sign separates diamonds from cash.
 */
#include "meta/WheelRules.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/CollectionX.h"
#include "app/Format.h"

namespace wheel {

Slots fillSlots(bool gateOn, engine::Random& rng) {
    std::vector<int> values(NUM_ITEMS);
    for (int i = 0; i < NUM_ITEMS; ++i) {
        if (gateOn && i < 2) values[static_cast<size_t>(i)] = ID_REWARD_PP;
        else if (gateOn && i < 4) values[static_cast<size_t>(i)] = ID_REWARD_AM;
        else values[static_cast<size_t>(i)] = rng.range(DIAMOND_MIN, DIAMOND_MAX + 1);
    }
    Vantor::CollectionX::shuffle(values, rng);
    Slots s{};
    for (int i = 0; i < NUM_ITEMS; ++i) s[static_cast<size_t>(i)] = values[static_cast<size_t>(i)];
    return s;
}

Spin planSpin(float currentAngle, engine::Random& rng) {
    Spin s;
    s.from = currentAngle;
    s.to = currentAngle + 2160.f + static_cast<float>(rng.range(0, 720));
    s.duration = std::fabs(s.to - s.from) / SPIN_SPEED;
    return s;
}

// Angle 2300 reduces to 140, which is 5 past slot 3, so it goes back to 135 in 0.625 seconds.
Snap snapAt(float angle) {
    Snap s;
    float a = std::fmod(angle, 360.f);
    if (a < 0) a += 360.f;
    s.from = a;
    const float r = std::fmod(a, ANGLE_PER_ITEM);
    int k = static_cast<int>(std::floor(a / ANGLE_PER_ITEM));
    if (r >= SNAP_THRESHOLD) ++k;
    s.target = ANGLE_PER_ITEM * static_cast<float>(k);
    // From 350 the target stays 360, so the wheel moves forward, while the index wraps from 8 to
    // 0.
    s.winningIndex = k % NUM_ITEMS;
    s.duration = std::fabs(s.target - a) / SNAP_SPEED;
    return s;
}

Prize prizeOf(int slotValue, int multiply) {
    const int prize = slotValue * multiply;
    if (prize >= 0) return {PrizeKind::Diamonds, prize, Vantor::Currency::Diamond, {}};
    // Tests the slot value, not the product: a PayPal slot doubled gives -2, the Amazon id.
    if (slotValue == ID_REWARD_AM) return {PrizeKind::Amazon, 0, Vantor::Currency::Amazon, "WheelAM"};
    return {PrizeKind::PayPal, 0, Vantor::Currency::PayPal, "WheelPP"};
}

std::string slotLabel(int slotValue) { return slotValue >= 0 ? app::formatString("{0:#,##0}", slotValue) : std::string(); }

}  // namespace wheel
